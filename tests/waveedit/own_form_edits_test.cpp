// What an own-form save makes of an edit. The plan, from an edit value alone: spans that add
// up to what a cut leaves, whatever the rate. The save: a fade of a song of another form is
// the song's own samples times the fade (within one step of its width), also when saved
// without the editor; bytes after the RIFF body stay; a sampler's loops move with their sound
// or go with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"
#include "tests/waveedit/edit_fixture.h"
#include "tests/waveedit/song_files.h"
#include "waveedit/save_plan.h"
#include "waveedit/song_edit.h"
#include "waveedit/wave_splice.h"

namespace orvix::test {
namespace {

using sound = edit_piece::sound;

// ---- the plan ----------------------------------------------------------------------------

struct plan_case {
    const char* name;
    int rate;
    std::int64_t song_frames, loaded;
    std::vector<edit_piece> pieces;
    std::int64_t frames;  // what the saved song holds
};

void PrintTo(const plan_case& c, std::ostream* os) { *os << c.name; }

class SavePlan : public ::testing::TestWithParam<plan_case> {};

TEST_P(SavePlan, SpansFollowEachOtherAndAddUpToWhatTheEditLeaves) {
    const plan_case& c = GetParam();
    song_edit edit{0, c.loaded, c.pieces};
    edit.length = c.pieces.back().end;
    const save_plan plan = plan_spans({c.song_frames, c.rate}, edit);
    EXPECT_EQ(plan.frames, c.frames);
    std::int64_t at = 0;
    for (const saved_span& s : plan.spans) {
        EXPECT_EQ(s.start, at);
        at += s.frames;
    }
    EXPECT_EQ(at, plan.frames);
    // A song piece takes the song's frames from where its sound is: no frame twice, none skipped.
    for (std::size_t i = 1; i < plan.spans.size(); ++i) {
        const saved_span &a = plan.spans[i - 1], &b = plan.spans[i];
        if (a.piece.plays_song() && b.piece.plays_song() && a.piece.from + a.piece.length() == b.piece.from) {
            EXPECT_EQ(a.from + a.frames, b.from) << i;
        }
    }
}

// 48000 Hz: the song's frames of timeline frame x.
std::int64_t s48(std::int64_t x) { return at_rate(x, 48000); }

// A cut of [a, b) and a fade over [p, q) after it, at frames that are no song frames.
constexpr std::int64_t a = 10001, b = 15003, p = 20007, q = 25011, cut = b - a;

INSTANTIATE_TEST_SUITE_P(
    Edits, SavePlan,
    ::testing::Values(
        plan_case{"unchanged_48000", 48000, 48000, 44100, {{0, 44100, sound::song, 0}}, 48000},
        plan_case{"cut_48000",
                  48000,
                  48000,
                  44100,
                  {{0, a, sound::song, 0}, {a, 44100 - cut, sound::song, b}},
                  48000 - (s48(b) - s48(a))},
        plan_case{"cut_then_fade_48000",
                  48000,
                  48000,
                  44100,
                  {{0, a, sound::song, 0},
                   {a, p, sound::song, b},
                   {p, q, sound::scaled, p + cut, 1.0, -1.0 / (q - p)},
                   {q, 44100 - cut, sound::song, q + cut}},
                  48000 - (s48(b) - s48(a))},
        plan_case{"fade_then_cut_22050",
                  22050,
                  22050,
                  44100,
                  {{0, p - 10000, sound::song, 0},
                   {p - 10000, q - 10000, sound::scaled, p - 10000, 1.0, -1.0 / (q - p)},
                   {q - 10000, q - 9000, sound::song, q - 10000},
                   {q - 9000, 44100 - 777, sound::song, q - 9000 + 777}},
                  22050 - (at_rate(q - 9000 + 777, 22050) - at_rate(q - 9000, 22050))},
        plan_case{"other_sound_pasted_48000",
                  48000,
                  48000,
                  44100,
                  {{0, a, sound::song, 0}, {a, b, sound::mixed}, {b, 44100 + cut, sound::song, a}},
                  48000 + s48(b) - s48(a)},
        // Another sample from its frame 777 on: its own frames between the images of its ends.
        plan_case{"other_sample_pasted_off_its_grid_48000",
                  48000,
                  48000,
                  44100,
                  {{0, a, sound::song, 0},
                   {a, b, sound::mixed, -1, 1.0, 0.0, "other", 777},
                   {b, 44100 + cut, sound::song, a}},
                  48000 + (s48(777 + cut) - s48(777))},
        plan_case{"cut_at_the_end_48000", 48000, 48001, 44101, {{0, 44101 - 2001, sound::song, 0}}, s48(44101 - 2001)}),
    [](const ::testing::TestParamInfo<plan_case>& info) { return std::string(info.param.name); });

// Pieces whose own ends round the same way (odd lengths from even source frames, pasted at odd
// places) keep their time: each starts within a frame of its image on the timeline.
TEST(SavePlanTime, PiecesOffTheSongsGridKeepTheirTime) {
    song_edit edit{0, 44100, {{0, 1000, sound::song, 0}}};
    for (std::int64_t k = 0; k < 8; ++k) {
        const std::int64_t at = edit.pieces.back().end;
        edit.pieces.push_back({at, at + 3, sound::mixed, -1, 1.0, 0.0, "other", 0});
        edit.pieces.push_back({at + 3, at + 1004, sound::song, 1000 * (k + 1) + 2 * k});
    }
    edit.length = edit.pieces.back().end;
    const save_plan plan = plan_spans({22050, 22050}, edit);
    ASSERT_EQ(plan.spans.size(), edit.pieces.size());
    for (const saved_span& s : plan.spans)
        EXPECT_LE(std::abs(s.start - at_rate(s.piece.first, 22050)), 1) << s.piece.first;
    EXPECT_LE(std::abs(plan.frames - at_rate(edit.length, 22050)), 1);
}

// ---- the edit from the editor ---------------------------------------------------------------

class EditOfEditor : public edit_fixture {};

TEST_F(EditOfEditor, TellsTheSongsOwnSoundItsSoundTimesAGainAndOtherSound) {
    song_of(44100);
    add_sample("other", 2, 4410, [](std::int32_t, int) { return 7; });
    // Untouched: the song as it is.
    EXPECT_EQ(edit_of_editor("take").pieces, (std::vector<edit_piece>{{0, 44100, sound::song, 0}}));
    // Silence over [1000, 2000): its gain 0 between the song's own sound; a cut before it.
    mark_frames(1000, 2000);
    wave_silence();
    mark_frames(100, 200);
    wave_cut();
    const song_edit faded = edit_of_editor("take");
    EXPECT_EQ(faded.length, 44000);
    EXPECT_EQ(faded.loaded, 44100);
    ASSERT_GE(faded.pieces.size(), 3u);
    EXPECT_EQ(faded.pieces[0], (edit_piece{0, 100, sound::song, 0}));
    for (const edit_piece& p : faded.pieces) {
        SCOPED_TRACE(p.first);
        EXPECT_TRUE(p.plays_song());
        EXPECT_EQ(p.from, p.first < 100 ? p.first : p.first + 100);
        if (p.first >= 900 && p.end <= 1900) {
            EXPECT_EQ(p.kind, sound::scaled);
            EXPECT_EQ(p.gain, 0.0);
        }
    }
    // Inserted silence plays no source: the timeline's frames.
    mark_frames(30000, 30100);
    wave_insert_silence();
    const song_edit silent = edit_of_editor("take");
    EXPECT_TRUE(std::any_of(silent.pieces.begin(), silent.pieces.end(), [](const edit_piece& p) {
        return p == edit_piece{30000, 30100, sound::mixed, -1};
    }));
    wave_undo();
    // The pan moved off its rest over the song's end: mixed, its markers still the song's;
    // another sample pasted at the end: mixed, no song's.
    wave_editor().current_song->track(0).line(pan_line).points = {{wave_line::first_time, 0.5f},
                                                                  {static_cast<float>(frames_to_bars(43000)), 0.5f},
                                                                  {static_cast<float>(frames_to_bars(43001)), 0.2f},
                                                                  {wave_line::last_time, 0.2f}};
    wave_segment other;
    other.sample_name = "other";
    other.start_frame = 44000;
    other.length_frames = 4410;
    other.derive_times();
    wave_editor().current_song->track(0).add_segment(other);
    wave_update_length();
    const song_edit panned = edit_of_editor("take");
    EXPECT_EQ(panned.pieces.back(), (edit_piece{44000, 48410, sound::mixed, -1, 1.0, 0.0, "other", 0}));
    const edit_piece& moved = panned.pieces[panned.pieces.size() - 2];
    EXPECT_EQ(moved.kind, sound::mixed);
    EXPECT_EQ(moved.end, 44000);
    EXPECT_EQ(moved.from + moved.length(), 44100);
}

// ---- the save ----------------------------------------------------------------------------

// The editor's volume line at song frame `frame` of a song at `rate`, over its initial value:
// the gain the edit put there.
double edited_gain(std::int64_t frame, int rate) {
    const auto& points = wave_editor().current_song->track(0).line(volume_line).points;
    const double t = static_cast<double>(frame) * 44100 / rate;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double from = bars_to_frames(points[i - 1].time), to = bars_to_frames(points[i].time);
        if (t >= to) continue;
        const double v = to > from
                             ? points[i - 1].value + (t - from) / (to - from) * (points[i].value - points[i - 1].value)
                             : points[i].value;
        return v / volume_initial;
    }
    return points.back().value / volume_initial;
}

// One step of a sample of this form, in the -1..1 scale.
double step_of(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
        return 1.0 / 128;
    case SF_FORMAT_PCM_16:
        return 1.0 / 32768;
    case SF_FORMAT_PCM_24:
        return 1.0 / 8388608;
    case SF_FORMAT_PCM_32:
        return 1.0 / 2147483648.0;
    default:
        return 1e-6;
    }
}

class OwnResolutionFade : public edit_fixture, public ::testing::WithParamInterface<form_case> {
protected:
    temp_folder folder;
    const std::string song = (folder.path() / "song.wav").string();
    const std::string before = (folder.path() / "before.wav").string();
};

TEST_P(OwnResolutionFade, AFadedSpanIsTheSongsOwnSamplesTimesTheFade) {
    const form_case& c = GetParam();
    write_song(song, c);
    std::filesystem::copy_file(song, before);
    ASSERT_TRUE(wave_load_file(song));
    // A fade in at the start and a fade out from 0.3 to 0.5 s, at frames that are no song frames.
    mark_frames(0, 3001);
    wave_fade_in(0);
    mark_frames(13231, 22051);
    wave_fade_out(0);
    ASSERT_EQ(wave_save(song, true), 0);
    const song_sound was = read_song(before), now = read_song(song);
    ASSERT_EQ(now.frames(), was.frames());
    double worst = 0;
    std::int64_t worst_at = 0;
    for (std::int64_t f = 0; f < now.frames(); ++f) {
        const double gain = edited_gain(f, c.rate);
        for (int ch = 0; ch < c.channels; ++ch) {
            const double off = std::abs(now.at(f, ch) - was.at(f, ch) * gain);
            if (off > worst) worst = off, worst_at = f;
        }
    }
    EXPECT_LE(worst, step_of(c.format)) << worst / step_of(c.format) << " steps at frame " << worst_at;
    // It faded: the end of the fade is all but silent.
    EXPECT_LT(std::abs(now.at(at_rate(22051, c.rate) - 1, 0)), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Forms, OwnResolutionFade,
                         ::testing::Values(form_case{"s24_48000_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2},
                                           form_case{"s24_44100_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1},
                                           form_case{"s16_22050_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1},
                                           form_case{"s32_96000_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 96000, 2},
                                           form_case{"f32_48000_stereo_extensible", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT,
                                                     48000, 2},
                                           form_case{"u8_22050_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 2}),
                         [](const ::testing::TestParamInfo<form_case>& info) { return std::string(info.param.name); });

// A mix that no piece should ask for.
class no_mix : public sound_feed {
public:
    bool start(std::int64_t, std::int64_t) override { return false; }
    bool read(std::int16_t*, std::int64_t) override { return false; }
};

TEST(OwnFormSaveOfAnEdit, IsWrittenFromTheEditValueAlone) {
    temp_folder folder;
    const std::string song = (folder.path() / "song.wav").string(), saved = (folder.path() / "saved.wav").string();
    write_song(song, {"s24_48000_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2});
    const auto source = wave_source_file::open(song);
    ASSERT_NE(source, nullptr);
    // The first half as it was, the second half at half its level, then the first tenth again.
    const song_edit edit{
        48510,
        44100,
        {{0, 22050, sound::song, 0}, {22050, 44100, sound::scaled, 22050, 0.5}, {44100, 48510, sound::song, 0}}};
    no_mix mix;
    ASSERT_EQ(save_edit(saved, *source, edit, mix), 0);
    const song_sound was = read_song(song), now = read_song(saved);
    ASSERT_EQ(now.frames(), 48000 + 4800);
    // Halved and rounded to 24 bits.
    for (std::int64_t f = 0; f < 48000; ++f)
        ASSERT_NEAR(now.at(f, 1), was.at(f, 1) * (f < 24000 ? 1.0 : 0.5), f < 24000 ? 0.0 : 0.5 / 8388608) << f;
    for (std::int64_t f = 0; f < 4800; ++f) ASSERT_EQ(now.at(48000 + f, 0), was.at(f, 0)) << f;
}

struct tail_case {
    const char* name;
    std::string tail;
};

void PrintTo(const tail_case& c, std::ostream* os) { *os << c.name; }

class OwnFormSong : public edit_fixture {
protected:
    temp_folder folder;
    const std::string song = (folder.path() / "song.wav").string();
};

class BytesAfterTheRiffBody : public OwnFormSong, public ::testing::WithParamInterface<tail_case> {};

TEST_P(BytesAfterTheRiffBody, StayAfterItOnEverySave) {
    const std::string& tail = GetParam().tail;
    write_song(song, {"s24_48000_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2});
    std::ofstream(song, std::ios::binary | std::ios::app) << tail;
    const std::string before = read_file(song);
    ASSERT_TRUE(wave_load_file(song));
    ASSERT_EQ(wave_save(song, true), 0);
    EXPECT_EQ(read_file(song), before);
    mark_frames(4410, 8820);
    wave_cut();
    mark_frames(13231, 22051);
    wave_fade_out(0);
    ASSERT_EQ(wave_save(song, true), 0);
    const std::string after = read_file(song);
    ASSERT_GT(after.size(), tail.size());
    EXPECT_EQ(after.substr(after.size() - tail.size()), tail);
    EXPECT_EQ(le32_at(after, 4), after.size() - 8 - tail.size());
    EXPECT_EQ(read_song(song).frames(), 48000 - 4800);
}

INSTANTIATE_TEST_SUITE_P(Tails, BytesAfterTheRiffBody,
                         ::testing::Values(tail_case{"id3v1_tag",
                                                     "TAG" + std::string("Kept title") + std::string(115, ' ')},
                                           tail_case{"odd_bytes", std::string("xyz")}),
                         [](const ::testing::TestParamInfo<tail_case>& info) { return std::string(info.param.name); });

// A sampler chunk with loops over these first and last frames.
std::string sampler_chunk(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& loops) {
    std::string body = le32(0) + le32(0) + le32(20833) + le32(60) + le32(0) + le32(0) + le32(0) +
                       le32(static_cast<std::uint32_t>(loops.size())) + le32(0);
    for (std::size_t i = 0; i < loops.size(); ++i)
        body += le32(static_cast<std::uint32_t>(i)) + le32(0) + le32(loops[i].first) + le32(loops[i].second) + le32(0) +
                le32(0);
    return chunk("smpl", body);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> loops_of(const std::string& path) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& [id, body] : chunks_of(read_file(path)))
        if (id == "smpl")
            for (std::uint32_t i = 0; i < le32_at(body, 28); ++i)
                out.emplace_back(le32_at(body, 36 + 24 * i + 8), le32_at(body, 36 + 24 * i + 12));
    return out;
}

TEST_F(OwnFormSong, ASamplersLoopsMoveWithTheirSoundAndGoWithIt) {
    write_song(song, {"s24_48000_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2});
    // Loops before the cut, in it, across its start, and after it.
    std::string bytes = read_file(song) + sampler_chunk({{1000, 2000}, {10000, 12000}, {8000, 10000}, {30000, 40000}});
    bytes.replace(4, 4, le32(static_cast<std::uint32_t>(bytes.size() - 8)));
    std::ofstream(song, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(wave_load_file(song));
    mark_frames(8820, 13230);  // song frames 9600 to 14400
    wave_cut();
    ASSERT_EQ(wave_save(song, true), 0);
    EXPECT_EQ(loops_of(song), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1000, 2000}, {25200, 35200}}));
}

TEST_F(OwnFormSong, ACutAndAFadeLeaveTheFramesTheCutImplies) {
    write_song(song, {"s24_48000_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2});
    ASSERT_TRUE(wave_load_file(song));
    // At frames that are no song frames: the fade after the cut.
    mark_frames(a, b);
    wave_cut();
    mark_frames(p, q);
    wave_fade_out(0);
    ASSERT_EQ(wave_save(song, true), 0);
    EXPECT_EQ(read_song(song).frames(), 48000 - (s48(b) - s48(a)));
}

}  // namespace
}  // namespace orvix::test
