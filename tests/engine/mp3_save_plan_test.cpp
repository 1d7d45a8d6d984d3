// The plan of an MP3 save, checked as a value: for small edits of short songs that lame made
// (a cut, a fade, a paste, two close changes, changes at the start and at the end, changes of
// length by part of a frame), which frames of the previous version are copied and to where,
// which are encoded anew and why; and that the save writes what its plan says and tells what
// the plan says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/mp3_frames.h"
#include "audio/mp3_save_plan.h"
#include "audio/mp3_splice.h"
#include "tests/support/command_output.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/temp_folder.h"

namespace technik {

void PrintTo(const mp3_save_plan& p, std::ostream* out) {
    *out << "layout " << static_cast<int>(p.layout) << ", new frames " << p.from << " to " << p.last_new() << " of "
         << p.frames << ", shift " << p.shift << ", copied:";
    for (const auto& c : p.copied) *out << " " << c.count << " from " << c.from << " to " << c.to;
    *out << ", anew:";
    for (const auto& a : p.anew) *out << " [" << a.first << ", " << a.end << ") " << static_cast<int>(a.why);
}

}  // namespace technik

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using technik::anew_reason;
using technik::mp3_layout;
using sound = std::vector<std::int16_t>;

// A song as decoded: its samples, their form and its frames' length.
struct song {
    std::string path;
    sound samples;
    int rate = 0, channels = 0;
    std::int64_t spf = 0;
    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / channels; }
};

// Six seconds of two tones with noise below them (the same each run), encoded by lame with
// `options`.
std::optional<song> lame_song(const fs::path& folder, const std::string& options) {
    const std::string wave = (folder / "made.wav").string(), path = (folder / "song.mp3").string();
    sound made;
    std::uint32_t noise = 12345;
    for (int i = 0; i < 44100 * 6; ++i)
        for (int c = 0; c < 2; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double tone = 8000 * std::sin(2 * M_PI * (440 + 110 * c) * i / 44100);
            made.push_back(static_cast<std::int16_t>(tone + static_cast<int>(noise >> 20) - 2048));
        }
    auto writer = technik::make_wave_writer(wave, 44100, 2);
    if (!writer || !writer->write(made.data(), made.size() / 2) || !writer->finish()) return std::nullopt;
    run("lame --quiet " + options + " " + quoted(wave) + " " + quoted(path));
    const auto frames = technik::read_mp3_frames(path);
    const auto source = technik::open_audio(path);
    if (!frames || !source) return std::nullopt;
    return song{path, decoded_samples(path), source->rate(), source->channels(), frames->samples_per_frame()};
}

// Edits of a song's sound, as the editor makes them.
struct editing {
    const song& s;
    sound cut(std::int64_t from, std::int64_t to) const {
        sound out = s.samples;
        out.erase(out.begin() + from * s.channels, out.begin() + to * s.channels);
        return out;
    }
    sound fade(sound out, std::int64_t from, std::int64_t to) const {
        for (std::int64_t i = from; i < to; ++i)
            for (int c = 0; c < s.channels; ++c) {
                auto& v = out[static_cast<std::size_t>(i * s.channels + c)];
                v = static_cast<std::int16_t>(v * static_cast<double>(to - i) / static_cast<double>(to - from));
            }
        return out;
    }
    sound fade(std::int64_t from, std::int64_t to) const { return fade(s.samples, from, to); }
    // The song's own samples [from, to) put in at `at`.
    sound paste(std::int64_t at, std::int64_t from, std::int64_t to) const {
        sound out = s.samples;
        const sound part(out.begin() + from * s.channels, out.begin() + to * s.channels);
        out.insert(out.begin() + at * s.channels, part.begin(), part.end());
        return out;
    }
    sound silence(std::int64_t at, std::int64_t count) const {
        sound out = s.samples;
        out.insert(out.begin() + at * s.channels, static_cast<std::size_t>(count * s.channels), 0);
        return out;
    }
};

struct plan_case {
    const char* name;
    const char* lame;  // how the song is made
    std::function<sound(const editing&, std::int64_t frames, std::int64_t spf)> edit;
    mp3_layout layout;
    std::int64_t shift;                // frames the copied ones after the edit move by
    std::vector<anew_reason> reasons;  // of the frames encoded anew, in order
};

const auto change = anew_reason::change;

const plan_case cases[] = {
    {"unchanged", "-b 128", [](const editing& e, auto, auto) { return e.s.samples; }, mp3_layout::between, 0, {}},
    {"a cut of whole frames",
     "-b 128",
     [](const editing& e, auto n, auto spf) { return e.cut(n / 2, n / 2 + 5 * spf); },
     mp3_layout::between,
     -5,
     {change}},
    {"a fade",
     "-b 128",
     [](const editing& e, auto n, auto) { return e.fade(n / 2, n / 2 + 10000); },
     mp3_layout::between,
     0,
     {change}},
    {"a paste of the song's own sound",
     "-b 128",
     [](const editing& e, auto n, auto spf) { return e.paste(n / 2, n / 5, n / 5 + 2 * spf); },
     mp3_layout::between,
     2,
     {change}},
    // The sound kept between them is shorter than two splices need: encoded anew, and told.
    {"two close changes",
     "-b 128",
     [](const editing& e, auto n, auto) { return e.fade(e.fade(n / 3, n / 3 + 3000), n / 3 + 12000, n / 3 + 15000); },
     mp3_layout::between,
     0,
     {change, anew_reason::kept_between, change}},
    // No copied frames before the new ones lend them room: silence before the sound does,
    // which LAME's tag's new delay leaves out.
    {"a cut at the start",
     "-b 128",
     [](const editing& e, auto, auto) { return e.cut(0, 3000); },
     mp3_layout::from_start,
     -1,
     {anew_reason::encoder_delay, change}},
    // A cut to the end keeps the frames before it as they are: the padding leaves out the
    // rest of the last one, and nothing is encoded anew.
    {"a cut at the end",
     "-b 128",
     [](const editing& e, auto n, auto) { return e.cut(n - 2500, n); },
     mp3_layout::to_end,
     0,
     {}},
    {"a fade at the end",
     "-b 128",
     [](const editing& e, auto n, auto) { return e.fade(n - 3000, n); },
     mp3_layout::to_end,
     0,
     {change}},
    // A change of length by part of a frame is placed on the song's frames, moved by less
    // than one.
    {"a cut of part of a frame",
     "-b 128",
     [](const editing& e, auto n, auto) { return e.cut(n / 2, n / 2 + 700); },
     mp3_layout::between,
     -1,
     {change}},
    {"silence of part of a frame",
     "-b 128",
     [](const editing& e, auto n, auto) { return e.silence(n / 2, 500); },
     mp3_layout::between,
     0,
     {change}},
    // The copied frames after the fade borrow more bytes than the frames next to it leave at
    // the song's rate: those are encoded at a lower one, put in frames of the song's, which
    // leaves the room; no frame further on is encoded anew.
    {"a fade at the start of a song at 22050 Hz",
     "--resample 22.05 -b 64",
     [](const editing& e, auto, auto) { return e.fade(0, 2000); },
     mp3_layout::between,
     0,
     {change}},
    {"a cut of one sample at the end of a song at 22050 Hz",
     "--resample 22.05 -b 64",
     [](const editing& e, auto n, auto) { return e.cut(n - 1, n); },
     mp3_layout::to_end,
     0,
     {}},
    // The song's sudden end makes its last frames short blocks, which the copied frames before
    // them lead into; sound pasted after it goes on, and new frames begin with long ones a
    // frame or two earlier, where the copied frames end in long ones.
    {"a paste at the end of a song at 22050 Hz",
     "--resample 22.05 -b 64",
     [](const editing& e, auto n, auto spf) { return e.paste(n, n / 5, n / 5 + 8 * spf); },
     mp3_layout::to_end,
     0,
     {change}},
    // Without LAME's tag no new delay can make room at the start: the new frames there, at a
    // lower rate, do.
    {"a cut at the start of a song without LAME's tag",
     "-t -b 128",
     [](const editing& e, auto, auto) { return e.cut(0, 3000); },
     mp3_layout::between,
     -2,
     {change}},
};

std::vector<anew_reason> reasons_of(const technik::mp3_save_plan& plan) {
    std::vector<anew_reason> out;
    for (const auto& a : plan.anew) out.push_back(a.why);
    return out;
}

// The copied and the new frames follow one another without a gap or an overlap, from the
// new version's first frame to its last; the copied ones are the previous version's.
void expect_whole(const technik::mp3_save_plan& plan, std::int64_t old_frames) {
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    for (const auto& c : plan.copied) {
        runs.emplace_back(c.to, c.to + c.count);
        EXPECT_GE(c.from, 0);
        EXPECT_LE(c.from + c.count, old_frames);
        // Before the new frames in place, after them moved by the shift.
        EXPECT_EQ(c.to - c.from, c.to == 0 ? 0 : plan.shift);
    }
    for (const auto& a : plan.anew) runs.emplace_back(a.first, a.end);
    std::sort(runs.begin(), runs.end());
    std::int64_t at = 0;
    for (const auto& [first, end] : runs) {
        EXPECT_EQ(first, at);
        EXPECT_GT(end, first);
        at = end;
    }
    EXPECT_EQ(at, plan.frames);
}

// The changed sound lies in the frames encoded anew for the change.
void expect_change_anew(const technik::mp3_save_plan& plan) {
    const auto& f = plan.facts;
    const auto in_change = [&](std::int64_t frame) {
        for (const auto& a : plan.anew)
            if (a.why == change && frame >= a.first && frame < a.end) return true;
        return false;
    };
    if (f.first < f.length) {
        EXPECT_TRUE(in_change(plan.frame_of(f.first))) << "first changed sample " << f.first;
    }
    if (f.end > f.first) {
        EXPECT_TRUE(in_change(plan.frame_of(f.end - 1))) << "last changed sample " << f.end - 1;
    }
}

// The saved version's frames: the copied ones the previous version's (those before the new
// ones may lend the new ones the unused end of their data: their header and side information
// the same), as many as the plan says.
void expect_written(const technik::mp3_save_plan& plan, const std::string& previous, const std::string& saved) {
    const auto was = technik::read_mp3_frames(previous), now = technik::read_mp3_frames(saved);
    ASSERT_TRUE(was && now);
    ASSERT_EQ(static_cast<std::int64_t>(now->audio.size()), plan.frames);
    const auto bytes = [](const technik::mp3_frames& f, std::int64_t k, bool whole) {
        const auto& frame = f.audio[static_cast<std::size_t>(k)];
        return std::span(f.bytes).subspan(frame.offset, static_cast<std::size_t>(whole ? frame.size() : frame.main_at));
    };
    for (const auto& c : plan.copied)
        for (std::int64_t k = 0; k < c.count; ++k) {
            const bool whole = c.to > plan.from;
            const auto a = bytes(*was, c.from + k, whole), b = bytes(*now, c.to + k, whole);
            ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "frame " << c.to + k;
        }
}

TEST(Mp3SavePlan, SaysWhatIsCopiedAndWhatIsEncodedAnewAndWhy) {
    temp_folder folder;
    std::string made;
    std::optional<song> s;
    for (const plan_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (made != c.lame) {
            s = lame_song(folder.path(), c.lame);
            made = c.lame;
        }
        ASSERT_TRUE(s) << c.lame;
        const sound edited = c.edit(editing{*s}, s->frames(), s->spf);
        const std::string wave = (folder.path() / "decode.wav").string();
        auto writer = technik::make_wave_writer(wave, s->rate, s->channels);
        ASSERT_TRUE(writer && writer->write(edited.data(), edited.size() / s->channels) && writer->finish());
        std::string why;
        const auto plan = technik::plan_mp3_save(s->path, wave, false, &why);
        ASSERT_TRUE(plan) << why;
        SCOPED_TRACE(testing::PrintToString(*plan));
        EXPECT_EQ(plan->layout, c.layout);
        EXPECT_EQ(plan->shift, c.shift);
        EXPECT_EQ(reasons_of(*plan), c.reasons);
        const auto old_frames = static_cast<std::int64_t>(technik::read_mp3_frames(s->path)->audio.size());
        expect_whole(*plan, old_frames);
        expect_change_anew(*plan);
        // What is told: the song's sound encoded anew beyond the frames next to the change
        // (not the silence before it), and kept sound.
        const std::string told = technik::anew_words(*plan);
        const bool beyond = std::any_of(c.reasons.begin(), c.reasons.end(), [](anew_reason r) {
            return r != change && r != anew_reason::encoder_delay && r != anew_reason::kept_between;
        });
        EXPECT_EQ(told.empty(), !beyond && plan->kept_between == 0) << told;
        EXPECT_EQ(plan->kept_between > 0, std::string(c.name) == "two close changes");

        const std::string saved = (folder.path() / "saved.mp3").string();
        std::string said;
        const auto result = technik::splice_mp3(
            s->path, wave, saved, false, [](int) { return true; }, &said);
        ASSERT_EQ(result, told.empty() ? technik::splice_result::written : technik::splice_result::written_wider)
            << said;
        EXPECT_EQ(said, told);
        expect_written(*plan, s->path, saved);
    }
}

// Two changes a dozen frames apart are saved one by one: the frames of the sound kept between
// them are copied byte for byte, and nothing is told.
TEST(Mp3SavePlan, TwoChangesAFewFramesApartCopyTheFramesBetweenThem) {
    temp_folder folder;
    const auto s = lame_song(folder.path(), "-b 128");
    ASSERT_TRUE(s);
    const std::int64_t first = s->frames() / 3, second = first + 3000 + 14 * s->spf;
    const editing e{*s};
    const sound edited = e.fade(e.fade(first, first + 3000), second, second + 3000);
    const std::string wave = (folder.path() / "decode.wav").string();
    auto writer = technik::make_wave_writer(wave, s->rate, s->channels);
    ASSERT_TRUE(writer && writer->write(edited.data(), edited.size() / s->channels) && writer->finish());
    // The frames the changes lie in, as one splice of both places them.
    const auto plan = technik::plan_mp3_save(s->path, wave, false);
    ASSERT_TRUE(plan);
    const std::string saved = (folder.path() / "saved.mp3").string();
    std::string said;
    ASSERT_EQ(technik::splice_mp3(
                  s->path, wave, saved, false, [](int) { return true; }, &said),
              technik::splice_result::written)
        << said;
    EXPECT_EQ(said, "");
    const auto was = technik::read_mp3_frames(s->path), now = technik::read_mp3_frames(saved);
    ASSERT_TRUE(was && now);
    ASSERT_EQ(now->audio.size(), was->audio.size());
    const auto bytes = [](const technik::mp3_frames& f, std::int64_t k) {
        const auto& frame = f.audio[static_cast<std::size_t>(k)];
        return std::span(f.bytes).subspan(frame.offset, static_cast<std::size_t>(frame.size()));
    };
    // From the second frame after the first change's to the fourth before the second's (the
    // frames between may lend the new ones after them the unused end of their data, up to 511
    // bytes back).
    const std::int64_t from = plan->frame_of(first + 2999) + 2, to = plan->frame_of(second) - 3;
    ASSERT_GT(to - from, 5);
    for (std::int64_t k = from; k < to; ++k) {
        const auto a = bytes(*was, k), b = bytes(*now, k);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "frame " << k;
    }
}

// A song of 200 frames at 44100 Hz with LAME's tag (encoder delay 576, padding 500) and an
// edit of it, as the splice finds them.
technik::mp3_splice_facts facts_of(std::int64_t first, std::int64_t end, std::int64_t change,
                                   std::pair<std::int64_t, std::int64_t> kept = {-1, -1}) {
    technik::mp3_splice_facts f;
    f.spf = 1152;
    f.rate = 44100;
    f.old_frames = 200;
    f.old_length = 200 * 1152 - 576 - 500;
    f.length = f.old_length + change;
    f.delay = 576 + technik::decoder_delay;
    f.gapless = true;
    f.tag_padding = 500;
    f.lame_tag = true;
    f.first = first;
    f.end = end;
    f.kept_between = std::max<std::int64_t>(0, kept.second - kept.first);
    f.kept_first = kept.first;
    f.kept_end = kept.second;
    return f;
}

// Plans whose new frames reach beyond those next to the change, as the box tells them: their
// frames encoded anew and why, and the words.
TEST(Mp3SavePlan, TellsWhatItEncodesAnewBeyondTheFramesNextToTheChange) {
    struct told_case {
        const char* name;
        std::optional<technik::mp3_save_plan> plan;
        std::int64_t last;  // where the fitting ended the new frames
        std::vector<technik::anew_frames> anew;
        std::vector<technik::copied_frames> copied;
        std::string words;
    };
    const std::int64_t length = 200 * 1152 - 576 - 500;
    const told_case cases[] = {
        // A cut of 1000 samples at 2.3 s saved from the start with a new encoder delay: the
        // song's sound before it is encoded anew (its 85 frames beyond the two next to it).
        {"the start",
         technik::plan_from_start(facts_of(100000, 100000, -1000), 0),
         88,
         {{0, 85, anew_reason::start}, {85, 89, change}},
         {{90, 89, 110}},
         "{AnewAround|{AnewBefore|{AnewSeconds|2|2}}|0:02}"},
        // A change after 50000 and one before 60000 that kept 8000 samples between them, whose
        // new frames end four frames later than the change does.
        {"the room after, kept sound between",
         technik::plan_between(facts_of(50000, 60000, 0, {51000, 59000})),
         58,
         {{43, 48, change},
          {48, 50, anew_reason::kept_between},
          {50, 56, change},
          {56, 59, anew_reason::bit_reservoir}},
         {{0, 0, 43}, {59, 59, 141}},
         "{AnewAround|{AnewAfter|{AnewSeconds|0|1}}|0:01}"
         "{AnewBetween|{AnewSeconds|0|1}|{AnewChangesAt|0:01|0:01}}"},
        // Changes at both ends that shortened the song by two frames moved all between them.
        {"moved by both ends",
         technik::plan_to_end(facts_of(0, length - 2304, -2304), nullptr),
         198,
         {{0, 3, change}, {3, 196, anew_reason::moved_both_ends}, {196, 199, change}},
         {},
         "{AnewBothEnds|{AnewSeconds|5|0}}"},
    };
    for (const told_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.plan);
        const auto plan = technik::settled(*c.plan, c.last);
        EXPECT_EQ(plan.anew, c.anew);
        EXPECT_EQ(plan.copied, c.copied);
        EXPECT_EQ(technik::anew_words(plan), c.words);
    }
}

// A cut to the song's end copies every frame that still holds its sound, and the tag's padding
// leaves out the rest of the last one; any other edit at the end is no such cut.
TEST(Mp3SavePlan, ACutToTheEndCopiesTheFramesLeftAndSaysThePadding) {
    const std::int64_t length = 200 * 1152 - 576 - 500;
    const auto cut = technik::plan_cut_to_end(facts_of(length - 2000, length - 2000, -2000));
    ASSERT_TRUE(cut);
    const auto plan = technik::settled(*cut, cut->frames - 1);
    EXPECT_EQ(plan.frames, 199);
    EXPECT_EQ(plan.padding, 199 * 1152 - 576 - (length - 2000));
    EXPECT_EQ(plan.copied, (std::vector<technik::copied_frames>{{0, 0, 199}}));
    EXPECT_TRUE(plan.anew.empty());
    EXPECT_EQ(technik::anew_words(plan), "");
    // Within the last frame: every frame stays.
    const auto one = technik::plan_cut_to_end(facts_of(length - 600, length - 600, -600));
    ASSERT_TRUE(one);
    EXPECT_EQ(technik::settled(*one, one->frames - 1).copied, (std::vector<technik::copied_frames>{{0, 0, 200}}));
    EXPECT_FALSE(technik::plan_cut_to_end(facts_of(length - 3000, length, 0))) << "a fade to the end";
    EXPECT_FALSE(technik::plan_cut_to_end(facts_of(100000, 100000, -2000))) << "a cut in the middle";
    EXPECT_FALSE(technik::plan_cut_to_end(facts_of(length, length + 2000, 2000))) << "sound added at the end";
}

}  // namespace
}  // namespace orvix::test
