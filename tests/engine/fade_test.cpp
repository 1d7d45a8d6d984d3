// Cross-fades as a user hears them: two tones played as a list overlap by the entry's fade
// time with the fade's shape, or follow each other without a gap; the song shown turns to the
// next at the moment its fade-in begins; a song that cannot be opened is skipped; and any
// other play job or "stop" ends the list.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include "audio/audio_output.h"
#include "companion/zun_kom.h"
#include "engine/technik/engine_loop.h"
#include "engine/technik/song_opener.h"
#include "engine/technik/song_player.h"
#include "platform/paths.h"
#include "tests/engine/capture_file.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/eventually.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

constexpr double heard_amplitude = 12000 * 0.8;  // the tones at the companion's volume 80

technik::song_entry entry(const std::string& key, const std::string& path, int type, int ms) {
    technik::song_entry e;
    e.key = key;
    e.where = path;
    e.open = [path](technik::open_cancel&) { return technik::open_song(path); };
    e.fade_type = type;
    e.fade_ms = ms;
    return e;
}

class engine_fade : public ::testing::Test {
protected:
    std::string tone(const std::string& name, double hz, double seconds) {
        folder.write(name, wave_bytes(1, 2, 44100, 16, pcm_bytes(stereo_tone(hz, 44100, seconds))));
        return (folder.path() / name).string();
    }
    kernel_scope kernel;
    temp_folder folder;
    std::string capture = (folder.path() / "capture.wav").string();
};

// The gains of the song going and the song coming at t (0..1) of a fade.
std::pair<double, double> expected_gains(int type, double t) {
    if (type == 2) return {1 - t, t};
    return {std::cos(M_PI / 2 * t), std::sin(M_PI / 2 * t)};
}

TEST_F(engine_fade, two_tones_overlap_by_the_fade_time_with_the_fade_s_shape) {
    struct row {
        const char* name;
        int type;
        int fade_ms;
        double seconds;  // of each tone
        double overlap;  // seconds heard
    };
    const row rows[] = {
        {"equal-power", 1, 2000, 4.0, 2.0},
        {"linear", 2, 1000, 2.0, 1.0},
        {"another digit fades with equal power", 7, 500, 1.0, 0.5},
        {"at most half a song", 1, 3000, 2.0, 1.0},
        {"no fade", 0, 2000, 1.0, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string first = tone("a.wav", 440, r.seconds), second = tone("b.wav", 880, r.seconds);
        {
            technik::song_player player(technik::make_capture_output(capture, true));
            player.play({entry("a", first, r.type, r.fade_ms), entry("b", second, 0, 0)});
            ASSERT_TRUE(eventually([&] { return player.progress() == 1000; }));
            EXPECT_EQ(player.song_key(), "b");
        }
        const captured_sound heard = read_capture(capture);
        const double song_frames = 44100 * r.seconds, overlap_frames = 44100 * r.overlap;
        EXPECT_NEAR(static_cast<double>(heard.frames()), 2 * song_frames - overlap_frames, 882);
        const auto going = tone_envelope(heard, 440), coming = tone_envelope(heard, 880);
        const double quiet = 0.01 * heard_amplitude;
        const int last_going = last_block_at(going, quiet), first_coming = first_block_at(coming, quiet);
        // 10 ms blocks: the overlap heard, within 50 ms of the fade time.
        EXPECT_NEAR((last_going - first_coming + 1) * 10.0, r.overlap * 1000, 50);
        // Nothing drops out: in every block one tone or the other is heard.
        for (std::size_t block = 0; block < going.size(); ++block)
            ASSERT_GT(going[block] + coming[block], 0.6 * heard_amplitude) << "block " << block;
        if (r.overlap == 0) continue;
        // Within the fade the levels follow its shape.
        const double fade_start = song_frames - overlap_frames;
        for (std::size_t block = 0; block < going.size(); ++block) {
            const double t = (block * 441.0 + 220.5 - fade_start) / overlap_frames;
            if (t < 0.02 || t > 0.98) continue;
            const auto [out, in] = expected_gains(r.type, t);
            EXPECT_NEAR(going[block], heard_amplitude * out, 0.03 * heard_amplitude) << "block " << block;
            EXPECT_NEAR(coming[block], heard_amplitude * in, 0.03 * heard_amplitude) << "block " << block;
        }
    }
}

// The engine as the player script drives it, heard through the capture in real time.
class engine_fade_list : public engine_fade {
protected:
    void SetUp() override {
        setenv("ORVIX_AUDIO", "capture", 1);
        setenv("ORVIX_AUDIO_CAPTURE", capture.c_str(), 1);
        engine = std::make_unique<technik::engine>();
        setenv("ORVIX_AUDIO", "null", 1);
        unsetenv("ORVIX_AUDIO_CAPTURE");
    }
    void TearDown() override {
        engine.reset();
        KomClose();
    }
    std::string field(std::size_t index) const {
        std::vector<std::string> fields;
        std::string text = engine->status_text(), piece;
        for (char c : text) {
            if (c == '\r') fields.push_back(std::exchange(piece, {}));
            else piece += c;
        }
        return index < fields.size() ? fields[index] : "";
    }
    // A song as the playlist names it, in Windows form.
    std::string listed(const std::string& native) { return platform::from_native(native); }
    std::unique_ptr<technik::engine> engine;
};

TEST_F(engine_fade_list, the_song_shown_turns_when_the_fade_in_begins_and_a_missing_entry_is_skipped) {
    const std::string missing = listed((folder.path() / "gone.wav").string());
    engine->handle({5, "playfade", {"fade1", listed(tone("a.wav", 440, 1.0)), "1", "400",  //
                                    "fade2", missing, "1", "400",                         //
                                    "fade3", listed(tone("b.wav", 880, 1.0)), "2", "0"}});
    EXPECT_EQ(field(2), "play");
    EXPECT_EQ(field(8), "fade1");
    EXPECT_EQ(field(10), "1000");
    // The fade from the first song to the third begins 400 ms before the first one's end.
    const std::size_t fade_start = 44100 - 17640;
    std::size_t before = 0, after = 0;
    ASSERT_TRUE(eventually([&] {
        const std::size_t written = capture_frames(capture);
        const std::string key = field(8);
        if (key == "fade1") before = written;
        if (key != "fade3") return false;
        after = capture_frames(capture);
        return true;
    }));
    EXPECT_LE(before, fade_start);
    EXPECT_GE(after + 882, fade_start);
    EXPECT_EQ(field(13), "error");
    EXPECT_EQ(field(14), "fade2");
    EXPECT_EQ(field(15), "missing");
    EXPECT_EQ(field(16), missing);
    ASSERT_TRUE(eventually([&] { return field(4) == "1000"; }));
    EXPECT_EQ(field(8), "fade3");
    EXPECT_EQ(field(2), "play");
    const captured_sound heard = read_capture(capture);
    EXPECT_NEAR(static_cast<double>(heard.frames()), 2 * 44100 - 17640, 882);
}

TEST_F(engine_fade_list, another_play_job_or_stop_ends_the_list) {
    const std::string first = listed(tone("a.wav", 440, 0.3)), second = listed(tone("b.wav", 880, 0.3));
    struct row {
        const char* name;
        technik::job ender;
        const char* key_after;
    };
    const row rows[] = {
        {"stop", {11, "stop", {"dummy", "dummy"}}, "x1"},
        {"play", {12, "play", {"file000", second}}, "12"},
        {"playfade", {13, "playfade", {"y1", second, "0", "0"}}, "y1"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        engine->handle({10, "playfade", {"x1", first, "0", "0", "x2", second, "0", "0"}});
        engine->handle(r.ender);
        bool second_shown = false;
        ASSERT_TRUE(eventually([&] {
            second_shown = second_shown || field(8) == "x2";
            return field(2) == "stop" || field(4) == "1000";
        }));
        EXPECT_FALSE(second_shown);
        EXPECT_EQ(field(8), r.key_after);
    }
}

}  // namespace
}  // namespace orvix::test
