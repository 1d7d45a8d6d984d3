#include "app/desktop_link.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/program_output.h"
#include "platform/user_folders.h"

namespace orvix {
namespace {

namespace fs = std::filesystem;

const std::string entry_name = "orvix.desktop";

struct media_type {
    const char* ext;
    const char* type;
};
constexpr media_type media_types[] = {
    {".mp3", "audio/mpeg"}, {".wav", "audio/x-wav"}, {".m3u", "audio/x-mpegurl"}};

// The user's XDG folders (the orvix folders below them lose their last name).
fs::path config_home() { return fs::path(platform::find_user_folders("").config).parent_path(); }
fs::path data_home() { return fs::path(platform::find_user_folders("").data).parent_path(); }
fs::path links_file() { return config_home() / "orvix" / "desktop-links"; }
fs::path entry_file() { return data_home() / "applications" / entry_name; }

// Media type -> the default it had before ORVIX took it ("" for none), one "type=entry" a line.
using link_table = std::map<std::string, std::string>;

link_table read_links() {
    link_table links;
    std::ifstream in(links_file());
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) links[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return links;
}

bool write_links(const link_table& links) {
    std::string text;
    for (const auto& [type, previous] : links) text += type + "=" + previous + "\n";
    if (links.empty()) return platform::delete_path(links_file().string()) || !fs::exists(links_file());
    std::error_code ignored;
    fs::create_directories(links_file().parent_path(), ignored);
    return platform::write_file(links_file().string(), text);
}

std::string query_default(const std::string& type) {
    std::string out;
    if (platform::run_program("xdg-mime", {"query", "default", type}, out) != 0) return "";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool set_default(const std::string& entry, const std::string& type) {
    std::string out;
    return platform::run_program("xdg-mime", {"default", entry, type}, out) == 0;
}

// Takes our line for the type out of the user's mimeapps.list, so the default that was there
// (the user's or the system's) applies again.
bool forget_our_default(const std::string& type) {
    const fs::path list = config_home() / "mimeapps.list";
    std::ifstream in(list);
    if (!in) return true;
    std::string text, line;
    bool defaults = false, changed = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') defaults = line.rfind("[Default Applications]", 0) == 0;
        if (defaults && line.rfind(type + "=" + entry_name, 0) == 0) {
            changed = true;
            continue;
        }
        text += line + "\n";
    }
    return !changed || platform::write_file(list.string(), text);
}

// A desktop entry's Exec program: bare unless it holds a character that the entry's quoting
// reserves (xdg-mime passes over an entry whose program is quoted without need); then quoted, with `"`, `` ` ``, `$` and `\` escaped inside the quotes, and every
// `\` escaped once more for the value's own escapes. `%` is doubled either way.
std::string exec_argument(const std::string& path) {
    constexpr std::string_view reserved = " \t\"'\\><~|&;$*?#()`";
    std::string value;
    for (char c : path) value += c == '%' ? std::string("%%") : std::string(1, c);
    if (value.find_first_of(reserved) == std::string::npos) return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '\\') out += "\\\\\\\\";
        else if (c == '"' || c == '`' || c == '$') out += std::string("\\\\") + c;
        else out += c;
    }
    return out + "\"";
}

// Menus and "open with" lists read the folder's mimeinfo.cache; it is made anew where the
// desktop's tool is installed (a failure leaves the defaults, which xdg-mime keeps, alone).
void refresh_desktop_database() {
    std::string out;
    platform::run_program("update-desktop-database", {entry_file().parent_path().string()}, out);
}

// The entry names the linked types only: the desktop offers an entry for every type it names.
bool write_entry(const std::string& program, const link_table& links) {
    if (links.empty()) {
        const bool removed = platform::delete_path(entry_file().string()) || !fs::exists(entry_file());
        if (removed) refresh_desktop_database();
        return removed;
    }
    std::vector<std::string> types;
    for (const auto& [type, previous] : links) types.push_back(type);
    const std::string entry = desktop_entry_text(program, types);
    if (entry.empty()) return false;
    std::ifstream old(entry_file(), std::ios::binary);
    const std::string current((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (current == entry) return true;
    std::error_code ignored;
    fs::create_directories(entry_file().parent_path(), ignored);
    if (!platform::write_file(entry_file().string(), entry)) return false;
    refresh_desktop_database();
    return true;
}

bool link(const std::string& type, const std::string& program, link_table& links) {
    if (links.count(type)) return write_entry(program, links);
    const std::string previous = query_default(type);
    links[type] = previous == entry_name ? "" : previous;
    if (write_entry(program, links) && set_default(entry_name, type)) return true;
    links.erase(type);
    write_entry(program, links);
    return false;
}

bool unlink(const std::string& type, const std::string& program, link_table& links) {
    const auto it = links.find(type);
    if (it == links.end()) return true;
    const std::string previous = it->second;
    links.erase(it);
    const bool entry_written = write_entry(program, links);
    if (!forget_our_default(type)) return false;
    if (!previous.empty() && query_default(type) != previous && !set_default(previous, type)) return false;
    return entry_written;
}

// xdg-mime is a shell script that can take seconds on a busy desktop: the links are made in
// order on a thread of their own, so that the options window never waits for them. What is
// queued when the program ends is still done.
class link_queue {
public:
    ~link_queue() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_one();
        if (worker_.joinable()) worker_.join();
    }

    void post(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::thread worker_;
};

}  // namespace

std::string desktop_media_type(const std::string& ext) {
    for (const auto& m : media_types)
        if (ext == m.ext) return m.type;
    return "";
}

std::string desktop_entry_text(const std::string& program, const std::vector<std::string>& types) {
    if (program.empty() || program.find_first_of("\r\n") != std::string::npos) return "";
    std::string listed;
    for (const auto& type : types) listed += type + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=ORVIX\n"
           "GenericName=Music Player\n"
           "Comment=Skinned music player and jukebox\n"
           "Icon=orvix\n"
           "Exec=" + exec_argument(program) + " %F\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;Player;\n"
           "MimeType=" + listed + "\n";
}

bool link_desktop_type(const std::string& ext, bool on, const std::string& program) {
    const std::string type = desktop_media_type(ext);
    if (type.empty()) return false;
    link_table links = read_links();
    const link_table before = links;
    const bool done = on ? link(type, program, links) : unlink(type, program, links);
    if (links != before && !write_links(links)) return false;
    return done;
}

void link_desktop_type_later(const std::string& ext, bool on, const std::string& program) {
    static link_queue queue;
    queue.post([=] { link_desktop_type(ext, on, program); });
}

}  // namespace orvix
