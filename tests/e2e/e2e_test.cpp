// The program as a user runs it: `orvix` headless in a temporary copy of the program folder,
// driven through the engine's message channel (`technik --send`) and signals.
#include <signal.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/window_registry.h"
#include "tests/e2e/program_run.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"

namespace orvix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::eventually;
using test::program_run;
using test::read_file;

// Files a run writes into the program folder; a developer's run may have left them there.
const char* const written_by_runs[] = {"language", "texte.txt", "ombrel.hlp", "play", "config", "debug",
                                       "debug_log", "temp.m3u", "cddb.db", "uptmp", "version"};

bool engine_runs(int which) {
    if (which == 1) return bool(platform::find_window("OmbrelORVIX", "OmbrelORVIXw1"));
    return platform::find_window("ThunderRT5Form", "OmbrelORVIXw2") ||
           platform::find_window("ThunderForm", "OmbrelORVIXw2");
}

class program : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir);
        for (const auto& item : fs::directory_iterator(ORVIX_PROGRAM_DIR)) {
            const std::string name = item.path().filename().string();
            if (std::find(std::begin(written_by_runs), std::end(written_by_runs), name) != std::end(written_by_runs))
                continue;
            fs::copy(item.path(), dir / name, fs::copy_options::recursive);
        }
        ASSERT_TRUE(fs::exists(dir / "orvix")) << "build the program first";
        fs::create_directories(folder.path() / "registry");
        platform::set_registry_folder((folder.path() / "registry").string());
    }
    void TearDown() override {
        platform::set_registry_folder("");
        // Engines a failed run left behind are ended here, so they do not outlive the test.
        for (auto [cls, title] : {std::pair{"OmbrelORVIX", "OmbrelORVIXw1"}, {"ThunderRT5Form", "OmbrelORVIXw2"},
                                  {"ThunderForm", "OmbrelORVIXw2"}})
            for (int i = 0; i < 3; ++i)
                if (auto w = platform::find_window(cls, title)) platform::kill_process(w.process);
        platform::close_window_registry();
    }

    std::map<std::string, std::string> environment() const {
        return {{"ORVIX_DISPLAY", "headless"}, {"ORVIX_AUDIO", "null"},
                {"ORVIX_CONFIG_HOME", (folder.path() / "registry").string()},
                {"LANG", language}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}};
    }
    std::unique_ptr<program_run> start(std::vector<std::string> arguments = {}, const std::string& out = "output") {
        return std::make_unique<program_run>(dir / "orvix", arguments, dir, environment(), folder.path() / out);
    }
    // The engine's way in: a set or get through the program's message server.
    std::string send(std::vector<std::string> request) {
        request.insert(request.begin(), "--send");
        int code = 0;
        // Until the program serves its channel a request fails at once: callers ask again.
        return test::run_to_end(dir / "technik", request, dir, environment(), code, 2s);
    }
    bool reaches_message_loop() {
        return eventually([&] { return send({"get", "Szene", "S_Main", "Status"}).find("\nopen\n") != std::string::npos; },
                          30s);
    }
    bool engines_gone() {
        return eventually([] { return !engine_runs(1) && !engine_runs(2); }, 10s);
    }
    void close_main_window() { send({"set", "Window", "W_MainScreen", "Command", "Close"}); }
    void write(const std::string& name, const std::string& content) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << content;
    }

    test::kernel_scope scope;
    test::temp_folder folder;
    fs::path dir = folder.path() / "program";
    std::string language = "C";
};

TEST_F(program, runs_on_its_default_skin_and_shuts_down_in_order) {
    write("debug", "");
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    EXPECT_TRUE(engine_runs(1));
    EXPECT_TRUE(engine_runs(2));
    // The main window is the first one made: class "window 0".
    EXPECT_TRUE(platform::find_window("window 0", "Ombrel ORVIX"));
    // Its background picture was built and drawn (the pixels are checked under Xvfb).
    EXPECT_NE(run->output().find("BM_Background -> control::set ( Visible , true )"), std::string::npos)
        << run->output();
    EXPECT_EQ(run->output().find("control typ : Bitmap missing"), std::string::npos) << run->output();
    EXPECT_EQ(run->output().find("background.bmp missing"), std::string::npos) << run->output();
    // The message boxes take their words from the language table.
    EXPECT_NE(send({"get", "Texte", "T_Texte", "DownloadUpdate.Text"}).find("newer version"), std::string::npos);
    // The transport buttons reach the player (start-up sent the first Stop).
    auto stops = [&] {
        const std::string out = run->output(), line = "PC_PlayerCommand -> control::set ( Stop , true )";
        int n = 0;
        for (auto at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(stops(), 1);
    send({"set", "Bitmap", "BM_Stop", "CallFunction", "true"});
    EXPECT_TRUE(eventually([&] { return stops() == 2; }, 5s)) << run->output();

    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
    const std::string out = run->output();
    auto saved = out.find("S_Main -> control::set ( Engine , save )");
    auto deleted = out.find("W_MainScreen -> control::set ( Engine , delete )");
    ASSERT_NE(saved, std::string::npos) << out;
    EXPECT_LT(saved, deleted);
    EXPECT_NE(read_file(dir / "config" / "S_Main.pcd").find("Szene.S_Main.Window.Width=480\r\n"), std::string::npos);
    EXPECT_TRUE(engines_gone());
}

// The screen of an X server without a display, read from the file it keeps (XWD format).
struct xvfb_screen {
    int width = 0, height = 0;
    std::string data;
    std::size_t offset = 0, row_bytes = 0;
    bool read(const fs::path& file) {
        data = read_file(file);
        if (data.size() < 100) return false;
        auto word = [&](int i) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + 4 * i;
            return std::size_t(p[0]) << 24 | std::size_t(p[1]) << 16 | std::size_t(p[2]) << 8 | p[3];
        };
        width = int(word(4));
        height = int(word(5));
        row_bytes = word(12);
        offset = word(0) + 12 * word(19);
        return word(11) == 32 && data.size() >= offset + row_bytes * height;
    }
    unsigned pixel(int x, int y) const {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + offset + y * row_bytes + 4 * x;
        return p[0] | p[1] << 8 | p[2] << 16;
    }
};

TEST_F(program, the_main_window_shows_the_default_skin_on_a_display) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    const fs::path screen_folder = folder.path() / "screen";
    fs::create_directories(screen_folder);
    const test::xvfb server("800x600x24", {"-fbdir", screen_folder.string()});
    const std::string& display = server.name();
    ASSERT_FALSE(display.empty());

    write("debug", "");
    auto env = environment();
    env["ORVIX_DISPLAY"] = "";
    env["DISPLAY"] = display;
    program_run run(dir / "orvix", {}, dir, env, folder.path() / "output");
    ASSERT_TRUE(reaches_message_loop()) << run.output();
    EXPECT_EQ(run.output().find("control typ : Bitmap missing"), std::string::npos) << run.output();
    // The window is centred on the 800 x 600 screen. The background picture (240 x 136,
    // data/tools/make_bitmaps.py) is tiled over it: its light band at rows 30 to 32, its
    // gradient below, and the title drawn in light blue-white near the top left.
    const int left = (800 - 480) / 2, top = (600 - 270) / 2;
    auto title_drawn = [&](const xvfb_screen& s) {
        for (int y = top + 8; y < top + 28; ++y)
            for (int x = left + 16; x < left + 200; ++x)
                if (s.pixel(x, y) >> 16 > 0xA0) return true;  // the gradient's red stays below 0x30
        return false;
    };
    xvfb_screen screen;
    EXPECT_TRUE(eventually([&] {
        if (!screen.read(screen_folder / "Xvfb_screen0")) return false;
        return screen.pixel(left + 400, top + 31) == 0x5A8CDCu && screen.pixel(left + 400, top + 167) == 0x5A8CDCu &&
               screen.pixel(left + 400, top + 100) == 0x1C2A6Eu && title_drawn(screen);
    }, 10s)) << run.output();
    close_main_window();
    EXPECT_EQ(run.wait(15s), 0) << run.output();
}

TEST_F(program, a_lost_display_shuts_down_in_order) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    test::xvfb server("800x600x24");
    const std::string& display = server.name();
    ASSERT_FALSE(display.empty());
    auto env = environment();
    env["ORVIX_DISPLAY"] = "";
    env["DISPLAY"] = display;
    program_run run(dir / "orvix", {}, dir, env, folder.path() / "output");
    ASSERT_TRUE(reaches_message_loop()) << run.output();

    server.kill();
    ASSERT_EQ(run.wait(15s), 0) << run.output();
    EXPECT_NE(run.output().find("the connection to the X display was lost"), std::string::npos) << run.output();
    EXPECT_TRUE(fs::exists(dir / "config" / "S_Main.pcd"));
    EXPECT_TRUE(engines_gone());
}

TEST_F(program, the_explorer_opens_from_its_button_and_blends_in_once_it_was_shown) {
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    // "CallFunction" runs the function list as a click on the button does.
    auto press = [&](const char* button) { send({"set", "Bitmap", button, "CallFunction", "true"}); };
    auto status = [&] { return send({"get", "Szene", "S_Explorer", "Status"}); };
    press("BM_OpenExplorer");
    ASSERT_TRUE(eventually([&] { return status().find("\nopen\n") != std::string::npos; }, 5s)) << run->output();
    EXPECT_EQ(run->output().find("blend with blender"), std::string::npos);  // the first new scene shows at once
    press("BM_CloseExplorer");
    ASSERT_TRUE(eventually([&] { return status().find("\nhide\n") != std::string::npos; }, 5s)) << run->output();
    press("BM_OpenExplorer");
    EXPECT_TRUE(eventually([&] { return run->output().find("blend with blender crossfade.dll") != std::string::npos; },
                           5s))
        << run->output();
    EXPECT_EQ(run->output().find("crashed"), std::string::npos) << run->output();
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
}

TEST_F(program, a_termination_signal_shuts_down_in_order) {
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    kill(run->pid(), SIGTERM);
    ASSERT_EQ(run->wait(15s), 0) << run->output();
    EXPECT_TRUE(fs::exists(dir / "config" / "S_Main.pcd"));
    EXPECT_TRUE(engines_gone());
}

TEST_F(program, a_second_start_hands_its_file_to_the_first_and_ends) {
    write("debug", "");
    auto first = start();
    ASSERT_TRUE(reaches_message_loop()) << first->output();
    fs::create_directories(folder.path() / "songs");
    std::ofstream(folder.path() / "songs" / "a b.mp3") << "x";
    const std::string song = platform::from_native((folder.path() / "songs" / "a b.mp3").string());

    int code = -1;
    std::string second = test::run_to_end(dir / "orvix", {"a b.mp3"}, folder.path() / "songs", environment(), code, 10s);
    EXPECT_EQ(code, 0) << second;
    EXPECT_EQ(read_file(dir / "play"), song + "\r\n");
    EXPECT_EQ(second.find("commander"), std::string::npos) << "the second start loaded the databases";
    // The first instance plays it: the player's state names the song (lower case, Windows form).
    std::string lower = song;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(eventually([&] {
        return send({"get", "PlayerCommand", "PC_PlayerCommand", "PlayingFile"}).find(lower) != std::string::npos;
    }, 5s)) << first->output();
    EXPECT_NE(first->output().find("PC_PlayerCommand -> control::set ( PlayShell , " + song + " )"), std::string::npos)
        << first->output();
    close_main_window();
    EXPECT_EQ(first->wait(15s), 0);
    EXPECT_TRUE(engines_gone());
}

TEST_F(program, two_starts_at_once_leave_one_instance) {
    auto a = start({}, "a");
    auto b = start({}, "b");
    ASSERT_TRUE(eventually([&] { return !a->running() || !b->running(); }, 20s));
    auto& ended = a->running() ? b : a;
    auto& stays = a->running() ? a : b;
    EXPECT_EQ(ended->wait(1s), 0);
    ASSERT_TRUE(reaches_message_loop()) << stays->output();
    EXPECT_TRUE(stays->running());
    close_main_window();
    EXPECT_EQ(stays->wait(15s), 0);
    EXPECT_TRUE(engines_gone());
}

TEST_F(program, without_a_start_scene_ends_silently_after_choosing_the_language) {
    std::string db = read_file(dir / "zundb.txt");
    auto at = db.find(".Start = S_Main");
    ASSERT_NE(at, std::string::npos);
    db.erase(at, db.find('\n', at) - at);
    write("zundb.txt", db);
    language = "de_DE.UTF-8";
    auto run = start();
    ASSERT_EQ(run->wait(30s), 0) << run->output();
    EXPECT_EQ(run->output().find("ERROR"), std::string::npos) << run->output();
    EXPECT_EQ(read_file(dir / "language"), "de\r\n");
    EXPECT_EQ(read_file(dir / "texte.txt"), read_file(dir / "lang" / "texte.de"));
    EXPECT_NE(read_file(dir / "texte.txt"), read_file(dir / "lang" / "texte.en"));
    // The engines were started before the database was read: they are told to end.
    EXPECT_TRUE(engines_gone());
}

TEST_F(program, a_fatal_database_error_still_tells_the_engines_to_end) {
    write("zundb.txt", "(Window\n(W_MainScreen\n.Title Ombrel ORVIX\n)\n)\n");
    auto run = start();
    ASSERT_EQ(run->wait(30s), 0) << run->output();
    EXPECT_NE(run->output().find("database error"), std::string::npos) << run->output();
    EXPECT_TRUE(engines_gone());
}

TEST_F(program, links_and_unlinks_mp3_by_its_option) {
    using platform::registry_root;
    platform::registry_write(registry_root::classes_root, ".mp3", "", platform::registry_text("OtherPlayer.mp3"));
    auto run_with = [&](const char* link) {
        write("config/PY_Options.pcd", std::string("Script.PY_Options.Option.Toggle.LinkMP3=") + link + "\r\n");
        auto run = start();
        ASSERT_TRUE(reaches_message_loop()) << run->output();
        close_main_window();
        ASSERT_EQ(run->wait(15s), 0) << run->output();
        EXPECT_TRUE(engines_gone());
    };
    auto value = [](const std::string& key, const std::string& name) {
        auto v = platform::registry_read(registry_root::classes_root, key, name);
        return v ? v->bytes : std::string("<absent>");
    };
    run_with("true");
    EXPECT_EQ(value(".mp3", ""), std::string("ORVIX.File", 11));
    EXPECT_EQ(value(".mp3", "ORVIXUnRegister"), std::string("OtherPlayer.mp3", 16));
    EXPECT_EQ(value("ORVIX.File", ""), std::string("Ombrel ORVIX Mediafile", 23));
    EXPECT_NE(value("ORVIX.File\\shell\\open\\command", "").find("orvix\" \"%1\""), std::string::npos);
    EXPECT_EQ(value(".wav", ""), "<absent>");  // no option, no link

    run_with("false");
    EXPECT_EQ(value(".mp3", ""), std::string("OtherPlayer.mp3", 16));
    EXPECT_EQ(value(".mp3", "ORVIXUnRegister"), "<absent>");
}

}  // namespace
}  // namespace orvix
