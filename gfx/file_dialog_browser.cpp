/*
 * Implements the folder browsing behind the drawn file dialogs, with every path kept in Windows
 * form with a drive letter. open either lists the drives or reads a folder through the platform
 * layer, and on success it replaces folder_ and rows_ together, so the rows always describe
 * folder_; a failed read leaves both untouched. clean_drive_path tidies folder text, and resolve,
 * start_folder and absolute_folder use it to turn typed, native or relative input into drive form.
 * The filter index chooses which wildcard patterns decide the file rows, and changing the filter
 * re-reads the folder.
 */
#include "gfx/file_dialog_browser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/file_listing.h"
#include "core/path_utils.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace orvix {

namespace {

bool drive_form(const std::string& path) {
    // True for text that starts with a letter and a colon, such as "C:" or "d:foo"; nothing after
    // the colon is checked.
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

char fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// '*' matches any run of characters and '?' matches any single one, with letters compared without
// regard to case. On a mismatch after a star, the match restarts just after that star, one
// character further into the name; with no star, the match fails. For "song.mp3" against "*.mp3",
// the star absorbs "song".
bool wildcard_match(const char* name, const char* pattern) {
    // The usual backtracking over the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && fold(*pattern) == fold(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // Trailing stars match the empty rest of the name.
    return *pattern == 0;
}

std::string trimmed(const std::string& text) {
    // Only spaces are trimmed.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A drive-form path with "." and ".." steps taken, no doubled or trailing "\" ("C:\" for a root).
std::string clean_drive_path(const std::string& path) {
    const std::string cleaned = normalize_path(path);
    std::vector<std::string> steps;
    // Steps start after the two-character drive prefix. An empty step, from a doubled, leading or
    // trailing backslash, is skipped.
    std::size_t start = 2;
    while (start <= cleaned.size()) {
        std::size_t end = cleaned.find('\\', start);
        if (end == std::string::npos) end = cleaned.size();
        const std::string step = cleaned.substr(start, end - start);
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string out = cleaned.substr(0, 2) + "\\";
    for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? "\\" : "") + steps[i];
    return out;
}

// Any folder text in Windows form with a drive letter, or "" when it has none. The folder is
// where its files really go: a folder of the program's own lands below the user's folders.
std::string absolute_folder(const std::string& path) {
    std::filesystem::path native = platform::to_native(path);
    // When the platform gives no native form, only text already in drive form can be cleaned;
    // anything else becomes "".
    if (native.empty()) return drive_form(path) ? clean_drive_path(path) : std::string();
    std::error_code failed;
    // A relative native path is made absolute against the working folder; a failure there yields
    // "".
    if (native.is_relative()) native = std::filesystem::absolute(native, failed);
    const std::string windows = failed ? std::string() : platform::from_native(native.string());
    return drive_form(windows) ? clean_drive_path(windows) : std::string();
}

}  // namespace

bool matches_filter(const std::string& name, const std::string& patterns) {
    std::size_t start = 0;
    // Splits at each ';', including an empty last piece. A piece that is empty after trimming
    // matches nothing, so an empty pattern string matches no name.
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        const std::string pattern = trimmed(patterns.substr(start, end - start));
        // "*.*" is taken as match-all before any wildcard matching, because the matcher on its own
        // would require a dot in the name.
        if (pattern == "*.*" || (!pattern.empty() && wildcard_match(name.c_str(), pattern.c_str()))) return true;
        start = end + 1;
    }
    return false;
}

std::string start_folder(const std::string& requested) {
    if (!requested.empty() && platform::folder_exists(requested)) {
        std::string folder = absolute_folder(requested);
        if (!folder.empty()) return folder;
    }
    std::error_code failed;
    const auto here = std::filesystem::current_path(failed);
    // Falls back to the working folder; if it cannot be read, "" selects the drive list.
    return failed ? std::string() : absolute_folder(here.string());
}

file_dialog_browser::file_dialog_browser(platform::dialog_kind kind, std::vector<platform::file_filter> filters,
                                         int filter_index)
    : kind_(kind), filters_(std::move(filters)) {
    // filter_index counts from 1 and is clamped into range: 0 picks the first filter, and 3 with
    // two filters picks the second.
    if (!filters_.empty()) filter_ = std::clamp(filter_index - 1, 0, static_cast<int>(filters_.size()) - 1);
}

bool file_dialog_browser::open(const std::string& folder) {
    if (folder.empty()) {
        list_drives();
        return true;
    }
    return list_folder(folder);
}

void file_dialog_browser::refresh() {
    // If the current folder can no longer be read, falls back to the drive list; open("") always
    // succeeds.
    if (!open(folder_)) list_drives();
}

void file_dialog_browser::next_filter() {
    if (filters_.size() < 2) return;
    // Cycles round to the first filter after the last.
    filter_ = (filter_ + 1) % static_cast<int>(filters_.size());
    refresh();
}

std::string file_dialog_browser::parent() const {
    if (folder_.size() <= 3) return {};  // a drive's root, or the drive list itself
    const std::size_t cut = folder_.rfind('\\');
    // C:\a has its last backslash at 2, so its parent is the root C:\; C:\a\b gives C:\a.
    return cut <= 2 ? folder_.substr(0, 2) + "\\" : folder_.substr(0, cut);
}

void file_dialog_browser::list_drives() {
    folder_.clear();
    rows_.clear();
    for (const auto& drive : platform::drives()) {
        const std::string label = drive.label.empty() ? drive.name : drive.name + "  " + drive.label;
        // A drive row points at the drive's root, so opening it lists that root.
        rows_.push_back({label, drive.name + "\\", dialog_row_kind::drive});
    }
}

bool file_dialog_browser::list_folder(const std::string& folder) {
    std::vector<platform::folder_item> items;
    // A failed read returns before folder_ or rows_ is touched.
    if (!platform::list_folder(folder, items)) return false;
    const path_joiner join(listing_folder(folder));
    // Folder dialogs list folders only.
    const bool with_files = kind_ != platform::dialog_kind::folder;
    std::vector<file_entry> entries;
    for (const auto& item : items) {
        // Hidden items stay hidden, as in every Linux file chooser; a typed name still reaches them.
        if (item.name.empty() || item.name[0] == '.') continue;
        if (item.folder)
            entries.push_back({item.name, item.name, "<dir>", join(item.name), kind_folder});
        else if (with_files && (filters_.empty() || matches_filter(item.name, filters_[filter_].pattern)))
            entries.push_back(file_entry_of(item.name, join(item.name)));
    }
    sort_file_entries(entries);
    folder_ = folder;
    rows_.clear();
    // The ".." row always comes first and points at parent(), which is "" at a root and so leads
    // to the drive list.
    rows_.push_back({"..", parent(), dialog_row_kind::up});
    for (const auto& e : entries)
        rows_.push_back({e.name, e.full_path, e.kind == kind_folder ? dialog_row_kind::folder : dialog_row_kind::file});
    return true;
}

std::string file_dialog_browser::resolve(const std::string& typed) const {
    if (typed.empty()) return {};
    // Drive-form text is already absolute, and a leading '/' marks a native path. Anything else
    // needs a current folder, so at the drive list it resolves to "".
    if (drive_form(typed)) return clean_drive_path(typed);
    if (typed[0] == '/') return absolute_folder(typed);
    if (folder_.empty()) return {};
    // A leading "\" is the root of the current folder's drive.
    if (typed[0] == '\\') return clean_drive_path(folder_.substr(0, 2) + typed);
    // A relative name is appended and cleaned, so ..\x typed in C:\a\b resolves to C:\a\x.
    return clean_drive_path(folder_ + "\\" + typed);
}

}  // namespace orvix
