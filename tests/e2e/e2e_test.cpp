// The program as a user runs it: `orvix` headless in a temporary copy of the program folder,
// driven through the engine's message channel (`technik --send`) and signals.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <set>
#include <sstream>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/window_registry.h"
#include "tests/e2e/desktop_window.h"
#include "tests/core/http_test_server.h"
#include "tests/e2e/program_run.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_input.h"
#include "tests/support/xvfb.h"

namespace orvix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::eventually;
using test::program_run;
using test::read_file;

bool engine_runs(int which) {
    if (which == 1) return bool(platform::find_window("OmbrelORVIX", "OmbrelORVIXw1"));
    return platform::find_window("ThunderRT5Form", "OmbrelORVIXw2") ||
           platform::find_window("ThunderForm", "OmbrelORVIXw2");
}

// Every file below a folder with its size and time: what a run changed there.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files_below(const fs::path& root) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto size = it->is_regular_file(ec) ? it->file_size(ec) : 0;
        out[fs::relative(it->path(), root, ec).string()] = {size, it->last_write_time(ec)};
    }
    return out;
}

// A private runtime folder for the test and its programs, set before the kernel scope is.
struct runtime_folder {
    test::temp_folder folder;
    runtime_folder() { setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1); }
    ~runtime_folder() { unsetenv("XDG_RUNTIME_DIR"); }
};

// The installed program (`cmake --install`) in a read-only folder, run with the user's
// folders (home, XDG config and data) all in the test's temporary folder.
class program : public ::testing::Test {
protected:
    void SetUp() override {
        int code = -1;
        const std::string out = test::run_to_end(
            CMAKE_COMMAND, {"--install", ORVIX_BUILD_DIR, "--prefix", prefix.string()}, folder.path(), {}, code, 60s);
        ASSERT_EQ(code, 0) << out;
        ASSERT_TRUE(fs::exists(prefix / "bin" / "orvix")) << out;
        for (const fs::path& f : {home, config_home, data_home}) fs::create_directories(f);
        platform::set_registry_folder((config_home / "orvix").string());
    }
    void TearDown() override {
        platform::set_registry_folder("");
        // Engines a failed run left behind are ended here, so they do not outlive the test.
        test::end_stray_engines();
        platform::close_window_registry();
        if (sealed) fs::permissions(prefix, fs::perms::owner_write, fs::perm_options::add);
        std::error_code ec;
        for (const auto& item : fs::recursive_directory_iterator(prefix, ec))
            fs::permissions(item.path(), fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, ec);
    }

    std::map<std::string, std::string> environment() const {
        std::map<std::string, std::string> env{{"ORVIX_DISPLAY", "headless"}, {"ORVIX_AUDIO", "null"},
                                               {"HOME", home.string()}, {"XDG_CONFIG_HOME", config_home.string()},
                                               {"XDG_DATA_HOME", data_home.string()}, {"ORVIX_CONFIG_HOME", ""},
                                               {"LANG", language}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}};
        if (!drives.empty()) env["ORVIX_DRIVES"] = drives;
        for (const auto& [name, value] : extra_environment) env[name] = value;
        return env;
    }
    // The installed program folder becomes read-only (chmod -R a-w) before the first start.
    void seal() {
        if (sealed) return;
        sealed = true;
        int code = -1;
        test::run_to_end("/bin/chmod", {"-R", "a-w", prefix.string()}, folder.path(), {}, code);
        ASSERT_EQ(code, 0);
    }
    std::unique_ptr<program_run> start(std::vector<std::string> arguments = {}, const std::string& out = "output") {
        seal();
        return std::make_unique<program_run>(prefix / "bin" / "orvix", arguments, folder.path(), environment(),
                                             folder.path() / out);
    }
    // The engine's way in: a set or get through the program's message server.
    std::string send(std::vector<std::string> request) {
        request.insert(request.begin(), "--send");
        int code = 0;
        // Until the program serves its channel a request fails at once: callers ask again.
        // The messenger gives up by itself and withdraws a request not taken: it is not ended halfway.
        return test::run_to_end(dir / "technik", request, folder.path(), environment(), code, 10s);
    }
    // A stored value as a get through the message server answers it.
    std::string value(const std::string& typ, const std::string& control, const std::string& property) {
        std::istringstream answer(send({"get", typ, control, property}));
        std::string line;
        for (int i = 0; i < 4; ++i) std::getline(answer, line);  // "get", "true", "0", the value
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    bool reaches_message_loop() {
        return eventually([&] { return send({"get", "Szene", "S_Main", "Status"}).find("\nopen\n") != std::string::npos; },
                          30s);
    }
    bool engines_gone() {
        return eventually([] { return !engine_runs(1) && !engine_runs(2); }, 10s);
    }
    void close_main_window() { send({"set", "Window", "W_MainScreen", "Command", "Close"}); }
    // A file of the program folder (the skin), changed before the first start.
    void write(const std::string& name, const std::string& content) {
        ASSERT_FALSE(sealed) << "the program folder is read-only once the program ran";
        put(dir / name, content);
    }
    static void put(const fs::path& file, const std::string& content) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    // Runs on an X display from here on: the program, and this test's look-ups of its windows.
    void use_display(const std::string& display) {
        extra_environment = {{"ORVIX_DISPLAY", ""}, {"DISPLAY", display}};
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("ORVIX_DISPLAY");
    }
    // Where the program keeps the user's settings and lists.
    fs::path settings() const { return config_home / "orvix"; }
    fs::path lists() const { return data_home / "orvix"; }
    fs::path music() const { return home / "Music"; }

    runtime_folder runtime;
    test::kernel_scope scope;
    test::temp_folder folder;
    fs::path prefix = folder.path() / "installed";
    fs::path dir = prefix / "lib" / "orvix";
    fs::path home = folder.path() / "home";
    fs::path config_home = home / "config";
    fs::path data_home = home / "data";
    bool sealed = false;
    std::string language = "C";
    std::string drives;  // extra drives, as ORVIX_DRIVES names them
    std::map<std::string, std::string> extra_environment;
};

TEST_F(program, runs_on_its_default_skin_and_shuts_down_in_order) {
    put(settings() / "debug", "");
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
    send({"set", "Button", "B_Stop", "CallFunction", "true"});
    EXPECT_TRUE(eventually([&] { return stops() == 2; }, 5s)) << run->output();

    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
    const std::string out = run->output();
    auto saved = out.find("S_Main -> control::set ( Engine , save )");
    auto deleted = out.find("W_MainScreen -> control::set ( Engine , delete )");
    ASSERT_NE(saved, std::string::npos) << out;
    EXPECT_LT(saved, deleted);
    // The window's width as the skin gives it, kept for the next start.
    EXPECT_NE(read_file(settings() / "config" / "S_Main.pcd").find("Szene.S_Main.Window.Width=800\r\n"),
              std::string::npos);
    EXPECT_TRUE(engines_gone());
}

// Installed read-only: the first start keeps everything it writes in the user's folders.
TEST_F(program, a_first_start_from_a_read_only_install_writes_only_below_the_users_folders) {
    seal();
    const auto installed = files_below(prefix);
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
    EXPECT_TRUE(files_below(prefix) == installed) << "the program folder changed";
    std::set<std::string> beside;
    for (const auto& item : fs::directory_iterator(folder.path())) beside.insert(item.path().filename().string());
    EXPECT_EQ(beside, (std::set<std::string>{"installed", "home", "output"}));
    for (const fs::path& written : {settings() / "config" / "S_Main.pcd", settings() / "language",
                                    settings() / "texte.txt", lists() / "temp.m3u"})
        EXPECT_TRUE(fs::exists(written)) << written;
    EXPECT_TRUE(fs::is_directory(music()));
    EXPECT_EQ(run->output().find("MISSING"), std::string::npos) << run->output();
}

// A locale without a text table of its own shows the English texts, now and later.
TEST_F(program, a_language_without_texts_falls_back_to_english) {
    language = "fr_FR.UTF-8";
    for (const char* out : {"first", "later"}) {
        SCOPED_TRACE(out);
        auto run = start({}, out);
        ASSERT_TRUE(reaches_message_loop()) << run->output();
        EXPECT_NE(send({"get", "Texte", "T_Texte", "DownloadUpdate.Text"}).find("newer version"), std::string::npos);
        close_main_window();
        ASSERT_EQ(run->wait(15s), 0) << run->output();
        EXPECT_EQ(read_file(settings() / "language"), "en\r\n");
    }
}

// The user's edit of the copied texts stays over restarts; an upgrade that brings new texts
// in the program folder replaces them once.
TEST_F(program, edited_texts_survive_a_restart_and_an_upgrade_brings_its_own) {
    const auto shown = [&](const char* out) {
        auto run = start({}, out);
        EXPECT_TRUE(reaches_message_loop()) << run->output();
        const std::string text = value("Texte", "T_Texte", "DownloadUpdate.Text");
        close_main_window();
        EXPECT_EQ(run->wait(15s), 0) << run->output();
        return text;
    };
    const std::string original = shown("first");
    ASSERT_NE(original.find("newer version"), std::string::npos);
    // The text's line, below its key, changed.
    const auto replaced = [](std::string texts, const std::string& line) {
        const auto at = texts.find("$MSG_DOWNLOADUPDATE");
        if (at == std::string::npos) return texts;
        const auto from = texts.find('\n', at) + 1;
        return texts.replace(from, texts.find_first_of("\r\n", from) - from, line);
    };
    const std::string edited = replaced(read_file(settings() / "texte.txt"), "My own question");
    ASSERT_NE(edited, read_file(settings() / "texte.txt")) << "no text to edit";
    put(settings() / "texte.txt", edited);
    EXPECT_EQ(shown("again"), "My own question");
    EXPECT_EQ(shown("once more"), "My own question");

    // The upgrade: the installed folder gets a new table.
    int code = -1;
    test::run_to_end("/bin/chmod", {"-R", "u+w", prefix.string()}, folder.path(), {}, code);
    put(dir / "lang" / "texte.en", replaced(read_file(dir / "lang" / "texte.en"), "A newer question"));
    test::run_to_end("/bin/chmod", {"-R", "a-w", prefix.string()}, folder.path(), {}, code);
    EXPECT_EQ(shown("upgraded"), "A newer question");
}

TEST_F(program, a_first_start_opens_the_explorer_at_the_music_folder_and_a_later_choice_wins) {
    put(music() / "song.mp3", "");
    struct row {
        const char* out;
        const char* shown;  // the folder the explorer's list shows
    } rows[] = {{"first", "M:"}, {"later", "C:"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.out);
        auto run = start({}, r.out);
        ASSERT_TRUE(reaches_message_loop()) << run->output();
        send({"set", "Bitmap", "BM_OpenExplorer", "CallFunction", "true"});
        ASSERT_TRUE(eventually([&] { return value("Szene", "S_Explorer", "Status") == "open"; }, 5s)) << run->output();
        EXPECT_EQ(value("ExplorerLister", "C_ExplorerLister", "Fill"), r.shown);
        EXPECT_EQ(value("Script", "PY_Options", "Option.LastListerPath"), std::string("0.") + r.shown);
        if (std::string(r.out) == "first") {
            send({"set", "ExplorerLister", "C_ExplorerLister", "Model", "Count"});
            EXPECT_EQ(value("ExplorerLister", "C_ExplorerLister", "Model"), "1");  // the song
            // The user's choice, kept for the next start.
            send({"set", "ExplorerTree", "C_Explorer", "Goto", "C:"});
            EXPECT_TRUE(eventually([&] { return value("ExplorerLister", "C_ExplorerLister", "Fill") == "C:"; }, 5s));
        }
        close_main_window();
        ASSERT_EQ(run->wait(15s), 0) << run->output();
        EXPECT_EQ(run->output().find("cannot find control database entry"), std::string::npos) << run->output();
    }
}

// A program folder that earlier versions wrote into: the user's folders take its files, once.
TEST_F(program, the_files_an_earlier_run_left_in_the_program_folder_are_taken_over_once) {
    const std::string song = platform::from_native((folder.path() / "kept.wav").string());
    write("temp.m3u", "#EXTM3U\r\n" + song + "\r\n");
    write("language", "de\r\n");
    write("texte.txt", read_file(dir / "lang" / "texte.de"));
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
    EXPECT_NE(read_file(lists() / "temp.m3u").find(song), std::string::npos) << read_file(lists() / "temp.m3u");
    EXPECT_EQ(read_file(settings() / "language"), "de\r\n");
    fs::remove(settings() / "language");
    auto again = start({}, "again");
    ASSERT_TRUE(reaches_message_loop()) << again->output();
    close_main_window();
    ASSERT_EQ(again->wait(15s), 0) << again->output();
    EXPECT_EQ(read_file(settings() / "language"), "en\r\n");
}

// One player per user and display: starts on other displays run players of their own, a
// second start on the same display hands over to its player.
TEST_F(program, each_display_has_a_player_of_its_own) {
    auto on = [&](const char* display) { extra_environment = {{"DISPLAY", display}}; };
    on(":91");
    auto a = start({}, "a");
    ASSERT_TRUE(reaches_message_loop()) << a->output();
    on(":92");
    auto b = start({}, "b");
    ASSERT_TRUE(reaches_message_loop()) << b->output();
    EXPECT_TRUE(a->running());
    on(":91.0");
    int code = -1;
    test::run_to_end(prefix / "bin" / "orvix", {}, folder.path(), environment(), code, 10s);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(a->running());
    EXPECT_TRUE(b->running());
    close_main_window();
    EXPECT_EQ(a->wait(15s), 0) << a->output();
    on(":92");
    close_main_window();
    EXPECT_EQ(b->wait(15s), 0) << b->output();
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

TEST_F(program, the_main_window_shows_the_default_skin_and_its_cursors_on_a_display) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    const fs::path screen_folder = folder.path() / "screen";
    fs::create_directories(screen_folder);
    const test::xvfb server("800x600x24", {"-fbdir", screen_folder.string()});
    const std::string& display = server.name();
    ASSERT_FALSE(display.empty());

    put(settings() / "debug", "");
    use_display(display);
    auto started = start();
    program_run& run = *started;
    ASSERT_TRUE(reaches_message_loop()) << run.output();
    EXPECT_EQ(run.output().find("control typ : Bitmap missing"), std::string::npos) << run.output();
    // The window is centred on the screen. The backdrop's tile (data/tools/make_bitmaps.py)
    // fills it, the title strip's light band lies at its three lowest rows, the tile's base
    // colour shows in the right margin beside the playlist, and the title is drawn in light
    // blue-white near the top left.
    test::x_input hands(display);
    ASSERT_TRUE(hands.connected());
    std::optional<test::x_input::area> window;
    ASSERT_TRUE(eventually([&] { return (window = hands.window_area("Ombrel ORVIX")).has_value(); }, 10s));
    EXPECT_EQ(window->x, (800 - window->width) / 2);
    EXPECT_EQ(window->y, (600 - window->height) / 2);
    const int left = window->x, top = window->y;
    const int band = std::atoi(value("Bitmap", "BM_TitleStrip", "Height").c_str()) - 2;
    const int margin = window->width - 7;  // (margin + 120) % 8 != 0: off the tile's lines
    auto title_drawn = [&](const xvfb_screen& s) {
        for (int y = top + 8; y < top + band - 4; ++y)
            for (int x = left + 16; x < left + 300; ++x)
                if (s.pixel(x, y) >> 16 > 0xA0) return true;  // the strip's red stays below 0x30
        return false;
    };
    xvfb_screen screen;
    EXPECT_TRUE(eventually([&] {
        if (!screen.read(screen_folder / "Xvfb_screen0")) return false;
        return screen.pixel(left + 400, top + band) == 0x5A8CDCu &&
               screen.pixel(left + margin, top + 120) == ((margin + 120) % 8 ? 0x162254u : 0x1A2862u) &&
               title_drawn(screen);
    }, 10s)) << run.output();
    // The desktop knows the window: its class, its title in UTF-8, its process and its icon.
    std::vector<test::desktop_window> windows;
    EXPECT_TRUE(eventually([&] {
        windows = test::orvix_windows(display);
        return std::any_of(windows.begin(), windows.end(), [](auto& w) { return w.name == "Ombrel ORVIX"; });
    }, 5s));
    for (const test::desktop_window& w : windows) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.class_name, "ORVIX");
        EXPECT_EQ(w.pid, run.pid());
        EXPECT_EQ(w.icon_width, 32);
        EXPECT_EQ(w.icon_height, 32);
        EXPECT_EQ(w.icon_centre, 0xFF325AAAL);  // the blue disc of data/orvix.bmp
        EXPECT_TRUE(w.closes_by_message);
    }
    // The skin's cursors (data/tools/make_cursors.py) under the pointer: the four-way arrow
    // over the title strip, the animated seek arrow over the song position. A window shows a
    // new cursor from the pointer's next move on, so the pointer keeps moving.
    test::cursor_picture cursor;
    auto cursor_at = [&](int x, int y, int hot_y, auto shows) {
        int step = 0;
        return eventually([&] {
            hands.move(left + x + step++ % 2, top + y);
            cursor = test::shown_cursor(display);
            return cursor.width == 32 && cursor.hot_x == 16 && cursor.hot_y == hot_y && shows();
        }, 5s);
    };
    EXPECT_TRUE(cursor_at(200, 28, 16, [&] { return cursor.pixel(16, 16) == 0xFFFFFFFFu && cursor.pixel(0, 0) == 0; }))
        << cursor.width << " x " << cursor.height << " at " << cursor.hot_x << ", " << cursor.hot_y;
    // The seek arrow's band runs down its shaft: white at a pixel in one step, orange in another.
    const int slider_x = std::atoi(value("MultiBitmap", "MBM_POSITION", "X").c_str()) + 10;
    const int slider_y = std::atoi(value("MultiBitmap", "MBM_POSITION", "Y").c_str()) + 6;
    EXPECT_TRUE(cursor_at(slider_x, slider_y, 30, [&] { return cursor.pixel(16, 10) == 0xFFFFFFFFu; }))
        << cursor.width << " x " << cursor.height << " at " << cursor.hot_x << ", " << cursor.hot_y;
    EXPECT_TRUE(cursor_at(slider_x, slider_y, 30, [&] { return cursor.pixel(16, 10) == 0xFFFF8C00u; }));
    close_main_window();
    EXPECT_EQ(run.wait(15s), 0) << run.output();
}

TEST_F(program, a_lost_display_shuts_down_in_order) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    test::xvfb server("800x600x24");
    const std::string& display = server.name();
    ASSERT_FALSE(display.empty());
    use_display(display);
    auto started = start();
    program_run& run = *started;
    ASSERT_TRUE(reaches_message_loop()) << run.output();

    server.kill();
    ASSERT_EQ(run.wait(15s), 0) << run.output();
    EXPECT_NE(run.output().find("the connection to the X display was lost"), std::string::npos) << run.output();
    EXPECT_TRUE(fs::exists(settings() / "config" / "S_Main.pcd"));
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

// A user's songs: silent WAV files of one second in a folder of their own, named in the
// Windows form the player keeps ("PlayingFile" shows them in lower case). The engine's
// silent output keeps time, so each song reports its progress before its end, as on a device.
class playing : public program {
protected:
    std::string song(const std::string& name, int seconds = 1) {
        const fs::path native = folder.path() / "songs" / name;
        fs::create_directories(native.parent_path());
        std::ofstream(native, std::ios::binary)
            << test::wave_bytes(1, 2, 44100, 16, std::string(std::size_t(176400) * seconds, '\0'));
        return platform::from_native(native.string());
    }
    // The playing song's path as the player command keeps it ("-" when none).
    std::string playing_now() { return value("PlayerCommand", "PC_PlayerCommand", "PlayingFile"); }
    void press(const char* typ, const char* control) { send({"set", typ, control, "CallFunction", "true"}); }
    static std::string lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    static int count(const std::string& text, const std::string& line) {
        int n = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }
};

TEST_F(playing, a_file_handed_over_joins_the_playlist_and_plays) {
    const std::string first = song("first.wav"), handed = song("Handed Over.wav");
    put(lists() / "temp.m3u", "#EXTM3U\r\n" + first + "\r\n");
    auto run = start({(folder.path() / "songs" / "Handed Over.wav").string()});
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    EXPECT_TRUE(eventually([&] { return playing_now() == lower(handed); }, 5s)) << run->output();
    // Kept after the list that was there, in the playlist's own working copy.
    // The working copy names its songs by their native paths.
    const std::string list = lower(read_file(lists() / "temp.m3u"));
    const auto kept = list.find(lower(platform::to_native(first))), added = list.find(lower(platform::to_native(handed)));
    EXPECT_NE(kept, std::string::npos) << list;
    EXPECT_NE(added, std::string::npos) << list;
    EXPECT_LT(kept, added) << list;
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
}

TEST_F(playing, at_the_end_of_a_song_the_next_entry_of_the_playlist_plays_up_to_the_last) {
    put(settings() / "debug", "");
    const std::string a = song("a.wav"), b = song("b.wav"), c = song("c.wav");
    put(lists() / "temp.m3u", "#EXTM3U\r\n" + a + "\r\n" + b + "\r\n" + c + "\r\n");
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    // From the second entry on: the first is not played again, the last is followed by nothing.
    send({"set", "PlayerCommand", "PC_PlayerCommand", "PlayModel", "C_PlaylistFileLister.1"});
    const std::string plays = "PC_PlayerCommand -> control::set ( PlayingFile , ";
    ASSERT_TRUE(eventually([&] { return count(run->output(), plays + lower(c) + " )") == 1; }, 10s))
        << run->output();
    // The end of the last song reaches the script, which has nothing to add.
    EXPECT_TRUE(eventually([&] { return count(run->output(), "PY_Player -> control::set ( NextSong , true )") == 2; },
                           5s))
        << run->output();
    const std::string out = run->output();
    EXPECT_EQ(count(out, plays + lower(a) + " )"), 0) << out;
    EXPECT_EQ(count(out, plays + lower(b) + " )"), 1) << out;
    EXPECT_LT(out.find(plays + lower(b)), out.find(plays + lower(c)));
    EXPECT_EQ(count(out, "playmodel from C_PlaylistFileLister"), 2) << out;
    EXPECT_EQ(out.find("Traceback"), std::string::npos) << out;
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
}

TEST_F(playing, the_transport_buttons_walk_through_the_playlist) {
    // Songs long enough that none ends during the test.
    const std::string a = song("a.wav", 5), b = song("b.wav", 5), c = song("c.wav", 5);
    put(lists() / "temp.m3u", "#EXTM3U\r\n" + a + "\r\n" + b + "\r\n" + c + "\r\n");
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    struct step {
        const char* button;
        std::string plays;
    };
    const step steps[] = {
        {"B_Play", lower(a)},     // nothing played yet: the first entry
        {"B_Forward", lower(b)},  {"B_Forward", lower(c)},
        {"B_Forward", lower(c)},  // past the last entry nothing new starts
        {"B_Back", lower(b)},     {"B_Stop", "-"},
        {"B_Play", lower(b)},     // again the song that played last
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.button);
        press("Button", s.button);
        EXPECT_TRUE(eventually([&] { return playing_now() == s.plays; }, 5s)) << playing_now();
    }
    EXPECT_EQ(run->output().find("Traceback"), std::string::npos) << run->output();
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
}

TEST_F(playing, a_song_chosen_in_the_explorer_plays_and_joins_the_playlist) {
    const std::string kept = song("kept.wav"), chosen = song("chosen.wav", 5);
    put(lists() / "temp.m3u", "#EXTM3U\r\n" + kept + "\r\n");
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    press("Bitmap", "BM_OpenExplorer");
    ASSERT_TRUE(eventually([&] { return send({"get", "Szene", "S_Explorer", "Status"}).find("\nopen\n") !=
                                        std::string::npos; }, 5s));
    // The user opens the songs' folder in the tree and picks the song in the list.
    send({"set", "ExplorerTree", "C_Explorer", "Goto", platform::from_native((folder.path() / "songs").string())});
    send({"set", "ExplorerLister", "C_ExplorerLister", "Goto", chosen});
    press("Bitmap", "BM_ExplorerPlay");
    EXPECT_TRUE(eventually([&] { return playing_now() == lower(chosen); }, 5s)) << run->output();
    EXPECT_NE(send({"get", "PlayerCommand", "PC_PlayerCommand", "PlayingLister"}).find("C_ExplorerLister"),
              std::string::npos);
    press("Bitmap", "BM_ExplorerAdd");
    auto listed = [&](const std::string& song) {
        return read_file(lists() / "temp.m3u").find(platform::to_native(song)) != std::string::npos;
    };
    EXPECT_TRUE(eventually([&] { return listed(chosen); }, 5s)) << read_file(lists() / "temp.m3u");
    EXPECT_TRUE(listed(kept)) << read_file(lists() / "temp.m3u");
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
}

TEST_F(program, the_progress_dialog_shows_the_jobs_title_over_the_main_window_and_closes) {
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    // What a long job does around its work.
    send({"set", "Progress", "P_Progress", "SetTitle", "Encoding songs"});
    send({"set", "Progress", "P_Progress", "Open", "none"});
    EXPECT_TRUE(eventually([&] {
        return send({"get", "Bitmap", "TO_ProgressTitle", "Text.Label"}).find("Encoding songs") != std::string::npos;
    }, 5s)) << run->output();
    EXPECT_NE(send({"get", "Dialog", "D_Dialog", "Current"}).find("S_Progress"), std::string::npos);
    send({"set", "Progress", "P_Progress", "Close", "true"});
    EXPECT_TRUE(eventually([&] { return send({"get", "Dialog", "D_Dialog", "Current"}).find("\nfalse") !=
                                        std::string::npos; }, 5s));
    const std::string out = run->output();
    EXPECT_EQ(out.find("blender crashed"), std::string::npos) << out;  // shown faded in, on top of its frame
    EXPECT_EQ(out.find("Traceback"), std::string::npos) << out;
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
}

TEST_F(program, a_termination_signal_shuts_down_in_order) {
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    kill(run->pid(), SIGTERM);
    ASSERT_EQ(run->wait(15s), 0) << run->output();
    EXPECT_TRUE(fs::exists(settings() / "config" / "S_Main.pcd"));
    EXPECT_TRUE(engines_gone());
}

TEST_F(program, a_second_start_hands_its_file_to_the_first_and_ends) {
    put(settings() / "debug", "");
    auto first = start();
    ASSERT_TRUE(reaches_message_loop()) << first->output();
    fs::create_directories(folder.path() / "songs");
    std::ofstream(folder.path() / "songs" / "a b.mp3") << "x";
    const std::string song = platform::from_native((folder.path() / "songs" / "a b.mp3").string());

    int code = -1;
    std::string second =
        test::run_to_end(prefix / "bin" / "orvix", {"a b.mp3"}, folder.path() / "songs", environment(), code, 10s);
    EXPECT_EQ(code, 0) << second;
    EXPECT_EQ(second.find("commander"), std::string::npos) << "the second start loaded the databases";
    // The first instance plays it: the player's state names the song (lower case, Windows form).
    std::string lower = song;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(eventually([&] {
        return send({"get", "PlayerCommand", "PC_PlayerCommand", "PlayingFile"}).find(lower) != std::string::npos;
    }, 5s)) << first->output();
    EXPECT_NE(first->output().find("PC_PlayerCommand -> control::set ( PlayShell , " + song + " )"), std::string::npos)
        << first->output();
    // The player took the hand-over and removed it: none is left for a later message.
    for (const auto& item : fs::directory_iterator(platform::private_runtime_folder()))
        EXPECT_FALSE(item.path().filename().string().starts_with("play")) << item.path();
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
    EXPECT_EQ(read_file(settings() / "language"), "de\r\n");
    EXPECT_EQ(read_file(settings() / "texte.txt"), read_file(dir / "lang" / "texte.de"));
    EXPECT_NE(read_file(settings() / "texte.txt"), read_file(dir / "lang" / "texte.en"));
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
        put(settings() / "config" / "PY_Options.pcd", std::string("Script.PY_Options.Option.Toggle.LinkMP3=") + link + "\r\n");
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

// The tool windows, reached from the main window's "Tools" menu.
class tools : public playing {
protected:
    std::string status(const std::string& scene) {
        const std::string answer = send({"get", "Szene", scene, "Status"});
        for (const char* word : {"open", "show", "hide", "closed"})
            if (answer.find(std::string("\n") + word + "\n") != std::string::npos) return word;
        return answer;
    }
    // A scene shows as "open" when it is made, as "show" when it is shown again.
    bool opened(const std::string& menu_entry, const std::string& scene) {
        press("Bitmap", "BM_OpenTools");
        press("Bitmap", menu_entry.c_str());
        return eventually([&] { return status(scene) == "open" || status(scene) == "show"; }, 5s);
    }
    // What no run of the default skin may print.
    static void expect_clean(const std::string& out) {
        for (const char* fault : {"missing", "MISSING", "Traceback", "crashed", "FATAL"})
            EXPECT_EQ(out.find(fault), std::string::npos) << fault << "\n" << out;
    }
};

TEST_F(tools, every_tool_window_opens_from_the_menu_and_closes) {
    put(settings() / "debug", "");
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    struct row {
        const char* entry;
        const char* scene;
        const char* close;
        const char* shows;  // a line of the log the opening writes
    };
    const row rows[] = {
        {"BM_OpenEqualizer", "S_Equalizer", "BM_CloseEqualizer", "SS_Equalizer -> control::set ( Visible , true )"},
        {"BM_OpenVisual", "S_VisualScreen", "BM_CloseVisual", "A_WaveVisual -> control::set ( Visible , start )"},
        {"BM_OpenEdit", "S_Edit", "BM_CloseEdit", "C_Wave -> control::set ( Visible , true )"},
        {"BM_OpenGrab", "S_Grab", "BM_CloseGrab", "C_Record -> control::set ( Visible , true )"},
        {"BM_OpenRadio", "S_Radio", "BM_CloseRadio", "B_Radio1 -> control::set ( State , Aktiv )"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.scene);
        ASSERT_TRUE(opened(r.entry, r.scene)) << run->output();
        EXPECT_EQ(status("S_Tools"), "hide");  // the menu closes behind its choice
        EXPECT_NE(run->output().find(r.shows), std::string::npos);
        press("Bitmap", r.close);
        EXPECT_TRUE(eventually([&] { return status(r.scene) == "hide"; }, 5s)) << status(r.scene);
    }
    // Closing the visualisation stopped the animation, opening it again starts it again; its
    // button switches the animations.
    const std::string start = "A_WaveVisual -> control::set ( Visible , start )";
    EXPECT_NE(run->output().find("A_WaveVisual -> control::set ( Visible , stop )"), std::string::npos);
    ASSERT_TRUE(opened("BM_OpenVisual", "S_VisualScreen"));
    EXPECT_TRUE(eventually([&] { return count(run->output(), start) == 2; }, 5s));
    press("Bitmap", "BM_SwitchAnimation");
    EXPECT_TRUE(eventually([&] { return run->output().find("PC_PlayerCommand -> control::set ( OnTrigger.Value , false )") !=
                                        std::string::npos; }, 5s));
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
    expect_clean(run->output());
}

TEST_F(tools, an_equalizer_preset_reaches_the_sound_control_and_is_kept) {
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    ASSERT_TRUE(opened("BM_OpenEqualizer", "S_Equalizer")) << run->output();
    const std::string rock = "0.7,0.65,0.55,0.45,0.4,0.45,0.55,0.65,0.7,0.7";
    press("Button", "B_EqRock");
    EXPECT_TRUE(eventually([&] { return value("Options", "O_SoundControl", "Option.EqualizerStyle.Value") == "Rock"; },
                           5s));
    EXPECT_EQ(value("Button", "B_EqRock", "State"), "Aktiv");
    EXPECT_EQ(value("Button", "B_EqFlat", "State"), "Passiv");
    EXPECT_EQ(value("SplineSlider", "SS_Equalizer", "Set"), rock);  // the curve shown
    // Closing the window keeps the choice: the next run's equalizer opens on it.
    press("Bitmap", "BM_CloseEqualizer");
    EXPECT_TRUE(eventually([&] { return read_file(settings() / "sound.txt").find("Option.EqualizerStyle.Value=Rock") !=
                                        std::string::npos; }, 5s))
        << read_file(settings() / "sound.txt");
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
    expect_clean(run->output());

    auto again = start({}, "again");
    ASSERT_TRUE(reaches_message_loop()) << again->output();
    ASSERT_TRUE(opened("BM_OpenEqualizer", "S_Equalizer")) << again->output();
    EXPECT_TRUE(eventually([&] { return value("Button", "B_EqRock", "State") == "Aktiv"; }, 5s));
    EXPECT_EQ(value("SplineSlider", "SS_Equalizer", "Set"), rock);
    close_main_window();
    ASSERT_EQ(again->wait(15s), 0) << again->output();
    expect_clean(again->output());
}

TEST_F(tools, a_chosen_song_opens_in_the_wave_editor) {
    put(settings() / "debug", "");
    const std::string two_seconds = song("two seconds.wav", 2);
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    // The player's edit command takes the song chosen in a list (the editor's "Load" button
    // names the playlist).
    send({"set", "ExplorerTree", "C_Explorer", "Goto", platform::from_native((folder.path() / "songs").string())});
    send({"set", "ExplorerLister", "C_ExplorerLister", "Goto", two_seconds});
    send({"set", "PlayerCommand", "PC_PlayerCommand", "WaveEdit", "C_ExplorerLister"});
    EXPECT_TRUE(eventually([&] { return status("S_Edit") == "open"; }, 5s)) << run->output();
    EXPECT_TRUE(eventually([&] { return value("Bitmap", "TO_EditLength", "Text.Label") == "00:00:02"; }, 5s))
        << run->output();
    EXPECT_NE(lower(run->output()).find("c_wave -> control::set ( loadfile , " + lower(two_seconds) + " )"),
              std::string::npos);
    // A file that is no song is refused, and the loaded one stays.
    put(folder.path() / "no song.wav", "not a wave");
    send({"set", "Script", "PY_EditSzene", "LoadFile", platform::from_native((folder.path() / "no song.wav").string())});
    EXPECT_EQ(value("Bitmap", "TO_EditLength", "Text.Label"), "00:00:02");
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
}

TEST_F(tools, the_tracks_of_a_simulated_cd_are_grabbed_into_the_archive) {
    put(settings() / "debug", "");
    const fs::path cd = folder.path() / "cd";
    fs::create_directories(cd);
    std::ofstream(cd / "toc.txt") << "track 1 00:02:00\ntrack 2 00:03:00\nleadout 00:04:00\n";
    for (const char* track : {"Track01.wav", "Track02.wav"})
        std::ofstream(cd / track, std::ios::binary) << test::wave_bytes(1, 2, 44100, 16, std::string(176400, '\1'));
    drives = "E=cdrom," + cd.string();
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    ASSERT_TRUE(opened("BM_OpenGrab", "S_Grab")) << run->output();
    press("Bitmap", "BM_Grab");
    const fs::path archive = music() / "New";
    EXPECT_TRUE(eventually([&] { return fs::exists(archive / "Track01.wav") && fs::exists(archive / "Track02.wav"); },
                           20s))
        << run->output();
    EXPECT_TRUE(eventually([&] { return read_file(archive / "Track02.wav").substr(0, 4) == "RIFF"; }, 5s));
    EXPECT_NE(run->output().find("TO_ProgressTitle -> control::set ( SetText , Grabbing the CD )"), std::string::npos);
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
}

// A user's music as Linux has it: names that Windows reserves beside their "_" twins, a
// linked folder, and a list written by hand with entries relative to itself.
class user_files : public playing {
protected:
    void SetUp() override {
        playing::SetUp();
        int fill = 1;
        for (const char* name : {"Who?.wav", "a*b.wav", "x\"y.wav", "Who_.wav", "a_b.wav", "x_y.wav"})
            song_file(tunes / name, fill++);
        song_file(folder.path() / "elsewhere" / "Linked.wav", fill);
        fs::create_directory_symlink(folder.path() / "elsewhere", tunes / "Linked");
        for (const char* kept : {"Copies", "Kept"}) fs::create_directories(tunes / kept);
        fs::create_directories(folder.path() / "lists");
        std::ofstream(folder.path() / "lists" / "mix.m3u", std::ios::binary)
            << "#EXTM3U\r\n../music/Who?.wav\r\n../music/a*b.wav\r\n../music/x\"y.wav\r\n"
               "../music/Linked/Linked.wav\r\n../music/gone.wav\r\n";
        // The default skin moves only the playlist tree's folders; these runs also move songs.
        put(settings() / "config" / "PC_Test.pcd", "PlayerCommand.PC_PlayerCommand.DragDrop.Move.Allow=all\r\n");
    }
    void song_file(const fs::path& native, int fill) {
        fs::create_directories(native.parent_path());
        std::ofstream(native, std::ios::binary)
            << test::wave_bytes(1, 2, 44100, 16, std::string(std::size_t(176400) * 3, char(fill)));
    }
    std::string win(const fs::path& native) const { return platform::from_native(native.string()); }
    // A drag from the explorer's song list onto its folder tree, as the DragDrop control
    // names its two ends when the button is let go; then the command the drop runs.
    void drop_on_explorer_tree(const char* command) {
        for (const auto& [property, value] : {std::pair{"Source.Typ", "ExplorerLister"}, {"Source.Name", "C_ExplorerLister"},
                                              {"Target.Typ", "ExplorerTree"}, {"Target.Name", "C_Explorer"}})
            send({"set", "DragDrop", "DND_MP3Player", property, value});
        send({"set", "PlayerCommand", "PC_PlayerCommand", command, "DND_MP3Player"});
    }
    // The explorer's list on the songs' folder, the song chosen in it; the tree on `tree_folder`.
    void choose_song(const fs::path& native, const fs::path& tree_folder) {
        send({"set", "ExplorerTree", "C_Explorer", "Goto", win(tree_folder)});
        send({"set", "ExplorerLister", "C_ExplorerLister", "Fill", win(native.parent_path())});
        send({"set", "ExplorerLister", "C_ExplorerLister", "Goto", win(native)});
        // Chosen, and drawn: a rename opens its field at the row's place.
        auto answer = [&](const std::string& question) {
            send({"set", "ExplorerLister", "C_ExplorerLister", "DragDrop", question});
            return value("ExplorerLister", "C_ExplorerLister", "DragDrop");
        };
        EXPECT_TRUE(eventually([&] { return answer("FullPath.0") == win(native) && answer("Y.0") != "$%$"; }, 5s));
    }
    int progress() { return std::atoi(value("MultiBitmap", "MBM_POSITION", "StepTo").c_str()); }
    // The song's row in the playlist's working copy.
    int row_of(const fs::path& native) {
        std::istringstream list(read_file(lists() / "temp.m3u"));
        int row = 0;
        for (std::string line; std::getline(list, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            if (line == native.string()) return row;
            ++row;
        }
        return -1;
    }
    // Plays the song from its row of the playlist and waits for its title and a rising position.
    void plays(const fs::path& native, const std::string& title) {
        SCOPED_TRACE(title);
        const int k = row_of(native);
        ASSERT_GE(k, 0) << read_file(lists() / "temp.m3u");
        send({"set", "PlayerCommand", "PC_PlayerCommand", "PlayModel", "C_PlaylistFileLister." + std::to_string(k)});
        EXPECT_TRUE(eventually([&] { return playing_now() == lower(win(native)); }, 5s)) << playing_now();
        EXPECT_TRUE(eventually([&] { return value("Bitmap", "TO_Title", "SetText") == title; }, 5s))
            << value("Bitmap", "TO_Title", "SetText");
        int first = 0;
        EXPECT_TRUE(eventually([&] { return (first = progress()) > 0; }, 5s));
        EXPECT_TRUE(eventually([&] { return progress() > first; }, 5s)) << first;
    }
    // Everything below the test's folder but the program's own and the run's XDG folders,
    // which are not read at all (the installed program is large).
    std::map<std::string, std::string> user_tree() {
        std::map<std::string, std::string> raw;
        for (const auto& top : fs::directory_iterator(folder.path())) {
            const std::string name = top.path().filename().string();
            if (name == "installed" || name == "home" || name.rfind("output", 0) == 0 || name.rfind("again", 0) == 0)
                continue;
            if (top.is_symlink()) {
                raw[name] = "link:" + fs::read_symlink(top.path()).string();
            } else if (top.is_directory()) {
                raw[name] = "folder";
                for (const auto& [below, what] : test::list_tree(top.path())) raw[name + "/" + below] = what;
            } else {
                raw[name] = "file:" + read_file(top.path());
            }
        }
        // Songs by their size and first distinct byte, so that a difference reads well.
        std::map<std::string, std::string> items;
        for (const auto& [name, what] : raw)
            items[name] = what.size() > 60 ? "song " + std::to_string(what.size()) + " " + std::to_string(int(what.back()))
                                           : what;
        return items;
    }

    fs::path tunes = folder.path() / "music";
};

TEST_F(user_files, songs_with_any_name_play_join_the_playlist_and_are_worked_on_as_chosen) {
    auto before = user_tree();
    auto run = start({(folder.path() / "lists" / "mix.m3u").string()});
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    // The list's entries are found below its own folder, the linked one included; the first
    // plays at once.
    EXPECT_TRUE(eventually([&] { return playing_now() == lower(win(tunes / "Who?.wav")); }, 5s)) << run->output();
    plays(tunes / "a*b.wav", "a*b");
    plays(tunes / "x\"y.wav", "x\"y");
    plays(tunes / "Linked" / "Linked.wav", "Linked");
    // A song that is not there stays in the list.
    EXPECT_NE(read_file(lists() / "temp.m3u").find((tunes / "gone.wav").string()), std::string::npos);

    // The twins are added from the explorer, each as itself.
    send({"set", "ExplorerTree", "C_Explorer", "Goto", win(tunes)});
    for (const char* name : {"Who_.wav", "a_b.wav"}) {
        send({"set", "ExplorerLister", "C_ExplorerLister", "Goto", win(tunes / name)});
        press("Bitmap", "BM_ExplorerAdd");
        EXPECT_TRUE(eventually([&] { return read_file(lists() / "temp.m3u").find((tunes / name).string()) != std::string::npos; },
                               5s))
            << read_file(lists() / "temp.m3u");
    }

    // Deleted from the explorer: into the trash, the twin stays.
    send({"set", "ExplorerLister", "C_ExplorerLister", "Goto", win(tunes / "x\"y.wav")});
    send({"set", "PlayerCommand", "PC_PlayerCommand", "Delete", "C_ExplorerLister"});
    const fs::path trash = data_home / "Trash" / "files";
    EXPECT_TRUE(eventually([&] { return fs::exists(trash / "x\"y.wav"); }, 5s)) << run->output();
    before.erase("music/x\"y.wav");
    EXPECT_EQ(user_tree(), before);
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();

    // The list survives the end of the run and comes back whole. This run is on a display,
    // where a name can be typed.
    const std::string saved = read_file(lists() / "temp.m3u");
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    test::xvfb server("800x600x24");
    ASSERT_FALSE(server.name().empty());
    use_display(server.name());
    auto again = start({}, "again");
    ASSERT_TRUE(reaches_message_loop()) << again->output();
    for (const char* name : {"Who?.wav", "a*b.wav", "Who_.wav", "a_b.wav"})
        plays(tunes / name, fs::path(name).stem().string());
    plays(tunes / "Linked" / "Linked.wav", "Linked");
    press("Bitmap", "BM_OpenExplorer");
    ASSERT_TRUE(eventually([&] { return value("Szene", "S_Explorer", "Status") == "open"; }, 5s)) << again->output();

    // Dropped on a folder of the tree: copied into it.
    choose_song(tunes / "Who?.wav", tunes / "Copies");
    drop_on_explorer_tree("Copy");
    EXPECT_TRUE(eventually([&] { return fs::exists(tunes / "Copies" / "Who?.wav"); }, 5s)) << again->output();
    before["music/Copies/Who?.wav"] = before.at("music/Who?.wav");
    // Moved into the folder the drop names.
    choose_song(tunes / "a*b.wav", tunes);
    send({"set", "ExplorerTree", "C_Explorer", "CommandTarget", win(tunes / "Kept")});
    drop_on_explorer_tree("Move");
    EXPECT_TRUE(eventually([&] { return fs::exists(tunes / "Kept" / "a*b.wav"); }, 5s)) << again->output();
    before["music/Kept/a*b.wav"] = before.at("music/a*b.wav");
    before.erase("music/a*b.wav");
    // Renamed in place with F2 in the song list: the typed name is cleaned to one that is not
    // taken, the twin stays. The keys reach the window under the pointer, and there the list
    // that has the focus. The edit field empties its "Relativ" once it is open (an empty value
    // is answered as "$%$").
    test::x_input hands(server.name());
    const auto main_window = hands.window_origin("Ombrel ORVIX");
    ASSERT_TRUE(main_window.has_value());
    hands.move(main_window->x + 240, main_window->y + 100);
    send({"set", "Window", "W_Explorer", "SetFokus", "C_ExplorerLister"});
    choose_song(tunes / "Who?.wav", tunes);
    send({"set", "TextEdit", "TE_TextEdit", "Relativ", "-"});
    hands.key("F2");
    EXPECT_TRUE(eventually([&] { return value("TextEdit", "TE_TextEdit", "Relativ") == "$%$"; }, 5s)) << again->output();
    hands.type("Who? live");
    hands.key("Return");
    EXPECT_TRUE(eventually([&] { return fs::exists(tunes / "Who_ live.wav"); }, 5s)) << again->output();
    before["music/Who_ live.wav"] = before.at("music/Who?.wav");
    before.erase("music/Who?.wav");
    close_main_window();
    ASSERT_EQ(again->wait(15s), 0) << again->output();
    EXPECT_EQ(read_file(lists() / "temp.m3u"), saved);
    EXPECT_EQ(user_tree(), before);
}

// A stream named on the command line goes to its server as it was given.
TEST_F(program, a_stream_given_as_an_argument_reaches_its_server) {
    test::http_test_server server(
        {{test::http_response("200 OK", std::string(4096, '\0'), "Content-Type: audio/mpeg\r\n"), test::http_reply::hang}});
    const std::string url = server.url("/radio/live.mp3");
    auto run = start({url});
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    EXPECT_TRUE(eventually([&] { return !server.requests().empty(); }, 10s)) << run->output();
    if (!server.requests().empty()) {
        EXPECT_EQ(server.requests()[0].rfind("GET /radio/live.mp3 ", 0), 0u) << server.requests()[0];
    }
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
}

TEST_F(tools, a_disc_taken_out_and_put_back_empties_and_refills_the_explorer_and_the_grab_tree) {
    const fs::path cd = folder.path() / "cd";
    fs::create_directories(cd);
    const std::string toc = "track 1 00:02:00\ntrack 2 00:03:00\nleadout 00:04:00\n";
    std::ofstream(cd / "toc.txt") << toc;
    drives = "E=cdrom," + cd.string();
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    press("Bitmap", "BM_OpenExplorer");
    ASSERT_TRUE(eventually([&] { return status("S_Explorer") == "open"; }, 5s)) << run->output();
    send({"set", "ExplorerTree", "C_Explorer", "Goto", "E:"});
    ASSERT_TRUE(opened("BM_OpenGrab", "S_Grab")) << run->output();
    auto rows = [&](const char* typ, const char* control) {
        send({"set", typ, control, "Model", "Count"});
        return value(typ, control, "Model");
    };
    // The explorer's list shows the tracks; the grab tree the drive and its tracks.
    auto shown = [&](const std::string& tracks, const std::string& grab_rows) {
        return eventually([&] { return rows("ExplorerLister", "C_ExplorerLister") == tracks &&
                                       rows("RecordTree", "C_Record") == grab_rows; }, 5s);
    };
    // The program hears of a change within two seconds.
    auto heard_of = [&](const std::function<void()>& change) {
        const int before = count(run->output(), "cdchange explorer");
        change();
        return eventually([&] { return count(run->output(), "cdchange explorer") > before; }, 2s);
    };
    ASSERT_TRUE(shown("2", "3"));

    EXPECT_TRUE(heard_of([&] { fs::remove(cd / "toc.txt"); }));
    EXPECT_TRUE(shown("0", "0")) << run->output();
    EXPECT_TRUE(heard_of([&] { std::ofstream(cd / "toc.txt") << toc; }));
    EXPECT_TRUE(shown("2", "3")) << run->output();
    close_main_window();
    ASSERT_EQ(run->wait(15s), 0) << run->output();
    expect_clean(run->output());
}

}  // namespace
}  // namespace orvix

namespace orvix {
namespace {

// The program killed outright: its engines end with it, within two seconds.
TEST_F(program, engines_end_with_a_killed_program) {
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    ASSERT_TRUE(eventually([] { return engine_runs(1) && engine_runs(2); }, 10s));
    const int technik = platform::find_window("OmbrelORVIX", "OmbrelORVIXw1").process;
    const int technik2 = platform::find_window("ThunderRT5Form", "OmbrelORVIXw2").process;
    kill(run->pid(), SIGKILL);
    run->wait(5s);
    EXPECT_TRUE(eventually([&] { return !platform::process_alive(technik) && !platform::process_alive(technik2); },
                           2500ms));
}

// A window socket left by a killed run is removed at the next start; an orderly end
// removes the program's own.
TEST_F(program, window_sockets_go_with_their_run) {
    const fs::path sockets = fs::path(scope.folder()) / "windows";
    fs::create_directories(sockets);
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const fs::path stale = sockets / std::to_string(ended);
    {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    auto run = start();
    ASSERT_TRUE(reaches_message_loop()) << run->output();
    const fs::path own = sockets / std::to_string(run->pid());
    EXPECT_TRUE(fs::exists(own));
    EXPECT_FALSE(fs::exists(stale));
    kill(run->pid(), SIGTERM);
    ASSERT_EQ(run->wait(15s), 0) << run->output();
    EXPECT_FALSE(fs::exists(own));
}

}  // namespace
}  // namespace orvix
