// The engine stand-in's decoders and player: WAV and MP3 decode to the right format and
// length, broken input is refused, and a song plays to its end, seeks and pauses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "audio/audio_source.h"
#include "audio/mp3_sync.h"
#include "audio/sound_effects.h"
#include "engine/technik/song_player.h"
#include "engine/technik/stream_source.h"
#include "tests/core/http_test_server.h"
#include "tests/support/command_output.h"
#include "tests/support/eventually.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

// `frames` interleaved frames with the same sample in every channel. The sample is a sine of
// amplitude 8000 that advances 0.05 radians per frame, whatever the rate. For example, rate 22050
// and 0.5 s give 11025 frames, or 22050 samples in stereo.
std::vector<std::int16_t> sine(int rate, int channels, double seconds) {
    std::vector<std::int16_t> out;
    const int frames = static_cast<int>(rate * seconds);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05)));
    return out;
}

// A stereo MP3 of `seconds` of a sine, made with the encoder library.
std::string mp3_bytes(int rate, double seconds) {
    auto pcm = sine(rate, 2, seconds);
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 128);
    lame_init_params(lame);
    // The buffer is sized in bytes at twice the sample count plus 7200. That leaves room for the
    // encoded frames and the flush.
    std::vector<unsigned char> out(pcm.size() * 2 + 7200);
    // The samples are interleaved stereo, so the frame count is half the sample count.
    const int frames = static_cast<int>(pcm.size() / 2);
    int n = lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(), static_cast<int>(out.size()));
    // The flush writes the encoder's last frames after the `n` bytes already encoded, into the
    // space left in the buffer. Only the `n` bytes written in all are returned.
    n += lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    lame_close(lame);
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

// Writes the test's song files into a temporary folder of its own and hands back each one's native
// path.
class engine_audio : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        folder.write(name, bytes);
        return (folder.path() / name).string();
    }
    temp_folder folder;
};

TEST_F(engine_audio, decoders_give_16_bit_frames_and_the_length) {
    struct row {
        const char* name;
        std::string bytes;
        int rate, channels;
        int length_ms;
        int slack_ms;  // an MP3 carries the encoder's padding frames
    };
    // Expected lengths follow from the bytes. For example, mono8.wav is 8000 bytes of 8-bit mono
    // at 8000 Hz, so 8000 frames, or 1000 ms.
    const row rows[] = {
        {"a.wav", wave_bytes(1, 2, 22050, 16, pcm_bytes(sine(22050, 2, 0.5))), 22050, 2, 500, 5},
        {"mono8.wav", wave_bytes(1, 1, 8000, 8, std::string(8000, '\x80')), 8000, 1, 1000, 5},
        {"song.mp3", mp3_bytes(44100, 1.0), 44100, 2, 1000, 120},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto source = technik::open_audio(write(r.name, r.bytes));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->rate(), r.rate);
        EXPECT_EQ(source->channels(), r.channels);
        EXPECT_NEAR(source->length_ms(), r.length_ms, r.slack_ms);
        // `read` takes a count of frames and returns the frames it filled, 0 at the end. The
        // buffer holds 4096 frames of `channels` samples each.
        std::vector<std::int16_t> buffer(4096 * r.channels);
        std::int64_t total = 0;
        for (std::size_t n; (n = source->read(buffer.data(), 4096)) > 0;) total += static_cast<std::int64_t>(n);
        // The frames read may differ from the stated length by a tenth of a second of frames, for
        // example 2205 at 22050 Hz.
        EXPECT_NEAR(total, source->length_frames(), r.rate / 10);
        // The length is measured a second way, without a decoder, on a fresh copy of the same
        // bytes.
        EXPECT_NEAR(technik::audio_length_ms(write(r.name, r.bytes)), r.length_ms, r.slack_ms);
    }
    auto silent = technik::open_audio(write("mono8.wav", wave_bytes(1, 1, 8000, 8, std::string(8000, '\x80'))));
    // `first` starts at 1, so a read that writes nothing fails the check.
    std::int16_t first = 1;
    silent->read(&first, 1);
    EXPECT_EQ(first, 0);  // 8-bit silence is 128
}

TEST_F(engine_audio, broken_or_foreign_files_are_refused) {
    // The rows are an empty file, text, a WAV of format 2 with 4-bit samples, and the first 40
    // bytes of an MP3.
    const std::pair<const char*, std::string> rows[] = {
        {"empty.mp3", ""},
        {"text.mp3", std::string(5000, 'x')},
        {"adpcm.wav", wave_bytes(2, 2, 44100, 4, std::string(100, '\0'))},
        {"cut.mp3", mp3_bytes(44100, 0.5).substr(0, 40)},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(technik::open_audio(write(name, bytes)), nullptr);
        EXPECT_EQ(technik::audio_length_ms(write(name, bytes)), 0);
    }
    EXPECT_EQ(technik::open_audio((folder.path() / "missing.wav").string()), nullptr);
}

// Items named like songs that are no files are refused at once: a FIFO's open would wait for
// a writer for good, a device never ends.
TEST_F(engine_audio, fifos_folders_and_devices_named_as_songs_are_refused_at_once) {
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.mp3").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.wav").c_str(), 0600), 0);
    std::filesystem::create_directories(folder.path() / "folder.mp3");
    std::filesystem::create_symlink("/dev/zero", folder.path() / "zero.mp3");
    std::filesystem::create_symlink("/dev/null", folder.path() / "null.wav");
    for (const char* name : {"fifo.mp3", "fifo.wav", "folder.mp3", "zero.mp3", "null.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder.path() / name).string();
        // `why` starts as none, so the failure reason must be written by `open_audio`.
        technik::open_failure why = technik::open_failure::none;
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(technik::open_audio(path, &why), nullptr);
        EXPECT_EQ(why, technik::open_failure::unreadable);
        EXPECT_EQ(technik::audio_length_ms(path), 0);
        EXPECT_EQ(technik::read_mp3_format(path).bitrate, 0);
        EXPECT_EQ(technik::read_id3v2_tag(path), "");
        // Every kind of lookup on the item must give up within a second. None of them may wait on
        // the FIFO or read on from the device.
        EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
    }
}

// An ID3v2.3 tag whose body is `body` bytes of padding.
std::string id3_tag(std::uint32_t body) {
    // The tag has a 10-byte header: "ID3", version 3.0, no flags, then the body size as four 7-bit
    // bytes, high first. For example, 300 gives 0, 0, 2, 44 (300 = 2 * 128 + 44). The length
    // argument keeps the zero bytes in the literal.
    std::string tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((body >> shift) & 0x7F);
    return tag + std::string(body, '\0');
}

std::string random_bytes(std::size_t n, unsigned seed = 11) {
    // A fixed seed gives the same bytes on every run. Each byte is the low 8 bits of one draw.
    std::mt19937 random(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
}

// Energy of a 16-bit signal.
double energy(const std::vector<std::int16_t>& s) {
    // Each square is summed in double, as 32767 squared times many samples would overflow an int.
    double sum = 0;
    for (std::int16_t v : s) sum += static_cast<double>(v) * v;
    return sum;
}

// Decodes the whole source. Each block appends only the `n * channels` samples that were filled.
std::vector<std::int16_t> decoded(technik::audio_source& source) {
    std::vector<std::int16_t> all, block(4096 * static_cast<std::size_t>(source.channels()));
    for (std::size_t n; (n = source.read(block.data(), 4096)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n) * source.channels());
    return all;
}

// MP3 files as other programs write them (lame, ffmpeg), and as damaged tags and ripping tools
// leave them: with junk or padding before the first frame. Each plays its whole sound, and
// random bytes named .mp3 are refused, although they hold words that pass for one header.
TEST_F(engine_audio, mp3_files_of_other_programs_play_and_random_bytes_are_refused) {
    // `run` returns the command's output, so a missing tool shows as no version line.
    ASSERT_NE(run("lame --version 2>&1").find("LAME"), std::string::npos) << "lame is needed (scripts/setup)";
    ASSERT_NE(run("ffmpeg -version 2>&1").find("ffmpeg"), std::string::npos) << "ffmpeg is needed (scripts/setup)";
    const std::string wav = (folder.path() / "in.wav").string();
    // The reference input is 2 s of a 440 Hz sine at 44100 Hz, in stereo.
    run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 " + quoted(wav));
    // Runs the command with the target path appended and returns the file it wrote.
    const auto made = [&](const std::string& name, const std::string& command) {
        const std::string path = (folder.path() / name).string();
        run(command + " " + quoted(path) + " 2>&1");
        return read_file(path);
    };
    const std::string cbr = made("cbr.mp3", "lame --quiet -b 128 " + quoted(wav));
    const std::string vbr = made("vbr.mp3", "lame --quiet -V 2 -t " + quoted(wav));  // -t: no Xing frame
    const std::string free = made("free.mp3", "lame --quiet --freeformat -b 400 " + quoted(wav));
    const std::string cover = (folder.path() / "cover.bmp").string();
    // A full-noise 840x840 BMP is about 2.1 MB of pixels, three bytes each. It is copied
    // uncompressed into the MP3's ID3v2.3 tag as its picture.
    run("ffmpeg -v error -y -f lavfi -i color=size=840x840,noise=alls=100:allf=t -frames:v 1 " + quoted(cover));
    const std::string picture = made("picture.mp3", "ffmpeg -v error -y -i " + quoted(wav) + " -i " + quoted(cover) +
                                                        " -map 0 -map 1 -c:a libmp3lame -b:a 128k -c:v copy"
                                                        " -id3v2_version 3");
    // Makes sure the tag really holds more than 2 MB, so the decoder must look past it for the
    // first frame.
    ASSERT_GT(picture.size(), 2'000'000u);

    // The plain lame file, decoded once, is what every junk-prefixed row must match.
    auto plain = technik::open_audio(write("plain.mp3", cbr));
    ASSERT_NE(plain, nullptr);
    const std::vector<std::int16_t> plain_sound = decoded(*plain);
    const struct row {
        const char* name;
        std::string bytes;
        bool as_plain;  // the same sound as the plain lame file, sample for sample
        int slack_ms;   // no LAME tag: the encoder's delay and padding play
    } rows[] = {
        {"1 KiB of junk", random_bytes(1024) + cbr, true, 0},
        {"10 KiB of junk", random_bytes(10 * 1024) + cbr, true, 0},
        {"40 KiB of junk", random_bytes(40 * 1024) + cbr, true, 0},
        {"junk after an ID3v2 tag", id3_tag(300) + random_bytes(10 * 1024) + cbr, true, 0},
        {"zero padding", std::string(20000, '\0') + cbr, true, 0},
        {"zero padding after an ID3v2 tag", id3_tag(300) + std::string(20000, '\0') + cbr, true, 0},
        {"two ID3v2 tags", id3_tag(300) + id3_tag(5000) + cbr, true, 0},
        {"a 2 MB picture in the ID3v2 tag", picture, false, 0},
        {"VBR without a Xing frame", vbr, false, 80},
        {"free format", free, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // `why` starts as missing, so a success must set it to none.
        technik::open_failure why = technik::open_failure::missing;
        auto source = technik::open_audio(write("song.mp3", r.bytes), &why);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(why, technik::open_failure::none);
        EXPECT_EQ(source->rate(), 44100);
        EXPECT_EQ(source->channels(), 2);
        // The expected length is shifted by half the slack, so only the long side is allowed. With
        // 80 ms slack the range is 2040 ± 41, i.e. 1999 to 2081 ms. Without slack it is 2000 ± 1.
        EXPECT_NEAR(source->length_ms(), 2000 + r.slack_ms / 2, r.slack_ms / 2 + 1);
        const std::vector<std::int16_t> sound = decoded(*source);
        // The decoded frames may differ from the stated length by at most 1152, the samples of one
        // MPEG-1 Layer III frame.
        EXPECT_NEAR(static_cast<double>(sound.size() / 2), static_cast<double>(source->length_frames()), 1152);
        EXPECT_GT(energy(sound), 1e6);  // the sine, not silence
        if (r.as_plain) {
            EXPECT_EQ(sound, plain_sound);
        }
    }

    // Each of the four sizes is tried with three seeds, and every one must be refused as not
    // audio.
    for (const std::size_t size : {1024u, 10 * 1024u, 40 * 1024u, 2 * 1024 * 1024u}) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << size << " random bytes, seed " << seed);
            const std::string noise = random_bytes(size, seed);
            technik::open_failure why = technik::open_failure::none;
            EXPECT_EQ(technik::open_audio(write("noise.mp3", noise), &why), nullptr);
            EXPECT_EQ(why, technik::open_failure::not_audio);
            EXPECT_EQ(technik::audio_length_ms(write("noise.mp3", noise)), 0);
            // From 10 KiB on, the noise is checked to hold at least one 4-byte word that parses as
            // a frame header. So it is refused for more than lacking anything header-like.
            if (size >= 10 * 1024) {
                int headers = 0;
                for (std::size_t at = 0; at + 4 <= noise.size(); ++at)
                    headers +=
                        technik::parse_mp3_header(reinterpret_cast<const unsigned char*>(noise.data()) + at) ? 1 : 0;
                EXPECT_GT(headers, 0);
            }
        }
    }
}

// How often a file is opened, by anyone, while it is watched.
class open_count {
public:
    // Non-blocking, so `taken` stops at the first read that finds no event instead of waiting.
    // Only opens of the watched path are reported.
    explicit open_count(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watched_ = fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0;
    }
    ~open_count() { ::close(fd_); }
    bool watched() const { return watched_; }
    // The opens since the last call.
    int taken() {
        int opens = 0;
        // Aligned so the bytes read can be viewed as `inotify_event` records.
        alignas(inotify_event) char buffer[4096];
        // Each record is a fixed header plus `len` name bytes, so the inner loop steps by both.
        // Every record counts as one open.
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;
                 at += static_cast<ssize_t>(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(buffer + at)->len)
                ++opens;
        return opens;
    }

private:
    int fd_;
    bool watched_ = false;
};

// A song is opened once, played or measured: what it is, where its sound begins and its
// decoder all read that one descriptor, so nothing (a FIFO) can take its place in between.
TEST_F(engine_audio, a_song_is_opened_once_however_its_sound_is_found) {
    const std::string mp3 = mp3_bytes(44100, 0.5);
    const struct row {
        const char* name;
        std::string bytes;
        bool plays;
    } rows[] = {
        {"plain.mp3", mp3, true},
        {"tag, junk and zeros.mp3", id3_tag(300) + random_bytes(10 * 1024) + std::string(3000, '\0') + mp3, true},
        {"a.wav", wave_bytes(1, 2, 44100, 16, pcm_bytes(sine(44100, 2, 0.5))), true},
        {"noise.mp3", random_bytes(40 * 1024), false},
        {"empty.mp3", "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = write(r.name, r.bytes);
        // The watch is in place before the first open, so that open is counted.
        open_count opens(path);
        ASSERT_TRUE(opens.watched());
        auto source = technik::open_audio(path);
        ASSERT_EQ(source != nullptr, r.plays);
        if (source) {
            EXPECT_GT(energy(decoded(*source)), 1e6);
        }
        // The source is dropped before counting, so every open made while it was used has been
        // reported.
        source.reset();
        // Exactly one open for the decoder, even for the files that are refused. `taken` clears
        // the count for the next check.
        EXPECT_EQ(opens.taken(), 1);
        // The songs are 0.5 s, so more than 400 ms means measured and 0 means refused. That too
        // must take a single open.
        EXPECT_EQ(technik::audio_length_ms(path) > 400, r.plays);
        EXPECT_EQ(opens.taken(), 1);
    }
}

TEST_F(engine_audio, a_song_plays_to_its_end_seeks_and_pauses) {
    const std::string path = write("a.wav", wave_bytes(1, 2, 44100, 16, pcm_bytes(sine(44100, 2, 2.0))));
    technik::song_player player(technik::make_silent_output(false));
    player.start(technik::open_audio(path));
    EXPECT_TRUE(player.running());
    // `progress` is in thousandths of the length: 900 after a seek to 900, and 1000 at the end.
    EXPECT_EQ(player.length_ms(), 2000);
    EXPECT_LT(player.progress(), 500);

    player.seek_permille(900);
    ASSERT_TRUE(eventually([&] { return player.progress() >= 900; }));
    player.toggle_pause();
    // The 30 ms wait lets the pause take hold. Then the position must stay put over a further 60
    // ms.
    std::this_thread::sleep_for(30ms);
    const int paused_at = player.position_ms();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(player.position_ms(), paused_at);
    EXPECT_LT(player.progress(), 1000);
    player.toggle_pause();
    ASSERT_TRUE(eventually([&] { return player.progress() == 1000; }));
    EXPECT_EQ(player.position_ms(), 2000);

    player.stop();
    EXPECT_FALSE(player.running());
    // A stopped player reads 0, not the place it reached.
    EXPECT_EQ(player.progress(), 0);
}

// A song held before it has gone far (as a restarted engine's song is) still moves to a
// seek: the place shows while it is held and it goes on from there.
TEST_F(engine_audio, a_paused_song_moves_to_a_seek_and_goes_on_from_there) {
    const std::string path = write("a.wav", wave_bytes(1, 2, 44100, 16, pcm_bytes(sine(44100, 2, 2.0))));
    technik::song_player player(technik::make_silent_output(false));
    player.start(technik::open_audio(path));
    player.toggle_pause();
    player.seek_permille(600);
    // A seek to 600 thousandths of 2000 ms is 1200 ms, and it shows although the song is held.
    ASSERT_TRUE(eventually([&] { return player.position_ms() == 1200; })) << player.position_ms();
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.progress(), 600);
    player.toggle_pause();
    ASSERT_TRUE(eventually([&] { return player.progress() == 1000; }));
    EXPECT_EQ(player.position_ms(), 2000);
}

TEST_F(engine_audio, a_file_that_cannot_play_ends_at_once_and_the_next_song_still_plays) {
    technik::song_player player(technik::make_silent_output(true));
    // The file is refused, so `start` receives no source, and the song counts as ended at once.
    player.start(technik::open_audio(write("bad.mp3", "nothing")));
    EXPECT_EQ(player.progress(), 1000);
    // The song is 1 s of 8000 Hz mono, so its length is 1000 ms.
    player.start(technik::open_audio(write("a.wav", wave_bytes(1, 1, 8000, 16, pcm_bytes(sine(8000, 1, 1.0))))));
    EXPECT_TRUE(eventually([&] { return player.progress() == 1000; }));
    EXPECT_EQ(player.length_ms(), 1000);
}

// A mono sine of `frames` samples at `hz`, with amplitude 6000.
std::vector<std::int16_t> tone(double hz, int rate, int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) out[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * hz * i / rate));
    return out;
}

TEST(engine_effects, the_equalizer_shapes_its_band_and_flat_or_off_leaves_the_sound_alone) {
    const int rate = 44100;
    const auto low = tone(40, rate, rate / 2);
    technik::sound_effects effects;
    // A fresh effects object, with no settings made, leaves the samples exactly as they were.
    auto flat = low;
    effects.process(flat.data(), flat.size(), 1, rate);
    EXPECT_EQ(flat, low);

    // The value 500 leaves a band as it is, and 1000 raises the first band, which holds the 40 Hz
    // tone.
    effects.set_equalizer({1000, 500, 500, 500, 500, 500, 500, 500, 500, 500});  // 40 Hz up
    auto boosted = low;
    effects.process(boosted.data(), boosted.size(), 1, rate);
    EXPECT_GT(energy(boosted), 2.5 * energy(low));
    technik::sound_effects fresh;  // filters keep their state from one period to the next
    fresh.set_equalizer({1000, 500, 500, 500, 500, 500, 500, 500, 500, 500});
    // 10240 Hz lies outside the raised band, so its energy must stay within 10 %.
    auto high = tone(10240, rate, rate / 2);
    auto untouched = high;
    fresh.process(untouched.data(), untouched.size(), 1, rate);
    EXPECT_NEAR(energy(untouched) / energy(high), 1.0, 0.1);  // other bands stay

    effects.set_equalizer_on(false);
    auto off = low;
    effects.process(off.data(), off.size(), 1, rate);
    EXPECT_EQ(off, low);
}

TEST(engine_effects, the_reverb_leaves_a_tail_after_the_sound) {
    const int rate = 8000;
    // 80 samples of 10000 (10 ms at 8000 Hz), then silence up to one second.
    std::vector<std::int16_t> click(rate, 0);
    for (int i = 0; i < 80; ++i) click[i] = 10000;
    technik::sound_effects effects;
    effects.set_reverb(4);
    auto wet = click;
    effects.process(wet.data(), wet.size(), 1, rate);
    // From sample 200, 25 ms in and well after the click, any energy is the reverb's tail.
    const std::vector<std::int16_t> tail(wet.begin() + 200, wet.end());
    EXPECT_GT(energy(tail), 0);
    effects.set_reverb_on(false);
    auto dry = click;
    effects.process(dry.data(), dry.size(), 1, rate);
    EXPECT_EQ(dry, click);
}

TEST_F(engine_audio, an_http_stream_plays_as_it_arrives_and_errors_are_refused) {
    const std::string mp3 = mp3_bytes(44100, 1.0);
    // The replies go to "/live", "/missing" and "/noise": an ICY stream of 1 s of MP3 that the
    // server closes, a 404, and 3000 bytes of text under an HTTP head.
    http_test_server radio({{"ICY 200 OK\r\nicy-name: test\r\n\r\n" + mp3, http_reply::close, 2048},
                            {http_response("404 Not Found", "no")},
                            {"HTTP/1.0 200 OK\r\n\r\n" + std::string(3000, 'x')}});
    auto stream = technik::open_stream(radio.url("/live"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->rate(), 44100);
    EXPECT_EQ(stream->length_frames(), 0);  // a stream has no length
    std::vector<std::int16_t> buffer(4096 * 2);
    std::int64_t total = 0;
    for (std::size_t n; (n = stream->read(buffer.data(), 4096)) > 0;) total += static_cast<std::int64_t>(n);
    // The stream carries 1 s of sound, so about 44100 frames, within an eighth of a second.
    EXPECT_NEAR(total, 44100, 44100 / 8);
    // A radio stream has no end of its own: the server closed it.
    EXPECT_EQ(stream->end_failure(), "closed");
    EXPECT_EQ(technik::open_stream(radio.url("/missing")), nullptr);
    EXPECT_EQ(technik::open_stream(radio.url("/noise")), nullptr);
    // Nothing listens on port 1, and an empty address is refused before any connection is tried.
    EXPECT_EQ(technik::open_stream("http://127.0.0.1:1/"), nullptr);
    EXPECT_EQ(technik::open_stream(""), nullptr);
}

// Hostile radio servers: a stream that stalls or trickles ends its song, a head past its
// bounds is refused, and none of them takes the engine down.
TEST_F(engine_audio, hostile_streams_end_or_are_refused) {
    // A short stall limit keeps the stalling rows quick. The limit outlasts this test, so it is
    // set back to 10 s at the end.
    technik::set_stream_stall_limit(500ms);
    const std::string mp3 = mp3_bytes(44100, 1.0);
    const std::string half = mp3.substr(0, mp3.size() / 2);
    std::string colons = "X: ";
    // A single header line of over 30000 characters, "X: " followed by 15000 ": ", is the head
    // past its bounds.
    for (int i = 0; i < 15000; ++i) colons += ": ";
    http_test_server radio({
        {"ICY 200 OK\r\n\r\n" + half, http_reply::hang},
        {"ICY 200 OK\r\n\r\n" + half, http_reply::close, 0, std::string(1, '\0'), 100000, 100},
        {"HTTP/1.0 200 OK\r\n" + colons + "\r\n\r\n" + mp3},
        {"HTTP/1.0 200 OK\r\n", http_reply::close, 0, "X: y\r\n"},
    });
    for (const char* name : {"stalls", "trickles"}) {
        SCOPED_TRACE(name);
        auto stream = technik::open_stream(radio.url("/live"));
        ASSERT_NE(stream, nullptr);
        const auto before = std::chrono::steady_clock::now();
        std::vector<std::int16_t> buffer(4096 * 2);
        std::int64_t total = 0;
        for (std::size_t n; (n = stream->read(buffer.data(), 4096)) > 0;) total += static_cast<std::int64_t>(n);
        EXPECT_GT(total, 0);
        // Even the trickle must end within 5 s, because the half-second stall limit ends it.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
        EXPECT_EQ(stream->end_failure(), "stalled");
    }
    EXPECT_EQ(technik::open_stream(radio.url("/colons")), nullptr);
    EXPECT_EQ(technik::open_stream(radio.url("/endless")), nullptr);
    technik::set_stream_stall_limit(10s);
}

// A stream that stops coming while it plays, or whose server drops the connection, is the
// song's failure, named with its address, as one that cannot be opened is; so is a close
// before the length it named, or any close of a radio. One that ends where its length says,
// a song without one that its server closes, or one the user stops, is none.
TEST_F(engine_audio, a_stream_that_stalls_or_breaks_off_while_it_plays_fails_its_song) {
    // Long enough that the stop comes while the stream waits.
    technik::set_stream_stall_limit(2s);
    const std::string mp3 = mp3_bytes(44100, 1.0);
    const std::string half = mp3.substr(0, mp3.size() / 2);
    const std::string unframed = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + mp3;
    http_test_server radio({
        {"ICY 200 OK\r\n\r\n" + half, http_reply::hang},
        {http_response("200 OK", mp3)},
        {"ICY 200 OK\r\n\r\n" + half, http_reply::hang},
        {"ICY 200 OK\r\n\r\n" + half},
        {"ICY 200 OK\r\n\r\n" + half, http_reply::reset},
        {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(mp3.size()) + "\r\n\r\n" + half},
        {unframed},
        {unframed, http_reply::reset},
        {unframed},
        {"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: test\r\n\r\n" + mp3},
    });
    using technik::stream_kind;
    // Each row is a path, whether the user stops the song, the failure reason expected ("" for
    // none), and the kind of stream, a song unless named.
    const struct {
        const char* path;
        bool stop;
        const char* reason;
        stream_kind kind = stream_kind::song;
    } rows[] = {{"/stalls", false, "stalled"},
                {"/ends", false, ""},
                {"/stopped", true, ""},
                {"/closed", false, "closed"},
                {"/dropped", false, "closed:Connection reset by peer"},
                {"/cut-short", false, "closed"},
                {"/song-to-its-close", false, ""},
                {"/song-dropped", false, "closed:Connection reset by peer"},
                {"/radio-closed", false, "closed", stream_kind::radio},
                {"/icy-headers-closed", false, "closed"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        technik::song_player player(technik::make_silent_output(true));
        technik::song_entry entry;
        entry.key = "7";
        entry.where = radio.url(r.path);
        // The opener takes the address and kind by value, and hands `cancel` to `open_stream`, so
        // a stop can end a stream that is still waiting. Any opening failure goes into the song.
        entry.open = [url = entry.where, kind = r.kind](technik::open_cancel& cancel) {
            technik::opened_song song;
            song.source = technik::open_stream(url, &song.failure, &cancel, kind);
            return song;
        };
        std::vector<technik::song_entry> list;
        list.push_back(std::move(entry));
        player.play(std::move(list));
        // A stop comes only once sound has played, and must leave no failure.
        if (r.stop) {
            ASSERT_TRUE(eventually([&] { return player.position_ms() > 0; }));
            player.stop();
        } else {
            // Every other row runs until the song ends, stalled, closed or whole, which is at most
            // 2 s of stall and well within 10 s.
            ASSERT_TRUE(eventually([&] { return player.progress() == 1000; }, 10s));
        }
        const technik::song_failure failed = player.last_failure();
        EXPECT_EQ(failed.reason, r.reason);
        // A failure names the entry it belongs to: its key and its address.
        if (*r.reason) {
            EXPECT_EQ(failed.key, "7");
            EXPECT_EQ(failed.where, radio.url(r.path));
        }
    }
    technik::set_stream_stall_limit(10s);
}

// A radio server in a process of its own, killed while the stream plays: the kernel ends its
// connection, and the song fails as one whose server closed or dropped it.
TEST_F(engine_audio, a_stream_whose_server_is_killed_while_it_plays_fails_its_song) {
    const std::string mp3 = mp3_bytes(44100, 1.0);
    const std::string reply = "ICY 200 OK\r\n\r\n" + mp3.substr(0, mp3.size() / 2);
    // The socket is bound to port 0 on loopback, so the kernel picks a free port, which
    // `getsockname` then reads back.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    // The child serves one connection: it reads the request, sends the head and half a second of
    // MP3, then waits until it is killed.
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        // Only system calls here: the child of a process with threads.
        const int connection = ::accept(listener, nullptr, nullptr);
        char request[4096];
        [[maybe_unused]] ssize_t got = ::recv(connection, request, sizeof request, 0);
        for (std::size_t at = 0; at < reply.size();) {
            const ssize_t n = ::send(connection, reply.data() + at, reply.size() - at, MSG_NOSIGNAL);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        for (;;) ::pause();
    }
    ::close(listener);
    std::string failure;
    auto stream =
        technik::open_stream("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/live", &failure);
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    ASSERT_NE(stream, nullptr) << failure;
    std::vector<std::int16_t> buffer(4096 * 2);
    std::int64_t total = 0;
    // The sound already received still plays out before the read returns 0.
    for (std::size_t n; (n = stream->read(buffer.data(), 4096)) > 0;) total += static_cast<std::int64_t>(n);
    EXPECT_GT(total, 0);
    // Closed in order, or reset when the server had not read all the request.
    EXPECT_EQ(stream->end_failure().rfind("closed", 0), 0u) << stream->end_failure();
}

// Each refused stream names its own cause: a server that takes the request and then says
// nothing is silent, not a stream of some unknown sound.
TEST_F(engine_audio, a_refused_stream_names_its_cause) {
    technik::set_stream_stall_limit(500ms);
    http_test_server radio({
        {"", http_reply::silent},
        {"ICY 200 OK\r\n\r\n", http_reply::hang},
        {"HTTP/1.0 200 OK\r\n\r\n" + std::string(3000, 'x')},
        {http_response("404 Not Found", "no")},
    });
    // Each path maps to the cause its failure must name: a server that sends nothing, an ICY head
    // with no sound after it, text, and a 404.
    const std::pair<const char*, const char*> rows[] = {{"/silent", "silent"},
                                                        {"/no-sound-after-the-head", "silent"},
                                                        {"/noise", "notaudio"},
                                                        {"/missing", "http:404"}};
    for (const auto& [path, cause] : rows) {
        SCOPED_TRACE(path);
        std::string failure;
        EXPECT_EQ(technik::open_stream(radio.url(path), &failure), nullptr);
        EXPECT_EQ(failure, cause);
    }
    std::string failure;
    EXPECT_EQ(technik::open_stream("http://127.0.0.1:1/", &failure), nullptr);
    // A refused connection names the call, the system's message, and the host and port.
    EXPECT_EQ(failure, "connect:Connection refused:127.0.0.1:1");
    technik::set_stream_stall_limit(10s);
}

}  // namespace
}  // namespace orvix::test
