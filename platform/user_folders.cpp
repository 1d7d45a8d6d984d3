/*
 * Sends the paths the program writes beside itself to the user's XDG folders. find_user_folders
 * builds a folder set from the environment; use_user_folders makes the folders, stores the set in
 * one process-wide mapping and names the music folder as a drive. user_place consults that mapping
 * for every path and reroutes the names listed in written_items. take_over_program_files copies an
 * earlier run's files across once per user. Readers take the mapping's lock shared, and only
 * use_user_folders and stop_user_folders take it exclusively.
 */
#include "platform/user_folders.h"
#include "platform/settings_trouble.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "platform/paths.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Which user folder an item lands in; folder_of sends runtime and cache to the data folder while
// those are empty.
enum class place { config, data, music, runtime, cache };

// The items of the program folder that the program writes, by their first name.
struct written_item {
    const char* name;
    place where;
};
// Matched against the first component of a relative path only, without regard to case.
constexpr written_item written_items[] = {
    {"config", place::config},      {"language", place::config},    {"texte.txt", place::config},
    {"texte.stamp", place::config}, {"ombrel.html", place::config}, {"sound.txt", place::config},
    {"debug", place::config},       {"debug_log", place::config},   {"temp.m3u", place::data},
    {"cddb.db", place::data},       {"uptmp", place::cache},        {"records", place::data},
    {"Playlist", place::data},      {"Archive", place::music},      {"play", place::runtime},
    {"decode.wav", place::data},    {"burn.lst", place::data},      {"Ombrel", place::data},
};

// Windows names compare without regard to case.
bool same_name(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Equal only when both names end at the same index: "Config" matches "config", but "configx"
    // stops at i = 6 with b[6] == 0 and fails.
    return i == a.size() && !b[i];
}

// Null for any first name not in the table, which leaves the path unmapped.
const written_item* find_item(const std::string& first_name) {
    for (const auto& item : written_items)
        if (same_name(first_name, item.name)) return &item;
    return nullptr;
}

struct mapping {
    std::shared_mutex lock;
    user_folders folders;
};

// A function-local static, so the mapping exists from its first use and starts empty (no program
// folder, nothing mapped).
mapping& current() {
    static mapping m;
    return m;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// HOME first, then the password entry of the real user, then "/tmp" as a last resort.
std::string home_folder() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path, else the default below home.
std::string base_folder(const char* variable, const char* below_home) {
    std::string value = environment(variable);
    // A relative value is ignored: XDG_DATA_HOME="data" gives home + "/.local/share".
    if (!value.empty() && value[0] == '/') return value;
    return home_folder() + "/" + below_home;
}

// XDG_MUSIC_DIR="$HOME/Music" in user-dirs.dirs; "" when the file does not name one.
std::string music_folder_of(const std::string& user_dirs_file) {
    std::ifstream in(user_dirs_file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_MUSIC_DIR=\"";
        // Only lines that start exactly with the key count, and the first such line decides.
        if (line.rfind(key, 0) != 0) continue;
        const auto end = line.find('"', key.size());
        // An unclosed quote gives "" at once; later lines are not tried.
        if (end == std::string::npos) return "";
        std::string value = line.substr(key.size(), end - key.size());
        // "$HOME/Music" becomes home + "/Music"; any other value that is not absolute is refused.
        if (value.rfind("$HOME", 0) == 0) value = home_folder() + value.substr(5);
        return !value.empty() && value[0] == '/' ? value : "";
    }
    return "";
}

std::string folder_of(const user_folders& f, place where) {
    switch (where) {
    case place::config: return f.config;
    case place::data: return f.data;
    case place::music: return f.music;
    // find_user_folders leaves runtime empty, so "play" goes to the data folder unless the caller
    // sets a runtime folder.
    case place::runtime: return f.runtime.empty() ? f.data : f.runtime;
    case place::cache: return f.cache.empty() ? f.data : f.cache;
    }
    return "";
}

// The archive is the music folder itself; the other items keep their names below theirs.
std::string mapped(const user_folders& f, const written_item& item, const std::string& rest) {
    const std::string folder = folder_of(f, item.where);
    // "Archive/New" gives music + "/New", while "config/S_Main.pcd" gives config +
    // "/config/S_Main.pcd".
    if (item.where == place::music) return rest.empty() ? folder : folder + "/" + rest;
    return folder + "/" + item.name + (rest.empty() ? "" : "/" + rest);
}

// "M:" for the music folder, or the first free letter after "C:".
std::string free_drive_name() {
    drive_entry taken;
    if (!find_drive("M:", taken)) return "M:";
    for (char letter = 'D'; letter <= 'Z'; ++letter)
        if (!find_drive(std::string(1, letter) + ":", taken)) return std::string(1, letter) + ":";
    // Empty when D: to Z: are all taken; name_music_drive then adds no drive.
    return "";
}

void name_music_drive(const std::string& music) {
    for (const auto& d : drives())
        if (d.target == music) return;
    const std::string name = free_drive_name();
    // The drive's label is the folder's last name: "/home/u/Music" gives "Music".
    if (!name.empty()) set_drive({name, drive_kind::fixed, music, fs::path(music).filename().string()});
}

const char* const taken_over_mark = "taken-over";

}  // namespace

user_folders find_user_folders(const std::string& program_folder) {
    user_folders f;
    f.program = program_folder;
    const std::string config_home = base_folder("XDG_CONFIG_HOME", ".config");
    // config_home is kept apart because user-dirs.dirs is read from it, not from the orvix folder.
    f.config = config_home + "/orvix";
    f.data = base_folder("XDG_DATA_HOME", ".local/share") + "/orvix";
    f.cache = base_folder("XDG_CACHE_HOME", ".cache") + "/orvix";
    f.music = music_folder_of(config_home + "/user-dirs.dirs");
    if (f.music.empty()) f.music = home_folder() + "/Music";
    return f;
}

void use_user_folders(const user_folders& folders, bool make_folders) {
    for (const std::string* folder : {&folders.config, &folders.data, &folders.cache, &folders.music}) {
        // The runtime folder is never made here.
        if (!make_folders || folder->empty()) continue;
        std::error_code error;
        fs::create_directories(*folder, error);
        // Settings that cannot be kept are told at the start, not first when the run ends.
        if (error && folder == &folders.config) note_unwritable_settings(*folder, error.value());
    }
    {
        // The new set is in place before the drive is named.
        std::unique_lock guard(current().lock);
        current().folders = folders;
    }
    if (!folders.music.empty()) name_music_drive(folders.music);
}

bool remake_own_folder(const std::string& native_folder) {
    const user_folders folders = current_user_folders();
    const fs::path wanted = fs::path(native_folder).lexically_normal();
    for (const std::string* own : {&folders.config, &folders.data, &folders.cache}) {
        if (own->empty()) continue;
        fs::path base = fs::path(*own).lexically_normal();
        if (!base.has_filename()) base = base.parent_path();  // "a/b/" is "a/b"
        // Components compare whole, so /x/orvix contains /x/orvix/records but not /x/orvixx.
        if (std::mismatch(base.begin(), base.end(), wanted.begin(), wanted.end()).first != base.end()) continue;
        std::error_code ec;
        fs::create_directories(wanted, ec);
        // The first own folder that contains the path decides; the music folder never qualifies.
        return !ec;
    }
    return false;
}

void stop_user_folders() {
    std::unique_lock guard(current().lock);
    // An empty program folder makes user_place return every path unchanged.
    current().folders = {};
}

user_folders current_user_folders() {
    std::shared_lock guard(current().lock);
    // A copy, so the caller holds no lock while it uses the folders.
    return current().folders;
}

std::string made_cache_folder() {
    std::string folder = current_user_folders().cache;
    // Without a mapping, the folder comes from the environment; creation errors are ignored.
    if (folder.empty()) folder = find_user_folders("").cache;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::string music_drive() {
    const std::string music = current_user_folders().music;
    if (music.empty()) return {};
    for (const auto& d : drives())
        if (d.target == music) return d.name;
    return {};
}

std::string user_place(std::string native) {
    if (native.empty()) return native;
    std::shared_lock guard(current().lock);
    const user_folders& f = current().folders;
    // Without a mapping, every path stays as it is.
    if (f.program.empty()) return native;
    // The path below the program folder, or the relative path as it stands. Most paths are
    // elsewhere: they go back unchanged, without a copy.
    std::string_view inside = native;
    if (native[0] == '/') {
        std::string_view program = f.program;
        while (program.size() > 1 && program.back() == '/') program.remove_suffix(1);
        // Trailing slashes of the program folder are dropped (a lone "/" stays). The character
        // after the prefix must be '/': with program "/opt/orvix/", "/opt/orvix/temp.m3u" leaves
        // "temp.m3u", while "/opt/orvixx/a" and "/opt/orvix" itself come back unchanged.
        if (native.compare(0, program.size(), program) != 0 || native.size() <= program.size() ||
            native[program.size()] != '/')
            return native;
        inside.remove_prefix(program.size() + 1);
    }
    while (inside.substr(0, 2) == "./") inside.remove_prefix(2);
    const auto slash = inside.find('/');
    // "./Archive/New" has been reduced to "Archive/New" above; its first component "Archive" finds
    // the item, and "New" is passed on as the rest.
    const written_item* item = find_item(std::string(inside.substr(0, slash)));
    if (!item) return native;
    return mapped(f, *item, slash == std::string_view::npos ? std::string() : std::string(inside.substr(slash + 1)));
}

std::string fallback_work_folder() {
    std::string native = to_native("Ombrel");
    std::error_code failed;
    // A relative result is made absolute against the working folder and normalized before
    // from_native turns it back into Windows form.
    if (native[0] != '/') native = fs::absolute(native, failed).lexically_normal().string();
    return from_native(native);
}

void take_over_program_files() {
    const user_folders f = current_user_folders();
    if (f.program.empty() || f.config.empty()) return;
    const fs::path mark = fs::path(f.config) / taken_over_mark;
    std::error_code failed;
    // An error while checking for the mark also ends the take-over without copying.
    if (fs::exists(mark, failed) || failed) return;
    for (const auto& item : written_items) {
        // A hand-over or a download of a past run is stale.
        if (item.where == place::runtime || item.where == place::cache) continue;
        const fs::path from = fs::path(f.program) / item.name;
        if (!fs::exists(from, failed)) continue;
        const fs::path to = mapped(f, item, "");
        fs::create_directories(to.parent_path(), failed);
        // skip_existing keeps whatever the user's folders already hold; recursive copies whole
        // folders such as "Archive". Copy errors are ignored item by item.
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_existing, failed);
    }
    // The mark is written even when some copies failed, so the take-over is not tried again; it
    // holds the program folder's path.
    std::ofstream(mark) << f.program << '\n';
}

}  // namespace platform
