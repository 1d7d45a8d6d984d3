// An edited MP3 song saved by copying the frames the edit did not reach: songs made by our
// writer, by ffmpeg and by lame, edited at their start, in the middle, at their end and in
// their length. The result decodes (libmpg123 as the player decodes, ffmpeg as another
// player does) to the edited length, to the previous version's sound bit for bit away from
// the joins, and to its level around the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/mp3_frames.h"
#include "audio/mp3_info_tag.h"
#include "audio/mp3_splice.h"
#include "engine/technik/job_reader.h"
#include "engine/technik/long_jobs.h"
#include "tests/support/command_output.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;

bool have_ffmpeg() { return run("ffmpeg -version 2>/dev/null").find("ffmpeg") != std::string::npos; }

// Four seconds (or more) of a tone with pink noise below it (the same noise each run), so
// that the encoder has to spend its bits.
std::string ffmpeg_song(const fs::path& folder, const std::string& name, const std::string& options, int rate = 44100,
                        int seconds = 4) {
    const std::string path = (folder / name).string();
    const std::string duration = ":duration=" + std::to_string(seconds);
    run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) + duration +
        " -f lavfi -i anoisesrc=color=pink:seed=7:amplitude=0.2:sample_rate=" + std::to_string(rate) + duration +
        " -filter_complex amix=inputs=2:normalize=0 " + options + " " + quoted(path));
    return path;
}

// Two tones at 192 kbit/s through the player's own writer.
std::string our_song(const fs::path& folder, int channels) {
    const std::string path = (folder / "ours.mp3").string();
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 44100 * 3 + 777; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * (440 + 110 * c) * i / 44100)));
    auto writer = technik::make_mp3_writer(path, 44100, channels, {192, false, channels == 1 ? "mono" : "joint"});
    if (!writer || !writer->write(samples.data(), samples.size() / channels) || !writer->finish()) return {};
    return path;
}

struct song {
    const char* name;
    std::function<std::string(const fs::path&)> make;
};

const song songs[] = {
    {"our writer, 192 kbit/s joint stereo", [](const fs::path& f) { return our_song(f, 2); }},
    {"our writer, mono", [](const fs::path& f) { return our_song(f, 1); }},
    {"ffmpeg, 192 kbit/s joint stereo",
     [](const fs::path& f) { return ffmpeg_song(f, "music.mp3", "-ac 2 -c:a libmp3lame -b:a 192k"); }},
    {"ffmpeg, 96 kbit/s mono", [](const fs::path& f) { return ffmpeg_song(f, "mono.mp3", "-ac 1 -b:a 96k"); }},
    {"ffmpeg, no Info or LAME tag",
     [](const fs::path& f) { return ffmpeg_song(f, "bare.mp3", "-ac 2 -b:a 160k -write_xing 0"); }},
    {"ffmpeg, MPEG-2 at 22050 Hz",
     [](const fs::path& f) { return ffmpeg_song(f, "mpeg2.mp3", "-ac 2 -b:a 64k", 22050); }},
    {"lame, 128 kbit/s joint stereo",
     [](const fs::path& f) {
         const std::string wave = ffmpeg_song(f, "music.wav", "-ac 2");
         const std::string path = (f / "lame.mp3").string();
         run("lame --quiet -b 128 -m j " + quoted(wave) + " " + quoted(path));
         return path;
     }},
};

// What the editor did to the decoded sound: frames [from, to) as parts of the song faded out,
// or cut out; `whole` frames of the song's MP3 frames cut out from `from`.
struct edit {
    const char* name;
    double from, to;
    bool cut;
    int whole;
};

const edit edits[] = {
    {"a fade in the middle", 0.40, 0.55, false, 0},
    {"a fade at the very start", 0.0, 0.03, false, 0},
    {"a fade at the very end", 0.97, 1.0, false, 0},
    {"a cut of part of a frame near the start", 0.05, 0.07, true, 0},
    {"a cut of part of a frame near the end", 0.90, 0.92, true, 0},
    {"a cut of whole frames", 0.40, 0, true, 9},
};

// The sound after the edit; [first, last) is the changed part of it.
std::vector<std::int16_t> edited(std::vector<std::int16_t> sound, int channels, int frame_samples, const edit& e,
                                 std::int64_t& first, std::int64_t& last) {
    const auto frames = static_cast<std::int64_t>(sound.size()) / channels;
    first = static_cast<std::int64_t>(e.from * static_cast<double>(frames));
    last = e.whole ? first + std::int64_t{e.whole} * frame_samples
                   : std::max(first, static_cast<std::int64_t>(e.to * static_cast<double>(frames)));
    if (e.cut) {
        sound.erase(sound.begin() + first * channels, sound.begin() + last * channels);
        last = first;
        return sound;
    }
    for (std::int64_t i = first; i < last; ++i)
        for (int c = 0; c < channels; ++c) {
            auto& s = sound[static_cast<std::size_t>(i * channels + c)];
            s = static_cast<std::int16_t>(s * static_cast<double>(last - i) / static_cast<double>(last - first));
        }
    return sound;
}

std::string wave_of(const fs::path& folder, const std::vector<std::int16_t>& sound, int rate, int channels) {
    const std::string path = (folder / "decode.wav").string();
    auto writer = technik::make_wave_writer(path, rate, channels);
    if (!writer || !writer->write(sound.data(), sound.size() / channels) || !writer->finish()) return {};
    return path;
}

std::vector<std::int16_t> ffmpeg_decoded(const std::string& path) {
    const std::string bytes = run("ffmpeg -v error -i " + quoted(path) + " -f s16le -");
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

double db(double ratio) { return 20 * std::log10(ratio); }

// How a side of the edit was kept: its frames copied as they were, copied to another place
// (where they decode within a rounding step: the synthesis filter sums their slots in another
// order), or encoded anew (a generation of encoding costs about 0.26 dB on a pure tone and up
// to half a dB on music at 96 kbit/s).
enum class kept { copied, moved, encoded };

// A decoding of the new version against the same decoding of the previous one, `removed`
// frames shorter after the edit [first, last): as long; the same (or, moved, a step apart)
// on each side that was copied, up to the stated distance from the edit; and on each side
// at the level it had.
void expect_kept(const std::vector<std::int16_t>& now, const std::vector<std::int16_t>& before, int channels,
                 int frame_samples, std::int64_t first, std::int64_t last, std::int64_t removed, kept ahead,
                 kept behind) {
    const auto frames = static_cast<std::int64_t>(before.size()) / channels - removed;
    ASSERT_EQ(static_cast<std::int64_t>(now.size()), frames * channels);
    auto previous = [&](std::int64_t frame) { return frame < first ? frame : frame + removed; };
    auto differing = [&](std::int64_t from, std::int64_t to, int step) {
        std::int64_t count = 0;
        for (std::int64_t i = from; i < to; ++i)
            for (int c = 0; c < channels; ++c)
                count += std::abs(now[static_cast<std::size_t>(i * channels + c)] -
                                  before[static_cast<std::size_t>(previous(i) * channels + c)]) > step;
        return count;
    };
    if (ahead != kept::encoded) {
        const std::int64_t to = std::max<std::int64_t>(0, first - technik::splice_frames_before * frame_samples);
        EXPECT_EQ(differing(0, to, ahead == kept::moved), 0) << "of " << to << " frames before the edit";
    }
    if (behind != kept::encoded) {
        const std::int64_t from = std::min(frames, last + technik::splice_frames_after * frame_samples);
        EXPECT_EQ(differing(from, frames, behind == kept::moved), 0) << "of " << frames - from << " frames after it";
    }
    for (const auto& [from, to, how] : {std::tuple{std::int64_t{0}, first, ahead}, {last, frames, behind}}) {
        if (to - from < 4000) continue;
        const std::vector<std::int16_t> then(before.begin() + previous(from) * channels,
                                             before.begin() + previous(to - 1) * channels + channels);
        const double change =
            db(rms(now, static_cast<std::size_t>(from * channels), static_cast<std::size_t>(to * channels)) /
               rms(then, 0, then.size()));
        EXPECT_NEAR(change, 0.0, how == kept::encoded ? 0.6 : 0.1) << "frames " << from << " to " << to;
    }
}

std::uint32_t be(const std::vector<unsigned char>& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// What a song's Info tag says against what it should: its frame and byte counts, and in
// LAME's extension the music's length, the music's CRC and the tag's own CRC, as checkers of
// the tag compute them.
std::vector<bool> info_tag_truths(const std::string& path) {
    const auto song = technik::read_mp3_frames(path);
    if (!song || !song->info) return {};
    const technik::mp3_frame& info = *song->info;
    const auto frame = std::span(song->bytes).subspan(info.offset, static_cast<std::size_t>(info.size()));
    const auto tag = technik::read_mp3_info_tag(frame, info);
    if (!tag || tag->frames_at < 0 || tag->bytes_at < 0 || tag->lame_at < 0) return {};
    const std::size_t stream = song->end - info.offset, music = info.offset + static_cast<std::size_t>(info.size());
    const std::size_t lame = info.offset + static_cast<std::size_t>(tag->lame_at);
    return {
        be(song->bytes, info.offset + static_cast<std::size_t>(tag->frames_at), 4) == song->audio.size(),
        be(song->bytes, info.offset + static_cast<std::size_t>(tag->bytes_at), 4) == stream,
        be(song->bytes, lame + 28, 4) == stream,
        be(song->bytes, lame + 32, 2) == technik::lame_crc16(std::span(song->bytes).subspan(music, song->end - music)),
        be(song->bytes, lame + 34, 2) == technik::lame_crc16(frame.first(static_cast<std::size_t>(tag->lame_at + 34)))};
}

TEST(Mp3Splice, AnEditedSongKeepsTheFramesTheEditDidNotReach) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    temp_folder folder;
    for (const song& made : songs) {
        const std::string previous = made.make(folder.path());
        const auto frames = technik::read_mp3_frames(previous);
        ASSERT_TRUE(frames) << made.name;
        const int spf = frames->samples_per_frame();
        const bool tagged = frames->info.has_value();
        auto source = technik::open_audio(previous);
        ASSERT_TRUE(source) << made.name;
        const int channels = source->channels();
        const auto sound = decoded_samples(previous);
        const auto theirs = ffmpeg_decoded(previous);
        for (const edit& e : edits) {
            SCOPED_TRACE(std::string(made.name) + ", " + e.name);
            std::int64_t first = 0, last = 0;
            const auto changed = edited(sound, channels, spf, e, first, last);
            const std::string work = wave_of(folder.path(), changed, source->rate(), channels);
            const std::string saved = (folder.path() / "saved.mp3").string();
            fs::remove(saved);
            std::string why;
            const auto result = technik::splice_mp3(
                previous, work, saved, false, [](int) { return true; }, &why);
            const auto removed = static_cast<std::int64_t>(sound.size() - changed.size()) / channels;
            // Without a LAME tag to say the padding, only whole frames can go.
            if (!tagged && removed % spf != 0) {
                EXPECT_EQ(result, technik::splice_result::unsuited);
                EXPECT_FALSE(fs::exists(saved));
                continue;
            }
            ASSERT_EQ(result, technik::splice_result::written) << why;
            // Each count and CRC that was true of the previous version is true of the new one
            // (ffmpeg's CRC of a mono tag is no LAME CRC; it stays as it was).
            const auto truths = info_tag_truths(saved), were = info_tag_truths(previous);
            ASSERT_EQ(truths.size(), were.size());
            for (std::size_t k = 0; k < truths.size(); ++k) EXPECT_TRUE(truths[k] || !were[k]) << "field " << k;
            // A change of length by part of a frame shifts the frames on one side by part of
            // one: the shorter side is encoded anew.
            const bool whole = removed % spf == 0;
            const bool shorter_ahead = first < static_cast<std::int64_t>(changed.size()) / channels - last;
            const kept ahead = whole || !shorter_ahead ? kept::copied : kept::encoded;
            const kept behind = whole           ? (removed ? kept::moved : kept::copied)
                                : shorter_ahead ? kept::moved
                                                : kept::encoded;
            expect_kept(decoded_samples(saved), sound, channels, spf, first, last, removed, ahead, behind);
            SCOPED_TRACE("ffmpeg");
            expect_kept(ffmpeg_decoded(saved), theirs, channels, spf, first, last, removed, ahead, behind);
        }
    }
}

// A song the splice does not suit (here a variable bit rate) gets nothing written by it; the
// engine's encode job, as the player sends it, then encodes the edited sound whole.
TEST(Mp3Splice, AVariableRateSongIsEncodedWhole) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    temp_folder folder;
    const std::string previous = ffmpeg_song(folder.path(), "vbr.mp3", "-ac 2 -q:a 4");
    const auto sound = decoded_samples(previous);
    ASSERT_FALSE(sound.empty());
    std::int64_t first = 0, last = 0;
    const auto changed = edited(sound, 2, 1152, edits[0], first, last);
    const std::string work = wave_of(folder.path(), changed, 44100, 2);
    const std::string saved = (folder.path() / "saved.mp3").string();
    std::string why;
    EXPECT_EQ(technik::splice_mp3(
                  previous, work, saved, false, [](int) { return true; }, &why),
              technik::splice_result::unsuited);
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(fs::exists(saved));

    technik::job j;
    j.verb = "encode";
    j.parameters = {"speed", "160", "previous", previous, "file000", work, "file001", saved};
    technik::long_job_runner runner;
    runner.start(j);
    while (runner.running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Encoded whole, which the job tells.
    EXPECT_EQ(runner.message().rfind("anew:" + saved + "\t", 0), 0u) << runner.message();
    EXPECT_EQ(decoded_samples(saved).size(), changed.size());
}

// A save the splice gives up only after it has read and compared the song (here one without
// LAME's tag, shortened by part of a frame) is encoded whole: the job's progress goes on from
// where the splice left it, and never goes back.
TEST(Mp3Splice, AWholeEncodeAfterTheSpliceGaveUpMovesTheProgressOnlyForward) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    temp_folder folder;
    const std::string previous = ffmpeg_song(folder.path(), "bare.mp3", "-ac 2 -b:a 160k -write_xing 0", 44100, 20);
    const auto sound = decoded_samples(previous);
    ASSERT_FALSE(sound.empty());
    std::int64_t first = 0, last = 0;
    const auto changed = edited(sound, 2, 1152, edits[3], first, last);
    const std::string work = wave_of(folder.path(), changed, 44100, 2);
    const std::string saved = (folder.path() / "saved.mp3").string();
    // The case itself: the splice reports most of its work done, then gives up.
    int splice_got_to = 0;
    std::string why;
    ASSERT_EQ(technik::splice_mp3(
                  previous, work, saved, false,
                  [&](int done) {
                      splice_got_to = std::max(splice_got_to, done);
                      return true;
                  },
                  &why),
              technik::splice_result::unsuited);
    ASSERT_GE(splice_got_to, 600) << why;

    technik::job j;
    j.verb = "encode";
    j.parameters = {"speed", "160", "previous", previous, "file000", work, "file001", saved};
    technik::long_job_runner runner;
    runner.start(j);
    std::vector<int> seen;
    std::string shown;
    while (runner.running()) {
        if (const int now = runner.progress(); seen.empty() || seen.back() != now) {
            seen.push_back(now);
            shown += " " + std::to_string(now);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "progress:" << shown;
    EXPECT_EQ(runner.progress(), 1000);
    // Encoded whole, which the job tells.
    EXPECT_EQ(runner.message().rfind("anew:" + saved + "\t", 0), 0u) << runner.message();
    EXPECT_EQ(decoded_samples(saved).size(), changed.size());
}

}  // namespace
}  // namespace orvix::test
