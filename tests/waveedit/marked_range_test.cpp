// The marked range: marking segments by splitting, the band's rows and tracks, the press with
// Shift and Ctrl, the frame record, and the queries the control shows.
#include <cmath>

#include "tests/waveedit/edit_fixture.h"
#include "waveedit/view_pixels.h"
#include "waveedit/wave_render.h"

namespace orvix {
namespace {

using test::piece;

// At 44100 frames a second (a 44100-frame song lasts 1000 ms below), four beats of 60/140 s each
// come to about 1.714 s, which is 75600 frames.
constexpr std::int32_t bar = 75600;  // frames of one bar at 140 beats per minute

class MarkedRange : public test::edit_fixture {
protected:
    // Gives the mark flag of each segment of track 0 in order, so a test can see both where splits
    // happened and which pieces got marked.
    static std::vector<bool> marks() {
        std::vector<bool> out;
        for (const auto& s : wave_editor().current_song->track(0).segments) out.push_back(s.is_marked());
        return out;
    }
    // The window row in the middle of row `row` of a track.
    static int row_y(int track, int row) {
        // view_row_extent fills top and bottom; the midpoint keeps a press clear of the row's
        // edges.
        int top = 0, bottom = 0;
        view_row_extent(track, row, top, bottom);
        return (top + bottom) / 2;
    }
};

TEST_F(MarkedRange, MarkingSplitsAtTheEndsOnly) {
    song_of(4 * bar, 1);
    // Marking bars 1 to 2 of a four-bar song splits at bar 1 and bar 2, giving three pieces of
    // which only the middle one is marked.
    ASSERT_TRUE(wave_mark_range(0, 1.0, 2.0));
    EXPECT_EQ(pieces(), (std::vector<piece>{{0, bar, 0, "take"}, {bar, bar, bar, "take"}, {2 * bar, 2 * bar, 2 * bar, "take"}}));
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
    const auto& middle = wave_editor().current_song->track(0).segment(1);
    // The middle piece still spans its whole sample: bar skipped, bar played and 2 bars left over
    // add up to the 4-bar sample.
    EXPECT_EQ(middle.offset_frames + middle.length_frames + middle.rest_frames, 4 * bar);

    wave_unmark_all();
    // Bar 1 is already a boundary and bar 4 is the song's end, so the two later pieces are marked
    // and no new piece appears.
    ASSERT_TRUE(wave_mark_range(0, 1.0, 4.0));
    EXPECT_EQ(pieces().size(), 3u) << "ends on boundaries split nothing";
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, true}));

    bool found = true;
    // Bars 4.5 to 5 lie past the four-bar song, so nothing is marked, the message is printed and
    // the call returns false.
    EXPECT_EQ(output_of([&] { found = wave_mark_range(0, 4.5, 5.0); }), "nix betroffen!\n");
    EXPECT_FALSE(found);
}

TEST_F(MarkedRange, MarkedSegmentsAreErasedOrUnmarked) {
    song_of(4 * bar, 1);
    mark_frames(bar, 2 * bar);
    ASSERT_TRUE(wave_mark_tracks());
    // With false the marked segment stays in the track and only loses its mark.
    wave_erase_marked(false);
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));

    ASSERT_TRUE(wave_mark_tracks());
    wave_unmark_all();
    const auto& segs = wave_editor().current_song->track(0).segments;
    EXPECT_TRUE(segs[1].needs_redraw()) << "a segment that lost its mark is redrawn";
    EXPECT_FALSE(segs[0].needs_redraw());

    ASSERT_TRUE(wave_mark_tracks());
    // With true the marked piece is removed; the last piece keeps its start at 2 bars, so a gap is
    // left where bar 1 was.
    wave_erase_marked(true);
    EXPECT_EQ(pieces(), (std::vector<piece>{{0, bar, 0, "take"}, {2 * bar, 2 * bar, 2 * bar, "take"}}));
}

TEST_F(MarkedRange, ClearAndSelectAll) {
    wave_select_all();
    EXPECT_FALSE(wave_range_marked()) << "nothing without a loaded file";

    song_of(2 * bar, 1);
    mark_frames(1000, 2000);
    // Clearing moves the cursor to the mark's start but keeps the span, so only the marked tracks
    // are dropped.
    wave_clear_mark();
    EXPECT_FALSE(wave_range_marked());
    EXPECT_DOUBLE_EQ(wave_editor().cursor.position, frames_to_bars(1000));
    EXPECT_DOUBLE_EQ(wave_editor().mark.end, frames_to_bars(2000)) << "the span stays";

    // With a single track, selecting all marks track 0 and its one line row across the whole
    // two-bar song.
    wave_select_all();
    const auto& m = wave_editor().mark;
    EXPECT_TRUE(wave_tracks_marked());
    EXPECT_EQ(m.first_track, 0);
    EXPECT_EQ(m.last_track, 0);
    EXPECT_EQ(m.first_line, 0.0f);
    EXPECT_EQ(m.line_count, 1);
    EXPECT_DOUBLE_EQ(m.start, 0.0);
    EXPECT_DOUBLE_EQ(m.end, 2.0);
}

TEST_F(MarkedRange, TimeTexts) {
    EXPECT_EQ(wave_song_length_ms(), 0) << "no file loaded";
    song_of(44100, 1);
    EXPECT_EQ(wave_song_length_ms(), 1000);
    EXPECT_EQ(wave_mark_length_ms(), 0) << "no mark";
    mark_frames(0, 44100);
    EXPECT_EQ(wave_mark_length_ms(), 1000);
    // The mark runs to 88200 but the song ends at 44100, so 22050 frames count, which is 500 ms.
    mark_frames(22050, 88200);
    EXPECT_EQ(wave_mark_length_ms(), 500) << "measured up to the song's end";
    // A negative cursor is reported as 0 ms rather than as a negative time.
    wave_editor().cursor.position = -1.0;
    EXPECT_EQ(wave_cursor_ms(), 0);
    wave_editor().cursor.position = 1.0;
    // One bar is 75600 frames, 1714.28 ms, which comes out as 1714.
    EXPECT_EQ(wave_cursor_ms(), 1714);
}

TEST_F(MarkedRange, ZoomToMarkKeepsAMarginAndTwentyFrames) {
    song_of(100000, 1);
    struct row {
        std::int32_t a, b, start, end;
    } rows[] = {
        {5000, 5100, 4999, 5101},  // margin 1
        {5000, 5007, 4993, 5014},  // 21 frames at least for an odd span
        {0, 10, 0, 15},            // never before frame 0
        {90000, 100000, 89850, 100000},
    };
    // Each row gives the marked frames and the view span expected; the last row's end is held at
    // the song's 100000 frames.
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.a << ".." << r.b);
        mark_frames(r.a, r.b);
        const wave_zoom_result z = wave_zoom_to_mark();
        EXPECT_EQ(z.x_start, r.start);
        EXPECT_EQ(z.x_end, r.end);
        EXPECT_EQ(z.x_total, 100000);
        // The zoom value is 399 less the zoom that fits the span actually chosen, margin included.
        EXPECT_NEAR(z.zoom_x, 399.0 - zoom_for_span(r.end - r.start, 100000), 1e-9);
        EXPECT_EQ(the_wave_view().span_even, (r.b - r.a) % 2 == 0);
    }
    wave_editor().mark.clear_marks();
    // Without any mark the zoom is 0.
    EXPECT_EQ(wave_zoom_to_mark().zoom_x, 0.0);
}

TEST_F(MarkedRange, FrameRecordFollowsTheDrag) {
    wave_frame f;
    // A drag before begin is ignored and draws nothing.
    f.drag_to(5, 5);
    EXPECT_FALSE(f.drawn) << "not active yet";
    f.begin(100, 50);
    // The rectangle is ordered smaller coordinate first: anchor (100, 50) dragged to (40, 80)
    // gives 40..100 and 50..80.
    f.drag_to(40, 80);
    EXPECT_EQ(f.rectangle(), (wave_rect{40, 50, 100, 80}));
    EXPECT_TRUE(f.drawn);
    // Setting a rectangle keeps the old one as previous and takes its second value, 2, as the new
    // anchor_y.
    f.set_rectangle({1, 2, 3, 4});
    EXPECT_EQ(f.previous_rectangle(), (wave_rect{40, 50, 100, 80}));
    EXPECT_EQ(f.anchor_y, 2);
    f.end();
    EXPECT_FALSE(f.is_active());
    EXPECT_FALSE(f.drawn);
}

// Three tracks of one line row each, shown whole.
class BandMarking : public MarkedRange {
protected:
    void SetUp() override {
        // The view is shown again after ensure_tracks so that its layout holds all three tracks;
        // may_mark is what lets a band set a mark.
        show_view(400, 300);  // the first update starts the editor
        song_of(4 * bar, 1);
        wave_editor().current_song->ensure_tracks(3);
        show_view(400, 300);
        wave_pressing().may_mark = true;
    }
};

TEST_F(BandMarking, RowsGiveTracksAndLines) {
    struct row {
        const char* name;
        float top, bottom;
        bool downwards;
        // The integer part of top and bottom is the track, and a fraction of .1 is that track's
        // line row instead of its wave row.
        int first_track, last_track;  // last -1: no track
        int line_track;
        float first_line;             // -1: no line
        int line_count;
    } rows[] = {
        {"wave row 0 down to line row of 2", 0.0f, 2.1f, true, 0, 2, 0, 0.0f, 1},
        {"inside the line row of 1", 1.1f, 1.1f, true, 0, -1, 1, 0.0f, 1},
        {"inside wave row 0", 0.0f, 0.0f, true, 0, 0, 0, 0.0f, 1},
        {"line row of 0 down to wave row 1", 0.1f, 1.0f, true, 1, 1, 0, 0.0f, 1},
        {"inside wave row 1", 1.0f, 1.0f, true, 1, 1, 0, -1.0f, 0},
        {"up from line row 2 to wave row 1", 1.0f, 2.1f, false, 1, 2, 2, 0.0f, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The mark is reset for each row so that no field carries over from the previous case.
        wave_editor().mark = {};
        wave_mark_from_band(r.top, r.bottom, 1.0, 2.0, r.downwards);
        const auto& m = wave_editor().mark;
        EXPECT_EQ(m.last_track, r.last_track);
        // first_track and the line fields are only checked where the row expects a track or a
        // line.
        if (r.last_track >= 0) {
            EXPECT_EQ(m.first_track, r.first_track);
        }
        EXPECT_EQ(m.first_line, r.first_line);
        if (r.first_line >= 0.0f) {
            EXPECT_EQ(m.line_track, r.line_track);
            EXPECT_EQ(m.line_count, r.line_count);
        }
        EXPECT_DOUBLE_EQ(m.start, 1.0);
        EXPECT_DOUBLE_EQ(m.end, 2.0);
    }

    // With may_mark off, which is how a Ctrl press is modelled, a band marks no range.
    wave_pressing().may_mark = false;
    wave_mark_from_band(0.0f, 2.1f, 1.0, 2.0, true);
    EXPECT_FALSE(wave_range_marked()) << "a press with Ctrl marks nothing";
}

TEST_F(BandMarking, PressAndDragMarkAndInvertTheSpan) {
    const auto& v = the_wave_view();
    const int y = row_y(0, 0);
    const int x0 = v.area_x + 100, x1 = v.area_x + 200;
    const int probe = v.area_x + 150;

    wave_press(x0, y);
    // The probe pixel is read before the band so that its inversion, 255 minus the old value,
    // shows the highlight.
    const std::uint8_t before = *pixel_address(probe, y);
    EXPECT_TRUE(wave_editor().cursor.shown);
    EXPECT_NEAR(wave_editor().cursor.position, view_time_at_x(x0), view_pixel_duration());
    wave_band(x0, y, x1, y + 1, x1, y + 1);
    const auto& m = wave_editor().mark;
    EXPECT_EQ(m.first_track, 0);
    EXPECT_EQ(m.last_track, 0);
    EXPECT_NEAR(m.start, view_time_at_x(x0), view_pixel_duration());
    // The end is allowed two pixels of slack, one more than the start.
    EXPECT_NEAR(m.end, view_time_at_x(x1), 2 * view_pixel_duration());
    EXPECT_FALSE(wave_editor().cursor.shown);
    EXPECT_EQ(*pixel_address(probe, y), static_cast<std::uint8_t>(255 - before)) << "the span is highlighted";

    // Beyond the area the band step leaves the mark to the autoscroll.
    const wave_mark kept = m;
    // A band that ends beyond the area's right edge leaves mark.end as it was.
    wave_band(x0, y, v.area_x + v.area_width + 20, y + 1, v.area_x + v.area_width + 20, y + 1);
    EXPECT_DOUBLE_EQ(m.end, kept.end);

    // Shift nearer the end moves the end and keeps the start.
    const double start = m.start;
    // With Shift held, a press after the span's middle moves only the end.
    wave_pressing().shift = true;
    const int x2 = v.area_x + 300;
    wave_press(x2, y);
    EXPECT_DOUBLE_EQ(m.start, start);
    EXPECT_NEAR(m.end, view_time_at_x(x2), view_pixel_duration());
    EXPECT_TRUE(wave_range_marked());
    EXPECT_LT(wave_editor().cursor.position, 0.0) << "an extended mark hides the cursor";

    // A plain press clears it again.
    wave_pressing().shift = false;
    wave_press(x0, y);
    EXPECT_FALSE(wave_range_marked());
}

TEST_F(BandMarking, CtrlPressKeepsSegmentMarksAndSetsNone) {
    mark_frames(bar, 2 * bar);
    ASSERT_TRUE(wave_mark_tracks());
    const auto& v = the_wave_view();
    wave_pressing().ctrl = true;
    // The Ctrl press and band keep the segment marks set by wave_mark_tracks while adding no range
    // mark.
    wave_press(v.area_x + 10, row_y(0, 0));
    wave_band(v.area_x + 10, row_y(0, 0), v.area_x + 300, row_y(0, 0) + 1, v.area_x + 300, row_y(0, 0) + 1);
    EXPECT_FALSE(wave_range_marked());
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
}

TEST_F(BandMarking, SegmentUnderAColumn) {
    ASSERT_TRUE(wave_mark_range(0, 1.0, 2.0));
    const auto& v = the_wave_view();
    // wave_segment_at gives the index of the segment under a column in a track, and -1 where the
    // track has none.
    EXPECT_EQ(wave_segment_at(v.area_x + 5, 0), 0);
    EXPECT_EQ(wave_segment_at(view_x(1.5), 0), 1);
    EXPECT_EQ(wave_segment_at(v.area_x + 5, 1), -1) << "a track without segments";
    EXPECT_TRUE(wave_row_visible(2, 1));
}

}  // namespace
}  // namespace orvix
