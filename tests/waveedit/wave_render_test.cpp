// The wave rows: band geometry and amplitude scale, the colour ramp, the zoomed-in path, the
// frame-to-column mappings, and that only track 0 shows a wave.
#include <gtest/gtest.h>

#include <vector>

#include "tests/waveedit/view_fixture.h"

namespace orvix::test {
namespace {

// These are the background fills of the wave rows; painted() counts any other colour as drawn
// wave.
constexpr std::uint32_t back_a = 0x101010, back_b = 0x202020;

class wave_render_test : public view_fixture {
protected:
    // Pure red, green and blue ramp ends and two distinct backgrounds let the tests compare exact
    // pixel colours.
    wave_render_test() {
        auto& c = view_colours();
        c.wave_top = 0xFF0000;
        c.wave_middle = 0x00FF00;
        c.wave_bottom = 0x0000FF;
        c.background_wave_a = back_a;
        c.background_wave_b = back_b;
    }
    // A song whose values swing between the extremes.
    static void full_scale_song(int frames, int channels) {
        // Frame k holds 32767 on every channel when k is even and -32768 when odd, so any column
        // covering two frames spans the whole range.
        std::vector<std::int16_t> v;
        for (int k = 0; k < frames * channels; ++k)
            v.push_back(static_cast<std::int16_t>((k / channels) % 2 ? -32768 : 32767));
        load_song("full", channels, std::move(v));
    }
    bool painted(int x, int y) const {
        const std::uint32_t c = colour_at(x, y);
        return c != back_a && c != back_b;
    }
};

// The expected rows fit half the height minus value × scale / 128, truncated: 50 − 44 = 6 for 127,
// 50 + 45 = 95 for −128, and 89 − 79 = 10 for the 179-row band of scale 80.
TEST_F(wave_render_test, sample_rows_scale_the_high_byte) {
    struct row { int value, height, scale, result; };
    const row rows[] = {{127, 100, 45, 6}, {-128, 100, 45, 95}, {0, 100, 45, 50}, {127, 179, 80, 10}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(sample_row(r.value, r.height, r.scale), r.result);
    }
}

TEST_F(wave_render_test, colour_ramp_runs_from_top_through_middle_to_bottom) {
    // Index 0 gives the top colour and index 50 the middle one; index 99 is one step short of pure
    // bottom blue.
    build_colour_ramp(100);
    struct row { int i; std::uint32_t colour; };
    const row rows[] = {{0, 0xFF0000}, {50, 0x00FF00}, {99, 0x0005FA}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.i);
        std::uint8_t b = 0, g = 0, red = 0;
        ramp_colour(r.i, b, g, red);
        EXPECT_EQ(static_cast<std::uint32_t>((red << 16) | (g << 8) | b), r.colour);
    }
}

TEST_F(wave_render_test, a_full_scale_mono_band_fills_its_scaled_height) {
    full_scale_song(44100, 1);
    update(0.0f, 0.0f);  // one row of 200: a band of 179 rows, scale 80
    const int x = area_x + 50;
    struct row { int y; bool painted; };
    // Row 10 is the row of 127 and row 169 is 89 + 80 for −128, so the paint stops exactly at both
    // band edges.
    const row rows[] = {{9, false}, {10, true}, {89, true}, {169, true}, {170, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.y);
        EXPECT_EQ(painted(x, area_y + r.y), r.painted);
    }
    // The band's centre row takes the middle ramp colour.
    EXPECT_EQ(colour_at(x, area_y + 89), 0x00FF00u);
}

TEST_F(wave_render_test, stereo_bands_take_0_45_of_the_row_each) {
    full_scale_song(44100, 2);
    update(0.0f, 0.0f, 200, 100);  // bands of 44 rows at rows 0 and 45, scale 19
    // Each band centres on row 22 of its 44: 22 − 18 = 4 and 22 + 19 = 41, and the second
    // channel's band has the same rows plus 45.
    const int x = area_x + 120;
    struct row { int y; bool painted; };
    const row rows[] = {{3, false},  {4, true},  {41, true}, {42, false},
                        {48, false}, {49, true}, {86, true}, {87, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.y);
        EXPECT_EQ(painted(x, area_y + r.y), r.painted);
    }
}

TEST_F(wave_render_test, only_track_0_shows_a_wave) {
    full_scale_song(44100, 1);
    auto& song = *wave_editor().current_song;
    song.ensure_tracks(2);
    // Track 1 gets a copy of track 0's segment, so its blank wave row comes from the track rule
    // and not from missing data.
    song.track(1).add_segment(song.track(0).segment(0));
    update(0.0f, 400.0f);  // four rows of 50: track 1's wave row is rows 100..149 of the area
    int track0 = 0, track1 = 0;
    for (int y = 0; y < 50; ++y) {
        track0 += painted(area_x + 70, area_y + y);
        track1 += painted(area_x + 70, area_y + 100 + y);
    }
    EXPECT_GT(track0, 30);
    EXPECT_EQ(track1, 0);
}

TEST_F(wave_render_test, a_span_narrower_than_the_area_is_interpolated) {
    load_song("half", 1, std::vector<std::int16_t>(1000, 16384));
    update(0.0f, 0.0f);
    update(399.0f, 0.0f);  // 20 frames over 200 columns
    ASSERT_EQ(x_end - x_start, 20);
    // A constant half-scale value sits on row 89 - 40 = 49 of the band.
    const int x = area_x + 100;
    for (int y = 0; y < 179; ++y) {
        SCOPED_TRACE(y);
        if (y != 89 && (y < 47 || y > 51)) {  // 89: the centre line
            EXPECT_FALSE(painted(x, area_y + y));
        }
    }
    // The interpolated line may land a row either side of 49.
    EXPECT_TRUE(painted(x, area_y + 49) || painted(x, area_y + 48) || painted(x, area_y + 50));
}

TEST_F(wave_render_test, columns_and_frames_map_on_a_grid_fixed_to_frame_0) {
    flat_song(441000);
    update(0.0f, 400.0f);  // 2205 frames per column
    struct row { int frame; int column; };
    // Frames outside the song map 1000 columns past the nearer area edge: 441000 lands on 200 +
    // 1000 and −1 on −1000.
    const row wide[] = {{0, 0}, {2204, 0}, {2205, 1}, {440999, 199}, {441000, 1200}, {-1, -1000}};
    for (const auto& r : wide) {
        SCOPED_TRACE(r.frame);
        EXPECT_EQ(column_of_frame(r.frame), area_x + r.column);
    }
    EXPECT_EQ(frame_of_column(area_x + 7), 7 * 2205);
    update(399.0f, 400.0f);  // frames 220490..220510 over 200 columns
    ASSERT_EQ(x_start, 220490);
    // At 10 columns per frame, frame f sits on column 1 + 10 × (f − 220490), while column 10 maps
    // back to the second frame.
    const row narrow[] = {{220490, 1}, {220491, 11}, {220510, 201}};
    for (const auto& r : narrow) {
        SCOPED_TRACE(r.frame);
        EXPECT_EQ(column_of_frame(r.frame), area_x + r.column);
    }
    EXPECT_EQ(frame_of_column(area_x + 10), 220491);
}

}  // namespace
}  // namespace orvix::test
