/*
 * Path texts, name choices and file searches on top of the platform layer. find_files and
 * find_files_in_folder both go through find_with_pattern, which compiles the pattern once, wraps
 * it in an extension_filter that remembers each lower-cased extension's result, and calls find.
 * find lists one folder, sorts its sub-folders and matching files apart, enters the sub-folders
 * first and then appends the files, adding their sizes to the running total. Recursion happens
 * only when an entered_folders set is passed, and that set, keyed by item identity, keeps a link
 * loop from being entered twice.
 */
#include "core/path_utils.h"

#include "core/file_listing.h"
#include "core/string_utils.h"
#include "platform/file_system.h"
#include "platform/paths.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <unordered_map>

namespace orvix {
namespace {

// Each character of `set` becomes "_", except "/", which becomes slash_to: with "-", "AC/DC" gives
// "AC-DC" and "a:b" gives "a_b".
std::string replace_chars(const std::string& text, std::string_view set, char slash_to) {
    std::string out = text;
    for (char& c : out)
        if (set.find(c) != std::string_view::npos) c = (c == '/') ? slash_to : '_';
    return out;
}

// The sum is capped at INT64_MAX: a total of INT64_MAX - 1 plus a 10-byte file stays INT64_MAX. A
// file whose size cannot be read adds nothing.
void add_size(const std::string& path, std::int64_t* total) {
    std::uint64_t size = 0;
    if (!platform::file_size(path, size)) return;
    *total = std::int64_t(std::min<std::uint64_t>(std::uint64_t(*total) + size, INT64_MAX));
}

// Extensions repeat, so each is matched once per search.
class extension_filter {
public:
    explicit extension_filter(const boost::regex& pattern) : pattern_(pattern) {}
    // A name with no dot tests, and caches, the empty extension; "Song.MP3" tests "mp3", and
    // ".hidden" tests "hidden".
    bool matches(const std::string& name) {
        auto dot = name.rfind('.');
        if (dot == std::string::npos)
            extension_.clear();
        else
            extension_.assign(name, dot + 1);
        to_lower(extension_);
        auto known = seen_.find(extension_);
        if (known != seen_.end()) return known->second;
        bool match = boost::regex_match(extension_, pattern_);
        seen_.emplace(extension_, match);
        return match;
    }

private:
    // A reference: the regex must outlive the filter, as it does in find_with_pattern, where both
    // live in the same scope.
    const boost::regex& pattern_;
    std::string extension_;
    std::unordered_map<std::string, bool> seen_;
};

// What a search has entered: a linked folder is followed like any other, and a folder
// reached a second time (a link loop) is not entered again.
using entered_folders = std::set<platform::item_identity>;

// True only the first time an identity is inserted; a folder that cannot be identified is never
// entered.
bool enter(const std::string& folder, entered_folders& entered) {
    platform::item_identity id;
    return platform::identify(folder, id) && entered.insert(id).second;
}

// list_directory's order, built only for what the search keeps: the folders to enter and the
// matching files, each group sorted as a listing is.
void find(const std::string& folder, std::size_t skip, extension_filter& filter, std::vector<std::string>& out,
          std::int64_t* total, entered_folders* entered) {
    std::string cleaned = listing_folder(folder);
    std::vector<platform::folder_item> items;
    if (!platform::list_folder(cleaned, items)) return;
    path_joiner join(cleaned);
    std::vector<file_entry> folders, files;
    for (const auto& item : items) {
        if (item.folder) {
            // Folders are collected only while recursing; with no entered set they are skipped.
            if (entered) folders.push_back({item.name, item.name, "<dir>", join(item.name), kind_folder});
        } else if (filter.matches(item.name)) {
            files.push_back(file_entry_of(item.name, join(item.name)));
        }
    }
    sort_file_entries(folders);
    sort_file_entries(files);
    for (const auto& f : folders)
        if (enter(f.full_path, *entered)) find(f.full_path, skip, filter, out, total, entered);
    for (const auto& f : files) {
        // A path no longer than skip yields an empty text rather than an out-of-range substr.
        out.push_back(skip < f.full_path.size() ? f.full_path.substr(skip) : std::string());
        if (total && *total != -1) add_size(f.full_path, total);
    }
}

void find_with_pattern(const std::string& folder, std::size_t skip, const std::string& pattern,
                       std::vector<std::string>& out, std::int64_t* total, bool recurse) {
    boost::regex expression;
    try {
        // A pattern that does not compile ends the search with nothing appended and total
        // untouched.
        expression.assign(pattern, boost::regex::extended);
    } catch (const boost::regex_error&) {
        return;
    }
    extension_filter filter(expression);
    entered_folders entered;
    // The start folder is recorded first, so a link back to it from below is not entered again.
    if (recurse) enter(listing_folder(folder), entered);
    find(folder, skip, filter, out, total, recurse ? &entered : nullptr);
}

}  // namespace

bool is_url(const std::string& text) {
    const auto colon = text.find("://");
    if (colon == std::string::npos || colon < 2) return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

std::string normalize_path(const std::string& path) {
    if (path.size() < 2 || is_url(path) || platform::in_native_form(path)) return path;
    std::string copy = path;
    std::replace(copy.begin(), copy.end(), '/', '\\');
    // The first character is copied before the loop, so a leading pair of separators survives:
    // "//srv//a" becomes "\\srv\a".
    std::string result(1, copy[0]);
    result.reserve(copy.size());
    for (std::size_t i = 1; i < copy.size(); ++i) {
        if (copy[i] == '\\')
            while (i + 1 < copy.size() && copy[i + 1] == '\\') ++i;
        result += copy[i];
    }
    return result;
}

bool is_playlist_extension(const std::string& extension) { return extension == "m3u" || extension == "m3u8"; }

std::string normalize_file(const std::string& text) { return replace_chars(text, invalid_name_chars, '_'); }

std::string normalize_song(const std::string& text) { return replace_chars(text, invalid_name_chars, '-'); }

void split_path(const std::string& path, std::string& folder, std::string& name) {
    std::string copy = path;
    // A native form's "\\" belong to its names.
    if (!platform::in_native_form(path)) std::replace(copy.begin(), copy.end(), '\\', '/');
    auto slash = copy.rfind('/');
    if (slash == std::string::npos) {
        // The untouched path is returned as the name, not the copy with its separators replaced.
        name = path;
        return;
    }
    folder = copy.substr(0, slash);
    name = copy.substr(slash + 1);
}

std::string long_path(const std::string& path) {
    std::string native = platform::to_native(path);
    if (native.empty()) return path;
    // With a null buffer realpath allocates the result itself, which is why it is freed below; a
    // missing item makes it fail and the path comes back as given.
    char* resolved = realpath(native.c_str(), nullptr);
    if (!resolved) return path;
    std::string result = platform::from_native(resolved);
    std::free(resolved);
    return result;
}

std::string volume_label(const std::string& drive) { return platform::volume_label(drive); }

bool delete_files(const std::string& path) {
    // The root guard looks at the very path that is then deleted: the one the kernel resolves.
    const std::string native = platform::resolved_item(normalize_path(path));
    if (native.empty() || platform::is_root_folder(native)) return false;
    return platform::delete_path(native);
}

void find_files(const std::string& folder, std::size_t skip, const std::string& pattern,
                std::vector<std::string>& out, std::int64_t* total) {
    find_with_pattern(folder, skip, pattern, out, total, true);
}

void find_files_in_folder(const std::string& folder, std::size_t skip, const std::string& pattern,
                          std::vector<std::string>& out, std::int64_t* total) {
    find_with_pattern(folder, skip, pattern, out, total, false);
}

std::string first_free_name(const std::string& name, bool folder_item,
                            const std::function<bool(const std::string&)>& taken_name) {
    if (!taken_name(name)) return name;
    std::string stem = name, extension;
    const auto dot = name.rfind('.');
    // dot > 0 keeps ".hidden" whole as the stem; a folder name is never split at a dot.
    if (!folder_item && dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    // "a.mp3" taken gives "a (2).mp3", then "a (3).mp3" and so on up to "a (9999).mp3"; after that
    // the empty result means no free name was found.
    for (int k = 2; k < 10000; ++k) {
        std::string candidate = stem + " (" + std::to_string(k) + ")" + extension;
        if (!taken_name(candidate)) return candidate;
    }
    return {};
}

}  // namespace orvix
