// The export road as a user takes it: the real Animation control and animation library, and
// an engine in a thread of the test that answers "exportstart" and "exportnext" with the
// engine's own export feed. The result is an AVI film of the song.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "animation/animation_state.h"
#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "engine/technik/export_feed.h"
#include "engine/technik/job_reader.h"
#include "platform/message_box.h"
#include "platform/named_event.h"
#include "playback/animation_control.h"
#include "tests/animation/avi_file.h"
#include "tests/framework/scene_skin.h"
#include "tests/platform/kernel_scope.h"

namespace orvix::test {
namespace {

// A 16-bit stereo WAV file at 44100 Hz of `frames` frames of a square wave.
std::string song(int frames) {
    std::string b;
    auto u32 = [&](std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    b += "RIFF";
    u32(36 + frames * 4);
    b += "WAVEfmt ";
    u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
    b += "data";
    u32(frames * 4);
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::uint16_t>((i / 50) % 2 ? 12000 : -12000);
        u16(v), u16(v);
    }
    return b;
}

// Reads jobs as the engine does, feeds the export, shows the progress, signals the event.
class export_engine {
public:
    // `late`: each job is done that long after it came, as by an engine on a busy machine.
    explicit export_engine(std::chrono::milliseconds late = {}) : late_(late), thread_([this] { run(); }) {}
    ~export_engine() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<int> exports{0};

private:
    void run() {
        auto done = platform::named_event::open("ORVIXTechnikFinished");
        std::vector<char> buffer(65536);
        while (!stop_) {
            if (!KomWaitString(0, 10) || !KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) continue;
            technik::job j;
            if (!technik::parse_job(buffer.data(), j)) continue;
            std::this_thread::sleep_for(late_);
            const int progress = technik::export_feed_job(j);
            if (progress < 0) continue;
            exports += 1;
            const std::string status = "#technik\r" + std::to_string(j.number) + "\r" + j.verb + "\rprogress\r" +
                                       std::to_string(progress) + "\r";
            KomSetString(status.c_str(), 1);
            done.set();
        }
    }
    std::chrono::milliseconds late_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

const char* const skin =
    "(Window\n(W_Vis\n.Title = Vis\n.Width = 160\n.Height = 100\n)\n)\n"
    "(Animation\n(A_WaveVisual\n.Window = W_Vis\n"
    "(ColorMap\n.w = 000000 FFFFFF\n)\n.Color = w\n.Style = W\n"
    "(Export\n.Width = 64\n.Height = 48\n.Seconds = 10\n.Sound = true\n.FileName = film.avi\n)\n"
    ")\n)\n"
    "(Texte\n(T_Texte\n.ExportNoAnswer.Type = Error\n.ExportNoAnswer.Text = No film of %s: the engine did not answer\n"
    ")\n)\n";

class animation_export : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        animation::reset_state();
        ASSERT_TRUE(create_engine_done_event());
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) {
        }
        load(skin);
    }
    void TearDown() override {
        scene_fixture::TearDown();
        animation::reset_state();
        close_engine_done_event();
        KomClose();
    }
    Animation& vis() { return *static_cast<Animation*>(manager().get_control("Animation", "A_WaveVisual")); }

    kernel_scope kernel;
    class_override progress_class{"Progress", &make_control<probe>};
    class_override texts_class{"Texte", &make_control<control>};
};

TEST_F(animation_export, export_writes_the_songs_film_with_its_sound) {
    // One second and a bit of song: 26 blocks of 1/25 s, the last one short.
    const auto song_path = folder.write("song.wav", song(44100 + 1000)).string();
    const auto film_path = (folder.path() / "film.avi").string();
    manager().set_value("Progress.P_Progress.X", "0");
    manager().set_value("Animation.A_WaveVisual.Export.File", film_path);
    export_engine engine;
    testing::internal::CaptureStdout();
    manager().set("Animation", "A_WaveVisual", "SetSongInfo", song_path);
    manager().set("Animation", "A_WaveVisual", "Export", "true");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("timeout"), std::string::npos) << out;

    const avi_file f = avi_file::parse(read_file(film_path));
    EXPECT_EQ(f.width, 64u);
    EXPECT_EQ(f.height, 48u);
    EXPECT_EQ(f.title, song_path);
    EXPECT_EQ(f.count("00db"), 26);
    EXPECT_EQ(f.count("01wb"), 26);
    std::size_t sound_bytes = 0;
    for (const auto& c : f.movi)
        if (c.id == "01wb") sound_bytes += c.size;
    EXPECT_EQ(sound_bytes, (44100u + 1000u) * 4);
    // The oscilloscope drew the square wave in white somewhere in the last frame.
    const avi_chunk& last = f.movi[f.movi.size() - 2];
    EXPECT_NE(f.bytes.substr(last.at + 8, last.size).find("\xFF\xFF\xFF"), std::string::npos);
    // exportstart, 26 blocks and the one that found the end of the song.
    EXPECT_EQ(engine.exports, 28);
}

// An engine that answers each job later than the wait for it: the export waits for each
// answer in turn and the film is whole.
TEST_F(animation_export, a_late_engine_still_gives_the_whole_film) {
    const auto song_path = folder.write("song.wav", song(44100 / 5)).string();  // 5 blocks
    const auto film_path = (folder.path() / "film.avi").string();
    manager().set_value("Animation.A_WaveVisual.Export.File", film_path);
    export_engine engine(std::chrono::milliseconds(450));
    // Until the engine answers, its status is the last song's, played to its end.
    KomSetString("#technik\r0\rplay\rprogress\r1000\r", 1);
    testing::internal::CaptureStdout();
    manager().set("Animation", "A_WaveVisual", "SetSongInfo", song_path);
    EXPECT_TRUE(vis().Export("Export", "true"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("avi exportnext technik timeout\n"), std::string::npos) << out;
    const avi_file f = avi_file::parse(read_file(film_path));
    EXPECT_EQ(f.count("00db"), 5);
    EXPECT_EQ(f.count("01wb"), 5);
    EXPECT_EQ(engine.exports, 7);  // exportstart, 5 blocks and the end: none queued twice
    EXPECT_TRUE(platform::take_shown_message_boxes().empty());
}

// An engine that never answers: the export gives up, leaves no file and says why.
TEST_F(animation_export, a_silent_engine_makes_no_film_and_the_user_reads_why) {
    const auto film_path = (folder.path() / "film.avi").string();
    manager().set_value("Animation.A_WaveVisual.Export.File", film_path);
    KomSetString("#technik\r0\rstop\r", 1);  // an older job's status
    testing::internal::CaptureStdout();
    manager().set("Animation", "A_WaveVisual", "SetSongInfo", "c:\\music\\a.mp3");
    EXPECT_FALSE(vis().Export("Export", "true"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("avi exportstart technik timeout\n"), std::string::npos) << out;
    EXPECT_NE(out.find("avi exportnext technik timeout\n"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(film_path));
    const auto boxes = platform::take_shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("did not answer"), std::string::npos) << boxes[0].text;
    // The song as the user knows its path.
    EXPECT_NE(boxes[0].text.find("/music/a.mp3"), std::string::npos) << boxes[0].text;
}

TEST_F(animation_export, playing_song_is_drawn_into_the_controls_window) {
    window("W_Vis")->set_visible("Visible", "create");
    testing::internal::CaptureStdout();
    manager().set("Animation", "A_WaveVisual", "SetSongInfo", "c:\\music\\a.mp3");
    testing::internal::GetCapturedStdout();
    const platform::window_handle w = window("W_Vis")->native.handle;
    ASSERT_TRUE(platform::is_window_visible(w));
    // The engine publishes what it plays.
    const std::string wave = song(4096);
    technik::publish_samples(reinterpret_cast<const std::int16_t*>(wave.data() + 44), 4096, 2, 44100);
    platform::headless::run_for(200);
    const auto pixels = platform::headless::read_window(w);
    int white = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) white += pixels.pixel(x, y) == 0xFFFFFF;
    EXPECT_GT(white, 100);
    // Stopped, the window is hidden again.
    manager().set("Animation", "A_WaveVisual", "Visible", "stop");
    EXPECT_FALSE(platform::is_window_visible(w));
}

}  // namespace
}  // namespace orvix::test
