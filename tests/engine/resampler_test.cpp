// The player's rate and speed conversion: continuous from one period to the next, so that a
// tone played at another pitch or from another rate has no click where periods meet, and a
// song at the output's rate and normal speed is copied through untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <thread>

#include "audio/audio_output.h"
#include "audio/audio_source.h"
#include "engine/technik/deck.h"
#include "engine/technik/song_player.h"
#include "tests/engine/capture_file.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/eventually.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

// The largest second difference of the left channel near the frames in `joins` (within 3
// frames) and everywhere else, leaving out the first and last 50 ms.
struct roughness {
    double at_joins = 0;
    double elsewhere = 0;
};

roughness measure(const std::vector<std::int16_t>& stereo, const std::set<std::size_t>& joins) {
    roughness r;
    const std::size_t frames = stereo.size() / 2, margin = 2205;
    for (std::size_t i = margin; i + margin < frames; ++i) {
        const double d2 = std::abs(stereo[2 * (i + 1)] - 2.0 * stereo[2 * i] + stereo[2 * (i - 1)]);
        auto near = joins.lower_bound(i > 3 ? i - 3 : 0);
        const bool at_join = near != joins.end() && *near <= i + 3;
        (at_join ? r.at_joins : r.elsewhere) = std::max(at_join ? r.at_joins : r.elsewhere, d2);
    }
    return r;
}

class engine_resampler : public ::testing::Test {
protected:
    std::string song(const std::string& name, double hz, int rate, double seconds) {
        folder.write(name, wave_bytes(1, 2, rate, 16, pcm_bytes(stereo_tone(hz, rate, seconds))));
        return (folder.path() / name).string();
    }
    kernel_scope kernel;
    temp_folder folder;
};

// Tones at another pitch, jog or rate through the player into the capture: where the
// player's periods meet (in the output, and the source's periods mapped to the output) the
// wave is as smooth as anywhere else.
TEST_F(engine_resampler, tones_at_another_speed_or_rate_have_no_click_where_periods_meet) {
    struct row {
        double hz;
        int rate;
        int pitch;
        int jog;
    };
    const row rows[] = {{1000, 44100, 7, 500}, {5000, 44100, 7, 500}, {1000, 44100, -10, 500},
                        {5000, 44100, 0, 750}, {1000, 22050, 0, 500}, {5000, 48000, 0, 250}};
    for (const row& r : rows) {
        const std::string name = std::to_string(static_cast<int>(r.hz)) + " Hz at " + std::to_string(r.rate) +
                                 ", pitch " + std::to_string(r.pitch) + ", jog " + std::to_string(r.jog);
        SCOPED_TRACE(name);
        const std::string target = (folder.path() / "capture.wav").string();
        {
            technik::song_player player(technik::make_capture_output(target, true));
            player.set_pitch(r.pitch);
            player.set_jog(r.jog);
            player.start(technik::open_audio(song("tone.wav", r.hz, r.rate, 1.0)));
            ASSERT_TRUE(eventually([&] { return player.progress() == 1000; }));
            EXPECT_TRUE(player.converting());
        }
        const captured_sound heard = read_capture(target);
        const double speed = (1 + r.pitch / 100.0) * (1 + (r.jog - 500) / 2500.0);
        EXPECT_NEAR(static_cast<double>(heard.frames()), 44100 / speed, 44100 * 0.01);
        std::set<std::size_t> joins;
        for (std::size_t k = 0; k * 882 < heard.frames(); ++k) {
            joins.insert(k * 882);
            joins.insert(static_cast<std::size_t>(std::lround(k * 882.0 / speed)));
        }
        const roughness found = measure(heard.samples, joins);
        // A sine's second difference is bounded by its amplitude times (2 pi f / rate)^2.
        const double smooth = 12000 * 0.8 * std::pow(2 * M_PI * r.hz * speed / 44100, 2);
        EXPECT_LE(found.at_joins, found.elsewhere * 1.2) << "elsewhere " << found.elsewhere;
        EXPECT_LE(found.elsewhere, smooth * 1.3);
    }
}

// Frames of 20 ms at a time from a deck, as the player takes them, at a speed per call.
std::vector<std::int16_t> pull_periods(technik::deck& d, const std::vector<double>& speeds) {
    std::vector<float> mix;
    std::vector<std::int16_t> out;
    for (double speed : speeds) {
        mix.assign(882 * 2, 0.0f);
        const std::size_t got = d.mix_into(mix.data(), 882, speed, [](std::size_t) { return 1.0f; });
        for (std::size_t i = 0; i < got * 2; ++i) out.push_back(static_cast<std::int16_t>(std::lround(mix[i])));
    }
    return out;
}

TEST_F(engine_resampler, a_song_at_the_output_rate_is_copied_through_until_its_speed_changes) {
    technik::deck d(technik::open_audio(song("tone.wav", 1000, 44100, 1.0)));
    const auto copied = pull_periods(d, std::vector<double>(5, 1.0));
    EXPECT_FALSE(d.converting());
    const auto original = stereo_tone(1000, 44100, 1.0);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), original.begin()));

    // Faster, then back to the normal speed: the converter stays and the wave goes on smoothly.
    std::vector<double> speeds(10, 1.07);
    speeds.resize(25, 1.0);
    const auto bent = pull_periods(d, speeds);
    EXPECT_TRUE(d.converting());
    std::vector<std::int16_t> joined(copied);
    joined.insert(joined.end(), bent.begin(), bent.end());
    std::set<std::size_t> joins;
    for (std::size_t k = 1; k < 40; ++k) joins.insert(k * 882);
    const roughness found = measure(joined, joins);
    EXPECT_LE(found.at_joins, found.elsewhere * 1.2) << "elsewhere " << found.elsewhere;
    EXPECT_LE(found.elsewhere, 12000 * std::pow(2 * M_PI * 1070 / 44100, 2) * 1.3);
}

}  // namespace
}  // namespace orvix::test
