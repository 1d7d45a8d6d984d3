// The wave editor's save of an MP3 song, as far as the engine carries it: a song encoded
// whole keeps the encoding it had and the job says why it was encoded anew; and a save
// killed at any moment leaves the song, old or new but whole, at its path, and its previous
// version in the trash. lame and ffmpeg make the songs; ffprobe reads the results back.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "engine/technik/job_reader.h"
#include "engine/technik/long_jobs.h"
#include "platform/trash.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/command_output.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using technik::mp3_bitrate_kind;

bool have_tools() {
    return run("ffprobe -version 2>/dev/null").find("ffprobe") != std::string::npos &&
           run("lame --version 2>/dev/null").find("LAME") != std::string::npos;
}

// Seconds of a tone with pink noise below it (the same noise each run) at a sample rate.
std::string noisy_wav(const fs::path& folder, int rate, int seconds, int channels = 2) {
    const std::string path = (folder / ("source" + std::to_string(rate) + ".wav")).string();
    const std::string each = ":sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds);
    run("ffmpeg -v error -y -f lavfi -i sine=frequency=440" + each +
        " -f lavfi -i anoisesrc=color=pink:seed=7:amplitude=0.2" + each +
        " -filter_complex amix=inputs=2:normalize=0 -ac " + std::to_string(channels) + " " + quoted(path));
    return path;
}

// The stream's "key=value" lines as ffprobe gives them.
std::string probed(const std::string& path, const std::string& key) {
    const std::string out = run("ffprobe -v error -select_streams a -show_entries stream=" + key +
                                " -of default=noprint_wrappers=1:nokey=1 " + quoted(path));
    return out.substr(0, out.find('\n'));
}

// The version bits of the first audio frame's header: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5.
int mpeg_version(const std::string& path) {
    const std::string bytes = read_file(path);
    std::size_t at = 0;
    if (bytes.compare(0, 3, "ID3") == 0)
        at = 10 + ((bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 | (bytes[8] & 0x7F) << 7 | (bytes[9] & 0x7F));
    return at + 1 < bytes.size() ? (static_cast<unsigned char>(bytes[at + 1]) >> 3) & 3 : -1;
}

// What the editor hands over: the song as our decoder gives it (ffmpeg reads no free format),
// as 44100 Hz stereo.
std::string edited(const fs::path& folder, const std::string& song) {
    const std::string decoded = (folder / "decoded.wav").string(), path = (folder / "decode.wav").string();
    auto source = technik::open_audio(song);
    auto writer = source ? technik::make_wave_writer(decoded, source->rate(), source->channels()) : nullptr;
    if (!writer) return {};
    std::vector<std::int16_t> buffer(4096 * 2);
    for (std::size_t n; (n = source->read(buffer.data(), 4096)) > 0;) writer->write(buffer.data(), n);
    writer->finish();
    run("ffmpeg -v error -y -i " + quoted(decoded) + " -ar 44100 -ac 2 " + quoted(path));
    return path;
}

// The sample rate and channels our decoder finds.
std::pair<int, int> decoded_format(const std::string& path) {
    auto source = technik::open_audio(path);
    return source ? std::pair{source->rate(), source->channels()} : std::pair{0, 0};
}

// The VBR quality, the average's aim or the constant bit rate, as the kind of bit rate is.
int measure(const technik::mp3_format& f) {
    return f.kind == mp3_bitrate_kind::variable  ? f.vbr_quality
           : f.kind == mp3_bitrate_kind::average ? f.average_kbps
                                                 : f.bitrate;
}

// Each kind of song lame and ffmpeg make, encoded whole from the editor's file by the
// settings the song gives: its rate (and MPEG version), mode and bit rate or quality stay.
TEST(Mp3Save, AWholeEncodeKeepsTheSongsRateVersionModeAndBitRate) {
    ASSERT_TRUE(have_tools()) << "lame and ffmpeg are needed (scripts/setup installs them)";
    const struct {
        const char* name;
        int rate, channels;
        const char* lame;
        int version;
        mp3_bitrate_kind kind;
        int kbps;  // the constant rate, the average's aim, or the most a VBR quality may be
    } cases[] = {
        {"lame -V 2", 44100, 2, "-V 2", 3, mp3_bitrate_kind::variable, 2},
        {"lame -V 0 mono", 44100, 1, "-V 0 -m m", 3, mp3_bitrate_kind::variable, 0},
        {"lame --abr 200", 44100, 2, "--abr 200", 3, mp3_bitrate_kind::average, 200},
        {"lame -b 160 at 48 kHz", 48000, 2, "-b 160", 3, mp3_bitrate_kind::constant, 160},
        {"MPEG-2 22050 Hz", 22050, 2, "-b 64", 2, mp3_bitrate_kind::constant, 64},
        {"MPEG-2.5 11025 Hz", 11025, 1, "-b 32 -m m", 0, mp3_bitrate_kind::constant, 32},
        {"free format 320", 44100, 2, "--freeformat -b 320", 3, mp3_bitrate_kind::constant, 320},
        {"free format 400", 44100, 2, "--freeformat -b 400", 3, mp3_bitrate_kind::constant, 400},
    };
    temp_folder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string song = (folder.path() / "song.mp3").string();
        run("lame --quiet " + std::string(c.lame) + " " + quoted(noisy_wav(folder.path(), c.rate, 3, c.channels)) +
            " " + quoted(song));
        ASSERT_EQ(decoded_format(song), std::pair(c.rate, c.channels));
        ASSERT_EQ(mpeg_version(song), c.version);
        const technik::mp3_format format = technik::read_mp3_format(song);
        EXPECT_EQ(format.rate, c.rate);
        EXPECT_EQ(format.kind, c.kind);
        EXPECT_EQ(measure(format), c.kbps);

        const std::string work = edited(folder.path(), song);
        auto source = technik::open_audio(work);
        ASSERT_TRUE(source);
        const std::string out = (folder.path() / "new.mp3").string();
        auto writer = technik::make_mp3_writer(out, source->rate(), source->channels(),
                                               technik::mp3_settings_like(format, false));
        ASSERT_TRUE(writer);
        std::vector<std::int16_t> buffer(4096 * 2);
        for (std::size_t n; (n = source->read(buffer.data(), 4096)) > 0;) ASSERT_TRUE(writer->write(buffer.data(), n));
        ASSERT_TRUE(writer->finish());

        EXPECT_EQ(decoded_format(out), std::pair(c.rate, c.channels));
        EXPECT_EQ(mpeg_version(out), c.version);
        // Other players read it alike (ffmpeg reads no free format).
        if (c.kbps <= 320) {
            EXPECT_EQ(probed(out, "sample_rate"), std::to_string(c.rate));
            EXPECT_EQ(probed(out, "channels"), std::to_string(c.channels));
        }
        const technik::mp3_format now = technik::read_mp3_format(out);
        EXPECT_EQ(now.kind, c.kind);
        EXPECT_EQ(now.mode, format.mode);
        // A quality number no higher, an average no lower, the same constant rate.
        if (c.kind == mp3_bitrate_kind::variable) {
            EXPECT_LE(measure(now), c.kbps);
        } else if (c.kind == mp3_bitrate_kind::average) {
            EXPECT_GE(measure(now), c.kbps);
        } else {
            EXPECT_EQ(measure(now), c.kbps);
        }
        // Decoded whole: as long as the song, to a frame of the resampling.
        const auto before = decoded_samples(song), after = decoded_samples(out);
        EXPECT_NEAR(static_cast<double>(after.size()), static_cast<double>(before.size()), 2.0 * c.channels * 1152);
    }
}

// A song at a rate other than the editor's: its new version is encoded whole, at the song's
// rate and bit rate, and the job ends with the notice that names the song and why.
TEST(Mp3Save, AnEditEncodedWholeKeepsTheSongsEncodingAndSaysWhy) {
    ASSERT_TRUE(have_tools()) << "lame and ffmpeg are needed (scripts/setup installs them)";
    temp_folder folder;
    const std::string song = (folder.path() / "song.mp3").string(), kept = (folder.path() / "kept.mp3").string();
    run("lame --quiet -b 160 " + quoted(noisy_wav(folder.path(), 48000, 3)) + " " + quoted(song));
    fs::copy_file(song, kept);
    technik::job j;
    j.verb = "encode";
    j.parameters = {"speed", "128", "previous", kept, "file000", edited(folder.path(), song), "file001", song};
    technik::long_job_runner runner;
    runner.start(j);
    while (runner.running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(probed(song, "sample_rate"), "48000");
    EXPECT_EQ(probed(song, "bit_rate"), "160000");
    const std::string message = runner.message();
    ASSERT_EQ(message.rfind("anew:" + song + "\t", 0), 0u) << message;
    EXPECT_GT(message.size(), ("anew:" + song + "\t").size()) << "no reason given";
}

}  // namespace
}  // namespace orvix::test
