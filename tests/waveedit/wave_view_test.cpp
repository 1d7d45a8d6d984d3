// The wave view's geometry: conversions, the zoom scales, the horizontal and vertical ranges
// of an update, the row layout, the segment search, the press classification and autoscroll.
#include <gtest/gtest.h>

#include <string>

#include "tests/waveedit/view_fixture.h"

namespace orvix::test {
namespace {

// round_half_away sends halves away from zero, and clamp_round_int16 does the same, then limits
// the result to −32768..32767. snap_to_grid returns quarter steps, e.g. 1.13 → 1.25 and −0.3 → 0.
TEST(wave_view_numbers, rounding_and_grid) {
    struct row { double v; int half_away; int int16; double grid; };
    const row rows[] = {
        {2.5, 3, 3, 2.5},          {-2.5, -3, -3, -2.25},  {2.4999, 2, 2, 2.5},
        {-0.5, -1, -1, -0.25},      {0.49, 0, 0, 0.5},      {40000.0, 40000, 32767, 40000.0},
        {-40000.2, -40000, -32768, -40000.0}, {1.13, 1, 1, 1.25}, {-0.3, 0, 0, 0.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.v);
        EXPECT_EQ(round_half_away(r.v), r.half_away);
        EXPECT_EQ(clamp_round_int16(r.v), r.int16);
        EXPECT_DOUBLE_EQ(snap_to_grid(r.v), r.grid);
    }
    // Far outside an int, truncation saturates instead of overflowing.
    EXPECT_EQ(truncate_int(1e300), 2147483647);
    EXPECT_EQ(truncate_int(-1e300), -2147483647 - 1);
}

// Zoom 0 shows the minimum 20 frames and zoom 399 the whole song. zoom_for_span must invert each
// span to within 0.01, and it is not asked at zoom 0.
TEST(wave_view_numbers, zoom_scale_runs_from_twenty_frames_to_the_song) {
    struct row { double z; int n; int span; };
    const row rows[] = {{0, 441000, 20}, {399, 441000, 441000}, {199, 441000, 2933}, {399, 44100, 44100}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.z);
        EXPECT_EQ(zoom_span_frames(r.z, r.n), r.span);
        if (r.z > 0) {
            EXPECT_NEAR(zoom_for_span(r.span, r.n), r.z, 0.01);
        }
    }
}

class wave_view_test : public view_fixture {};

TEST_F(wave_view_test, times_and_pixels_of_the_area) {
    // One second (0.5833 bars) over 200 pixels from bar 0: 342.857 pixels per bar.
    auto& v = the_wave_view();
    v.area_x = area_x;
    v.area_width = 200;
    v.view_start = 0.0;
    v.visible_seconds = 1.0;
    struct row { double t; int relative, x, clamped, rounded_clamped; };
    const row rows[] = {
        {0.1, 34, 194, 194, 194},
        {-0.5, -170, -11, -10, -11},
        {200.0, 68571, 68731, 32767, 32767},
        {-200.0, -68570, -68411, -32768, -32768},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.t);
        EXPECT_EQ(view_x_relative(r.t), r.relative);
        EXPECT_EQ(view_x(r.t), r.x);
        EXPECT_EQ(view_x_clamped(r.t), r.clamped);
        EXPECT_EQ(view_x_rounded_clamped(r.t), r.rounded_clamped);
    }
    // The middle pixel is half of the 0.5833 bars shown, and one pixel is a 200th of them.
    EXPECT_NEAR(view_time_at_x(area_x + 100), 0.2916667, 1e-6);
    EXPECT_NEAR(view_pixel_duration(), 0.5833333 / 200, 1e-9);
    EXPECT_EQ(view_duration_width(0.0, 1.0), 200);
}

TEST_F(wave_view_test, horizontal_zoom_centres_on_the_remembered_middle) {
    flat_song(441000);
    update(0.0f, 400.0f);
    EXPECT_EQ(x_start, 0);
    EXPECT_EQ(x_end, 441000);
    EXPECT_EQ(x_total, 441000);
    // At zoom 200 the span 2933 becomes 2934, so 1467 frames sit on each side of 220500, giving
    // 219033..221967. With span_even off, the odd span keeps one frame fewer at the start. Each
    // row starts from the previous row's range.
    struct row { float zoom; bool even; int start, end; };
    const row rows[] = {
        {200.0f, true, 219033, 221967},   // 2933 frames made even, centred on 220500
        {399.0f, true, 220490, 220510},   // the narrowest span
        {400.0f, true, 220490, 220510},   // clamped to 399
        {200.0f, false, 219034, 221967},  // odd span after a zoom to an odd selection
        {0.0f, true, 0, 441000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.zoom);
        the_wave_view().span_even = r.even;
        update(r.zoom, 400.0f);
        EXPECT_EQ(x_start, r.start);
        EXPECT_EQ(x_end, r.end);
    }
}

// Setting x_start one frame below or above the current start reads as a scroll-bar arrow step. It
// moves a page of 2934 / 10 = 293 frames that way: 219032 gives 218739, then 218740 gives 219033.
// A far request is taken as given.
TEST_F(wave_view_test, an_arrow_step_of_the_scroll_bar_pages_by_a_tenth) {
    flat_song(441000);
    update(0.0f, 400.0f);
    update(200.0f, 400.0f);
    ASSERT_EQ(x_start, 219033);
    struct row { int request; int start; };
    const row rows[] = {{219032, 219032 - 293}, {218740, 218740 + 293}, {300000, 300000}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.request);
        x_start = r.request;
        update(200.0f, 400.0f);
        EXPECT_EQ(x_start, r.start);
        EXPECT_EQ(x_end - x_start, 2934);
    }
}

TEST_F(wave_view_test, a_song_shorter_than_twenty_frames_shows_twenty_ending_at_its_end) {
    flat_song(12);
    update(0.0f, 400.0f);
    // A 12-frame song cannot fill the 20-frame minimum span, so the range runs from 12 − 20 = −8
    // to the song's end.
    update(100.0f, 400.0f);
    EXPECT_EQ(x_end, 12);
    EXPECT_EQ(x_start, -8);
}

// Each track takes one row plus its extra rows, one by default, so three tracks give 2 + 2 + 2 =
// 6. Zoom 0 shows one row, zoom 200 three of six and zoom 400 all six.
TEST_F(wave_view_test, vertical_zoom_chooses_the_rows) {
    flat_song(44100);
    struct row { int tracks; int extra0; float zoom; int total; int visible; };
    const row rows[] = {
        {1, 1, -50.0f, 2, 1},  // never fewer than one row
        {1, 4, 400.0f, 5, 4},  // 5 becomes 4
        {1, 2, 400.0f, 3, 3}, {3, 1, 0.0f, 6, 1}, {3, 1, 400.0f, 6, 6}, {3, 1, 200.0f, 6, 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.zoom);
        wave_view_reset();
        wave_editor().current_song->ensure_tracks(r.tracks);
        update(0.0f, r.zoom);
        // Going to zoom + 1 and back after changing extra_rows makes the final update recount the
        // rows at the tested zoom.
        the_wave_view().extra_rows[0] = r.extra0;
        y_start = 0;
        update(0.0f, r.zoom + 1.0f);
        update(0.0f, r.zoom);
        EXPECT_EQ(y_total, r.total);
        EXPECT_EQ(y_end - y_start, r.visible);
    }
}

// Scrolled to rows 2..4 with two rows visible, widening to three keeps row 2 at the top, and
// showing all six clamps the range to 0..6.
TEST_F(wave_view_test, vertical_zoom_keeps_the_scrolled_middle_row) {
    flat_song(44100);
    wave_editor().current_song->ensure_tracks(3);  // 6 rows
    update(0.0f, 80.0f);                           // 2 rows
    update(0.0f, 80.0f);
    y_start = 2;
    update(0.0f, 80.0f);
    ASSERT_EQ(y_start, 2);
    ASSERT_EQ(y_end, 4);
    update(0.0f, 160.0f);  // 3 rows around row 3
    EXPECT_EQ(y_start, 2);
    EXPECT_EQ(y_end, 5);
    update(0.0f, 400.0f);  // all rows, clamped
    EXPECT_EQ(y_start, 0);
    EXPECT_EQ(y_end, 6);
}

// With one track at area height 200, the wave row spans 50..203 (153 ≈ 200 / 1.3) and its second
// row 203..250. With two tracks at height 201, row edges fall on 100, 151 and 201. The box of the
// row from 100 ends at 150, its top plus the rounded 50.
TEST_F(wave_view_test, row_layout) {
    flat_song(44100);
    struct row { int tracks; int area_h; int track, line; int top, bottom, box_bottom; };
    const row rows[] = {
        // One track at full zoom: the wave row takes area_height / 1.3.
        {1, 200, 0, 0, 50, 203, 203}, {1, 200, 0, 1, 203, 250, 250}, {1, 130, 0, 0, 50, 150, 150},
        // Four rows of 50 pixels; the box is the rounded row height.
        {2, 200, 1, 1, 200, 250, 250}, {2, 201, 1, 0, 151, 201, 201}, {2, 201, 0, 1, 100, 151, 150},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.tracks << " " << r.area_h << " " << r.track << "." << r.line);
        wave_view_reset();
        wave_editor().current_song->ensure_tracks(r.tracks);
        update(0.0f, 400.0f, 200, r.area_h);
        int top = 0, bottom = 0, box_top = 0, box_bottom = 0;
        view_row_extent(r.track, r.line, top, bottom);
        view_row_box(r.track, r.line, box_top, box_bottom);
        EXPECT_EQ(top, r.top);
        EXPECT_EQ(bottom, r.bottom);
        EXPECT_EQ(box_top, r.top);
        EXPECT_EQ(box_bottom, r.box_bottom);
        int t = -1, l = -1;
        // The top pixel of each row maps back to that row's track and line.
        ASSERT_TRUE(view_row_at(r.top, t, l, top, bottom));
        EXPECT_EQ(t, r.track);
        EXPECT_EQ(l, r.line);
    }
}

// Track 0 has no extra rows and track 1 has two, so track 1 covers rows 1..3 and track 2 starts at
// row 4. view_row_number must reverse each position.
TEST_F(wave_view_test, first_row_position_walks_the_layout) {
    flat_song(44100);
    auto& v = the_wave_view();
    v.extra_rows[0] = 0;
    v.extra_rows[1] = 2;
    struct row { int y_start; int track, line; };
    const row rows[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 2, 0}, {5, 2, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.y_start);
        v.y_start = r.y_start;
        int track = -1, line = -1;
        view_first_row_position(track, line);
        EXPECT_EQ(track, r.track);
        EXPECT_EQ(line, r.line);
        EXPECT_EQ(view_row_number(track, line), r.y_start);
    }
}

// Three one-second segments start at 0, 1 and 2 s. 0.7 bars is 1.2 s, inside segment 1. The range
// 0.5..0.65 straddles the 0.5833 boundary and picks the earlier segment 0.
TEST_F(wave_view_test, segment_search_finds_the_earliest_overlap) {
    load_song("one", 1, std::vector<std::int16_t>(44100, 0));
    wave_track& track = wave_editor().current_song->track(0);
    for (int k = 1; k < 3; ++k) {
        wave_segment s = track.segment(0);
        s.start_frame = 44100 * k;
        s.derive_times();
        track.add_segment(s);
    }
    // This recounts the song length so the view covers the two added segments.
    wave_update_length();
    update(0.0f, 400.0f);
    struct row { double t0, t1; int index; };
    const row rows[] = {
        {0.1, 0.2, 0}, {0.7, 0.8, 1}, {1.2, 1.3, 2}, {0.5, 0.65, 0},  // 1 s = 0.5833 bars
        {2.0, 2.1, -1}, {-0.5, -0.4, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.t0);
        EXPECT_EQ(segment_at_time(0, r.t0, r.t1), r.index);
    }
    wave_editor().current_song->ensure_tracks(2);
    EXPECT_EQ(segment_at_time(1, 0.1, 0.2), -1);
}

TEST_F(wave_view_test, an_update_without_change_draws_nothing_until_a_redraw_is_pending) {
    flat_song(44100, 1000);
    int inits = 0;
    // editor_init runs on the first update only; a second identical update does not call it again.
    view_links().editor_init = [&] { ++inits; };
    update(0.0f, 400.0f);
    update(0.0f, 400.0f);
    EXPECT_EQ(inits, 1);
    std::fill(pixels.begin(), pixels.end(), 0x11);
    update(0.0f, 400.0f);
    EXPECT_EQ(colour_at(area_x + 10, area_y + 10), 0x111111u);
    the_wave_view().pending_redraw = true;
    update(0.0f, 400.0f);
    EXPECT_NE(colour_at(area_x + 10, area_y + 10), 0x111111u);
    // A skipped update (the feeder is busy while playing) draws nothing either.
    std::fill(pixels.begin(), pixels.end(), 0x11);
    // With throttle returning true, even a zoom change leaves the pixels alone.
    view_links().throttle = [] { return true; };
    update(100.0f, 400.0f);
    EXPECT_EQ(colour_at(area_x + 10, area_y + 10), 0x111111u);
}

TEST_F(wave_view_test, a_redraw_request_before_the_first_update_leaves_the_editor_alone) {
    flat_song(44100);
    int inits = 0;
    view_links().editor_init = [&] {
        ++inits;
        wave_editor().loaded = false;  // as the engine link's start does
    };
    // Redraw requests before any update neither call editor_init nor clear loaded; the first
    // update does call it.
    redraw_view_from_start(false);
    redraw_view(false);
    EXPECT_EQ(inits, 0);
    EXPECT_TRUE(wave_editor().loaded);
    update(0.0f, 400.0f);
    EXPECT_EQ(inits, 1);
}

TEST_F(wave_view_test, redraw_from_start_shows_the_whole_song) {
    flat_song(441000);
    update(0.0f, 400.0f);
    update(300.0f, 400.0f);
    ASSERT_LT(x_end - x_start, 441000);
    // Redrawing from the start drops the zoomed span back to the whole song and sets
    // draw_line_rows.
    redraw_view_from_start(false);
    EXPECT_EQ(the_wave_view().x_start, 0);
    EXPECT_EQ(the_wave_view().x_end, 441000);
    EXPECT_TRUE(the_wave_view().draw_line_rows);
}

TEST_F(wave_view_test, a_press_is_classified_by_where_it_lands) {
    flat_song(44100);
    update(0.0f, 400.0f);
    int presses = 0;
    view_links().press = [&](int, int) { ++presses; };
    // Kind 1 is a press left of or above the area when not playing, and it prints its border
    // message. Kind 2 is a press inside the area, or any press while playing, and prints nothing.
    struct row { int x, y; bool play; int kind; const char* log; };
    const row rows[] = {
        {area_x - 10, area_y + 10, false, 1, "mousedown on left border!\n"},
        {area_x + 5, area_y - 5, false, 1, "mousedown on upper border!\n"},
        {area_x + 5, area_y + 5, false, 2, ""},
        {area_x - 10, area_y + 10, true, 2, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.log);
        playing = r.play;
        testing::internal::CaptureStdout();
        EXPECT_EQ(classify_mouse_down(r.x, r.y), r.kind);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.log);
        // view_mouse_down reaches the press link for the three rows not playing, border presses
        // included.
        view_mouse_down(r.x, r.y);
    }
    EXPECT_EQ(presses, 3);  // none while playing
}

TEST_F(wave_view_test, horizontal_autoscroll_steps_with_the_distance_and_the_room) {
    flat_song(441000);
    update(0.0f, 400.0f);
    auto& v = the_wave_view();
    const int right_edge = area_x + 200 - 1;
    // A pointer 5 pixels past the edge gets the minimum step of 2. At 150 pixels past it, the step
    // is a tenth of the 4000-frame span, 400, unless a quarter of the room to the song edge is
    // smaller: 1000 / 4 = 250 to the right, 3 / 4 = 0 to the left.
    struct row { int x_start, x_end; int beyond; bool right; int step; };
    const row rows[] = {
        {100000, 104000, 5, true, 2},      // the minimum step
        {100000, 104000, 150, true, 400},  // a tenth of the span
        {100000, 440000, 150, true, 250},  // a quarter of the room left
        {3, 4003, 150, false, 0},          // no room: no step
        {100000, 104000, 150, false, 400},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x_start << " " << r.beyond);
        v.x_start = r.x_start;
        v.x_end = r.x_end;
        int step = -1, thumb = -1;
        // The drag rectangle reaches r.beyond pixels past the edge on the scroll side.
        const int left = r.right ? area_x : area_x - r.beyond;
        const int right = r.right ? right_edge + r.beyond : right_edge;
        autoscroll_horizontal(left, area_y, right, area_y + 10, step, thumb, r.right);
        EXPECT_EQ(step, r.step);
        EXPECT_EQ(wave_editor().mark.scroll_right, r.right ? 1 : 0);
    }
}

TEST_F(wave_view_test, vertical_autoscroll_moves_one_row_and_keeps_the_anchor_on_its_row) {
    flat_song(44100);
    wave_editor().current_song->ensure_tracks(3);  // 6 rows
    update(0.0f, 240.0f);                          // 4 rows of 50 pixels
    auto& v = the_wave_view();
    // Scrolling down one row moves the content up 50 pixels, so anchor 125 becomes 75; scrolling
    // up makes it 175. An anchor on row 0, which scrolls off, goes to 49, a shift of 60 − 49 = 11.
    struct row { int y_start; bool down; int anchor; int step, shift, new_anchor; };
    const row rows[] = {
        {0, true, 125, 1, 50, 75},   // row 1 moves up by a row
        {2, false, 125, -1, 50, 175},  // row 3 moves down by a row
        {0, true, 60, 1, 11, 49},    // row 0 leaves the area: the anchor goes above it
        {2, true, 125, 0, 0, 125},   // no rows below
        {0, false, 125, 0, 0, 125},  // no rows above
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.y_start << (r.down ? " down " : " up ") << r.anchor);
        v.y_start = r.y_start;
        v.y_end = r.y_start + 4;
        // This puts the last scroll far back so the 250 ms limit does not hold the step.
        v.last_vertical_scroll_ms = -1000000;
        int step = 9, shift = 9, anchor = r.anchor;
        autoscroll_vertical(area_x, area_y + 10, area_x + 20, area_y + 190, step, shift, r.down, anchor);
        EXPECT_EQ(step, r.step);
        EXPECT_EQ(shift, r.shift);
        EXPECT_EQ(anchor, r.new_anchor);
        EXPECT_EQ(v.y_start, r.y_start);  // the control applies the step
    }
    // At most one row every 250 ms.
    v.y_start = 0;
    v.y_end = 4;
    int step = 9, shift = 9, anchor = 125;
    autoscroll_vertical(area_x, area_y, area_x + 20, area_y + 190, step, shift, true, anchor);
    // The second call comes right after the first has moved a row.
    autoscroll_vertical(area_x, area_y, area_x + 20, area_y + 190, step, shift, true, anchor);
    EXPECT_EQ(step, 0);
}

TEST_F(wave_view_test, unzoom_and_zoom_rectangle) {
    flat_song(441000);
    wave_editor().current_song->ensure_tracks(3);
    update(0.0f, 400.0f);
    float zx = 1, zy = 1;
    int xs = 9, ys = 9;
    // Unzooming gives zoom 400 on both axes and starts at frame 0 and row 0.
    unzoom_values(zx, zy, xs, ys);
    EXPECT_EQ(zx, 400.0f);
    EXPECT_EQ(zy, 400.0f);
    EXPECT_EQ(xs, 0);
    EXPECT_EQ(ys, 0);
    // Tracks 1 and 2 of three (rows 2..5): zoom_y = (4 - 1) × 400 / 2.
    testing::internal::CaptureStdout();
    int top = 0, bottom = 0;
    view_row_extent(1, 0, top, bottom);
    // The rectangle starts one pixel into track 1's first row and reaches the area's last row, so
    // the vertical start becomes row 2.
    frame_zoom(area_x + 10, top + 1, area_x + 20, area_y + 199, zx, zy, xs, ys);
    const std::string log = testing::internal::GetCapturedStdout();
    // Only the opening of the printed log is checked.
    EXPECT_EQ(log.rfind("manipulation:\nneuer zoom_x: ", 0), 0u) << log;
    EXPECT_EQ(ys, 2);
    EXPECT_FLOAT_EQ(zy, 600.0f);
}

}  // namespace
}  // namespace orvix::test
