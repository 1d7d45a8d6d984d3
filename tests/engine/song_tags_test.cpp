// Song tags and exact lengths through the file writers, the decoder, the engine's convert
// jobs and the wave editor's save. A song the editor does not change keeps its tags and its
// length to the sample; ffprobe reads the files back as another player would.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/mp3_frames.h"
#include "engine/technik/job_reader.h"
#include "engine/technik/long_jobs.h"
#include "tests/support/command_output.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/temp_folder.h"
#include "tests/engine/finished_job.h"
#include "tests/waveedit/edit_fixture.h"

namespace orvix::test {
namespace {

const std::string cafe = "Caf\xC3\xA9";
const std::string unicode = "\xC3\x9Cn\xC3\xAF" "code";
const std::string greek = "\xCE\x94\xCE\xB5\xCE\xBB\xCF\x84\xCE\xB1";  // not Latin-1

std::vector<std::int16_t> tone(std::int64_t frames, int channels) {
    std::vector<std::int16_t> samples;
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) samples.push_back(static_cast<std::int16_t>((i / 40) % 2 ? 9000 : -9000));
    return samples;
}

bool write_song(const std::string& path, bool mp3, std::int64_t frames, int channels, const technik::song_tags& tags) {
    auto writer = mp3 ? technik::make_mp3_writer(path, 44100, channels, {}, tags)
                      : technik::make_wave_writer(path, 44100, channels, tags);
    const auto samples = tone(frames, channels);
    return writer && writer->write(samples.data(), static_cast<std::size_t>(frames)) && writer->finish();
}

// Every frame our decoder gives, counted.
std::int64_t decoded_frames(const std::string& path) {
    auto source = technik::open_audio(path);
    if (!source) return -1;
    std::vector<std::int16_t> buffer(4096 * source->channels());
    std::int64_t total = 0;
    for (std::size_t n; (n = source->read(buffer.data(), 4096)) > 0;) total += static_cast<std::int64_t>(n);
    return total;
}

// "key=value" lines of ffprobe's answer about a file.
std::string probe(const std::string& entries, const std::string& path) {
    return run("ffprobe -v error -show_entries " + entries + " -of default=noprint_wrappers=1 " + quoted(path));
}

// The title and artist ffprobe finds in a file, one "title|artist" text.
std::string probed_tags(const std::string& path) {
    const std::string out = probe("format_tags=title,artist", path);
    auto tag = [&](const std::string& name) {
        const std::string key = "TAG:" + name + "=";
        const auto at = out.find(key);
        return at == std::string::npos ? "" : out.substr(at + key.size(), out.find('\n', at) - at - key.size());
    };
    return tag("title") + "|" + tag("artist");
}

// The frames ffprobe decodes from the file's audio (its stream duration counts whole MP3
// frames, the delay and padding included).
std::int64_t probed_frames(const std::string& path) {
    const std::string out =
        run("ffprobe -v error -select_streams a -show_entries frame=nb_samples -of csv=p=0 " + quoted(path));
    std::int64_t total = 0;
    for (std::size_t at = 0; at < out.size();) {
        total += std::atoll(out.c_str() + at);
        const auto end = out.find('\n', at);
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return out.empty() ? -1 : total;
}

bool have_ffmpeg() { return run("ffprobe -version 2>/dev/null").find("ffprobe") != std::string::npos; }

TEST(SongTags, TheWritersTagsReadBackAsTheyWent) {
    const struct {
        const char* name;
        bool mp3;
        technik::song_tags tags;
    } cases[] = {
        {"wav, Latin-1", false, {cafe, unicode, "Album", "1999", "Note", "Jazz", "7", ""}},
        {"wav, Greek", false, {greek, greek, "", "", "", "", "", ""}},
        {"mp3, Latin-1", true, {cafe, unicode, "Album", "1999", "Note", "Jazz", "7", ""}},
        {"mp3, Greek", true, {greek, greek + " " + cafe, "", "", "", "", "", ""}},
        {"mp3, only an artist", true, {"", unicode, "", "", "", "", "", ""}},
        {"mp3, none", true, {}},
        {"wav, none", false, {}},
    };
    temp_folder folder;
    for (const auto& c : cases) {
        const std::string path = (folder.path() / (c.mp3 ? "song.mp3" : "song.wav")).string();
        ASSERT_TRUE(write_song(path, c.mp3, 44100, 2, c.tags)) << c.name;
        const technik::song_tags read = technik::read_song_tags(path);
        EXPECT_EQ(read.title, c.tags.title) << c.name;
        EXPECT_EQ(read.artist, c.tags.artist) << c.name;
        EXPECT_EQ(read.album, c.tags.album) << c.name;
        EXPECT_EQ(read.year, c.tags.year) << c.name;
        if (!c.mp3) {
            EXPECT_EQ(read.track, c.tags.track) << c.name;
        }
        // Latin-1 text goes into the ID3v1 tag at the end too, for players that read only that.
        const std::string bytes = read_file(path);
        if (c.mp3 && c.tags.title == cafe) {
            EXPECT_EQ(bytes.substr(bytes.size() - 128, 7), "TAGCaf\xE9") << c.name;
        }
        // The samples are all there and no more: the tags are no sound.
        EXPECT_EQ(decoded_frames(path), 44100) << c.name;
    }
}

TEST(SongTags, AnEncodedSongDecodesToTheFramesWrittenToTheSample) {
    const struct {
        std::int64_t frames;
        int channels;
    } cases[] = {{44100, 2}, {44100 * 3 + 123, 2}, {1153, 2}, {30000, 1}, {576 * 7, 1}};
    temp_folder folder;
    for (const auto& c : cases) {
        const std::string path = (folder.path() / "song.mp3").string();
        ASSERT_TRUE(write_song(path, true, c.frames, c.channels, {}));
        auto source = technik::open_audio(path);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->length_frames(), c.frames) << c.frames << " frames, " << c.channels << " channels";
        EXPECT_EQ(decoded_frames(path), c.frames) << c.frames << " frames, " << c.channels << " channels";
    }
}

// The editor's round trip, as its Save runs it for an MP3 song: the engine decodes the song
// into the work file, the editor loads it, maybe fades it, saves it whole, and the engine
// encodes it back over the song.
class EditorRoundTrip : public edit_fixture {
protected:
    // The job's closing message: "0", a failure, or the notice of a song encoded anew.
    std::string job(const std::string& verb, const std::string& from, const std::string& to,
                    std::vector<std::string> settings = {}) {
        settings.insert(settings.end(), {"file000", from, "file001", to});
        return finished_job(verb, std::move(settings));
    }
    // Fades in frames 0 to 20000, or out over `range` when it is given.
    void edit_and_save(const std::string& song, bool fade, std::pair<std::int32_t, std::int32_t> range = {}) {
        edit_and_save(song, [&] {
            if (fade && range.second > 0) {
                mark_frames(range.first, range.second);
                wave_fade_out(0);
            } else if (fade) {
                mark_frames(0, 20000);
                wave_fade_in(0);
            }
        });
    }
    // Runs `edit` in the editor between the load and the save.
    void edit_and_save(const std::string& song, const std::function<void()>& edit) {
        const std::string work = (folder.path() / "decode.wav").string();
        const bool mp3 = song.size() > 4 && song.substr(song.size() - 4) == ".mp3";
        if (mp3) job("decode", song, work);
        ASSERT_TRUE(wave_load_file(mp3 ? work : song));
        edit();
        wave_save(mp3 ? work : song, true);
        if (!mp3) return;
        // Encoded as the song was, as the player asks for it, the previous version read from a
        // copy of its own (no trash comes into it), while the song stays at its path until the
        // new version takes its place.
        const technik::mp3_format format = technik::read_mp3_format(song);
        const char* const modes[] = {"", "stereo", "joint", "dual", "mono"};
        const std::string kept = (folder.path() / "kept.mp3").string();
        std::filesystem::copy_file(song, kept, std::filesystem::copy_options::overwrite_existing);
        const file_size_limit limit(size_limit);
        saved = job(
            "encode", work, song,
            {"speed", std::to_string(format.bitrate), "mode", modes[static_cast<int>(format.mode)], "previous", kept});
        std::filesystem::remove(kept);
    }
    // The most bytes a file written by the encode may have, as `ulimit -f` sets it (none: 0).
    class file_size_limit {
    public:
        explicit file_size_limit(rlim_t bytes) {
            if (bytes == 0 || getrlimit(RLIMIT_FSIZE, &was_) != 0) return;
            rlimit now = was_;
            now.rlim_cur = bytes;
            set_ = setrlimit(RLIMIT_FSIZE, &now) == 0;
            signal_ = std::signal(SIGXFSZ, SIG_IGN);
        }
        ~file_size_limit() {
            if (!set_) return;
            setrlimit(RLIMIT_FSIZE, &was_);
            std::signal(SIGXFSZ, signal_);
        }
        file_size_limit(const file_size_limit&) = delete;
        file_size_limit& operator=(const file_size_limit&) = delete;

    private:
        rlimit was_{};
        bool set_ = false;
        void (*signal_)(int) = SIG_DFL;
    };
    temp_folder folder;
    std::string saved;  // the encode's closing message
    rlim_t size_limit = 0;
};

TEST_F(EditorRoundTrip, AFadedSongKeepsTheTagsAnotherProgramGaveIt) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    for (const char* name : {"tagged.mp3", "tagged.wav"}) {
        const std::string song = (folder.path() / name).string();
        run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 -metadata title=" +
            quoted(cafe) + " -metadata artist=" + quoted(unicode) + " " + quoted(song));
        ASSERT_EQ(probed_tags(song), cafe + "|" + unicode) << name;
        edit_and_save(song, true);
        EXPECT_EQ(probed_tags(song), cafe + "|" + unicode) << name;
        const technik::song_tags tags = technik::read_song_tags(song);
        EXPECT_EQ(tags.title, cafe) << name;
        EXPECT_EQ(tags.artist, unicode) << name;
    }
}

TEST_F(EditorRoundTrip, AnUnchangedMp3KeepsItsLengthToTheSample) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    const std::string ours = (folder.path() / "ours.mp3").string();
    ASSERT_TRUE(write_song(ours, true, 44100 * 2 + 321, 2, {}));
    const std::string theirs = (folder.path() / "theirs.mp3").string();
    run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 " + quoted(theirs));
    for (const std::string& song : {ours, theirs}) {
        const std::int64_t before = decoded_frames(song);
        ASSERT_GT(before, 44100) << song;
        ASSERT_EQ(probed_frames(song), before) << song;
        edit_and_save(song, false);
        EXPECT_EQ(decoded_frames(song), before) << song;
        EXPECT_EQ(probed_frames(song), before) << song;
    }
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Songs of every form lame makes, loaded into the editor (which works at 44100 Hz in stereo)
// and saved: unchanged, the file stays as it was; faded in its middle, the frames away from the
// fade are copied (the sound there decodes as before, bit for bit) and nothing is encoded
// anew.
TEST_F(EditorRoundTrip, ASongOfAnyRateOrChannelsKeepsWhatTheEditDidNotReach) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    const struct {
        const char* name;
        int rate, channels;
        const char* lame;
    } kinds[] = {
        {"44100 Hz stereo", 44100, 2, "-b 128"}, {"mono", 44100, 1, "-b 96 -m m"}, {"48000 Hz", 48000, 2, "-b 160"},
        {"MPEG-2 22050 Hz", 22050, 2, "-b 64"},  {"VBR", 44100, 2, "-V 2"},        {"mono 32000 Hz", 32000, 1, "-b 64"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string wav = (folder.path() / "source.wav").string(), song = (folder.path() / "song.mp3").string();
        run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(k.rate) +
            ":duration=3 -ac " + std::to_string(k.channels) + " " + quoted(wav));
        run("lame --quiet " + std::string(k.lame) + " " + quoted(wav) + " " + quoted(song));
        const std::string before = file_bytes(song);
        ASSERT_FALSE(before.empty());
        edit_and_save(song, false);
        EXPECT_EQ(saved, "0");
        EXPECT_TRUE(file_bytes(song) == before);

        const auto sound = decoded_samples(song);
        // Faded out from 1.2 s to 1.5 s (the editor's frames).
        edit_and_save(song, true, {44100 * 12 / 10, 44100 * 15 / 10});
        EXPECT_EQ(saved, "0");
        const auto after = decoded_samples(song);
        ASSERT_EQ(after.size(), sound.size());
        const auto at = [&](double seconds) { return static_cast<std::ptrdiff_t>(seconds * k.rate) * k.channels; };
        const auto differs = std::mismatch(sound.begin(), sound.end(), after.begin()).first - sound.begin();
        EXPECT_GE(differs, at(0.9));
        EXPECT_TRUE(std::equal(sound.begin() + at(2.4), sound.end(), after.begin() + at(2.4)));
        EXPECT_LT(rms(after, at(1.4), at(1.5)), rms(sound, at(1.4), at(1.5)) / 2);
    }
}

// Where a decoding of an edited song differs from the previous version's by more than the
// rounding step of moved frames: from the start on, and (one past it, in the previous
// version's samples) with both ends aligned.
struct differing_span {
    std::int64_t first = 0, last = 0;
};

differing_span differing(const std::vector<std::int16_t>& before, const std::vector<std::int16_t>& after,
                         int channels) {
    const auto frames = [&](const std::vector<std::int16_t>& s) {
        return static_cast<std::int64_t>(s.size()) / channels;
    };
    const std::int64_t change = frames(after) - frames(before);
    const auto same = [&](std::int64_t i, std::int64_t j) {
        for (int c = 0; c < channels; ++c)
            if (std::abs(before[static_cast<std::size_t>(i * channels + c)] -
                         after[static_cast<std::size_t>(j * channels + c)]) > 1)
                return false;
        return true;
    };
    differing_span span;
    while (span.first < std::min(frames(before), frames(after)) && same(span.first, span.first)) ++span.first;
    span.last = frames(before);
    while (span.last > 0 && span.last + change > 0 && same(span.last - 1, span.last - 1 + change)) --span.last;
    return span;
}

// Songs of each rate, constant and variable, as lame makes them.
const struct lame_kind {
    const char* name;
    int rate;
    const char* lame;
    int channels = 2;
    // Seconds of digital silence before the sound.
    double lead_in = 0;
} lame_kinds[] = {
    {"44100 Hz", 44100, "-b 128"}, {"VBR", 44100, "-V 2"},       {"48000 Hz", 48000, "-b 160"},
    {"22050 Hz", 22050, "-b 64"},  {"11025 Hz", 11025, "-b 32"},
};

// A 6 s song of a tone and pink noise (after its lead-in), made by lame.
std::string lame_song(const std::filesystem::path& folder, const lame_kind& k) {
    const std::string wav = (folder / "source.wav").string(), made = (folder / "made.mp3").string();
    const std::string lead_in =
        k.lead_in > 0 ? ",adelay=" + std::to_string(static_cast<int>(k.lead_in * 1000)) + ":all=1" : "";
    run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(k.rate) +
        ":duration=6 -f lavfi -i anoisesrc=color=pink:seed=7:amplitude=0.2:sample_rate=" + std::to_string(k.rate) +
        ":duration=6 -filter_complex amix=inputs=2:normalize=0" + lead_in + " -ac " + std::to_string(k.channels) + " " +
        quoted(wav));
    run("lame --quiet " + std::string(k.lame) + " " + quoted(wav) + " " + quoted(made));
    return made;
}

// Songs of each rate, constant and variable, lame made, trimmed in the editor to a range in
// their middle whose edges lie within MP3 frames: the save copies the frames of the kept
// middle. Decoded by the player and by ffmpeg, the new version is the previous one's kept
// range (each edge moved by less than a frame, onto the song's frames) except within two
// frames of its edges and the reach of the last new frame into the copied ones; both decoders
// find the length that LAME's tag now says, and no box tells of frames encoded anew.
TEST_F(EditorRoundTrip, ATrimKeepsTheFramesOfTheKeptMiddle) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    for (const auto& k : lame_kinds) {
        SCOPED_TRACE(k.name);
        const std::string song = lame_song(folder.path(), k);
        const int spf = k.rate >= 32000 ? 1152 : 576;
        const auto ours = decoded_samples(song), theirs = ffmpeg_decoded(song);
        ASSERT_FALSE(ours.empty());
        std::int32_t loaded = 0;
        edit_and_save(song, [&] {
            loaded = length();
            mark_frames(loaded * 30 / 100 + 77, loaded * 70 / 100 + 77);
            wave_view_range range;
            ASSERT_TRUE(wave_trim(range));
        });
        EXPECT_EQ(saved, "0");
        const auto at = [&](std::int64_t frame) { return frame * k.rate / 44100; };
        const std::int64_t first = at(loaded * 30 / 100 + 77), end = at(loaded * 70 / 100 + 77);
        const auto now = decoded_samples(song);
        EXPECT_EQ(ffmpeg_decoded(song).size(), now.size());
        for (const auto& [decoder, before, after] :
             {std::tuple{"ours", &ours, now}, {"ffmpeg", &theirs, ffmpeg_decoded(song)}}) {
            SCOPED_TRACE(decoder);
            const auto length = static_cast<std::int64_t>(after.size()) / 2;
            const std::int64_t from = kept_from(*before, after, 2, first, spf);
            ASSERT_GE(from, 0) << "the kept range is not the song's";
            EXPECT_LT(std::abs(from - first), spf);
            EXPECT_LT(std::abs(from + length - end), spf);
            EXPECT_EQ(differing_samples(*before, after, 2, from, 2 * spf + 1152, length - 2 * spf), 0);
        }
    }
}

// A save the splice cannot copy is told, never silent: here a trim to twelve frames
// with a fade in what it kept (too short to save its changes one by one), which moves the
// song's sound and changes it, is encoded anew whole.
TEST_F(EditorRoundTrip, ATrimWithAnotherChangeIsToldAsEncodedAnew) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    const std::string song = lame_song(folder.path(), lame_kinds[0]);
    std::int32_t kept = 0;
    edit_and_save(song, [&] {
        const std::int32_t loaded = length();
        mark_frames(loaded * 30 / 100 + 77, loaded * 30 / 100 + 77 + 12 * 1152);
        wave_view_range range;
        ASSERT_TRUE(wave_trim(range));
        kept = length();
        mark_frames(kept / 2 - 1000, kept / 2 + 1000);
        wave_fade_out(0);
    });
    EXPECT_EQ(saved.rfind("anew:" + song + "\t", 0), 0u) << saved;
    EXPECT_EQ(static_cast<std::int64_t>(decoded_samples(song).size()), std::int64_t{kept} * 2);
}

// Songs of each rate, constant and variable, lame made, changed in length in the editor by a
// cut, a paste and inserted silence (each by part of an MP3 frame): the save copies the frames
// on both sides of the edit. Decoded by the player and by ffmpeg, the new version differs from
// the previous one only within two frames of the edit's edges (its end moves by less than a
// frame, onto the song's frames, towards the edit), and no box tells of frames encoded anew.
// After the last new frame a decoder still differs for a while: that frame's last granule
// overlaps the next one's first (576 samples) and its synthesis filter remembers 512 samples.
TEST_F(EditorRoundTrip, ALengthChangeKeepsTheFramesOnBothSides) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    // The edit, and the editor's frames [first, end) it replaced, as parts of the song's length.
    const struct {
        const char* name;
        double first, end;
        std::function<void(std::int32_t length)> run;
    } edits[] = {
        {"a cut", 0.35, 0.60,
         [](std::int32_t length) {
             mark_frames(length * 35 / 100, length * 60 / 100);
             wave_cut();
         }},
        {"a paste", 0.50, 0.50,
         [](std::int32_t length) {
             mark_frames(length * 10 / 100, length * 10 / 100 + 20000);
             wave_copy();
             wave_editor().mark = {};
             wave_editor().cursor.position = frames_to_bars(length / 2);
             wave_paste();
         }},
        {"inserted silence", 0.40, 0.40,
         [](std::int32_t length) {
             mark_frames(length * 40 / 100, length * 40 / 100 + 12345);
             wave_insert_silence();
         }},
    };
    for (const auto& k : lame_kinds) {
        const std::string made = lame_song(folder.path(), k);
        const int spf = k.rate >= 32000 ? 1152 : 576;
        const auto ours = decoded_samples(made), theirs = ffmpeg_decoded(made);
        ASSERT_FALSE(ours.empty());
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(k.name) + ", " + e.name);
            const std::string song = (folder.path() / "song.mp3").string();
            std::filesystem::copy_file(made, song, std::filesystem::copy_options::overwrite_existing);
            std::int32_t loaded = 0;
            edit_and_save(song, [&] {
                loaded = length();
                e.run(loaded);
            });
            EXPECT_EQ(saved, "0");
            // The edit's edges in the song's samples.
            const auto at = [&](double part) { return static_cast<std::int64_t>(part * loaded) * k.rate / 44100; };
            for (const auto& [decoder, before, after] :
                 {std::tuple{"ours", &ours, decoded_samples(song)}, {"ffmpeg", &theirs, ffmpeg_decoded(song)}}) {
                SCOPED_TRACE(decoder);
                ASSERT_NE(after.size(), before->size());
                const differing_span span = differing(*before, after, 2);
                EXPECT_GE(span.first, at(e.first) - 2 * spf);
                EXPECT_LE(span.last, at(e.end) + 2 * spf + 1152);
            }
        }
    }
}

// What ffmpeg complains of when it decodes a song, without the addresses in its lines.
std::string ffmpeg_errors(const std::string& path) {
    const std::string said = run("ffmpeg -v error -i " + quoted(path) + " -f null - 2>&1");
    return std::regex_replace(said, std::regex(" @ 0x[0-9a-f]+"), "");
}

void put_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 3000 random bytes put between two frames halfway; with `headers`, headers of the song's
// stream among them, each with a frame's body and some bytes after it, so that no two follow
// each other as frames do: the decoder plays each as a frame of loud noise. Without, the
// decoder loses the frame after them and the end of its count of the song's length.
void with_junk(const std::string& path, bool headers) {
    auto song = technik::read_mp3_frames(path);
    ASSERT_TRUE(song);
    const technik::mp3_frame& middle = song->audio[song->audio.size() / 2];
    std::vector<unsigned char> header(song->bytes.begin() + static_cast<std::ptrdiff_t>(middle.offset),
                                      song->bytes.begin() + static_cast<std::ptrdiff_t>(middle.offset) + 4);
    header[2] &= 0xFD;  // no padding
    const int body = middle.size() - (middle.header.padded ? 1 : 0) - 4;
    std::mt19937 random(5);
    std::vector<unsigned char> junk;
    while (junk.size() < 3000) {
        if (headers) junk.insert(junk.end(), header.begin(), header.end());
        for (int i = 0; i < body + 37; ++i) junk.push_back(static_cast<unsigned char>(random()));
    }
    junk.resize(3000);
    song->bytes.insert(song->bytes.begin() + static_cast<std::ptrdiff_t>(middle.offset), junk.begin(), junk.end());
    put_bytes(path, song->bytes);
}

// The song's Info frame made a VBRI frame as some encoders write it: the counts of bytes (from
// the tag's frame on) and of audio frames, and a table of the bytes of every 2 frames.
void with_vbri_tag(const std::string& path) {
    auto song = technik::read_mp3_frames(path);
    ASSERT_TRUE(song && song->info);
    const technik::mp3_frame& info = *song->info;
    auto frame = song->bytes.begin() + static_cast<std::ptrdiff_t>(info.offset);
    std::fill(frame + 4, frame + info.size(), 0);
    auto at = frame + 32 + 4;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) *at++ = value >> shift & 0xFF;
    };
    const std::size_t frames = song->audio.size(), per = 2, entries = (frames + per - 1) / per;
    std::copy_n("VBRI", 4, at);
    at += 4;
    put(1, 2);     // version
    put(1105, 2);  // delay
    put(75, 2);    // quality
    put(static_cast<std::uint32_t>(song->end - info.offset), 4);
    put(static_cast<std::uint32_t>(frames), 4);
    put(static_cast<std::uint32_t>(entries), 2);
    put(1, 2);  // scale
    put(2, 2);  // bytes of an entry
    put(per, 2);
    for (std::size_t e = 0; e < entries; ++e) {
        const std::size_t end = (e + 1) * per < frames ? song->audio[(e + 1) * per].offset : song->end;
        put(static_cast<std::uint32_t>(end - song->audio[e * per].offset), 2);
    }
    ASSERT_LE(at - frame, info.size());
    put_bytes(path, song->bytes);
}

// The channel mode of each frame.
std::vector<int> frame_modes(const std::string& path) {
    std::vector<int> modes;
    if (const auto song = technik::read_mp3_frames(path))
        for (const technik::mp3_frame& f : song->audio) modes.push_back(static_cast<int>(f.header.mode));
    return modes;
}

// Whether the frames [first, end) of the song `was` lie byte for byte, one after the other, in
// the song `now`.
bool frames_copied(const std::string& was, const std::string& now, std::size_t first, std::size_t end) {
    const auto song = technik::read_mp3_frames(was);
    if (!song || end > song->audio.size() || first >= end) return false;
    const auto from = song->bytes.begin() + static_cast<std::ptrdiff_t>(song->audio[first].offset);
    const auto to = end < song->audio.size()
                        ? song->bytes.begin() + static_cast<std::ptrdiff_t>(song->audio[end].offset)
                        : song->bytes.begin() + static_cast<std::ptrdiff_t>(song->end);
    const std::string bytes = file_bytes(now);
    const std::string frames(from, to);
    return bytes.find(frames) != std::string::npos;
}

// Two changes far apart in one save, the most common pair (a cut of the intro and a fade at
// the end), two fades, and a trim with a fade in what it kept, in songs of each rate,
// constant and variable: each change is spliced on its own. The frames between the changes
// come back byte for byte (all but those next to each change and those after it that its
// joins take), decoded by the player and by ffmpeg the sound between them is the previous
// version's, and no box tells of anything encoded anew. Two fades close together are spliced
// as one, and the box names the sound between them.
TEST_F(EditorRoundTrip, TwoChangesFarApartKeepTheFramesBetweenThemByteForByte) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    const auto fade = [](std::int32_t from, std::int32_t to) {
        mark_frames(from, to);
        wave_fade_out(0);
    };
    // The edits (in the editor's frames at 44100 Hz), about how much of the song's start they
    // cut (in seconds), and where the sound kept between two changes lies in the song as
    // saved.
    const struct {
        const char* name;
        std::function<void()> run;
        double lead, kept_from, kept_to;
        bool told;
        // Kinds of song the edit does not suit (their names begin so).
        const char* not_in = nullptr;
    } edits[] = {
        {"the intro cut and the end faded",
         [&] {
             mark_frames(0, 44100 * 6 / 10);
             wave_cut();
             fade(length() - 44100, length() - 44100 / 2);
         },
         // A cut inside silence may lie anywhere in it.
         0.6, 0.0, 4.4, false, "1.5 s of silence"},
        {"two fades far apart",
         [&] {
             fade(44100, 44100 + 8000);
             fade(44100 * 4, 44100 * 4 + 8000);
         },
         0, 1.2, 4.0, false},
        {"a trim with a fade in what it kept",
         [&] {
             mark_frames(44100 * 18 / 10, 44100 * 54 / 10);
             wave_view_range range;
             ASSERT_TRUE(wave_trim(range));
             fade(44100 * 24 / 10, 44100 * 29 / 10);
         },
         // Fewer of the song's longer frames lie between the fade and the trim's end than a
         // splice of each on its own needs.
         1.8, 0.0, 2.4, false, "32000"},
        // Seven frames apart: too few to splice each change on its own (changes farther apart
        // are, and copy the frames between them).
        {"two fades close together",
         [&] {
             fade(44100, 44100 + 8000);
             fade(44100 + 8000 + 7 * 1152, 44100 + 16000 + 7 * 1152);
         },
         0, 0, 0, true},
        // Inside the lead-in of a song that begins with silence.
        {"a cut near the start and a fade to the end",
         [&] {
             mark_frames(44100 / 5, 44100 / 5 + 42909);
             wave_cut();
             fade(length() - 44100, length());
         },
         0.973, 0.2, 4.0, false},
        // A cut whose length at the song's rate rounds otherwise than the faded end's: the
        // sound between them lies where neither the song's start nor its end puts it.
        {"a cut and a fade to the end taken back a sample apart",
         [&] {
             mark_frames(44100 / 5, 44100 / 5 + 42909);
             wave_cut();
             fade(length() - 60000, length());
         },
         0.973, 0.2, 3.6, false},
        {"two cuts and a fade to the end",
         [&] {
             mark_frames(44100 / 5, 44100 / 5 + 44100 / 2);
             wave_cut();
             mark_frames(44100 * 3, 44100 * 3 + 44100 / 2);
             wave_cut();
             fade(length() - 44100 / 2, length());
         },
         0.5, 0.2, 3.0, false, "1.5 s of silence"},
    };
    // Beside the editor's own rate, rates it takes the changes back to, and a silent lead-in.
    const lame_kind kinds[] = {lame_kinds[0],
                               lame_kinds[1],
                               lame_kinds[2],
                               {"32000 Hz", 32000, "-b 128"},
                               {"32000 Hz mono", 32000, "-b 96", 1},
                               {"1.5 s of silence first", 44100, "-b 128", 2, 1.5}};
    for (const auto& k : kinds) {
        const std::string made = lame_song(folder.path(), k);
        const int spf = 1152;
        const auto ours = decoded_samples(made), theirs = ffmpeg_decoded(made);
        ASSERT_FALSE(ours.empty());
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(k.name) + ", " + e.name);
            // The editor's form takes the span of two changes close together back to the
            // song's rate whole: only a song in that form keeps the sound between them to
            // tell of.
            if (e.told && (k.rate != 44100 || k.lead_in > 0)) continue;
            if (e.not_in && std::string(k.name).rfind(e.not_in, 0) == 0) continue;
            const std::string song = (folder.path() / "song.mp3").string();
            std::filesystem::copy_file(made, song, std::filesystem::copy_options::overwrite_existing);
            edit_and_save(song, e.run);
            if (e.told) {
                EXPECT_EQ(saved.rfind("anew:" + song + "\t", 0), 0u) << saved;
                EXPECT_NE(saved.find("{AnewBetween|"), std::string::npos) << saved;
                EXPECT_NE(saved.find("{AnewChangesAt|0:01|0:02}"), std::string::npos) << saved;
                continue;
            }
            // A mono song's small frames may need some more after a change for room, which
            // the box tells.
            if (k.channels == 1 && saved != "0")
                EXPECT_EQ(saved.rfind("anew:" + song + "\t{AnewAround|{AnewAfter|", 0), 0u) << saved;
            else
                EXPECT_EQ(saved, "0");
            const auto at = [&](double seconds) { return static_cast<std::int64_t>(seconds * k.rate); };
            const int ch = k.channels;
            for (const auto& [decoder, before, after] :
                 {std::tuple{"ours", &ours, decoded_samples(song)}, {"ffmpeg", &theirs, ffmpeg_decoded(song)}}) {
                SCOPED_TRACE(decoder);
                // Where the saved song's sound begins in the previous version's.
                const std::int64_t lead = kept_from(*before, after, ch, at(e.lead), spf);
                ASSERT_GE(lead, 0) << "the kept sound is not the song's";
                // The song's frames between the changes, but those next to each change and
                // those the first one's joins take (the copied ones before a change may lend
                // their unused bytes to its new frames).
                if (std::string(decoder) == "ours") {
                    const auto frame = [&](double seconds) {
                        return static_cast<std::size_t>((at(seconds) + lead) / spf);
                    };
                    const std::size_t first = frame(e.kept_from) + 24, end = frame(e.kept_to) - 4;
                    ASSERT_GT(end, first + 30);
                    EXPECT_TRUE(frames_copied(made, song, first, end)) << "frames " << first << " to " << end;
                }
                const auto from = static_cast<std::ptrdiff_t>(ch * (at(e.kept_from) + 22 * spf)),
                           to = static_cast<std::ptrdiff_t>(ch * (at(e.kept_to) - 2 * spf));
                EXPECT_TRUE(std::equal(after.begin() + from, after.begin() + to, before->begin() + from + ch * lead,
                                       [](int a, int b) { return std::abs(a - b) <= 1; }));
            }
        }
    }
}

// Songs that players accept but that are not clean, saved through the editor: unchanged, the
// file stays as it was; faded, the frames away from the fade are copied (also past junk that
// the decoder plays as noise, which stays as it was and is encoded into no new frame; each
// joined part in its own channel mode, also the stereo one of a song that the decoder gives
// in mono as its first part), the tag is brought up to date and nothing is encoded anew.
TEST_F(EditorRoundTrip, AnUncleanSongKeepsItsFrames) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    const std::string song = (folder.path() / "song.mp3").string();
    const auto lame = [&](const std::string& options, int channels, const std::string& to) {
        const std::string wav = (folder.path() / "source.wav").string();
        run("ffmpeg -v error -y -f lavfi -i sine=frequency=" + std::to_string(330 * channels) +
            ":sample_rate=44100:duration=2 -ac " + std::to_string(channels) + " " + quoted(wav));
        run("lame --quiet " + options + " " + quoted(wav) + " " + quoted(to));
    };
    // Two songs of 2 s in a row, as a user joins them: stereo at 192 kbit/s, mono at 96.
    const auto joined = [&](int first, int second) {
        const std::string next = (folder.path() / "next.mp3").string();
        const auto make = [&](int channels, const std::string& to) {
            lame(channels == 1 ? "-b 96 -m m" : "-b 192 -m j", channels, to);
        };
        make(first, song);
        make(second, next);
        const std::string bytes = file_bytes(song) + file_bytes(next);
        put_bytes(song, {bytes.begin(), bytes.end()});
    };
    const struct {
        const char* name;
        std::function<void()> make;
        double from, to;  // the fade, in seconds
        bool junk, vbri;
    } kinds[] = {
        {"3 kB of junk played as noise in the middle, faded after it",
         [&] {
             lame("-b 128", 2, song);
             with_junk(song, true);
         },
         1.4, 1.7, true, false},
        {"3 kB of random bytes in the middle, faded before them",
         [&] {
             lame("-b 128", 2, song);
             with_junk(song, false);
         },
         0.4, 0.7, true, false},
        {"a VBRI tag",
         [&] {
             lame("-b 128", 2, song);
             with_vbri_tag(song);
         },
         1.2, 1.5, false, true},
        {"a joint stereo song joined to a mono one, faded in the mono one", [&] { joined(2, 1); }, 2.8, 3.1, false,
         false},
        {"a mono song joined to a joint stereo one, faded in the stereo one", [&] { joined(1, 2); }, 2.8, 3.1, false,
         false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        k.make();
        const std::string before = file_bytes(song);
        const auto modes = frame_modes(song);
        const std::string errors = ffmpeg_errors(song);
        ASSERT_EQ(errors.empty(), !k.junk) << errors;
        edit_and_save(song, false);
        EXPECT_EQ(saved, "0");
        EXPECT_TRUE(file_bytes(song) == before);

        const auto sound = decoded_samples(song);
        const auto channels = static_cast<std::ptrdiff_t>(technik::open_audio(song)->channels());
        const std::size_t theirs = run("ffmpeg -v quiet -i " + quoted(song) + " -f s16le -").size();
        const double probed = std::stod(probe("format=duration", song).substr(9));
        const auto at = [](double seconds) { return static_cast<std::ptrdiff_t>(seconds * 44100); };
        edit_and_save(song, true, {static_cast<std::int32_t>(at(k.from)), static_cast<std::int32_t>(at(k.to))});
        EXPECT_EQ(saved, "0");
        const auto after = decoded_samples(song);
        ASSERT_EQ(after.size(), sound.size());
        const auto first = std::mismatch(sound.begin(), sound.end(), after.begin()).first - sound.begin();
        const auto last = sound.rend() - std::mismatch(sound.rbegin(), sound.rend(), after.rbegin()).first;
        // Two frames before the fade, and after it the frame the copied ones begin with, whose
        // first granule overlaps the last new one.
        EXPECT_GE(first / channels, at(k.from) - 2 * 1152);
        EXPECT_LE(last / channels, at(k.to) + 3 * 1152);
        const auto end = static_cast<std::size_t>(channels * at(k.to));
        EXPECT_LT(rms(after, end - 800, end), rms(sound, end - 800, end) / 4);
        EXPECT_EQ(ffmpeg_errors(song), errors);
        EXPECT_EQ(frame_modes(song), modes);
        // ffmpeg decodes as long as before, and says so from the tag (a constant rate's
        // duration from its byte count, which a frame's padding may change).
        EXPECT_EQ(run("ffmpeg -v quiet -i " + quoted(song) + " -f s16le -").size(), theirs);
        EXPECT_NEAR(std::stod(probe("format=duration", song).substr(9)), probed, 0.001);
        if (k.vbri) {
            // The tag says what its maker would say of the new frames.
            const std::string made = (folder.path() / "made.mp3").string();
            std::filesystem::copy_file(song, made, std::filesystem::copy_options::overwrite_existing);
            with_vbri_tag(made);
            EXPECT_TRUE(file_bytes(made) == file_bytes(song));
        }
    }
}

// Songs joined from two parts of other sample rates (and MPEG versions), each part at a
// constant rate: saved unchanged, the file stays as it was; faded, the splice does not suit
// it and it is encoded whole, which the box tells, at a constant rate: the first part's, at
// its sample rate.
TEST_F(EditorRoundTrip, AJoinedSongOfTwoRatesStaysAsItWasUnchangedAndConstantWhenEncodedWhole) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    const struct {
        const char* name;
        int rate;
        const char* lame;
        int next_rate;
        const char* next_lame;
        int kbps;
    } kinds[] = {
        {"MPEG-1 at 44100 Hz joined to MPEG-2 at 22050 Hz", 44100, "-b 128", 22050, "-b 64", 128},
        {"44100 Hz joined to 48000 Hz", 44100, "-b 160", 48000, "-b 128", 160},
    };
    const std::string song = (folder.path() / "song.mp3").string();
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        std::string bytes;
        for (const auto& [rate, options] : {std::pair{k.rate, k.lame}, {k.next_rate, k.next_lame}}) {
            const std::string wav = (folder.path() / "part.wav").string(), mp3 = (folder.path() / "part.mp3").string();
            run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) +
                ":duration=2 -ac 2 " + quoted(wav));
            run("lame --quiet " + std::string(options) + " " + quoted(wav) + " " + quoted(mp3));
            bytes += file_bytes(mp3);
        }
        put_bytes(song, {bytes.begin(), bytes.end()});
        edit_and_save(song, false);
        EXPECT_EQ(saved, "0");
        EXPECT_TRUE(file_bytes(song) == bytes);

        edit_and_save(song, true, {44100 / 2, 44100});
        EXPECT_EQ(saved.rfind("anew:" + song + "\t", 0), 0u) << saved;
        const auto frames = technik::read_mp3_frames(song);
        ASSERT_TRUE(frames);
        for (const technik::mp3_frame& f : frames->audio) {
            ASSERT_EQ(f.header.kbps, k.kbps);
            ASSERT_EQ(f.header.rate, k.rate);
        }
        EXPECT_EQ(technik::read_mp3_format(song).bit_rate.kind, technik::mp3_rate_kind::constant);
        EXPECT_EQ(probe("stream=bit_rate", song), "bit_rate=" + std::to_string(k.kbps * 1000) + "\n");
    }
}

// A 192 kbit/s song tagged by ffmpeg (a picture and a track number among the frames), faded
// out over a range in its middle: the new file has the same encoding, the same ID3v2 tag byte
// for byte, the same length, and outside the range the song's sound as it was (the frames
// there are copied; an encoding anew would cost about 0.26 dB).
TEST_F(EditorRoundTrip, AnMp3FadedInARangeKeepsItsEncodingItsWholeTagAndTheSoundAroundIt) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    const std::string song = (folder.path() / "tagged.mp3").string();
    run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=6 -f lavfi -i "
        "color=c=red:s=16x16:d=1 -map 0:a -map 1:v -frames:v 1 -c:v png -disposition:v attached_pic -ac 2 "
        "-b:a 192k -id3v2_version 3 -metadata title=" +
        quoted(cafe) + " -metadata artist=" + quoted(unicode) + " -metadata album=Platte -metadata track=3/9 " +
        quoted(song));
    const std::string tag = technik::read_id3v2_tag(song);
    ASSERT_NE(tag.find("APIC"), std::string::npos) << "no picture in the made song";
    ASSERT_NE(tag.find("TRCK"), std::string::npos);
    ASSERT_EQ(technik::read_mp3_format(song).bitrate, 192);
    const auto before = decoded_samples(song);
    ASSERT_GT(before.size(), 2u * 44100 * 5);
    edit_and_save(song, true, {44100 * 2, 44100 * 4});

    EXPECT_EQ(technik::read_id3v2_tag(song), tag);
    EXPECT_EQ(technik::read_mp3_format(song).bitrate, 192);
    EXPECT_EQ(run("ffprobe -v error -select_streams a -show_entries stream=bit_rate -of csv=p=0 " + quoted(song)),
              "192000\n");
    EXPECT_NE(probe("format_tags=track", song).find("TAG:track=3/9"), std::string::npos);
    const auto after = decoded_samples(song);
    ASSERT_EQ(after.size(), before.size());
    // Within 0.1 dB, and no shift: the difference is far below the sound.
    for (const auto& [from, to] :
         {std::pair<std::size_t, std::size_t>{4000, 4 * 44100 - 4000}, {8 * 44100 + 4000, 12 * 44100 - 4000}}) {
        SCOPED_TRACE(from);
        const double level = rms(before, from, to), now = rms(after, from, to);
        EXPECT_NEAR(20 * std::log10(now / level), 0.0, 0.1);
        EXPECT_LT(rms(after, from, to, &before), level / 30);
    }
    // The range itself was faded out.
    EXPECT_LT(rms(after, 8 * 44100 - 8000, 8 * 44100 - 4000), rms(before, 0, 2 * 44100) / 10);
}

// The length (ms) the TLEN frame of a file's ID3v2 tag says, version 3; -1 when there is none.
std::int64_t tagged_length(const std::string& path) {
    const std::string tag = technik::read_id3v2_tag(path);
    const auto at = tag.find("TLEN");
    if (at == std::string::npos || at + 10 > tag.size()) return -1;
    std::size_t size = 0;
    for (std::size_t k = 4; k < 8; ++k) size = size << 8 | static_cast<unsigned char>(tag[at + k]);
    std::int64_t ms = 0;
    for (const char c : tag.substr(at + 11, size - 1)) {
        if (c < '0' || c > '9') break;
        ms = ms * 10 + (c - '0');
    }
    return ms;
}

// Songs whose tag says their length (here a wrong one, as some tools leave it), cut by a
// second in the editor: saved by a splice, and encoded whole (a song without LAME's tag cut
// by part of a frame at its end, which the splice does not suit), the tag says the new
// length, to our decoder and to ffprobe.
TEST_F(EditorRoundTrip, ACutSongsTagSaysItsNewLength) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    const struct {
        const char* name;
        const char* options;
        std::function<void(std::int32_t length)> cut;
        bool whole;
    } kinds[] = {
        {"spliced", "-b:a 128k",
         [](std::int32_t length) {
             mark_frames(length / 3, length / 3 + 44100);
             wave_cut();
         },
         false},
        {"encoded whole", "-b:a 160k -write_xing 0",
         [](std::int32_t length) {
             mark_frames(length - 44100 + 77, length);
             wave_cut();
         },
         true},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string song = (folder.path() / "tagged.mp3").string();
        run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=6 -ac 2 " +
            std::string(k.options) + " -id3v2_version 3 -metadata TLEN=40000 -metadata title=" + quoted(cafe) + " " +
            quoted(song));
        ASSERT_EQ(tagged_length(song), 40000);
        edit_and_save(song, [&] { k.cut(length()); });
        EXPECT_EQ(saved.rfind("anew:", 0) == 0, k.whole) << saved;
        const std::int64_t ms = decoded_frames(song) * 1000 / 44100;
        ASSERT_LT(ms, 5500);
        EXPECT_EQ(tagged_length(song), ms);
        EXPECT_NE(probe("format_tags=TLEN", song).find("TAG:TLEN=" + std::to_string(ms)), std::string::npos);
        EXPECT_EQ(technik::read_song_tags(song).title, cafe);
    }
}

// Saves under a limit of the size of the files the engine writes (as `ulimit -f` sets it),
// with room for the song but not for a WAV file of it: one change, and two far apart, are
// saved, or told as a failure to write that leaves the song as it was; never encoded anew
// whole, with a word or without. Two changes need no more room than one: where one is saved,
// two are too.
TEST_F(EditorRoundTrip, ASaveUnderAFileSizeLimitIsSavedOrToldNeverEncodedWhole) {
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is needed (scripts/setup installs it)";
    const std::string made = lame_song(folder.path(), lame_kinds[0]);
    const std::string made_bytes = file_bytes(made);
    const std::int64_t made_frames = decoded_frames(made);
    const struct {
        const char* name;
        std::function<void()> run;
        std::int64_t cut;                // frames the edit takes out
        std::size_t kept_from, kept_to;  // MP3 frames of the song far from the changes
    } edits[] = {
        {"a fade",
         [] {
             mark_frames(44100 * 2, 44100 * 3);
             wave_fade_out(0);
         },
         0, 0, 40},
        {"the intro cut and the end faded",
         [] {
             mark_frames(0, 44100 * 6 / 10);
             wave_cut();
             mark_frames(length() - 44100, length() - 44100 / 2);
             wave_fade_out(0);
         },
         44100 * 6 / 10, 60, 150},
    };
    std::vector<bool> written;
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        const std::string song = (folder.path() / "song.mp3").string();
        std::filesystem::copy_file(made, song, std::filesystem::copy_options::overwrite_existing);
        size_limit = 2 * std::filesystem::file_size(made);
        ASSERT_LT(size_limit, 44100u * 4 * 5);
        edit_and_save(song, e.run);
        size_limit = 0;
        ASSERT_TRUE(saved == "0" || saved.rfind("write:", 0) == 0) << saved;
        written.push_back(saved == "0");
        if (saved == "0") {
            // The new version: its length, and the frames far from the changes copied.
            EXPECT_NEAR(decoded_frames(song), made_frames - e.cut, 1152);
            EXPECT_TRUE(frames_copied(made, song, e.kept_from, e.kept_to));
        } else {
            EXPECT_TRUE(file_bytes(song) == made_bytes);
        }
    }
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(!written[0] || written[1]) << "one change saved, two told as a failure to write";
}

}  // namespace
}  // namespace orvix::test
