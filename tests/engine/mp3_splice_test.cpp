// An edited MP3 song saved by copying the frames the edit did not reach: songs made by our
// writer, by ffmpeg and by lame, edited at their start, in the middle, at their end and in
// their length. The result decodes (libmpg123 as the player decodes, ffmpeg as another
// player does) to the edited length, to the previous version's sound bit for bit away from
// the joins, and to its level around the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/mp3_encoder.h"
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

// A song made by lame from the tone and noise at `rate` with `channels`.
// Low sample rates make longer frames: those songs last longer, so that the frames copied
// after an edit's joins hold the sound.
std::string lame_song(const fs::path& folder, const std::string& name, int rate, int channels,
                      const std::string& options) {
    const int seconds = std::max(3, 48000 / rate);
    const std::string wave = ffmpeg_song(folder, name + ".wav", "-ac " + std::to_string(channels), rate, seconds);
    const std::string path = (folder / (name + ".mp3")).string();
    run("lame --quiet " + options + " " + quoted(wave) + " " + quoted(path));
    return path;
}

std::vector<unsigned char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

void append(std::vector<unsigned char>& to, const std::vector<unsigned char>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void put_le(std::vector<unsigned char>& to, std::uint32_t value) {
    for (int i = 0; i < 4; ++i, value >>= 8) to.push_back(value & 0xFF);
}

// An ID3v2.3 tag with a title.
std::vector<unsigned char> id3v2_tag(const std::string& title) {
    std::vector<unsigned char> frame = text_bytes("TIT2");
    const auto size = static_cast<std::uint32_t>(title.size() + 1);
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(size >> shift & 0xFF);
    append(frame, {0, 0, 0});
    append(frame, text_bytes(title));
    std::vector<unsigned char> tag = text_bytes("ID3");
    const auto body = static_cast<std::uint32_t>(frame.size());
    append(tag, {3, 0, 0});
    for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(body >> shift & 0x7F);
    append(tag, frame);
    return tag;
}

// An APE tag (items and footer) with a title.
std::vector<unsigned char> ape_tag(const std::string& title) {
    std::vector<unsigned char> item;
    put_le(item, static_cast<std::uint32_t>(title.size()));
    put_le(item, 0);
    append(item, text_bytes("Title"));
    item.push_back(0);
    append(item, text_bytes(title));
    std::vector<unsigned char> tag = item;
    append(tag, text_bytes("APETAGEX"));
    put_le(tag, 2000);
    put_le(tag, static_cast<std::uint32_t>(item.size() + 32));
    put_le(tag, 1);
    put_le(tag, 0);
    tag.resize(tag.size() + 8, 0);
    return tag;
}

std::vector<unsigned char> id3v1_tag(const std::string& title) {
    std::vector<unsigned char> tag = text_bytes("TAG" + title);
    tag.resize(128, 0);
    tag[127] = 12;
    return tag;
}

// The song at `path` with `bytes` put between two of its frames, halfway.
std::string with_in_the_middle(const std::string& path, const std::vector<unsigned char>& bytes) {
    auto song = technik::read_mp3_frames(path);
    if (!song) return {};
    const std::size_t at = song->audio[song->audio.size() / 2].offset;
    song->bytes.insert(song->bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
    put_file(path, song->bytes);
    return path;
}

// A kind of song and how it is made.
struct song {
    const char* name;
    std::function<std::string(const fs::path&)> make;
    // Bytes of tags its maker put after the frames, which a save keeps.
    std::size_t tail = 0;
    // Junk between frames, where ffmpeg loses a frame.
    bool junk = false;
    // The player's decoder heeds no LAME tag of a song shorter than it says: only whole frames
    // can go.
    bool cut_short = false;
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
    {"ffmpeg, MPEG-2.5 at 11025 Hz",
     [](const fs::path& f) { return ffmpeg_song(f, "mpeg25.mp3", "-ac 2 -b:a 32k", 11025, 6); }},
    {"ffmpeg, variable rate", [](const fs::path& f) { return ffmpeg_song(f, "vbr.mp3", "-ac 2 -q:a 4", 44100, 3); }},
    {"lame, 128 kbit/s joint stereo", [](const fs::path& f) { return lame_song(f, "cbr", 44100, 2, "-b 128 -m j"); }},
    {"lame, 160 kbit/s at 48000 Hz", [](const fs::path& f) { return lame_song(f, "48k", 48000, 2, "-b 160"); }},
    {"lame, 96 kbit/s mono at 32000 Hz", [](const fs::path& f) { return lame_song(f, "32k", 32000, 1, "-b 96 -m m"); }},
    {"lame, MPEG-2 at 22050 Hz", [](const fs::path& f) { return lame_song(f, "22k", 22050, 2, "-b 64"); }},
    {"lame, MPEG-2 simple stereo at 24000 Hz",
     [](const fs::path& f) { return lame_song(f, "24k", 24000, 2, "-b 56 -m s"); }},
    {"lame, MPEG-2 mono at 16000 Hz", [](const fs::path& f) { return lame_song(f, "16k", 16000, 1, "-b 24 -m m"); }},
    {"lame, MPEG-2.5 at 11025 Hz", [](const fs::path& f) { return lame_song(f, "11k", 11025, 2, "-b 32"); }},
    {"lame, MPEG-2.5 dual channel at 12000 Hz",
     [](const fs::path& f) { return lame_song(f, "12k", 12000, 2, "-b 32 -m d"); }},
    {"lame, MPEG-2.5 mono at 8000 Hz", [](const fs::path& f) { return lame_song(f, "8k", 8000, 1, "-b 16 -m m"); }},
    {"lame, CRCs", [](const fs::path& f) { return lame_song(f, "crc", 44100, 2, "-b 192 -p"); }},
    {"lame, VBR -V 2", [](const fs::path& f) { return lame_song(f, "v2", 44100, 2, "-V 2"); }},
    {"lame, VBR MPEG-2 mono", [](const fs::path& f) { return lame_song(f, "v5", 22050, 1, "-V 5"); }},
    {"lame, VBR with CRCs", [](const fs::path& f) { return lame_song(f, "vcrc", 44100, 2, "-V 4 -p"); }},
    {"lame, ABR 128 kbit/s", [](const fs::path& f) { return lame_song(f, "abr", 44100, 2, "--abr 128"); }},
    {"lame, free format 320 kbit/s",
     [](const fs::path& f) { return lame_song(f, "free", 44100, 2, "--freeformat -b 320"); }},
    {"lame, free format 300 kbit/s, between standard rates",
     [](const fs::path& f) { return lame_song(f, "free300", 44100, 2, "--freeformat -b 300"); }},
    {"lame, an ID3v2 tag in the middle",
     [](const fs::path& f) { return with_in_the_middle(lame_song(f, "id3", 44100, 2, "-b 128"), id3v2_tag("x")); }, 0,
     true},
    {"lame, junk in the middle",
     [](const fs::path& f) {
         return with_in_the_middle(lame_song(f, "junk", 44100, 2, "-b 128"), text_bytes(std::string(300, 'j')));
     },
     0, true},
    {"lame, the last frame cut short",
     [](const fs::path& f) {
         const std::string path = lame_song(f, "short", 44100, 2, "-b 128");
         auto bytes = file_bytes(path);
         bytes.resize(bytes.size() - 150);
         put_file(path, bytes);
         return path;
     },
     0, false, true},
    {"lame, ID3v2 before, APE and ID3v1 after",
     [](const fs::path& f) {
         const std::string path = lame_song(f, "tags", 44100, 2, "-b 128");
         auto bytes = id3v2_tag("before");
         append(bytes, file_bytes(path));
         append(bytes, ape_tag("after"));
         append(bytes, id3v1_tag("last"));
         put_file(path, bytes);
         return path;
     },
     ape_tag("after").size() + 128},
};

// What the editor did to the decoded sound: frames [from, to) as parts of the song faded out,
// or cut out; `whole` frames of the song's MP3 frames cut out from `from`.
struct edit {
    const char* name;
    double from, to;
    bool cut;
    int whole;
    bool fade_in = false;  // else a fade is out
};

const edit edits[] = {
    {"a fade in the middle", 0.40, 0.55, false, 0},
    // The sound falls silent at once where the fade begins: the new frames there open with
    // short blocks, which the copied frame before them has to lead into.
    {"a fade in from silence in the middle", 0.40, 0.55, false, 0, true},
    {"a fade at the very start", 0.0, 0.03, false, 0},
    {"a fade at the very end", 0.97, 1.0, false, 0},
    {"a cut of part of a frame near the start", 0.05, 0.07, true, 0},
    {"a cut of part of a frame near the end", 0.90, 0.92, true, 0},
    {"a cut of whole frames", 0.40, 0, true, 9},
    {"no change", 0, 0, false, 0},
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
            const std::int64_t part = e.fade_in ? i - first : last - i;
            s = static_cast<std::int16_t>(s * static_cast<double>(part) / static_cast<double>(last - first));
        }
    return sound;
}

std::string wave_of(const fs::path& folder, const std::vector<std::int16_t>& sound, int rate, int channels) {
    const std::string path = (folder / "decode.wav").string();
    auto writer = technik::make_wave_writer(path, rate, channels);
    if (!writer || !writer->write(sound.data(), sound.size() / channels) || !writer->finish()) return {};
    return path;
}

// What ffmpeg says of the frames' CRCs.
std::string crc_mismatches(const std::string& path) {
    const std::string said = run("ffmpeg -v error -err_detect crccheck -i " + quoted(path) + " -f null - 2>&1");
    return said.find("CRC") == std::string::npos ? "" : said;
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
    // The level away from the joins (a decoder hears the last new frame up to 1152 samples into
    // the copied ones).
    const std::int64_t join = technik::splice_frames_before * frame_samples;
    for (const auto& [from, to, how] : {std::tuple{std::int64_t{0}, std::max<std::int64_t>(0, first - join), ahead},
                                        {std::min(frames, last + join + 1152), frames, behind}}) {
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

// What a song's Info tag says against what it should: its frame and byte counts, its table of
// contents (within the few steps by which LAME's own is off), and in LAME's extension the music's length, the music's
// CRC and the tag's own CRC, as checkers of the tag compute them.
std::vector<bool> info_tag_truths(const std::string& path) {
    const auto song = technik::read_mp3_frames(path);
    if (!song || !song->info) return {};
    const technik::mp3_frame& info = *song->info;
    const auto frame = std::span(song->bytes).subspan(info.offset, static_cast<std::size_t>(info.size()));
    const auto tag = technik::read_mp3_info_tag(frame, info);
    if (!tag || tag->frames_at < 0 || tag->bytes_at < 0 || tag->lame_at < 0) return {};
    const std::size_t stream = song->end - info.offset, music = info.offset + static_cast<std::size_t>(info.size());
    const std::size_t lame = info.offset + static_cast<std::size_t>(tag->lame_at);
    bool toc = true;
    for (std::size_t i = 0; tag->toc_at >= 0 && i < 100; ++i) {
        const std::size_t offset = song->audio[i * song->audio.size() / 100].offset - info.offset;
        const auto truth = static_cast<int>(std::min<std::size_t>(255, offset * 256 / stream));
        toc = toc && std::abs(song->bytes[info.offset + static_cast<std::size_t>(tag->toc_at) + i] - truth) <= 6;
    }
    return {
        be(song->bytes, info.offset + static_cast<std::size_t>(tag->frames_at), 4) == song->audio.size(),
        be(song->bytes, info.offset + static_cast<std::size_t>(tag->bytes_at), 4) == stream,
        toc,
        be(song->bytes, lame + 28, 4) == stream,
        be(song->bytes, lame + 32, 2) == technik::lame_crc16(std::span(song->bytes).subspan(music, song->end - music)),
        be(song->bytes, lame + 34, 2) == technik::lame_crc16(frame.first(static_cast<std::size_t>(tag->lame_at + 34)))};
}

// How a song is encoded, as its frames and ffprobe say: each frame's version, layer, CRC
// flag, sample rate and channel mode; the frames' bit rates (0 for free format, with the
// rate its frames' size stands for); the Xing or Info tag's kind; and ffprobe's sample rate,
// channels and (at a constant rate) bit rate.
struct format {
    std::set<std::uint32_t> streams;
    std::set<int> kbps;
    int free_kbps = 0;
    std::string probed;
    bool variable = false;
};

format format_of(const std::string& path) {
    format out;
    const auto song = technik::read_mp3_frames(path);
    if (!song) return out;
    for (const technik::mp3_frame& f : song->audio) {
        out.streams.insert(f.header.word & 0xFFFF0CC0);
        out.kbps.insert(f.header.kbps);
        if (f.header.free_format)
            out.free_kbps =
                (f.size() - (f.header.padded ? 1 : 0)) * 8 * f.header.rate / song->samples_per_frame() / 1000;
    }
    if (song->info) {
        const auto frame =
            std::span(song->bytes).subspan(song->info->offset, static_cast<std::size_t>(song->info->size()));
        const auto tag = technik::read_mp3_info_tag(frame, *song->info);
        out.variable = tag && !tag->constant;
    }
    const std::string bit_rate = out.kbps.size() == 1 && !out.variable ? ",bit_rate" : "";
    out.probed = run("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels" +
                     bit_rate + " -of csv=p=0 " + quoted(path));
    return out;
}

// The new version is encoded as the previous one was: free format at the standard rate next
// above it where frames were encoded anew.
void expect_format_kept(const format& now, const format& was) {
    EXPECT_EQ(now.streams.size(), 1u);
    EXPECT_EQ(now.streams, was.streams);
    // ffprobe reads no free format.
    if (!was.free_kbps) {
        EXPECT_EQ(now.probed, was.probed);
    }
    EXPECT_EQ(now.variable, was.variable);
    if (was.free_kbps) {
        for (const int kbps : now.kbps) EXPECT_TRUE(kbps == 0 || kbps >= was.free_kbps) << kbps;
    } else if (was.kbps.size() == 1) {
        EXPECT_EQ(now.kbps, was.kbps);
    }
}

// The bytes before the first frame, and `tail` bytes after the last.
void expect_tags_kept(const std::string& now, const std::string& was, std::size_t tail) {
    const auto before = file_bytes(was), after = file_bytes(now);
    const auto song = technik::read_mp3_frames(was);
    ASSERT_TRUE(song && after.size() >= song->begin + tail);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(song->begin), after.begin()));
    EXPECT_TRUE(std::equal(before.end() - static_cast<std::ptrdiff_t>(tail), before.end(),
                           after.end() - static_cast<std::ptrdiff_t>(tail)));
}

// How many samples ffmpeg's decoding of a song lies ahead of the player's by sample `at` of
// the player's: decoders that heed a song's LAME tag differently (one cut short) start
// apart, and ffmpeg loses a frame at junk between frames. Measured on the 4096 samples
// before `at` (or on the first ones after the start).
std::int64_t lead_at(const std::vector<std::int16_t>& ours, const std::vector<std::int16_t>& theirs, int channels,
                     std::int64_t at) {
    const std::int64_t count = 4096, from = std::max<std::int64_t>(8192, at - count);
    const auto ch = static_cast<std::size_t>(channels);
    for (std::int64_t lead = 0; lead < 4096 && lead <= from; ++lead) {
        const auto there = static_cast<std::size_t>(from - lead) * ch, here = static_cast<std::size_t>(from) * ch;
        if (here + count * ch <= ours.size() && there + count * ch <= theirs.size() &&
            std::equal(theirs.begin() + static_cast<std::ptrdiff_t>(there),
                       theirs.begin() + static_cast<std::ptrdiff_t>(there + count * ch),
                       ours.begin() + static_cast<std::ptrdiff_t>(here),
                       [](int a, int b) { return std::abs(a - b) <= 1; }))
            return lead;
    }
    return 0;
}

// A song as made, and as each decoder decodes it.
struct previous_song {
    std::string path;
    int spf = 0, rate = 0, channels = 0;
    std::vector<std::int16_t> sound, theirs;
    format was;
};

std::optional<previous_song> made_song(const song& made, const fs::path& folder) {
    previous_song p;
    p.path = made.make(folder);
    const auto frames = technik::read_mp3_frames(p.path);
    auto source = technik::open_audio(p.path);
    if (!frames || !source) return std::nullopt;
    p.spf = frames->samples_per_frame();
    p.rate = source->rate();
    p.channels = source->channels();
    p.sound = decoded_samples(p.path);
    p.theirs = ffmpeg_decoded(p.path);
    p.was = format_of(p.path);
    return p;
}

// The first frame whose first granule's blocks do not follow on from the last granule of the
// frame before (a short block after a long one without a start block between, or a long one
// after a short one without a stop block); -1 when every one does.
std::int64_t block_sequence_break(const std::string& path) {
    const auto frames = technik::read_mp3_frames(path);
    if (!frames) return 0;
    const auto blocks = [&](std::size_t k) {
        return technik::mp3_block_types(frames->bytes.data() + frames->audio[k].offset, frames->audio[k].header);
    };
    for (std::size_t k = 1; k < frames->audio.size(); ++k)
        if (!technik::mp3_blocks_join(blocks(k - 1), blocks(k))) return static_cast<std::int64_t>(k);
    return -1;
}

// The new version against the previous one, edited at [first, last) and `removed` frames
// shorter: its format, tags and sound; `wider`: why more than the frames next to the edit
// were encoded anew.
void expect_spliced(const song& made, const previous_song& p, const std::string& saved, std::int64_t first,
                    std::int64_t last, std::int64_t removed, const std::string& wider) {
    if (last == 0 && removed == 0) {
        EXPECT_EQ(file_bytes(saved), file_bytes(p.path));
    }
    expect_format_kept(format_of(saved), p.was);
    EXPECT_EQ(crc_mismatches(saved), "");
    expect_tags_kept(saved, p.path, made.tail);
    // The new frames join the copied ones in the sequence of block types a decoder expects.
    EXPECT_EQ(block_sequence_break(saved), block_sequence_break(p.path));
    // Each count and CRC that was true of the previous version is true of the new one
    // (ffmpeg's CRC of a mono tag is no LAME CRC; it stays as it was).
    const auto truths = info_tag_truths(saved), were = info_tag_truths(p.path);
    ASSERT_EQ(truths.size(), were.size());
    for (std::size_t k = 0; k < truths.size(); ++k) EXPECT_TRUE(truths[k] || !were[k]) << "field " << k;
    // A change of length moves the frames after the edit by whole frames.
    const kept ahead = wider.find("Before") != std::string::npos ? kept::encoded : kept::copied;
    const kept behind = wider.find("After") != std::string::npos ? kept::encoded : removed ? kept::moved : kept::copied;
    expect_kept(decoded_samples(saved), p.sound, p.channels, p.spf, first, last, removed, ahead, behind);
    // ffmpeg decodes no free format.
    if (p.was.free_kbps) return;
    SCOPED_TRACE("ffmpeg");
    const auto theirs = ffmpeg_decoded(saved);
    // Where the splice left junk out, ffmpeg loses no frame there and decodes as the player.
    if (made.junk && theirs.size() != p.theirs.size() - static_cast<std::size_t>(removed * p.channels)) {
        EXPECT_EQ(theirs.size(), decoded_samples(saved).size());
        return;
    }
    const auto lead = lead_at(p.sound, p.theirs, p.channels, first - 3 * p.spf);
    const auto there = [&](std::int64_t at) { return std::max<std::int64_t>(0, at - lead); };
    expect_kept(theirs, p.theirs, p.channels, p.spf, there(first), there(last), removed, ahead, behind);
}

class Mp3SpliceOf : public testing::TestWithParam<song> {};

TEST_P(Mp3SpliceOf, AnEditedSongKeepsTheFramesTheEditDidNotReach) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    temp_folder folder;
    const song& made = GetParam();
    const auto p = made_song(made, folder.path());
    ASSERT_TRUE(p) << made.name << " cannot be read";
    for (const edit& e : edits) {
        SCOPED_TRACE(std::string(made.name) + ", " + e.name);
        std::int64_t first = 0, last = 0;
        const auto changed = edited(p->sound, p->channels, p->spf, e, first, last);
        const std::string work = wave_of(folder.path(), changed, p->rate, p->channels);
        const std::string saved = (folder.path() / "saved.mp3").string();
        fs::remove(saved);
        std::string why;
        const auto result = technik::splice_mp3(
            p->path, work, saved, false, [](int) { return true; }, &why);
        const auto asked = static_cast<std::int64_t>(p->sound.size() - changed.size()) / p->channels;
        // More than the frames next to the edit is encoded anew only to fit the new frames
        // between the copied ones, and then told.
        const bool wider = result == technik::splice_result::written_wider;
        if (!wider && result != technik::splice_result::written) {
            ADD_FAILURE() << "not written: " << why;
            continue;
        }
        EXPECT_EQ(why.empty(), !wider) << why;
        // A cut by part of a frame ends on the song's frames: it moved by less than one.
        const auto removed = static_cast<std::int64_t>(p->sound.size() - decoded_samples(saved).size()) / p->channels;
        EXPECT_EQ(removed % p->spf, 0);
        EXPECT_LT(std::abs(removed - asked), p->spf);
        expect_spliced(made, *p, saved, first, last, removed, wider ? why : "");
    }
}

// Each kind of song trimmed to a range in its middle whose edges lie within frames: the splice
// copies the frames of the kept middle, each edge moved by less than a frame onto the song's
// frames. The new version keeps the song's encoding, tags, CRCs and a true Info tag, and
// decodes to the song's kept range except within two frames of its edges (and the reach of
// the last new frame into the copied ones), unless the splice tells of more encoded anew.
TEST_P(Mp3SpliceOf, ATrimKeepsTheFramesOfItsMiddle) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    temp_folder folder;
    const song& made = GetParam();
    const auto p = made_song(made, folder.path());
    ASSERT_TRUE(p) << made.name << " cannot be read";
    const auto frames = static_cast<std::int64_t>(p->sound.size()) / p->channels;
    const std::int64_t first = frames * 3 / 10 + 77, end = frames * 7 / 10 + 77;
    const std::vector<std::int16_t> kept(p->sound.begin() + first * p->channels, p->sound.begin() + end * p->channels);
    const std::string work = wave_of(folder.path(), kept, p->rate, p->channels);
    const std::string saved = (folder.path() / "saved.mp3").string();
    std::string why;
    const auto result = technik::splice_mp3(
        p->path, work, saved, false, [](int) { return true; }, &why);
    const bool wider = result == technik::splice_result::written_wider;
    ASSERT_TRUE(wider || result == technik::splice_result::written) << why;
    EXPECT_EQ(why.empty(), !wider) << why;
    expect_format_kept(format_of(saved), p->was);
    EXPECT_EQ(crc_mismatches(saved), "");
    expect_tags_kept(saved, p->path, made.tail);
    const auto truths = info_tag_truths(saved), were = info_tag_truths(p->path);
    ASSERT_EQ(truths.size(), were.size());
    for (std::size_t k = 0; k < truths.size(); ++k) EXPECT_TRUE(truths[k] || !were[k]) << "field " << k;
    // Where the player heeds LAME's tag, the first edge gets room before the sound and nothing
    // more is encoded anew. Else (no LAME tag that the player heeds: no room there; free
    // format: encoded anew whole) more may be, and is told.
    const auto whole_frames = static_cast<std::int64_t>(technik::read_mp3_frames(p->path)->audio.size()) * p->spf;
    if (frames != whole_frames && !p->was.free_kbps) {
        EXPECT_FALSE(wider) << why;
    }
    if (wider) return;
    const auto now = decoded_samples(saved);
    const auto length = static_cast<std::int64_t>(now.size()) / p->channels;
    const std::int64_t from = kept_from(p->sound, now, p->channels, first, p->spf);
    ASSERT_GE(from, 0) << "the kept range is not the song's";
    EXPECT_LT(std::abs(from - first), p->spf);
    EXPECT_LT(std::abs(from + length - end), p->spf);
    const std::int64_t reach = 2 * p->spf + 1152;
    EXPECT_EQ(differing_samples(p->sound, now, p->channels, from, reach, length - 2 * p->spf), 0);
}

void PrintTo(const song& made, std::ostream* out) { *out << made.name; }

// Each kind of song a test of its own, named after it.
INSTANTIATE_TEST_SUITE_P(EveryKind, Mp3SpliceOf, testing::ValuesIn(songs), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
});

// A VBR song's new frames are encoded at the quality it was made at, which LAME's tag says as
// LAME fitted it to the sample rate.
TEST(Mp3Splice, AVariableRateSongIsEncodedAtItsOwnQuality) {
    temp_folder folder;
    for (const auto& [rate, quality] : {std::pair{44100, 2}, {22050, 5}, {11025, 4}}) {
        const std::string name = "v" + std::to_string(rate);
        const std::string path = lame_song(folder.path(), name, rate, 2, "-V " + std::to_string(quality));
        const auto song = technik::read_mp3_frames(path);
        ASSERT_TRUE(song && song->info) << rate;
        const auto frame =
            std::span(song->bytes).subspan(song->info->offset, static_cast<std::size_t>(song->info->size()));
        const technik::mp3_rate made = technik::mp3_rate_of(*song, technik::read_mp3_info_tag(frame, *song->info));
        EXPECT_EQ(made.kind, technik::mp3_rate_kind::variable) << rate;
        EXPECT_EQ(made.quality, quality) << rate;
    }
}

// Sound cut and pasted past kept sound longer than the frames next to a change: either side of
// the swap moved, or the moved one after other sound pasted, the saved song copies the frames
// of both and encodes anew only those within a few frames of the joins, and it plays each moved
// stretch as the edit has it (each join placed on the song's frames moves it by less than one).
TEST(Mp3Splice, ACutPastedPastKeptSoundCopiesTheFramesOfBoth) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    temp_folder folder;
    const std::string path = lame_song(folder.path(), "swap", 44100, 2, "-b 128");
    const auto song = technik::read_mp3_frames(path);
    ASSERT_TRUE(song && song->info);
    const std::vector<std::int16_t> sound = decoded_samples(path);
    const auto frames = static_cast<std::int64_t>(sound.size()) / 2;
    // The edit's pieces of the song in order, each at a gain (1: kept as it was).
    struct piece {
        std::int64_t from, to;
        double gain = 1;
    };
    const struct {
        const char* name;
        std::vector<piece> pieces;
    } rows[] = {
        {"the longer stretch pasted before the shorter",
         {{0, 30000}, {50000, 100000}, {30000, 50000}, {100000, frames}}},
        {"the shorter stretch pasted after the longer",
         {{0, 30000}, {80000, 100000}, {30000, 80000}, {100000, frames}}},
        {"the shorter stretch moved after a quieter paste",
         {{0, 30000}, {50000, 100000}, {0, 6000, 0.5}, {30000, 50000}, {100000, frames}}},
    };
    std::set<std::vector<unsigned char>> old_frames;
    for (const auto& f : song->audio)
        old_frames.emplace(song->bytes.begin() + static_cast<std::ptrdiff_t>(f.offset),
                           song->bytes.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::int16_t> edit;
        std::vector<std::int64_t> joins, middles;
        for (const piece& p : row.pieces) {
            const auto at = static_cast<std::int64_t>(edit.size()) / 2;
            if (at > 0) joins.push_back(at);
            if (p.gain == 1) middles.push_back(at + (p.to - p.from) / 2);
            for (std::int64_t i = 2 * p.from; i < 2 * p.to; ++i)
                edit.push_back(static_cast<std::int16_t>(sound[static_cast<std::size_t>(i)] * p.gain));
        }
        const std::string work = wave_of(folder.path(), edit, 44100, 2);
        const std::string saved = (folder.path() / "saved.mp3").string();
        fs::remove(saved);
        std::string why;
        const auto result = technik::splice_mp3(
            path, work, saved, false, [](int) { return true; }, &why);
        ASSERT_TRUE(result == technik::splice_result::written || result == technik::splice_result::written_wider)
            << why;
        const auto now = technik::read_mp3_frames(saved);
        ASSERT_TRUE(now && now->info);
        for (std::size_t j = 0; j < now->audio.size(); ++j) {
            const auto& f = now->audio[j];
            if (old_frames.contains({now->bytes.begin() + static_cast<std::ptrdiff_t>(f.offset),
                                     now->bytes.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size())}))
                continue;
            const auto at = static_cast<std::int64_t>(j) * 1152;
            EXPECT_TRUE(std::any_of(joins.begin(), joins.end(),
                                    [&](std::int64_t join) { return at > join - 6 * 1152 && at < join + 6 * 1152; }))
                << "frame " << j << " encoded anew, far from the joins";
        }
        // The middle of each stretch kept sounds as the edit has it, by less than a frame apart.
        const std::vector<std::int16_t> heard = decoded_samples(saved);
        for (const std::int64_t middle : middles) {
            bool found = false;
            for (std::int64_t d = -1151; d < 1152 && !found; ++d) {
                found = middle + d + 2048 < static_cast<std::int64_t>(heard.size()) / 2 &&
                        middle + 2048 < static_cast<std::int64_t>(edit.size()) / 2;
                for (std::int64_t i = 0; found && i < 2 * 2048; ++i)
                    found = std::abs(heard[static_cast<std::size_t>(2 * (middle + d) + i)] -
                                     edit[static_cast<std::size_t>(2 * middle + i)]) <= 1;
            }
            EXPECT_TRUE(found) << "the kept sound at " << middle << " is not the edit's";
        }
    }
}

// A save stopped while the song is decoded for it (a player that gave up on its engine)
// stops there: nothing is written, and the decoded song leaves the cache folder.
TEST(Mp3Splice, AStopWhileTheSongIsDecodedLeavesNothing) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    temp_folder folder;
    // The decoded song goes to the user's cache folder: one of the test's own.
    const fs::path cache_home = folder.path() / "cache";
    const char* was = std::getenv("XDG_CACHE_HOME");
    const std::string kept = was ? was : "";
    setenv("XDG_CACHE_HOME", cache_home.c_str(), 1);
    const std::string previous = ffmpeg_song(folder.path(), "long.mp3", "-ac 2 -b:a 128k", 44100, 8);
    const auto sound = decoded_samples(previous);
    ASSERT_FALSE(sound.empty());
    const std::vector<std::int16_t> changed(sound.begin(), sound.end() - 2 * 44100);
    const std::string work = wave_of(folder.path(), changed, 44100, 2);
    const std::string saved = (folder.path() / "saved.mp3").string();
    // The stop is heard while the song is still being decoded: the decoded part is short of
    // the whole song when the second question comes.
    int asked = 0;
    std::uintmax_t decoded_bytes = 0;
    const auto stop_at_second = [&](int) {
        if (++asked < 2) return true;
        for (const auto& entry : fs::recursive_directory_iterator(cache_home))
            if (entry.is_regular_file()) decoded_bytes = std::max(decoded_bytes, entry.file_size());
        return false;
    };
    EXPECT_EQ(technik::splice_mp3(previous, work, saved, false, stop_at_second), technik::splice_result::stopped);
    EXPECT_EQ(asked, 2);
    EXPECT_LT(decoded_bytes, sound.size() * sizeof(std::int16_t));
    EXPECT_FALSE(fs::exists(saved));
    for (const auto& entry : fs::recursive_directory_iterator(cache_home))
        if (entry.is_regular_file()) ADD_FAILURE() << "left: " << entry.path();
    if (was)
        setenv("XDG_CACHE_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

// A song the splice does not suit (here one without LAME's tag, shortened at its end by part
// of a frame) gets nothing written by it; the engine's encode job, as the player sends it,
// then encodes the edited sound whole.
TEST(Mp3Splice, ASongTheSpliceDoesNotSuitIsEncodedWhole) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    temp_folder folder;
    const std::string previous = ffmpeg_song(folder.path(), "bare.mp3", "-ac 2 -b:a 160k -write_xing 0");
    const auto sound = decoded_samples(previous);
    ASSERT_FALSE(sound.empty());
    const std::vector<std::int16_t> changed(sound.begin(), sound.end() - 2 * 100);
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
// LAME's tag, shortened at its end by part of a frame) is encoded whole: the job's progress
// goes on from where the splice left it, and never goes back.
TEST(Mp3Splice, AWholeEncodeAfterTheSpliceGaveUpMovesTheProgressOnlyForward) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    temp_folder folder;
    const std::string previous = ffmpeg_song(folder.path(), "bare.mp3", "-ac 2 -b:a 160k -write_xing 0", 44100, 20);
    const auto sound = decoded_samples(previous);
    ASSERT_FALSE(sound.empty());
    const std::vector<std::int16_t> changed(sound.begin(), sound.end() - 2 * 100);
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
