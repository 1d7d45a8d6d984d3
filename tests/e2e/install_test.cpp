// The program as `cmake --install --strip` puts it below a prefix: run paths, read-only files,
// the desktop's menu entry, and runs that write nothing below the prefix and leave nothing in
// shared memory.
#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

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
using test::read_file;

std::string run(const fs::path& program, const std::vector<std::string>& arguments, int& code,
                const std::map<std::string, std::string>& environment = {}) {
    return test::run_to_end(program, arguments, fs::temp_directory_path(), environment, code, 60s);
}

bool is_elf(const fs::path& file) { return read_file(file).rfind("\x7f" "ELF", 0) == 0; }

// The run paths ("RUNPATH" and "RPATH" lines) of a binary as readelf shows them.
std::vector<std::string> run_paths(const fs::path& file) {
    int code = -1;
    std::istringstream dynamic(run("/usr/bin/readelf", {"-d", file.string()}, code));
    std::vector<std::string> found;
    for (std::string line; std::getline(dynamic, line);)
        for (const char* kind : {"RUNPATH", "RPATH"})
            if (line.find(std::string("(") + kind + ")") != std::string::npos)
                found.push_back(kind + (" " + line.substr(line.find('['))));
    return found;
}

// The installation is made once for the whole group: the install itself takes seconds.
class installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new test::temp_folder;
        int code = -1;
        install_output_ = run(CMAKE_COMMAND, {"--install", ORVIX_BUILD_DIR, "--prefix", prefix().string(), "--strip"}, code);
        install_code_ = code;
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(install_code_, 0) << install_output_; }

    static fs::path prefix() { return root_->path() / "prefix dir"; }
    static fs::path folder() { return prefix() / "lib" / "orvix"; }

    static inline test::temp_folder* root_ = nullptr;
    static inline std::string install_output_;
    static inline int install_code_ = -1;
};

TEST_F(installed, binaries_search_only_their_own_folder_and_are_stripped) {
    int binaries = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder())) {
        if (!item.is_regular_file() || !is_elf(item.path())) continue;
        ++binaries;
        SCOPED_TRACE(item.path().string());
        EXPECT_EQ(run_paths(item.path()), std::vector<std::string>{"RUNPATH [$ORIGIN]"});
        int code = -1;
        const std::string sections = run("/usr/bin/readelf", {"-S", "-W", item.path().string()}, code);
        EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
    }
    EXPECT_GT(binaries, 0);
}

// What the tests add to the programs they start stays with the tests: no installed file knows
// a switch of theirs, nor the library they preload.
TEST_F(installed, holds_nothing_of_the_tests) {
    for (const auto& item : fs::recursive_directory_iterator(prefix())) {
        if (!item.is_regular_file()) continue;
        SCOPED_TRACE(item.path().string());
        const std::string bytes = read_file(item.path());
        for (const char* trace : {"ORVIX_TEST", "ORVIX_DIES_AFTER_RENAME", "dies_after_rename"})
            EXPECT_EQ(bytes.find(trace), std::string::npos) << trace;
    }
}

TEST_F(installed, every_file_is_read_only_and_programs_run) {
    const auto write_bits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const auto& item : fs::recursive_directory_iterator(prefix())) {
        if (!item.is_regular_file()) continue;
        SCOPED_TRACE(item.path().string());
        const auto perms = item.status().permissions();
        EXPECT_EQ(perms & write_bits, fs::perms::none);
        EXPECT_NE(item.path().filename(), "__pycache__");
    }
    for (const char* name : {"orvix", "technik", "technik2", "update"})
        EXPECT_EQ(fs::status(folder() / name).permissions() & fs::perms::all, static_cast<fs::perms>(0555)) << name;
    EXPECT_EQ(fs::read_symlink(prefix() / "bin" / "orvix"), "../lib/orvix/orvix");
}

TEST_F(installed, the_menu_entry_names_the_installed_program_and_its_icon) {
    const fs::path entry = prefix() / "share" / "applications" / "orvix.desktop";
    const std::string text = read_file(entry);
    // The prefix has a blank: the program's path is quoted as the entry's rules want.
    EXPECT_NE(text.find("\nExec=\"" + (prefix() / "bin" / "orvix").string() + "\" %F\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=orvix\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(prefix() / "share" / "icons" / "hicolor" / "scalable" / "apps" / "orvix.svg"));
    if (!fs::exists("/usr/bin/desktop-file-validate")) GTEST_SKIP() << "no desktop-file-validate";
    int code = -1;
    const std::string out = run("/usr/bin/desktop-file-validate", {entry.string()}, code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out, "");
}

// The objects in /dev/shm of a kernel scope, on the headless display.
std::vector<std::string> shared_objects(const std::string& scope) {
    std::vector<std::string> found;
    const std::string mark = "orvix." + std::to_string(getuid()) + "." + scope + "-";
    for (const auto& item : fs::directory_iterator("/dev/shm"))
        if (item.path().filename().string().rfind(mark, 0) == 0) found.push_back(item.path().filename());
    return found;
}

// A run of the installed program from a copy of its folder that it could write to (as root
// it could write to the installed one as well): it plays, changes an option and closes. The
// folder stays as it was, no shared memory is left, and the console stays quiet.
TEST_F(installed, a_run_writes_nothing_beside_the_program_and_leaves_no_shared_memory) {
    test::kernel_scope scope;
    const std::string scope_name = std::getenv("ORVIX_KERNEL_SCOPE");
    test::temp_folder user;
    const fs::path copy = user.path() / "program";
    fs::copy(folder(), copy, fs::copy_options::recursive);
    for (const auto& item : fs::recursive_directory_iterator(copy))
        fs::permissions(item.path(), fs::perms::owner_write, fs::perm_options::add);
    const auto before = test::list_tree(copy);
    const fs::path song = user.write("music/tone.wav", test::wave_bytes(1, 2, 44100, 16, std::string(44100 * 4, '\0')));
    for (const char* f : {"config", "data", "runtime", "cache", "home"}) fs::create_directories(user.path() / f);
    const std::map<std::string, std::string> env{
        {"ORVIX_DISPLAY", "headless"}, {"ORVIX_AUDIO", "null"}, {"DISPLAY", ""}, {"HOME", (user.path() / "home").string()},
        {"XDG_CONFIG_HOME", (user.path() / "config").string()}, {"XDG_DATA_HOME", (user.path() / "data").string()},
        {"XDG_CACHE_HOME", (user.path() / "cache").string()}, {"ORVIX_CONFIG_HOME", ""}};
    test::program_run player(copy / "orvix", {song.string()}, user.path(), env, user.path() / "output");
    const auto send = [&](std::vector<std::string> request) {
        request.insert(request.begin(), "--send");
        int code = 0;
        return test::run_to_end(copy / "technik", request, user.path(), env, code, 10s);  // it gives up by itself
    };
    ASSERT_TRUE(eventually([&] { return send({"get", "Szene", "S_Main", "Status"}).find("\nopen\n") != std::string::npos; },
                           30s))
        << player.output();
    send({"set", "Script", "PY_Options", "Option.Toggle.QuickTips", "false"});
    send({"set", "PlayerCommand", "PC_PlayerCommand", "PlayShell", song.string()});
    EXPECT_FALSE(shared_objects(scope_name).empty());
    send({"set", "Window", "W_MainScreen", "Command", "Close"});
    ASSERT_EQ(player.wait(30s), 0) << player.output();
    test::end_stray_engines();
    EXPECT_EQ(test::list_tree(copy), before);
    EXPECT_TRUE(eventually([&] { return shared_objects(scope_name).empty(); }, 5s))
        << ::testing::PrintToString(shared_objects(scope_name));
}

// Every change below a folder while it lives: an inotify watch on each of its folders.
class write_watch {
public:
    explicit write_watch(const fs::path& top) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        constexpr std::uint32_t changes = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                                          IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
        std::vector<fs::path> folders{top};
        for (const auto& item : fs::recursive_directory_iterator(top))
            if (item.is_directory() && !item.is_symlink()) folders.push_back(item.path());
        for (const auto& folder : folders) {
            const int wd = inotify_add_watch(fd_, folder.c_str(), changes);
            if (wd >= 0) folders_[wd] = folder;
        }
        watching_ = fd_ >= 0 && folders_.size() == folders.size();
    }
    ~write_watch() {
        if (fd_ >= 0) close(fd_);
    }
    bool watching() const { return watching_; }
    // "<path> <kind>" of each change since the last call.
    std::vector<std::string> changes() {
        std::vector<std::string> seen;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                const fs::path where = folders_[e->wd] / (e->len ? e->name : "");
                seen.push_back(where.string() + " " + kind(e->mask));
                at += sizeof(inotify_event) + e->len;
            }
        }
        return seen;
    }

private:
    static std::string kind(std::uint32_t mask) {
        const struct { std::uint32_t bit; const char* name; } kinds[] = {
            {IN_CREATE, "created"}, {IN_MODIFY, "written"}, {IN_CLOSE_WRITE, "closed after writing"},
            {IN_MOVED_TO, "moved in"}, {IN_MOVED_FROM, "moved away"}, {IN_DELETE, "deleted"},
            {IN_ATTRIB, "attributes changed"}, {IN_DELETE_SELF, "deleted"}, {IN_MOVE_SELF, "moved"}};
        std::string out;
        for (const auto& k : kinds)
            if (mask & k.bit) out += (out.empty() ? "" : ",") + std::string(k.name);
        return out.empty() ? "?" : out;
    }
    int fd_;
    bool watching_ = false;
    std::map<int, fs::path> folders_;
};

// The installed program itself, watched: on a private X display a user starts it on a song,
// saves the playlist through the save dialog, changes an option and closes it. Nothing below
// the prefix changes (as root nothing would stop a write), the playlist is where the user
// chose, and no shared memory is left.
TEST_F(installed, a_run_that_plays_saves_a_playlist_and_sets_an_option_changes_nothing_below_the_prefix) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    test::kernel_scope scope;
    const std::string scope_name = std::getenv("ORVIX_KERNEL_SCOPE");
    test::temp_folder user;
    const fs::path song = user.write("music/tone.wav", test::wave_bytes(1, 2, 44100, 16, std::string(44100 * 40, '\0')));
    const fs::path list = user.path() / "lists" / "mine.m3u";
    for (const char* f : {"config", "data", "cache", "home", "lists"}) fs::create_directories(user.path() / f);
    test::xvfb server("800x600x24");
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    test::x_input hands(server.name());
    ASSERT_TRUE(hands.connected());
    const std::map<std::string, std::string> env{
        {"DISPLAY", server.name()}, {"ORVIX_DISPLAY", ""}, {"ORVIX_AUDIO", "null"}, {"LANG", "C"}, {"LC_ALL", ""},
        {"HOME", (user.path() / "home").string()}, {"XDG_CONFIG_HOME", (user.path() / "config").string()},
        {"XDG_DATA_HOME", (user.path() / "data").string()}, {"XDG_CACHE_HOME", (user.path() / "cache").string()},
        {"ORVIX_CONFIG_HOME", ""}};
    write_watch watch(prefix());
    ASSERT_TRUE(watch.watching());

    test::program_run player(prefix() / "bin" / "orvix", {song.string()}, user.path(), env, user.path() / "output");
    const auto send = [&](std::vector<std::string> request) {
        request.insert(request.begin(), "--send");
        int code = 0;
        return test::run_to_end(folder() / "technik", request, user.path(), env, code, 10s);  // it gives up by itself
    };
    const auto value = [&](const std::string& typ, const std::string& name, const std::string& property) {
        std::istringstream answer(send({"get", typ, name, property}));
        std::string line;
        for (int i = 0; i < 4; ++i) std::getline(answer, line);  // "get", "true", "0", the value
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    };
    ASSERT_TRUE(eventually([&] { return value("Szene", "S_Main", "Status") == "open"; }, 30s)) << player.output();
    ASSERT_TRUE(eventually([&] { return hands.window_origin("Ombrel ORVIX").has_value(); }, 10s)) << player.output();
    ASSERT_TRUE(eventually(
        [&] { return value("PlayerCommand", "PC_PlayerCommand", "PlayingFile").find("tone.wav") != std::string::npos; },
        10s))
        << player.output();
    EXPECT_FALSE(shared_objects(scope_name).empty());

    // The playlist's save button, then the dialog as a user fills it in.
    send({"set", "Button", "B_SaveList", "CallFunction", "true"});
    ASSERT_TRUE(eventually([&] { return hands.window_area("Save As").has_value(); }, 10s)) << player.output();
    hands.key("a", {"Control"});
    hands.type(list.string());
    hands.key("Return");
    ASSERT_TRUE(eventually([&] { return fs::exists(list); }, 10s)) << player.output();
    EXPECT_NE(read_file(list).find("tone.wav"), std::string::npos) << read_file(list);

    send({"set", "Script", "PY_Options", "Option.Toggle.QuickTips", "false"});
    send({"set", "Window", "W_MainScreen", "Command", "Close"});
    ASSERT_EQ(player.wait(30s), 0) << player.output();
    test::end_stray_engines();
    EXPECT_EQ(watch.changes(), std::vector<std::string>{}) << player.output();
    EXPECT_TRUE(eventually([&] { return shared_objects(scope_name).empty(); }, 5s))
        << ::testing::PrintToString(shared_objects(scope_name));
}

// The switches answer at once and never start a player.
TEST_F(installed, help_and_version_answer_and_end) {
    test::kernel_scope scope;
    const std::string scope_name = std::getenv("ORVIX_KERNEL_SCOPE");
    test::temp_folder user;
    const std::map<std::string, std::string> env{{"ORVIX_DISPLAY", "headless"}, {"ORVIX_AUDIO", "null"},
                                                 {"HOME", user.path().string()},
                                                 {"XDG_CONFIG_HOME", (user.path() / "config").string()},
                                                 {"XDG_DATA_HOME", (user.path() / "data").string()}};
    const struct { const char *word, *starts; } rows[] = {{"--help", "Usage: orvix"}, {"--version", "ORVIX"}};
    for (const auto& r : rows) {
        int code = -1;
        const std::string out = test::run_to_end(prefix() / "bin" / "orvix", {r.word}, user.path(), env, code, 10s);
        EXPECT_EQ(code, 0) << r.word;
        EXPECT_EQ(out.rfind(r.starts, 0), 0u) << out;
        EXPECT_TRUE(shared_objects(scope_name).empty()) << r.word;
    }
    EXPECT_FALSE(fs::exists(user.path() / "config")) << "a player started";
}

}  // namespace
}  // namespace orvix
