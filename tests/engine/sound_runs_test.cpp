// The runs of changed sound in an edit of a song, read from WAV files as a save reads them:
// none for the song itself, one for a single change, and one for each change far from the
// others (a cut at the start and a fade at the end, two fades, a trim's two cuts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/sound_runs.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

using samples = std::vector<std::int16_t>;
using technik::sound_run;

std::string wave(const std::filesystem::path& path, const samples& sound) {
    auto writer = technik::make_wave_writer(path.string(), 44100, 2);
    if (!writer || !writer->write(sound.data(), sound.size() / 2) || !writer->finish()) return {};
    return path.string();
}

bool operator==(const sound_run& a, const sound_run& b) {
    return a.old_first == b.old_first && a.old_end == b.old_end && a.new_first == b.new_first && a.new_end == b.new_end;
}

// 100 000 stereo frames of noise (no stretch repeats elsewhere).
samples noise() {
    samples song;
    std::mt19937 random(3);
    for (int i = 0; i < 2 * 100000; ++i) song.push_back(static_cast<std::int16_t>(random() % 20000 - 10000));
    return song;
}

using spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

std::optional<technik::changed_sound> changes_of(const samples& song, const samples& edited, const spans& pasted = {}) {
    temp_folder folder;
    const std::string path = wave(folder.path() / "song.wav", song);
    const std::string edit = wave(folder.path() / "edited.wav", edited);
    return technik::find_changed_sound([&] { return technik::open_audio(path); },
                                       [&] { return technik::open_audio(edit); }, 4000, [](int) { return true; },
                                       pasted);
}

// Frames [from, to) cut and pasted in front of the song's frame `before`.
samples moved(const samples& s, std::int64_t from, std::int64_t to, std::int64_t before) {
    const auto at = [&](std::int64_t frame) { return s.begin() + 2 * frame; };
    samples out(s.begin(), at(from));
    out.insert(out.end(), at(to), at(before));
    out.insert(out.end(), at(from), at(to));
    out.insert(out.end(), at(before), s.end());
    return out;
}

void expect_runs(const technik::changed_sound& changes, const std::vector<sound_run>& runs) {
    EXPECT_EQ(changes.runs.size(), runs.size());
    for (std::size_t k = 0; k < std::min(runs.size(), changes.runs.size()); ++k)
        EXPECT_TRUE(changes.runs[k] == runs[k])
            << k << ": " << changes.runs[k].old_first << " " << changes.runs[k].old_end << " "
            << changes.runs[k].new_first << " " << changes.runs[k].new_end;
}

TEST(SoundRuns, EachChangeFarFromTheOthersIsARunOfItsOwn) {
    const samples song = noise();
    const auto cut = [](samples s, std::int64_t from, std::int64_t to) {
        s.erase(s.begin() + 2 * from, s.begin() + 2 * to);
        return s;
    };
    const auto faded = [](samples s, std::int64_t from, std::int64_t to) {
        for (std::int64_t i = 2 * from; i < 2 * to; ++i) s[static_cast<std::size_t>(i)] /= 2;
        return s;
    };
    // The same with its first 20 000 frames digital silence.
    samples silent_lead_in = song;
    std::fill(silent_lead_in.begin(), silent_lead_in.begin() + 2 * 20000, 0);
    const struct {
        const char* name;
        samples edited;
        std::vector<sound_run> runs;
        const samples* from = nullptr;  // the plain song when none
        std::int64_t kept_within = 0;   // of the first run
    } rows[] = {
        {"the song itself", song, {}},
        {"a fade in the middle", faded(song, 40000, 41000), {{40000, 41000, 40000, 41000}}},
        {"a cut at the start and a fade near the end",
         faded(cut(song, 0, 5000), 80000, 85000),
         {{0, 5000, 0, 0}, {85000, 90000, 80000, 85000}}},
        {"a cut near the start and a fade at the end",
         faded(cut(song, 3000, 7000), 90000, 96000),
         {{3000, 7000, 3000, 3000}, {94000, 100000, 90000, 96000}}},
        {"two fades far apart",
         faded(faded(song, 10000, 12000), 70000, 71000),
         {{10000, 12000, 10000, 12000}, {70000, 71000, 70000, 71000}}},
        {"a trim", cut(cut(song, 90000, 100000), 0, 20000), {{0, 20000, 0, 0}, {90000, 100000, 70000, 70000}}},
        // Silence matches in any alignment: the stretch of sound after the cut is kept
        // whole (with the silence before it), up to the fade, and the cut lies at the start.
        {"a cut inside a silent lead-in and a fade later",
         faded(cut(silent_lead_in, 5000, 9000), 80000, 85000),
         {{0, 4000, 0, 0}, {84000, 89000, 80000, 85000}},
         &silent_lead_in},
        // The edit begins with silence as the song does: its sound still shows the cut.
        {"a trim inside a silent lead-in",
         cut(cut(silent_lead_in, 90000, 100000), 0, 5000),
         {{0, 5000, 0, 0}, {90000, 100000, 85000, 85000}},
         &silent_lead_in},
        // The kept sound between two changes lies neither where it was nor where the end
        // puts it: a fade to the end taken back to the song's rate ends a sample or two off,
        // or a second cut moved it.
        {"a cut near the start and a fade to an end two frames longer",
         [&] {
             samples s = faded(cut(song, 3000, 7000), 90000, 96000);
             s.insert(s.end(), {5, 5, 6, 6});
             return s;
         }(),
         {{3000, 7000, 3000, 3000}, {94000, 100000, 90000, 96002}}},
        {"two cuts and a fade to the end",
         faded(cut(cut(song, 60000, 61000), 10000, 12000), 85000, 97000),
         {{10000, 12000, 10000, 10000}, {60000, 61000, 58000, 58000}, {88000, 100000, 85000, 97000}}},
        // Sound cut and pasted further on lies past the kept sound it crossed: the longer of
        // the two is kept, the paste is a change.
        {"a cut pasted further on",
         moved(song, 30000, 35000, 65000),
         {{30000, 35000, 30000, 30000}, {65000, 65000, 60000, 65000}}},
        // The song's own sound pasted within the stretch it was copied from, between two
        // cuts: the song's sound is kept where it was, the paste is one change.
        {"a copy pasted inside what it copied, between two cuts",
         [&] {
             const auto part = [&](std::int64_t from, std::int64_t to) {
                 return samples(song.begin() + 2 * from, song.begin() + 2 * to);
             };
             samples s = part(0, 10000);
             for (const auto& p : {part(12000, 60000), part(50000, 80000), part(60000, 95000), part(97000, 100000)})
                 s.insert(s.end(), p.begin(), p.end());
             return s;
         }(),
         {{10000, 12000, 10000, 10000}, {60000, 60000, 58000, 88000}, {95000, 97000, 123000, 123000}}},
        // The song's start copied and pasted over a stretch past it: the song's sound after the
        // paste is kept whole where it lies, the paste's end that repeats it is the change.
        {"a copy of the start pasted over the sound after it",
         [&] {
             const auto part = [&](std::int64_t from, std::int64_t to) {
                 return samples(song.begin() + 2 * from, song.begin() + 2 * to);
             };
             samples s = part(0, 3000);
             for (const auto& p : {part(0, 40000), part(20000, 100000)}) s.insert(s.end(), p.begin(), p.end());
             return s;
         }(),
         {{0, 0, 0, 3000}, {20000, 20000, 23000, 43000}}},
        // A cut pasted past kept sound shorter than `least`: the paste's sound is kept, the
        // short kept sound it passed is the change, and the run tells it.
        {"a cut pasted past a little kept sound",
         moved(song, 30000, 36000, 39000),
         {{30000, 30000, 30000, 33000}, {36000, 39000, 39000, 39000}},
         nullptr,
         3000},
        // A cut pasted past two kept stretches with silence inserted between them: together
        // they keep more of the song than the paste, which is the change.
        {"a cut pasted past two kept stretches longer together",
         [&] {
             const auto part = [&](std::int64_t from, std::int64_t to) {
                 return samples(song.begin() + 2 * from, song.begin() + 2 * to);
             };
             samples s = part(0, 30000);
             for (const auto& p : {part(37000, 42000), samples(2 * 2000, 0), part(42000, 47000), part(30000, 37000),
                                   part(47000, 100000)})
                 s.insert(s.end(), p.begin(), p.end());
             return s;
         }(),
         {{30000, 37000, 30000, 30000}, {42000, 42000, 35000, 37000}, {47000, 47000, 42000, 49000}}},
        // Kept sound shorter than `least` between two changes joins them into one run.
        {"two fades close together",
         faded(faded(song, 10000, 12000), 13000, 14000),
         {{10000, 14000, 10000, 14000}},
         nullptr,
         1000},
        // Kept sound between two cuts close together lies neither where it was nor where the
        // end puts it: the run tells it, for the box.
        {"two cuts close together",
         cut(cut(song, 15000, 16000), 10000, 12000),
         {{10000, 16000, 10000, 13000}},
         nullptr,
         3000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto changes = changes_of(row.from ? *row.from : song, row.edited);
        ASSERT_TRUE(changes);
        EXPECT_EQ(changes->song_length, 100000);
        EXPECT_EQ(changes->edited_length, static_cast<std::int64_t>(row.edited.size() / 2));
        EXPECT_EQ(changes->runs.size(), row.runs.size());
        for (std::size_t k = 0; k < std::min(row.runs.size(), changes->runs.size()); ++k)
            EXPECT_TRUE(changes->runs[k] == row.runs[k])
                << k << ": " << changes->runs[k].old_first << " " << changes->runs[k].old_end << " "
                << changes->runs[k].new_first << " " << changes->runs[k].new_end;
        if (!changes->runs.empty()) {
            EXPECT_EQ(changes->runs.front().kept_within, row.kept_within);
        }
    }
}

// Frames the user pasted are a change whatever they hold: a cut pasted past shorter kept sound
// leaves that sound kept, which the two sounds alone cannot tell from the shorter one pasted.
TEST(SoundRuns, PastedFramesAreNeverKept) {
    const samples song = noise();
    // [30000, 40000) pasted past [40000, 46000), which then lies at [30000, 36000).
    const samples swapped = moved(song, 30000, 40000, 46000);
    const struct {
        const char* name;
        samples edited;
        spans pasted;
        std::vector<sound_run> runs;
    } rows[] = {
        {"a cut pasted past shorter kept sound, told by the sound alone",
         swapped,
         {},
         {{30000, 30000, 30000, 36000}, {40000, 46000, 46000, 46000}}},
        {"the same with the paste named",
         swapped,
         {{36000, 46000}},
         {{30000, 40000, 30000, 30000}, {46000, 46000, 36000, 46000}}},
        {"a cut pasted past longer kept sound, the paste named",
         moved(song, 30000, 35000, 65000),
         {{60000, 65000}},
         {{30000, 35000, 30000, 30000}, {65000, 65000, 60000, 65000}}},
        {"a cut pasted back where it was", song, {{50000, 60000}}, {{50000, 60000, 50000, 60000}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto changes = changes_of(song, row.edited, row.pasted);
        ASSERT_TRUE(changes);
        expect_runs(*changes, row.runs);
    }
}

// Kept sound whose MP3 frames a save moved decodes a rounding step apart here and there: an
// Undo over that save brings back sound that is the saved song's only that nearly, and it is
// still kept. Steps close together, and silence over faint sound, are a change.
TEST(SoundRuns, KeptSoundMayBeARoundingStepApart) {
    const samples song = noise();
    // One channel a step further from silence at every `every`-th frame of [from, to).
    const auto stepped = [](samples s, std::int64_t from, std::int64_t to, std::int64_t every) {
        for (std::int64_t f = from; f < to; f += every) {
            std::int16_t& value = s[static_cast<std::size_t>(2 * f + f % 2)];
            value = static_cast<std::int16_t>(value + (value > 0 ? 1 : -1));
        }
        return s;
    };
    samples cut = song;
    cut.erase(cut.begin() + 2 * 40000, cut.begin() + 2 * 41000);
    // Frames [30000, 40000) silent but for a 1 at every hundredth, and those made silent.
    samples faint = song, silenced = song;
    std::fill(faint.begin() + 2 * 30000, faint.begin() + 2 * 40000, 0);
    std::fill(silenced.begin() + 2 * 30000, silenced.begin() + 2 * 40000, 0);
    for (std::int64_t f = 30000; f < 40000; f += 100) faint[static_cast<std::size_t>(2 * f)] = 1;
    const struct {
        const char* name;
        const samples& from;
        samples edited;
        std::vector<sound_run> runs;
    } rows[] = {
        {"steps here and there throughout", song, stepped(song, 500, 100000, 997), {}},
        {"a cut, and steps here and there after it",
         song,
         stepped(cut, 40500, 99000, 997),
         {{40000, 41000, 40000, 40000}}},
        {"steps at every eighth frame of a stretch",
         song,
         stepped(song, 50000, 60000, 8),
         {{50000, 59993, 50000, 59993}}},
        {"silence over faint sound", faint, silenced, {{30000, 39901, 30000, 39901}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto changes = changes_of(row.from, row.edited);
        ASSERT_TRUE(changes);
        EXPECT_EQ(changes->runs.size(), row.runs.size());
        for (std::size_t k = 0; k < std::min(row.runs.size(), changes->runs.size()); ++k)
            EXPECT_TRUE(changes->runs[k] == row.runs[k])
                << k << ": " << changes->runs[k].old_first << " " << changes->runs[k].old_end << " "
                << changes->runs[k].new_first << " " << changes->runs[k].new_end;
    }
}

}  // namespace
}  // namespace orvix::test
