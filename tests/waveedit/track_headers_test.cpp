// Everything the view draws besides the waves: envelope rows, the pixel primitives, the play
// cursor and the track headers with their switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/waveedit/view_fixture.h"
#include "waveedit/track_headers.h"
#include "waveedit/view_pixels.h"

namespace orvix::test {
namespace {

// Each test calls place (or update) before drawing, because the drawing functions read the view's
// pixels, area and song rather than taking them as arguments.
class view_drawing_test : public view_fixture {
protected:
    // The area at (160, 50), 200 wide, one second visible from bar 0, without an update.
    void place(int area_height, int visible_rows) {
        auto& v = the_wave_view();
        // The view draws straight into the fixture's buffer, so colour_at and std::count read
        // exactly what the drawing left there.
        v.pixels = pixels.data();
        v.surface_width = surface_w;
        v.surface_height = surface_h;
        v.area_x = area_x;
        v.area_y = area_y;
        v.area_width = 200;
        v.area_height = area_height;
        v.visible_rows = visible_rows;
        v.view_start = 0.0;
        v.visible_seconds = 1.0;
        // The view keeps a plain pointer to the editor's current song, taken at this call, so
        // place must follow any change of song.
        v.song = wave_editor().current_song.get();
    }
    // Each byte gets the same value, so fill(0x30) reads back through colour_at as 0x303030.
    void fill(std::uint8_t value) { std::fill(pixels.begin(), pixels.end(), value); }
};

TEST_F(view_drawing_test, a_45_pixel_line_row_gets_five_grid_lines) {
    // 45 pixels over 5 visible rows gives rows of 9 pixels.
    place(45, 5);  // rows of 9 pixels: too low for the envelopes themselves
    view_colours().fx_coords_lines = 0x818181;
    draw_envelope_row(0, 1, area_y, area_y + 45);
    // The grid rows are spaced about 9 apart, one per row of 9 pixels, and the colour set as
    // 0x818181 reads back one lower per channel.
    const int grid[] = {4, 13, 23, 32, 41};
    for (int y = 0; y < 45; ++y) {
        SCOPED_TRACE(y);
        const bool on_grid = std::find(std::begin(grid), std::end(grid), y) != std::end(grid);
        EXPECT_EQ(colour_at(area_x + 100, area_y + y), on_grid ? 0x808080u : 0u);
    }
    // Taken from the background instead: the grid rows are doubled.
    fill(0x30);
    // The grid now takes its colour from the background, so the 0x30 background gives 0x606060 on
    // a grid row, while the row below it and the column left of the area keep 0x303030.
    view_colours().fx_coords_lines_from_background = true;
    draw_envelope_row(0, 1, area_y, area_y + 45);
    EXPECT_EQ(colour_at(area_x + 100, area_y + 13), 0x606060u);
    EXPECT_EQ(colour_at(area_x + 100, area_y + 14), 0x303030u);
    EXPECT_EQ(colour_at(area_x - 1, area_y + 13), 0x303030u);
}

TEST_F(view_drawing_test, the_selected_envelope_is_drawn_last_at_full_strength) {
    place(90, 2);
    view_colours().volume_line = 0xFF0000;
    view_colours().pan_line = 0x00FF00;
    // Volume 0.66 lies on row 17 of a 45-pixel row, pan 0.5 on row 23.
    struct row { int selected; std::uint32_t volume, pan; };
    // The selected line reads back at 0xFE and the other at 0x7E, about half strength, whichever
    // colour it has.
    const row rows[] = {{0, 0xFE0000, 0x007E00}, {1, 0x7E0000, 0x00FE00}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.selected);
        fill(0);
        // Picks which of track 0's lines counts as selected: 0 makes volume full, 1 makes pan
        // full.
        wave_editor().selected_line[0] = r.selected;
        draw_envelope_row(0, 1, area_y, area_y + 45);
        EXPECT_EQ(colour_at(area_x + 100, area_y + 17), r.volume);
        EXPECT_EQ(colour_at(area_x + 100, area_y + 23), r.pan);
    }
}

TEST_F(view_drawing_test, points_get_markers_only_in_rows_over_30_pixels) {
    // A point in the middle of the view, at value 0.5 (row 23): its square spans columns
    // 256..263 and rows 19..26.
    wave_editor().current_song->track(0).line(volume_line).add_point({0.2916667f, 0.5f});
    struct row { int area_height; bool marker; };
    // An area of 90 pixels over 2 rows gives rows of 45, which get the square; 60 gives rows of
    // 30, which do not.
    const row rows[] = {{90, true}, {60, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.area_height);
        fill(0);
        place(r.area_height, 2);
        draw_envelope_row(0, 1, area_y, area_y + 45);
        EXPECT_EQ(colour_at(260, area_y + 22) == 0xFFFFFFu, r.marker);
        // Column 264 is outside the square at either height, so it is never white.
        EXPECT_NE(colour_at(264, area_y + 22), 0xFFFFFFu);
    }
}

TEST_F(view_drawing_test, inversion_and_lines_stay_inside_the_area) {
    place(100, 1);
    // The rectangle starts 10 pixels left of the area, so only columns area_x .. area_x + 9 turn
    // white.
    invert_rect(area_x - 10, 60, 20, 1);
    EXPECT_EQ(colour_at(area_x - 1, 60), 0u);
    EXPECT_EQ(colour_at(area_x, 60), 0xFFFFFFu);
    EXPECT_EQ(colour_at(area_x + 9, 60), 0xFFFFFFu);
    EXPECT_EQ(colour_at(area_x + 10, 60), 0u);
    fill(0);
    struct row { int x0, y0, x1, y1; bool drawn; };
    // A line that reaches one pixel outside the area, whether left of area_x, at area_x + 200 or
    // at area_y + 100, is expected to draw nothing at all rather than be cut.
    const row rows[] = {
        {area_x, 60, area_x + 50, 70, true},       {area_x - 1, 60, area_x + 50, 70, false},
        {area_x, 60, area_x + 200, 70, false},     {area_x + 10, area_y + 99, area_x + 10, area_y + 100, false},
        {area_x + 10, area_y, area_x + 12, area_y + 99, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x0 << "," << r.y0 << " " << r.x1 << "," << r.y1);
        fill(0);
        antialiased_line(r.x0, r.y0, r.x1, r.y1, 255, 255, 255);
        // A row counts as drawn when any byte of the buffer is no longer 0.
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0) != static_cast<long>(pixels.size()), r.drawn);
    }
}

TEST_F(view_drawing_test, the_cursor_column_fades_in_and_out_and_erases_exactly) {
    place(100, 1);
    view_colours().cursor_line = 0xFFFFFF;
    fill(0);
    draw_cursor_column(200, 60, 40, false);
    struct row { int j; std::uint32_t grey; };
    // The 40-pixel column ramps up over 16 pixels, stays full from j 16 to 24, and ramps back down
    // symmetrically: j 1 and j 39 both give 15.
    const row rows[] = {{0, 0}, {1, 15}, {15, 239}, {16, 255}, {23, 255}, {24, 255}, {25, 239}, {39, 15}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.j);
        EXPECT_EQ(colour_at(200, 60 + r.j), r.grey * 0x010101u);
    }
    EXPECT_EQ(colour_at(200, 100), 0u);
    // Drawing with the flag set is expected to undo the column exactly, leaving every byte 0.
    draw_cursor_column(200, 60, 40, true);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<long>(pixels.size()));
}

TEST_F(view_drawing_test, the_play_cursor_follows_the_editor_cursor) {
    place(100, 1);
    view_colours().cursor_line = 0xFFFFFF;
    fill(0x40);
    // This time maps to column 260, as in the envelope tests.
    set_play_position(0.2916667, true);  // the middle of the view
    EXPECT_EQ(draw_play_cursor(), 260);
    EXPECT_EQ(colour_at(260, area_y + 50), 0xFFFFFFu);
    EXPECT_EQ(erase_play_cursor(), 260);
    // Erasing restores the 0x40 background in every byte, so no trace of the cursor is left.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x40), static_cast<long>(pixels.size()));
    set_play_position(0.2916667, false);
    // With the flag off, or with the time past the one visible second, nothing is drawn and -1
    // comes back.
    EXPECT_EQ(draw_play_cursor(), -1);
    set_play_position(5.0, true);  // right of the view
    EXPECT_EQ(draw_play_cursor(), -1);
}

TEST_F(view_drawing_test, header_rows_show_labels_only_when_tall_enough) {
    std::vector<std::string> texts;
    // Records every text the header draws, in order.
    view_links().draw_text = [&](int, int, const std::string& text, int) { texts.push_back(text); };
    struct row { int area_height; int line; std::vector<std::string> texts; };
    const row rows[] = {
        {40, 0, {"0", "Bezeichnung"}},
        {80, 0, {"0", "Bezeichnung", "mute", "solo", "opt"}},
        {80, 1, {"  effect 1"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.area_height);
        place(r.area_height, 2);
        texts.clear();
        EXPECT_FALSE(draw_track_header(0, r.line, 10, area_y, 150, r.area_height / 2, 0, 0, true));
        EXPECT_EQ(texts, r.texts);
    }
    // Buttons of rows 20 pixels high: 10 x 5, "mute" at x 95 and "solo" at 112, one row below
    // the label height; a switched-on "solo" is lighter.
    place(40, 2);
    fill(0);
    // Switch 0 is mute, off here, and switch 1 is solo, on here.
    wave_editor().track_switches[0][0][0] = 0;
    wave_editor().track_switches[0][0][1] = 1;
    draw_track_header(0, 0, 10, area_y, 150, 20, 0, 0, true);
    EXPECT_EQ(colour_at(96, area_y + 6), 0x707070u);
    EXPECT_EQ(colour_at(113, area_y + 6), 0x00C0C0u);
}

TEST_F(view_drawing_test, clicking_solo_toggles_its_switch_and_runs_the_switch_action) {
    flat_song(44100);
    // One track over a 400-pixel area gives rows of 100 pixels.
    update(0.0f, 400.0f);  // one track: rows of 100 pixels; "solo" at x 99..112, y 62..69
    std::vector<std::pair<int, int>> actions;
    view_links().switch_action = [&](int track, int index) { actions.emplace_back(track, index); };
    int blits = 0;
    wave_editor().view.blit = [&](int, int, int, int) { ++blits; };
    const std::uint8_t before = wave_editor().track_switches[0][0][1];
    // The press prints a line to stdout, which is captured so that it can be checked and kept out
    // of the test output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(classify_mouse_down(100, 65), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "mousedown on left border!\n");
    // Comparing with before ^ 1 holds whatever value the switch started with.
    EXPECT_EQ(wave_editor().track_switches[0][0][1], before ^ 1);
    EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_GE(blits, 1);
    // A press in the column that misses the buttons changes nothing.
    testing::internal::CaptureStdout();
    classify_mouse_down(100, 150);
    // The output is read back only to end the capture; its text is not checked.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(actions.size(), 1u);
}

}  // namespace
}  // namespace orvix::test

namespace orvix::test {
namespace {

TEST_F(view_drawing_test, an_envelope_starting_left_of_the_view_is_cut_at_its_edge) {
    place(90, 2);
    // The line rises from 0 at bar 0 to 1 at bar 1, so a view starting at 0.5 begins mid-line at
    // value 0.5.
    the_wave_view().view_start = 0.5;
    view_colours().volume_line = 0xFF0000;
    auto& line = wave_editor().current_song->track(0).line(volume_line);
    line.add_point({0.0f, 0.0f});
    line.add_point({1.0f, 1.0f});
    draw_envelope_row(0, 1, area_y, area_y + 45);
    // The value at bar 0.5 is 0.5: row 23 of the row, at the area's first column.
    EXPECT_EQ(colour_at(area_x, area_y + 23), 0xFE0000u);
    EXPECT_EQ(colour_at(area_x - 1, area_y + 23), 0u);
}

TEST_F(view_drawing_test, marked_tracks_are_inverted_over_the_marked_frames) {
    view_colours().background_wave_a = 0x101010;
    view_colours().background_wave_b = 0x101010;
    flat_song(441000);
    auto& mark = wave_editor().mark;
    mark.first_track = 0;
    mark.last_track = 0;
    // 441000 frames over 200 columns gives 2205 frames per column; 22050 / 2205 = 10 is the first
    // marked column.
    mark.start = bars_from_frames(22050);  // column 10 at 2205 frames per column
    // 44100 / 2205 = 20, so the mark covers columns 10 through 19 and the overlay's right edge is
    // area_x + 19.
    mark.end = bars_from_frames(44100);    // up to column 19
    std::vector<int> overlay;
    view_links().overlay_drawn = [&](int l, int t, int r, int b) { overlay = {l, t, r, b}; };
    update(0.0f, 400.0f);
    EXPECT_EQ(overlay, (std::vector<int>{area_x + 10, area_y, area_x + 19, area_y + 153}));
    struct row { int column; std::uint32_t colour; };
    // Inverting 0x101010 gives 0xFF - 0x10 = 0xEF per channel, while columns 9 and 20 keep the
    // background.
    const row rows[] = {{9, 0x101010}, {10, 0xEFEFEF}, {19, 0xEFEFEF}, {20, 0x101010}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.column);
        EXPECT_EQ(colour_at(area_x + r.column, area_y + 5), r.colour);
    }
}

}  // namespace
}  // namespace orvix::test
