/*
 * Maps between the Windows-form paths the program uses and native paths, through a process-wide
 * table of drive letters that is built on first use from a default "C:" entry and the environment.
 * Readers take the table's shared lock and either copy entries or resolve a path while holding it.
 * Changers take the exclusive lock, release it, and only then call the registered listeners, so a
 * listener can read the table. to_native maps a drive letter or leading separator to that drive's
 * target, and from_native picks the drive with the longest target that holds a native path.
 */
#include "platform/paths.h"
#include "platform/user_folders.h"

#include "platform/cd_drive.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string_view>

namespace platform {
namespace {

// ASCII only; every non-letter byte comes back unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool starts_with_drive(const std::string& path) {
    return path.size() >= 2 && is_letter(path[0]) && path[1] == ':';
}

// Only the text is lower-cased, so `suffix` must be given in lower case: "D.CUE" matches ".cue".
bool ends_with_lower(const std::string& text, const char* suffix) {
    const std::string s = suffix;
    if (text.size() < s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = text[text.size() - s.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != s[i]) return false;
    }
    return true;
}

struct drive_table {
    std::shared_mutex lock;
    std::vector<drive_entry> entries;  // ordered by upper-case letter

    // Runs once, from the static in table(), so the environment is read at the first table access.
    drive_table() { fill_default(); }

    void fill_default() {
        // Replaces the whole table; environment entries for "C" then replace this default through
        // put.
        entries = {{"C:", drive_kind::fixed, "/", ""}};
        if (const char* env = std::getenv("ORVIX_DRIVES")) parse(env);
    }

    void put(drive_entry e) {
        // Finds the first entry whose letter is not below the new one. With C and E in the table,
        // D goes in before E, and "c:" replaces C. This keeps the letter order without sorting.
        auto it = std::find_if(entries.begin(), entries.end(), [&](const drive_entry& x) {
            return upper(x.name[0]) >= upper(e.name[0]);
        });
        if (it != entries.end() && upper(it->name[0]) == upper(e.name[0]))
            *it = std::move(e);
        else
            entries.insert(it, std::move(e));
    }

    bool parse(const std::string& text);
};

drive_table& table() {
    static drive_table t;
    return t;
}

// Accepts "d" or "d:" in either case; set_drive and parse_entry add the colon to "d".
bool valid_name(const std::string& name) {
    return (name.size() == 1 || (name.size() == 2 && name[1] == ':')) && is_letter(name[0]);
}

bool parse_kind(const std::string& text, drive_kind& kind) {
    static const struct { const char* name; drive_kind kind; } kinds[] = {
        {"fixed", drive_kind::fixed},   {"removable", drive_kind::removable},
        {"cdrom", drive_kind::cdrom},   {"remote", drive_kind::remote},
        {"other", drive_kind::other},
    };
    for (const auto& k : kinds)
        if (text == k.name) {
            kind = k.kind;
            return true;
        }
    return false;
}

// "D=cdrom,/dev/sr0" or "E=removable,/media/usb,STICK".
bool parse_entry(const std::string& text, drive_entry& e) {
    // A "," before the "=" is rejected. For "E=removable,/media/usb,STICK" this gives eq=1,
    // first=11 and last=22, so the kind is "removable", the target "/media/usb" and the label
    // "STICK".
    auto eq = text.find('=');
    auto first = text.find(',');
    if (eq == std::string::npos || first == std::string::npos || first < eq) return false;
    auto last = text.rfind(',');
    e.name = text.substr(0, eq);
    if (!parse_kind(text.substr(eq + 1, first - eq - 1), e.kind)) return false;
    if (last == first) {
        e.target = text.substr(first + 1);
    } else {
        e.target = text.substr(first + 1, last - first - 1);
        e.label = text.substr(last + 1);
    }
    // The name is checked only after the kind, so any failure leaves `e` partly filled, and the
    // caller then drops it.
    if (!valid_name(e.name) || e.target.empty()) return false;
    if (e.name.size() == 1) e.name += ':';
    return true;
}

bool drive_table::parse(const std::string& text) {
    bool ok = true;
    std::size_t pos = 0;
    // The `<=` reads a final item with no separator after it. Blank items, such as those left
    // between ";;" or by "\r\n", are skipped. A malformed item clears `ok` but does not stop the
    // loop.
    while (pos <= text.size()) {
        auto end = text.find_first_of(";\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(pos, end - pos);
        pos = end + 1;
        if (item.find_first_not_of(" \t") == std::string::npos) continue;
        drive_entry e;
        if (parse_entry(item, e))
            put(std::move(e));
        else
            ok = false;
    }
    return ok;
}

std::string with_slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// A CD drive that is a device or a disc image has no folder of its own.
bool without_folder(const drive_entry& e) {
    const cd_medium medium = cd_medium_of(e);
    return medium == cd_medium::device || medium == cd_medium::image;
}

std::string under_drive(const drive_entry& e, std::string_view windows_rest) {
    // A CD device or disc image has no folder to hold files, so nothing below it can be mapped.
    if (without_folder(e)) return "";
    const auto skip = windows_rest.find_first_not_of("/\\");
    // Leading separators are dropped, so target "/media/usb" with rest "\music\a.mp3" gives
    // "/media/usb/music/a.mp3". An empty rest, or one of only separators, gives the target itself.
    windows_rest.remove_prefix(skip == std::string_view::npos ? windows_rest.size() : skip);
    if (windows_rest.empty()) return e.target;
    std::string out;
    out.reserve(e.target.size() + 1 + windows_rest.size());
    out = e.target;
    // A target of "/" or one that already ends in "/" gets no second slash.
    if (out.empty() || out.back() != '/') out += '/';
    for (char c : windows_rest) out += c == '\\' ? '/' : c;
    return out;
}

// The drive of `letter` in the table, or null; the caller holds the table's lock.
const drive_entry* drive_of_letter(const drive_table& t, char letter) {
    for (const auto& e : t.entries)
        if (upper(e.name[0]) == upper(letter)) return &e;
    return nullptr;
}

// Copies the entry while the shared lock is held, so the caller keeps a valid copy after the lock
// is released.
bool lookup(char letter, drive_entry& out) {
    auto& t = table();
    std::shared_lock guard(t.lock);
    const drive_entry* e = drive_of_letter(t, letter);
    if (e) out = *e;
    return e != nullptr;
}

// The native path of `windows_rest` below the drive `letter`, made under the table's lock
// without copying the drive; "" when there is no such drive or it has no folder.
std::string under_letter(char letter, std::string_view windows_rest) {
    auto& t = table();
    std::shared_lock guard(t.lock);
    const drive_entry* e = drive_of_letter(t, letter);
    return e ? under_drive(*e, windows_rest) : "";
}

}  // namespace

cd_medium cd_medium_of(const drive_entry& drive) {
    if (drive.kind != drive_kind::cdrom) return cd_medium::none;
    // rfind with position 0 is a starts-with test.
    if (drive.target.rfind("/dev/", 0) == 0) return cd_medium::device;
    for (const char* image : {".cue", ".toc", ".nrg"})
        if (ends_with_lower(drive.target, image)) return cd_medium::image;
    return cd_medium::folder;
}

std::vector<drive_entry> drives() {
    auto& t = table();
    std::shared_lock guard(t.lock);
    // Returns a copy, so the caller can use it while other threads change the table.
    return t.entries;
}

struct table_listeners {
    std::mutex lock;  // held during calls, so a removed listener is never called afterwards
    // Ids start at 1 and only grow, so an id is never reused after its listener is removed.
    int next_id = 0;
    std::map<int, std::function<void()>> calls;
};

table_listeners& listeners() {
    static table_listeners l;
    return l;
}

void table_changed() {
    auto& l = listeners();
    std::lock_guard guard(l.lock);
    // Runs under the listeners' lock. This is why remove_drive_table_listener waits for a call in
    // progress, and why a removed listener is not called afterwards.
    for (auto& [id, call] : l.calls) call();
}

int add_drive_table_listener(std::function<void()> listener) {
    auto& l = listeners();
    std::lock_guard guard(l.lock);
    l.calls[++l.next_id] = std::move(listener);
    return l.next_id;
}

void remove_drive_table_listener(int id) {
    auto& l = listeners();
    std::lock_guard guard(l.lock);
    l.calls.erase(id);
}

bool set_drive(const drive_entry& entry) {
    if (!valid_name(entry.name) || entry.target.empty()) return false;
    drive_entry e = entry;
    if (e.name.size() == 1) e.name += ':';
    {
        auto& t = table();
        // The exclusive lock is released before table_changed, so listeners that call drives() do
        // not block on it.
        std::unique_lock guard(t.lock);
        t.put(std::move(e));
    }
    table_changed();
    return true;
}

bool remove_drive(const std::string& name) {
    if (name.empty()) return false;
    {
        auto& t = table();
        std::unique_lock guard(t.lock);
        // Matches on the first character of `name` only, ignoring case, so "d", "D:" and "D:\x"
        // all remove drive D.
        auto it = std::find_if(t.entries.begin(), t.entries.end(),
                               [&](const drive_entry& e) { return upper(e.name[0]) == upper(name[0]); });
        if (it == t.entries.end()) return false;
        t.entries.erase(it);
    }
    table_changed();
    return true;
}

bool load_drives(const std::string& text) {
    bool parsed;
    {
        auto& t = table();
        std::unique_lock guard(t.lock);
        // Entries are added to the current table, not used to replace it. Listeners are called
        // even when some entries were malformed.
        parsed = t.parse(text);
    }
    table_changed();
    return parsed;
}

void reset_drives() {
    {
        auto& t = table();
        std::unique_lock guard(t.lock);
        // Rebuilds the table from the default and reads the environment again.
        t.fill_default();
    }
    table_changed();
}

bool find_drive(const std::string& path, drive_entry& out) {
    // Only the first two characters are looked at, so "d:" and "D:\x" both find drive D.
    return starts_with_drive(path) && lookup(path[0], out);
}

std::string volume_label(const std::string& drive) {
    drive_entry e;
    if (!find_drive(drive, e)) return "";
    // For a cdrom drive a disc must be readable: without one the result is "", even when a label
    // is configured.
    if (e.kind != drive_kind::cdrom) return e.label;
    cd_contents disc;
    if (!read_cd_contents(e.name, disc)) return "";
    return disc.title.empty() ? e.label : disc.title;
}

namespace {

std::string through_drives(const std::string& path) {
    if (path.empty()) return "";
    bool separator_first = path[0] == '/' || path[0] == '\\';
    // "\\server\share" and "//server" are network paths and map to "".
    if (separator_first && path.size() > 1 && (path[1] == '/' || path[1] == '\\'))
        return "";  // a network path: no drive of ours
    if (path[0] == '/') return path;
    // "\Windows" is taken as below "C:", with the whole path as the rest; under_drive strips its
    // leading "\".
    if (path[0] == '\\') return under_letter('C', path);
    // "d:\x" passes "\x", and "d:x" passes "x"; both map below D's target.
    if (starts_with_drive(path)) return under_letter(path[0], std::string_view(path).substr(2));
    return with_slashes(path);
}

}  // namespace

// The program folder's written items live below the user's folders (user_folders.h).
std::string to_native(const std::string& path) { return user_place(through_drives(path)); }

std::string shown_path(const std::string& path) {
    // Only a letter, ":" and "\" start a drive path here. "C:" alone, or "C:/x", is shown
    // unchanged.
    const bool drive_path =
        path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
    if (!drive_path) return path;
    const std::string native = to_native(path);
    return native.empty() ? path : native;
}

bool in_native_form(const std::string& path) {
    // "//" starts a network path, never a native one the program keeps.
    return path.size() > 1 && path[0] == '/' && path[1] != '/' && path.find('\\') != std::string::npos;
}

// Examples: "lang/texte.de" gives "lang\texte.de", and with C at "/" and E at "/media/usb",
// "/media/usb/a.mp3" gives "E:\a.mp3".
std::string from_native(const std::string& path) {
    if (in_native_form(path)) return path;
    if (path.empty() || path[0] != '/') {
        std::string out = path;
        std::replace(out.begin(), out.end(), '/', '\\');
        return out;
    }
    const drive_entry* best = nullptr;
    std::size_t best_length = 0;
    auto& t = table();
    // Held to the end, because `best` points into the entries.
    std::shared_lock guard(t.lock);
    for (const auto& e : t.entries) {
        if (without_folder(e)) continue;
        std::string target = e.target;
        while (target.size() > 1 && target.back() == '/') target.pop_back();
        bool inside = target == "/" || path == target ||
                      (path.compare(0, target.size(), target) == 0 && path[target.size()] == '/');
        // The comparison is strict, so of two drives with targets of equal length the one with the
        // lower letter is kept.
        if (inside && (!best || target.size() > best_length)) {
            best = &e;
            best_length = target.size();
        }
    }
    if (!best) return path;
    // A length of 1 means the root "/". "/home/ann/a.mp3" then leaves "home/ann/a.mp3" and becomes
    // "C:\home\ann\a.mp3", with the drive name in its configured case.
    std::string rest = path.substr(best_length == 1 ? 1 : best_length);
    auto skip = rest.find_first_not_of('/');
    rest.erase(0, skip == std::string::npos ? rest.size() : skip);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return best->name + "\\" + rest;
}

}  // namespace platform
