#include "core/path_utils.h"

#include "core/file_listing.h"
#include "core/string_utils.h"
#include "platform/file_system.h"
#include "platform/paths.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

namespace orvix {
namespace {

std::string replace_chars(const std::string& text, std::string_view set, char slash_to) {
    std::string out = text;
    for (char& c : out)
        if (set.find(c) != std::string_view::npos) c = (c == '/') ? slash_to : '_';
    return out;
}

// A native path with trailing "/" removed (the root stays "/").
std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool is_root_or_drive_root(const std::string& cleaned) {
    std::string trimmed = cleaned;
    while (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
    if (trimmed.empty()) return true;  // "\"
    if (trimmed.size() == 2 && trimmed[1] == ':') return true;  // "c:" or "c:\"
    std::string native = platform::to_native(cleaned);
    if (native.empty()) return true;  // nothing we could safely delete
    std::error_code ec;
    auto absolute = std::filesystem::absolute(native, ec);
    std::string normal = without_trailing_slash(absolute.lexically_normal().string());
    if (normal == "/") return true;
    for (const auto& drive : platform::drives())
        if (normal == without_trailing_slash(drive.target)) return true;
    return false;
}

void add_size(const std::string& path, std::int64_t* total) {
    std::uint64_t size = 0;
    if (!platform::file_size(path, size)) return;
    *total = std::int64_t(std::min<std::uint64_t>(std::uint64_t(*total) + size, INT64_MAX));
}

// Extensions repeat, so each is matched once per search.
class extension_filter {
public:
    explicit extension_filter(const boost::regex& pattern) : pattern_(pattern) {}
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
    const boost::regex& pattern_;
    std::string extension_;
    std::unordered_map<std::string, bool> seen_;
};

// list_directory's order, built only for what the search keeps: the folders to enter (never a
// link) and the matching files, each group sorted with file_entry_less.
void find(const std::string& folder, std::size_t skip, extension_filter& filter,
          std::vector<std::string>& out, std::int64_t* total, bool recurse) {
    std::string cleaned = listing_folder(folder);
    std::vector<platform::folder_item> items;
    if (!platform::list_folder(cleaned, items)) return;
    path_joiner join(cleaned);
    std::vector<file_entry> folders, files;
    for (const auto& item : items) {
        if (item.folder) {
            if (recurse && !item.link)
                folders.push_back({item.name, item.name, "<dir>", join(item.name), kind_folder});
        } else if (filter.matches(item.name)) {
            files.push_back(file_entry_of(item.name, join(item.name)));
        }
    }
    std::sort(folders.begin(), folders.end(), file_entry_less);
    std::sort(files.begin(), files.end(), file_entry_less);
    for (const auto& f : folders) find(f.full_path, skip, filter, out, total, recurse);
    for (const auto& f : files) {
        out.push_back(skip < f.full_path.size() ? f.full_path.substr(skip) : std::string());
        if (total && *total != -1) add_size(f.full_path, total);
    }
}

void find_with_pattern(const std::string& folder, std::size_t skip, const std::string& pattern,
                       std::vector<std::string>& out, std::int64_t* total, bool recurse) {
    boost::regex expression;
    try {
        expression.assign(pattern, boost::regex::extended);
    } catch (const boost::regex_error&) {
        return;
    }
    extension_filter filter(expression);
    find(folder, skip, filter, out, total, recurse);
}

}  // namespace

std::string normalize_path(const std::string& path) {
    if (path.size() < 2) return path;
    std::string copy = path;
    std::replace(copy.begin(), copy.end(), '/', '\\');
    std::string result(1, copy[0]);
    result.reserve(copy.size());
    for (std::size_t i = 1; i < copy.size(); ++i) {
        if (copy[i] == '\\')
            while (i + 1 < copy.size() && copy[i + 1] == '\\') ++i;
        char c = copy[i];
        result += invalid_path_chars.find(c) != std::string_view::npos ? '_' : c;
    }
    return result;
}

std::string normalize_file(const std::string& text) { return replace_chars(text, invalid_name_chars, '_'); }

std::string normalize_song(const std::string& text) { return replace_chars(text, invalid_name_chars, '-'); }

void split_path(const std::string& path, std::string& folder, std::string& name) {
    std::string copy = path;
    std::replace(copy.begin(), copy.end(), '\\', '/');
    auto slash = copy.rfind('/');
    if (slash == std::string::npos) {
        name = path;
        return;
    }
    folder = copy.substr(0, slash);
    name = copy.substr(slash + 1);
}

std::string long_path(const std::string& path) {
    std::string native = platform::to_native(path);
    if (native.empty()) return path;
    char* resolved = realpath(native.c_str(), nullptr);
    if (!resolved) return path;
    std::string result = platform::from_native(resolved);
    std::free(resolved);
    return result;
}

std::string volume_label(const std::string& drive) { return platform::volume_label(drive); }

bool delete_files(const std::string& path) {
    std::string cleaned = normalize_path(path);
    if (cleaned.empty() || is_root_or_drive_root(cleaned)) return false;
    return platform::delete_path(cleaned);
}

void find_files(const std::string& folder, std::size_t skip, const std::string& pattern,
                std::vector<std::string>& out, std::int64_t* total) {
    find_with_pattern(folder, skip, pattern, out, total, true);
}

void find_files_in_folder(const std::string& folder, std::size_t skip, const std::string& pattern,
                          std::vector<std::string>& out, std::int64_t* total) {
    find_with_pattern(folder, skip, pattern, out, total, false);
}

}  // namespace orvix
