// The wave editor's edit operations and undo: what each leaves of the segments, the
// envelope and the clipboards, the length checks, and the undo ring.
#include <cmath>
#include <functional>

#include "tests/waveedit/edit_fixture.h"

namespace orvix {
namespace {

using test::piece;

class EditOperations : public test::edit_fixture {
protected:
    static int error_of(const std::function<void()>& op) {
        try {
            op();
        } catch (int code) {
            return code;
        }
        return 0;
    }
    static double bars(std::int32_t frames) { return frames_to_bars(frames); }
    static double level_at(std::int32_t frame) { return wave_line_value(0, volume_line, bars(frame)); }
};

TEST_F(EditOperations, CutClosesTheGapAndUndoBringsItBackOnce) {
    song_of(10000);
    mark_frames(2000, 5000);
    EXPECT_EQ(output_of([] { wave_cut(); }), "") << "the tiling holds";
    EXPECT_EQ(pieces(), (std::vector<piece>{{0, 2000, 0, "take"}, {2000, 5000, 5000, "take"}}));
    EXPECT_EQ(length(), 7000);
    EXPECT_FALSE(wave_tracks_marked());
    EXPECT_EQ(wave_song_extent(*wave_editor().work_song), 3000);

    wave_undo();
    EXPECT_EQ(length(), 10000);
    EXPECT_EQ(pieces(), (std::vector<piece>{{0, 2000, 0, "take"}, {2000, 3000, 2000, "take"}, {5000, 5000, 5000, "take"}}));
    EXPECT_TRUE(wave_tracks_marked()) << "the mark comes back with the song";
    for (const auto& s : wave_editor().current_song->track(0).segments) EXPECT_FALSE(s.is_marked());

    const auto restored = pieces();
    wave_undo();
    EXPECT_EQ(pieces(), restored) << "a second Undo does nothing";

    mark_frames(0, 1000);
    wave_cut();
    EXPECT_EQ(length(), 9000);
    wave_undo();
    EXPECT_EQ(length(), 10000) << "after a further edit Undo works again";
}

// A cut keeps the levels of the sound on both sides: through a fade in, the sound before it
// ends faded as it was and what followed the range comes at its own level, not at the
// fade's start.
TEST_F(EditOperations, ACutKeepsTheLevelsOnBothSides) {
    song_of(100000);
    mark_frames(10000, 30000);
    wave_fade_in(0);
    const double faded = level_at(19999), after = level_at(50000), at_the_end = level_at(90000);
    mark_frames(20000, 50000);
    wave_cut();
    EXPECT_NEAR(level_at(15000), 0.25 * after, 1e-6) << "the fade before the cut";
    EXPECT_NEAR(level_at(19999), faded, 1e-6);
    EXPECT_NEAR(level_at(20001), after, 1e-6) << "the sound after the cut";
    EXPECT_NEAR(level_at(60000), at_the_end, 1e-6);

    // Where the cut changes no level, the line gets no points.
    wave_undo();
    const auto before = points(volume_line).size();
    mark_frames(60000, 70000);
    wave_cut();
    EXPECT_EQ(points(volume_line).size(), before);
}

// A paste keeps the levels: the pasted sound has those it was copied with, the song around it
// its own, at the cursor or over the mark alike.
TEST_F(EditOperations, APasteKeepsTheClipsLevelsAndTheSongs) {
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over ? "over the mark" : "at the cursor");
        wave_reset_song(0);
        song_of(100000);
        mark_frames(10000, 30000);
        wave_fade_out(0);
        mark_frames(15000, 25000);
        const double copied_first = level_at(15000), copied_last = level_at(24999);
        wave_copy();
        wave_undo();  // the song's line flat again; the clip keeps its levels
        mark_frames(35000, 45000);
        wave_fade_in(0);
        const double left = level_at(60000), right = level_at(70000);
        if (over) {
            mark_frames(60000, 70000);
        } else {
            wave_editor().mark.clear_marks();
            wave_editor().cursor.position = bars(60000);
        }
        wave_paste();
        EXPECT_NEAR(level_at(40000), 0.5 * left, 1e-6) << "the fade before the paste";
        EXPECT_NEAR(level_at(59999), left, 1e-6);
        EXPECT_NEAR(level_at(60001), copied_first, 1e-4) << "the pasted sound";
        EXPECT_NEAR(level_at(69998), copied_last, 1e-4);
        EXPECT_NEAR(level_at(over ? 70001 : 80001), right, 1e-6) << "the sound after the paste";
    }
}

// An edit inside a fade or at one of its ends (a paste at the cursor or over a mark, inserted
// silence, a cut, a trim) leaves every frame of the song it keeps at the level it had: the
// fade runs on after it as it ran before, and the sound away from it is not faded.
TEST_F(EditOperations, AnEditAtAFadeKeepsTheLevelsOfTheSoundItKeeps) {
    constexpr std::int32_t fade_start = 25000, fade_end = 65000, put_in = 10000;
    enum class how { paste, silence, cut, trim };
    struct row {
        const char* name;
        how kind;
        // Frames: where, and how many a paste replaces, a cut takes away or a trim keeps.
        std::int32_t at, span;
    } rows[] = {
        {"pasted inside", how::paste, 33000, 0},
        {"silence inside", how::silence, 33000, 0},
        {"pasted at the fade's start", how::paste, fade_start, 0},
        {"silence at the fade's start", how::silence, fade_start, 0},
        {"pasted at the fade's end", how::paste, fade_end, 0},
        {"silence at the fade's end", how::silence, fade_end, 0},
        {"pasted over a longer mark inside", how::paste, 30000, 25000},
        {"pasted over a mark up to the fade's start", how::paste, 10000, 15000},
        {"pasted over a mark from the fade's end", how::paste, fade_end, 20000},
        {"cut from the fade's start", how::cut, fade_start, 10000},
        {"cut up to the fade's end", how::cut, fade_end - 10000, 10000},
        {"cut inside", how::cut, 30000, 10000},
        {"trimmed to a part from the fade's start", how::trim, fade_start, 30000},
        {"trimmed to a part up to the fade's end", how::trim, 40000, 25000},
    };
    // The sound as the mixer plays it, of a song whose samples are all the same: its level.
    const auto played = [] {
        std::vector<std::int16_t> out(static_cast<std::size_t>(length()) * 2);
        mix_start(0, length(), false, false);
        mix_frames(out.data(), length());
        wave_mixer() = {};
        return out;
    };
    for (const row& r : rows) {
        for (const bool fade_in : {true, false}) {
            SCOPED_TRACE(std::string(r.name) + (fade_in ? ", fade in" : ", fade out"));
            wave_setup_songs();
            wave_reset_song(0);
            add_sample("flat", 2, 100000, [](std::int32_t, int) { return 20000; });
            wave_add_sample_segment("flat", 0);
            wave_editor().loaded = true;
            wave_update_length();
            mark_frames(80000, 80000 + put_in);
            wave_copy();
            wave_unmark_all();  // as the next press does
            mark_frames(fade_start, fade_end);
            fade_in ? wave_fade_in(0) : wave_fade_out(0);
            const std::vector<std::int16_t> before = played();
            const std::int32_t added = r.kind == how::cut || r.kind == how::trim ? 0 : put_in;
            if (r.kind == how::trim) {
                mark_frames(r.at, r.at + r.span);
                wave_view_range shown;
                wave_trim(shown);
            } else if (r.kind == how::cut) {
                mark_frames(r.at, r.at + r.span);
                wave_cut();
            } else if (r.kind == how::silence) {
                mark_frames(r.at, r.at + put_in);
                wave_insert_silence();
            } else if (r.span > 0) {
                mark_frames(r.at, r.at + r.span);
                wave_paste();
            } else {
                wave_editor().mark.clear_marks();
                wave_editor().cursor.position = bars(r.at);
                wave_paste();
            }
            ASSERT_EQ(length(), r.kind == how::trim ? r.span : 100000 - r.span + added);
            const std::vector<std::int16_t> after = played();
            // Every song frame the edit kept, where it is now; those next to an edge, where the
            // lines step within a few frames, aside.
            const std::int32_t end = r.at + r.span;
            const auto now_at = [&](std::int32_t f) {
                if (r.kind == how::trim) return f >= r.at && f < end ? f - r.at : -1;
                return f < r.at ? f : f >= end ? f - r.span + added : -1;
            };
            int wrong = 0;
            for (std::int32_t f = 0; f < 100000 && wrong < 5; ++f) {
                const bool near_an_edge = std::abs(f - r.at) < 4 || std::abs(f - end) < 4 ||
                                          std::abs(f - fade_start) < 4 || std::abs(f - fade_end) < 4;
                if (now_at(f) < 0 || near_an_edge) continue;
                const std::size_t now = 2 * static_cast<std::size_t>(now_at(f)), was = 2 * static_cast<std::size_t>(f);
                if (std::abs(after[now] - before[was]) <= 2 && std::abs(after[now + 1] - before[was + 1]) <= 2)
                    continue;
                ADD_FAILURE() << "song frame " << f << " plays " << after[now] << " for " << before[was];
                ++wrong;
            }
            // The pasted sound plays as its source did when it was copied.
            for (std::int32_t k = 4; r.kind == how::paste && k < put_in - 4 && wrong < 5; ++k) {
                const std::size_t now = 2 * static_cast<std::size_t>(r.at + k), was = 2 * (80000 + k);
                if (std::abs(after[now] - before[was]) <= 2) continue;
                ADD_FAILURE() << "pasted frame " << k << " plays " << after[now] << " for " << before[was];
                ++wrong;
            }
        }
    }
}

TEST_F(EditOperations, TooShortResultsThrowAndLeaveTheSong) {
    struct row {
        const char* name;
        std::int32_t a, b;
        std::function<void()> op;
        int code;
    } rows[] = {
        {"cut whole song", 0, 1000, [] { wave_cut(); }, wave_error_empty},
        {"cut all but 10", 0, 990, [] { wave_cut(); }, wave_error_short},
        {"cut all but 20", 0, 980, [] { wave_cut(); }, 0},
        {"trim to 19", 100, 119, [] { wave_view_range r; wave_trim(r); }, wave_error_short},
        {"trim to 20", 100, 120, [] { wave_view_range r; wave_trim(r); }, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        wave_reset_song(0);
        wave_undo_reset();
        song_of(1000);
        mark_frames(r.a, r.b);
        const auto before = pieces();
        EXPECT_EQ(error_of(r.op), r.code);
        if (r.code != 0) {
            EXPECT_EQ(pieces(), before);
            EXPECT_FALSE(wave_undo_state().available) << "no snapshot for a refused edit";
        } else {
            EXPECT_TRUE(wave_undo_state().available);
        }
    }
}

TEST_F(EditOperations, PasteReplacesTheMarkOrInsertsAtTheCursor) {
    song_of(10000);
    mark_frames(1000, 1500);
    wave_copy();
    EXPECT_EQ(wave_song_extent(*wave_editor().work_song), 500);

    // Over a 1000-frame mark (a new press unmarks the copied segments first): 500 frames
    // come in, the song gets 500 shorter.
    wave_unmark_all();
    mark_frames(6000, 7000);
    wave_paste();
    EXPECT_EQ(length(), 9500);
    EXPECT_EQ(pieces(), (std::vector<piece>{{0, 1000, 0, "take"},
                                            {1000, 500, 1000, "take"},
                                            {1500, 4500, 1500, "take"},
                                            {6000, 500, 1000, "take"},
                                            {6500, 3000, 7000, "take"}}));
    EXPECT_DOUBLE_EQ(wave_editor().mark.end, wave_editor().mark.start + bars(500));
    for (const auto& s : wave_editor().current_song->track(0).segments) EXPECT_FALSE(s.is_marked());

    // At the cursor, with no mark: everything after it moves on.
    wave_editor().mark.clear_marks();
    wave_editor().cursor.position = bars(200);
    EXPECT_EQ(output_of([] { wave_paste(); }), "") << "the tiling holds";
    EXPECT_EQ(length(), 10000);
    const auto after = pieces();
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], (piece{0, 200, 0, "take"}));
    EXPECT_EQ(after[1], (piece{200, 500, 1000, "take"}));
    EXPECT_EQ(after[2], (piece{700, 800, 200, "take"}));

    // A cursor at the song's end appends the clip.
    wave_editor().mark.clear_marks();
    wave_editor().cursor.position = bars(10000);
    EXPECT_EQ(output_of([] { wave_paste(); }), "") << "the tiling holds";
    EXPECT_EQ(length(), 10500);
    EXPECT_EQ(pieces().back(), (piece{10000, 500, 1000, "take"}));
}

// A paste leaves the song as "song[0..at) + clip + song[at..)", or with the marked range
// replaced by the clip, sample for sample in the mix: from the same song or from another one
// loaded after the copy, with the cursor and the marks on a frame or between two.
TEST_F(EditOperations, APasteMixesTheSongAroundTheClipSampleForSample) {
    struct row {
        const char* name;
        bool from_other_song;
        double copy_from, copy_to;  // frames of the song copied from
        double at, over_to;         // frames: the cursor, or the mark [at, over_to) pasted over
    };
    const row rows[] = {
        {"at the cursor", false, 1000, 1500, 2345, -1},
        {"at the cursor between frames", false, 1000.4, 1500.6, 2345.3, -1},
        {"at the cursor before the copy", false, 4000, 4321, 700, -1},
        {"over a mark", false, 1000, 1500, 6000, 7000},
        {"over a mark between frames", false, 999.6, 1500.2, 6000.7, 7000.4},
        {"over a mark shorter than the clip", false, 100, 2100, 5000, 5100},
        {"from another song at the cursor", true, 300, 800, 2345, -1},
        {"from another song over a mark", true, 300, 800, 3000, 4000},
        {"from another song at the song's start", true, 300, 800, 0, -1},
        {"from another song over the song's end", true, 300, 800, 9000, 10000},
    };
    // Each value tells its song, frame and channel.
    const auto song_value = [](std::int32_t f, int c) { return (f * 2 + c) % 30000; };
    const auto other_value = [](std::int32_t f, int c) { return -1 - (f * 2 + c) % 30000; };
    const auto at_frame = [](double frames) { return seconds_to_bars(frames / frames_per_second); };
    const auto load = [](const char* name, auto value) {
        wave_reset_song(0);
        add_sample(name, 2, 10000, value);
        wave_add_sample_segment(name, 0);
        wave_update_length();
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        wave_setup_songs();
        wave_undo_reset();
        auto& ed = wave_editor();
        ed.loaded = true;
        ed.mark = {};
        if (r.from_other_song)
            load("other", other_value);
        else
            load("take", song_value);
        ed.mark.start = at_frame(r.copy_from);
        ed.mark.end = at_frame(r.copy_to);
        ed.mark.last_track = 0;
        wave_copy();
        // The press that places the cursor or the next mark unmarks the copied segments.
        wave_unmark_all();
        ed.mark.clear_marks();
        if (r.from_other_song) load("take", song_value);
        if (r.over_to < 0) {
            ed.cursor.position = at_frame(r.at);
        } else {
            ed.mark.start = at_frame(r.at);
            ed.mark.end = at_frame(r.over_to);
            ed.mark.last_track = 0;
        }
        EXPECT_EQ(output_of([] { wave_paste(); }), "") << "the tiling holds";

        const auto frame = [&](double f) { return bars_to_frames(at_frame(f)); };
        const auto clip_value = r.from_other_song ? +other_value : +song_value;
        std::vector<std::int16_t> model;
        const auto add = [&model](auto value, std::int32_t from, std::int32_t to) {
            for (std::int32_t f = from; f < to; ++f)
                for (int c = 0; c < 2; ++c) model.push_back(static_cast<std::int16_t>(value(f, c)));
        };
        add(song_value, 0, frame(r.at));
        add(clip_value, frame(r.copy_from), frame(r.copy_to));
        add(song_value, r.over_to < 0 ? frame(r.at) : frame(r.over_to), 10000);
        ASSERT_EQ(length() * 2, static_cast<std::int32_t>(model.size()));
        std::vector<std::int16_t> mix(model.size());
        // In blocks, as a save renders it.
        mix_start(0, length(), false, false);
        for (std::int32_t done = 0; done < length(); done += 997)
            mix_frames(mix.data() + 2 * done, std::min(997, length() - done));
        wave_mixer() = {};
        std::size_t first_wrong = 0;
        while (first_wrong < mix.size() && mix[first_wrong] == model[first_wrong]) ++first_wrong;
        EXPECT_EQ(first_wrong, mix.size())
            << "first wrong at frame " << first_wrong / 2 << ": " << mix[first_wrong] << " for " << model[first_wrong];
    }
}

TEST_F(EditOperations, PasteThatWouldLeaveTooLittleThrows) {
    song_of(1000);
    mark_frames(0, 10);
    wave_copy();
    mark_frames(0, 995);
    EXPECT_EQ(error_of([] { wave_paste(); }), wave_error_short);  // 1000 - 995 + 10 = 15
    EXPECT_EQ(length(), 1000);
}

TEST_F(EditOperations, TrimKeepsTheMarkedRangeAndItsEnvelope) {
    song_of(10000);
    wave_add_point(0, volume_line, bars(500), 0.1);
    wave_add_point(0, volume_line, bars(4000), 0.2);
    wave_add_point(0, volume_line, bars(9000), 0.3);
    mark_frames(3000, 6000);
    wave_view_range r;
    ASSERT_TRUE(wave_trim(r));
    EXPECT_EQ(pieces(), (std::vector<piece>{{0, 3000, 3000, "take"}}));
    EXPECT_EQ(length(), 3000);
    EXPECT_EQ(r.x_start, 0);
    EXPECT_EQ(r.x_end, 3000);
    EXPECT_EQ(r.x_total, 3000);
    EXPECT_DOUBLE_EQ(wave_editor().cursor.position, 0.0);
    // The kept sound keeps its levels: the points outside the range go, and its ends get
    // the levels they had.
    const auto v = points(volume_line);
    const std::vector<std::pair<double, double>> expected = {{wave_line::first_time, volume_initial},
                                                             {0.0, 0.1 + 0.1 * 2500 / 3500},
                                                             {bars(1000), 0.2},
                                                             {bars(3000), 0.2 + 0.1 * 2000 / 5000},
                                                             {wave_line::last_time, volume_initial}};
    ASSERT_EQ(v.size(), expected.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].time, expected[i].first, 1e-5);
        EXPECT_NEAR(v[i].value, expected[i].second, 1e-6);
    }

    wave_editor().mark.clear_marks();
    EXPECT_FALSE(wave_trim(r)) << "nothing without a track mark";
}

TEST_F(EditOperations, InsertSilenceAddsWholeSecondsAndTheRest) {
    song_of(200000);
    mark_frames(10000, 10000 + 110250);  // 2.5 s
    wave_insert_silence();
    EXPECT_EQ(pieces(), (std::vector<piece>{{0, 10000, 0, "take"},
                                            {10000, 44100, 0, "silence_stereo"},
                                            {54100, 44100, 0, "silence_stereo"},
                                            {98200, 22050, 0, "silence_stereo"},
                                            {120250, 110250, 10000, "take"},
                                            {230500, 79750, 120250, "take"}}));
    EXPECT_EQ(length(), 310250);

    // A new song of the same sample name: the undo steps of the last one go too.
    wave_setup_songs();
    wave_reset_song(0);
    song_of(50000, 1);
    mark_frames(0, 100);
    wave_insert_silence();
    EXPECT_EQ(pieces().front(), (piece{0, 100, 0, "silence_mono"})) << "a mono song gets mono silence";
}

TEST_F(EditOperations, FadeCurvesWriteTheVolumeLine) {
    struct row {
        int curve;
        bool fade_in;
        std::function<double(double)> shape;  // of i / 9
    } rows[] = {
        {1, true, [](double f) { return f * f; }},
        {2, true, [](double f) { return 1 - (1 - f) * (1 - f); }},
        {1, false, [](double f) { return (1 - f) * (1 - f); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "curve " << r.curve << (r.fade_in ? " in" : " out"));
        wave_reset_song(0);
        song_of(10000);
        mark_frames(1000, 1900);
        r.fade_in ? wave_fade_in(r.curve) : wave_fade_out(r.curve);
        auto v = points(volume_line);
        ASSERT_EQ(v.size(), 13u);  // two ends, the level outside the range, ten curve points
        const int first = r.fade_in ? 2 : 1;
        for (int i = 0; i < 10; ++i) {
            const double f = i / 9.0;
            EXPECT_NEAR(v[first + i].time, bars(1000) + (bars(1900) - bars(1000)) * f, 1e-6);
            EXPECT_NEAR(v[first + i].value, r.shape(f) * volume_initial, 1e-6) << i;
        }
    }
}

TEST_F(EditOperations, LinearFadeInAndItsMinimum) {
    song_of(10000);
    wave_add_point(0, volume_line, bars(1500), 0.3);
    mark_frames(1000, 1019);
    wave_fade_in(0);
    EXPECT_EQ(points(volume_line).size(), 3u) << "19 frames are too few";
    EXPECT_FALSE(wave_undo_state().available);

    mark_frames(1000, 1020);
    const double before = level_at(1000 - 5), after = level_at(1020 + 5);
    wave_fade_in(0);
    const auto v = points(volume_line);
    const double eps = wave_epsilon();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[1].time, bars(1000) - eps / 2, 1e-6);
    EXPECT_NEAR(v[1].value, before, 1e-6);
    EXPECT_NEAR(v[2].time, bars(1000), 1e-6);
    EXPECT_EQ(v[2].value, 0.0f);
    EXPECT_NEAR(v[3].time, bars(1020), 1e-6);
    EXPECT_NEAR(v[3].value, after, 1e-6);
    EXPECT_NEAR(v[4].time, bars(1500), 1e-6) << "points outside the range stay";

    wave_undo();
    EXPECT_EQ(points(volume_line).size(), 3u) << "Undo takes the fade back";
}

TEST_F(EditOperations, SilenceDropsToZeroBetweenTheLevelsAround) {
    song_of(100000);
    auto& line = wave_editor().current_song->track(0).line(volume_line);
    line.points.back().value = 0.3f;
    wave_add_point(0, volume_line, bars(9000), 0.66);
    wave_add_point(0, volume_line, bars(41000), 0.3);
    wave_add_point(0, volume_line, bars(20000), 0.9);  // inside the range: goes
    mark_frames(10000, 40000);
    const double before = level_at(10000 - 5), after = level_at(40000 + 5);
    wave_silence();
    const double eps = wave_epsilon();
    const auto v = points(volume_line);
    const std::vector<std::pair<double, double>> expected = {
        {wave_line::first_time, 0.66}, {bars(9000), 0.66},  {bars(10000) - eps / 2, before}, {bars(10000), 0.0},
        {bars(40000), 0.0},            {bars(40000) + eps / 2, after}, {bars(41000), 0.3}, {wave_line::last_time, 0.3},
    };
    ASSERT_EQ(v.size(), expected.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].time, expected[i].first, 1e-5);
        EXPECT_NEAR(v[i].value, expected[i].second, 1e-6);
    }
    EXPECT_NEAR(level_at(25000), 0.0, 1e-9);

    mark_frames(50000, 50004);
    wave_silence();
    EXPECT_EQ(points(volume_line).size(), v.size()) << "silence needs 5 frames";
}

TEST_F(EditOperations, NormalizeRaisesGainToFullScale) {
    struct row {
        const char* name;
        std::int16_t peak;
        float gain, expected;
    } rows[] = {
        {"half scale", 16384, 1.0f, 32767.0f / 16384},
        {"negative full scale", -32768, 1.0f, 32767.0f / 32768},
        {"already raised", 8192, 2.0f, 2.0f * 32767.0f / 16384},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A new song of the same sample name: the undo steps of the last one go too.
        wave_setup_songs();
        wave_reset_song(0);
        const std::int16_t peak = r.peak;
        add_sample("take", 2, 1000, [peak](std::int32_t f, int c) { return f == 500 && c == 1 ? peak : 100; });
        wave_add_sample_segment("take", 0);
        wave_editor().current_song->track(0).segment(0).gain = r.gain;
        wave_editor().loaded = true;
        wave_update_length();
        mark_frames(0, 1000);
        wave_normalize();
        EXPECT_NEAR(wave_editor().current_song->track(0).segment(0).gain, r.expected, 1e-4);
    }
}

TEST_F(EditOperations, NormalizeTakesTheLoudestMarkedSegment) {
    add_sample("quiet", 1, 1000, [](std::int32_t, int) { return 1000; });
    add_sample("loud", 1, 1000, [](std::int32_t, int) { return 16384; });
    add_sample("still", 1, 1000, [](std::int32_t, int) { return 0; });
    for (const char* name : {"quiet", "loud", "still"}) {
        wave_segment s;
        s.sample_name = name;
        s.start_frame = wave_song_extent(*wave_editor().current_song);
        s.length_frames = 1000;
        s.derive_times();
        wave_editor().current_song->track(0).add_segment(s);
    }
    wave_editor().loaded = true;
    wave_update_length();
    mark_frames(0, 3000);
    wave_normalize();
    for (const auto& s : wave_editor().current_song->track(0).segments)
        EXPECT_NEAR(s.gain, 32767.0 / 16384, 1e-4) << s.sample_name << ": silence does not limit the factor";
}

TEST_F(EditOperations, EnvelopeClipboardCopiesPastesAndDeletes) {
    song_of(100000);
    wave_add_point(0, volume_line, bars(10000), 0.2f);
    wave_add_point(0, volume_line, bars(15000), 0.4f);
    mark_lines(9000, 16000);
    wave_copy_line_range();
    EXPECT_NEAR(wave_editor().clipboard_bars, bars(7000), 1e-9);

    wave_editor().mark.clear_marks();
    wave_editor().cursor.position = bars(50000);
    wave_paste_line_range();
    auto v = points(volume_line);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[3].time, bars(51000), 1e-5);
    EXPECT_FLOAT_EQ(v[3].value, 0.2f);
    EXPECT_NEAR(v[4].time, bars(56000), 1e-5);

    // Points that would land beyond the song's end are not kept.
    wave_editor().mark.clear_marks();
    wave_editor().cursor.position = bars(95000);
    wave_paste_line_range();
    EXPECT_EQ(points(volume_line).size(), 7u) << "only the point at 96000 fits";

    mark_lines(49000, 57000);
    wave_delete_marked_points();
    v = points(volume_line);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v.front().time, wave_line::first_time);
    EXPECT_EQ(v.back().time, wave_line::last_time);
}

TEST_F(EditOperations, UndoRingKeepsTheElevenNewest) {
    song_of(1000);
    for (int i = 0; i < 12; ++i) {
        wave_snapshot();
        wave_add_point(0, pan_line, bars(i + 1), 0.1);  // the song after edit i has i + 1 points more
    }
    const auto& ring = wave_undo_state();
    EXPECT_EQ(ring.count, 11);
    EXPECT_EQ(ring.first, 1);
    const auto& oldest = *wave_editor().undo_slots[ring.first];
    EXPECT_EQ(oldest.track(0).line(pan_line).point_count(), 3) << "the second snapshot; the first was overwritten";

    wave_undo();
    EXPECT_EQ(points(pan_line).size(), 13u) << "back to before the 12th edit";
}

// Whether the song holds edits its file does not: every change counts, with an undo step or
// without one; Undo back to the song its file holds leaves it unchanged, any other does not.
TEST_F(EditOperations, TheSongCountsAsChangedUntilSavedOrUndoneToItsFile) {
    // Steps: c cut, p a point added without an undo step (as a drag adds one), s saved, u undo.
    const std::pair<const char*, bool> rows[] = {
        {"", false},     {"c", true}, {"cu", false}, {"ccu", true},  {"cs", false}, {"csu", true},
        {"cscu", false}, {"p", true}, {"sp", true},  {"cpu", false}, {"pcu", true}, {"cpsu", true},
    };
    for (const auto& [steps, changed] : rows) {
        SCOPED_TRACE(steps);
        wave_setup_songs();
        wave_reset_song(0);
        wave_undo_reset();
        song_of(10000);
        wave_mark_saved();  // as a load leaves it
        for (const char* step = steps; *step; ++step) {
            if (*step == 'c') {
                mark_frames(100, 200);
                wave_cut();
            } else if (*step == 's') {
                wave_mark_saved();
            } else if (*step == 'p') {
                wave_add_point(0, pan_line, bars(5000), 0.2);
                wave_mark_changed();
            } else {
                wave_undo();
            }
        }
        EXPECT_EQ(wave_song_changed(), changed);
    }
}

TEST_F(EditOperations, NothingHappensWhilePlaying) {
    const std::pair<const char*, std::function<void()>> ops[] = {
        {"cut", [] { wave_cut(); }},          {"paste", [] { wave_paste(); }},
        {"silence", [] { wave_silence(); }},  {"fade in", [] { wave_fade_in(0); }},
        {"insert", [] { wave_insert_silence(); }}, {"normalize", [] { wave_normalize(); }},
        {"trim", [] { wave_view_range r; wave_trim(r); }},
    };
    song_of(10000);
    mark_frames(0, 100);
    wave_copy();
    const auto before = pieces();
    wave_mixer().playing = true;
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        mark_frames(1000, 2000);
        op();
        EXPECT_EQ(pieces(), before);
        EXPECT_EQ(points(volume_line).size(), 2u);
        EXPECT_FALSE(wave_undo_state().available);
    }
    mark_frames(0, 10000);
    EXPECT_EQ(error_of([] { wave_cut(); }), 0) << "nothing is reported while playing";
}

TEST_F(EditOperations, HeaderSwitchesRunTheirOperation) {
    song_of(10000);
    mark_frames(1000, 2000);
    wave_switch_action(2, 2);
    EXPECT_EQ(length(), 10000) << "the opt switch of track 2 only toggles";
    wave_switch_action(0, 2);
    EXPECT_EQ(length(), 9000) << "the opt switch of track 0 cuts";
    wave_switch_action(1, 1);
    EXPECT_EQ(length(), 10000) << "the solo switch of track 1 undoes";
}

TEST_F(EditOperations, SelectLineTakesOnlyVolumeOrPan) {
    for (int line : {1, 7, -1}) wave_select_line(line);
    EXPECT_EQ(wave_editor().selected_line[0], 1);
    wave_select_line(0);
    EXPECT_EQ(wave_editor().selected_line[0], 0);
}

}  // namespace
}  // namespace orvix
