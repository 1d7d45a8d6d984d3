// The engine's output format and its capture: whatever the song's rate and channels, the
// player sends 44100 Hz stereo, and the capture file holds exactly that, readable while the
// engine still writes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include "audio/audio_output.h"
#include "audio/audio_source.h"
#include "companion/zun_kom.h"
#include "engine/technik/song_player.h"
#include "tests/engine/capture_file.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/eventually.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

// Keeps only the first channel of interleaved stereo: a mono song.
std::vector<std::int16_t> left_only(const std::vector<std::int16_t>& stereo) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < stereo.size(); i += 2) out.push_back(stereo[i]);
    return out;
}

class engine_output : public ::testing::Test {
protected:
    kernel_scope kernel;
    temp_folder folder;
    std::string capture = (folder.path() / "capture.wav").string();
};

TEST_F(engine_output, the_capture_chosen_by_the_environment_is_readable_after_every_write) {
    setenv("ORVIX_AUDIO", "capture", 1);
    setenv("ORVIX_AUDIO_CAPTURE", capture.c_str(), 1);
    auto output = technik::make_audio_output();
    unsetenv("ORVIX_AUDIO");
    unsetenv("ORVIX_AUDIO_CAPTURE");
    ASSERT_TRUE(output->open());
    const auto first = stereo_tone(1000, 44100, 0.01);
    output->write(first.data(), first.size() / 2);
    captured_sound now = read_capture(capture);
    EXPECT_EQ(now.rate, 44100);
    EXPECT_EQ(now.channels, 2);
    EXPECT_EQ(now.samples, first);
    output->write(first.data(), first.size() / 2);
    EXPECT_EQ(read_capture(capture).frames(), 2 * first.size() / 2);
}

TEST_F(engine_output, a_capture_that_cannot_be_written_is_no_output) {
    EXPECT_EQ(technik::make_capture_output((folder.path() / "no" / "such" / "x.wav").string(), true), nullptr);
}

// Songs of every common form reach the output as 44100 Hz stereo of the same length and pitch.
TEST_F(engine_output, every_source_form_plays_as_44100_hz_stereo) {
    struct form {
        int rate;
        int channels;
    };
    for (const form f : {form{8000, 1}, form{22050, 2}, form{44100, 1}, form{44100, 2}, form{48000, 2}}) {
        SCOPED_TRACE(std::to_string(f.rate) + " Hz, " + std::to_string(f.channels) + " channels");
        auto samples = stereo_tone(440, f.rate, 1.0);
        if (f.channels == 1) samples = left_only(samples);
        const std::string song = (folder.path() / "song.wav").string();
        folder.write("song.wav", wave_bytes(1, f.channels, f.rate, 16, pcm_bytes(samples)));
        const std::string target = (folder.path() / ("capture" + std::to_string(f.rate) + ".wav")).string();
        {
            technik::song_player player(technik::make_capture_output(target, true));
            player.start(technik::open_audio(song));
            ASSERT_TRUE(eventually([&] { return player.progress() == 1000; }));
        }
        const captured_sound heard = read_capture(target);
        EXPECT_EQ(heard.rate, 44100);
        EXPECT_EQ(heard.channels, 2);
        EXPECT_NEAR(static_cast<double>(heard.frames()), 44100.0, 441.0);
        for (std::size_t i = 0; i < heard.frames(); ++i) {
            ASSERT_EQ(heard.samples[2 * i], heard.samples[2 * i + 1]) << "frame " << i;
        }
        // The tone keeps its pitch and strength; nothing else comes in.
        const auto at_tone = tone_envelope(heard, 440, 100);
        const auto off_tone = tone_envelope(heard, 1320, 100);
        ASSERT_GE(at_tone.size(), 9u);
        for (std::size_t block = 1; block + 1 < at_tone.size(); ++block) {
            EXPECT_NEAR(at_tone[block], 12000 * 0.8, 12000 * 0.05) << "block " << block;
            EXPECT_LT(off_tone[block], 300) << "block " << block;
        }
    }
}

// At full volume, the normal speed and the effects off, what plays is the song itself: a song
// in the output's form reaches the capture sample for sample, through the buffered pacing too.
// Below it, each sample is scaled and rounded half away from zero.
TEST_F(engine_output, a_song_in_the_output_s_form_is_heard_sample_for_sample) {
    const int volume = GetVol();
    auto samples = stereo_tone(440, 44100, 0.5, 32767);
    for (std::size_t i = 0; i < samples.size(); i += 2) samples[i + 1] = static_cast<std::int16_t>(-samples[i] / 3);
    samples[0] = -32768;
    samples[1] = 5;  // 2.5 at half volume: rounds to 3
    samples[3] = -5;
    folder.write("song.wav", wave_bytes(1, 2, 44100, 16, pcm_bytes(samples)));
    struct row {
        int volume;
        bool fast;
    };
    for (const row r : {row{100, true}, row{100, false}, row{80, true}, row{50, true}}) {
        SCOPED_TRACE("volume " + std::to_string(r.volume) + (r.fast ? ", as fast as it comes" : ", at a device's pace"));
        SetVol(r.volume);
        {
            technik::song_player player(technik::make_capture_output(capture, r.fast));
            player.start(technik::open_audio((folder.path() / "song.wav").string()));
            ASSERT_TRUE(eventually([&] { return player.progress() == 1000; }));
            EXPECT_FALSE(player.converting());
        }
        std::vector<std::int16_t> expected(samples);
        const float gain = static_cast<float>(r.volume / 100.0);
        for (auto& v : expected) v = static_cast<std::int16_t>(std::lround(static_cast<float>(v) * gain));
        EXPECT_EQ(read_capture(capture).samples, expected);
    }
    EXPECT_EQ(read_capture(capture).samples[1], 3);
    SetVol(volume);
}

// The silent output keeps a device's pace: half a second of frames takes about that long to
// write, yet a pause, a seek or a stop is not held up by a write that waits for room.
TEST_F(engine_output, the_silent_output_keeps_time_and_lets_a_waiting_write_go) {
    auto output = technik::make_silent_output(false);
    ASSERT_TRUE(output->open());
    const std::vector<std::int16_t> period(882 * 2, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 25; ++i) output->write(period.data(), 882);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

    std::thread interrupter([&] {
        std::this_thread::sleep_for(20ms);
        output->interrupt();
    });
    // Ten seconds ahead of the device: without the interrupt this write would wait that long.
    const std::vector<std::int16_t> long_block(441000 * 2, 0);
    const auto before = std::chrono::steady_clock::now();
    output->write(long_block.data(), 441000);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    interrupter.join();
}

}  // namespace
}  // namespace orvix::test
