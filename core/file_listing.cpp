#include "core/file_listing.h"

#include "core/path_utils.h"
#include "core/string_utils.h"
#include "platform/cd_drive.h"
#include "platform/file_system.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

namespace orvix {
namespace {

int kind_of(platform::drive_kind kind) {
    switch (kind) {
        case platform::drive_kind::fixed: return kind_fixed_drive;
        case platform::drive_kind::removable: return kind_removable_drive;
        case platform::drive_kind::cdrom: return kind_cdrom_drive;
        case platform::drive_kind::remote: return kind_remote_drive;
        default: return kind_other_drive;
    }
}

bool title_less(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<signed char>(upper_char(a[i]));
        auto y = static_cast<signed char>(upper_char(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// What the sort compares first: the group and the first sixteen characters of the
// upper-cased title, made once per item, as two numbers whose order is the titles' order
// (big-endian, each byte flipped so that unsigned order is that of signed chars, zeros past
// the end, which never sort after a character). Only items alike in all of them compare
// their titles.
struct sort_key {
    std::uint64_t head = 0;
    std::uint64_t next = 0;
    std::uint32_t index = 0;
    bool file = false;
};

sort_key key_of(bool file, std::string_view title, std::size_t index) {
    sort_key key;
    key.file = file;
    key.index = static_cast<std::uint32_t>(index);
    const std::size_t n = std::min<std::size_t>(title.size(), 16);
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint64_t c = i < n ? static_cast<unsigned char>(upper_char(title[i])) ^ 0x80u : 0u;
        (i < 8 ? key.head : key.next) |= c << (56 - 8 * (i % 8));
    }
    return key;
}

// The items in listing order, as keys: folders first, then by title. `item(i)` gives the
// i-th item's group (true for a file) and title. Sorting keys of a few machine words keeps a
// long folder's sort in the cache, where the items themselves would not fit.
template <class Item>
std::vector<sort_key> listing_order(std::size_t n, Item&& item) {
    std::vector<sort_key> keys;
    keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [file, title] = item(i);
        keys.push_back(key_of(file, title, i));
    }
    std::sort(keys.begin(), keys.end(), [&item](const sort_key& a, const sort_key& b) {
        if (a.file != b.file) return b.file;
        if (a.head != b.head) return a.head < b.head;
        if (a.next != b.next) return a.next < b.next;
        return title_less(item(a.index).second, item(b.index).second);
    });
    return keys;
}

// A file's title: its name up to the last "."; a folder's is its name.
std::string_view title_of(std::string_view name, bool folder) {
    return folder ? name : name.substr(0, std::min(name.rfind('.'), name.size()));
}

}  // namespace

bool file_entry_less(const file_entry& a, const file_entry& b) {
    if (a.kind == kind_folder && b.kind == kind_file) return true;
    if (a.kind == kind_file && b.kind == kind_folder) return false;
    return title_less(a.title, b.title);
}

void sort_file_entries(std::vector<file_entry>& entries) {
    if (entries.size() < 2) return;
    const auto order = listing_order(entries.size(), [&entries](std::size_t i) {
        return std::pair<bool, std::string_view>(entries[i].kind == kind_file, entries[i].title);
    });
    std::vector<file_entry> sorted;
    sorted.reserve(entries.size());
    for (const sort_key& key : order) sorted.push_back(std::move(entries[key.index]));
    entries.swap(sorted);
}

file_listing::file_listing() {
    list_drives();
    cursor = 0;
}

void file_listing::list_drives() {
    entries.clear();
    for (const auto& drive : platform::drives()) {
        if (drive.name == "a:") continue;  // the first floppy, when reported in lower case
        entries.push_back({drive.name, drive.name, "", drive.name, kind_of(drive.kind)});
    }
}

std::string listing_folder(const std::string& folder) {
    std::string cleaned = normalize_path(folder);
    std::replace(cleaned.begin(), cleaned.end(), '\\', '/');
    return cleaned;
}

path_joiner::path_joiner(const std::string& cleaned_folder)
    : folder_(cleaned_folder + "/"), prefix_(normalize_path(folder_ + "x")) {
    prefix_.pop_back();
}

// Cleaning works character by character, so a name without "\\" is the cleaned folder part
// followed by the name unchanged.
std::string path_joiner::operator()(const std::string& name) const {
    if (name.find('\\') == std::string::npos && !name.empty()) {
        // Made at its full length at once: "+" would grow the copy of the prefix again.
        std::string path;
        path.reserve(prefix_.size() + name.size());
        path.append(prefix_).append(name);
        return path;
    }
    return normalize_path(folder_ + name);
}

namespace {

// A file's name, title and extension, split at the last ".".
void name_file(file_entry& e, std::string name) {
    e.title = title_of(name, false);
    if (e.title.size() < name.size()) e.extension.assign(name, e.title.size() + 1);
    e.name = std::move(name);
    e.kind = kind_file;
}

}  // namespace

file_entry file_entry_of(std::string name, std::string full_path) {
    file_entry e;
    name_file(e, std::move(name));
    e.full_path = std::move(full_path);
    return e;
}

void file_listing::list_directory(const std::string& folder) {
    entries.clear();
    std::string cleaned = listing_folder(folder);
    std::vector<platform::folder_item> items;
    if (!platform::list_folder(cleaned, items)) return;
    // The items are sorted, not their entries: each entry is made once, in its place.
    const auto order = listing_order(items.size(), [&items](std::size_t i) {
        const platform::folder_item& item = items[i];
        return std::pair<bool, std::string_view>(!item.folder, title_of(item.name, item.folder));
    });
    entries.reserve(items.size());
    path_joiner join(cleaned);
    for (const sort_key& key : order) {
        platform::folder_item& item = items[key.index];
        file_entry& e = entries.emplace_back();
        e.full_path = join(item.name);
        if (!item.folder) {
            name_file(e, std::move(item.name));
            continue;
        }
        e.title = item.name;
        e.extension = "<dir>";
        e.name = std::move(item.name);
        e.kind = kind_folder;
    }
}

void file_listing::list_cd_tracks(const std::string& drive) {
    entries.clear();
    platform::cd_contents contents;
    if (!platform::read_cd_contents(drive, contents) || !contents.tracks[0].audio ||
        contents.tracks.size() < 2)
        return;
    for (std::size_t n = 1; n <= contents.tracks.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Track%02zu.cda", n);
        entries.push_back(file_entry_of(name, normalize_path(drive + "/" + name)));
    }
    sort_file_entries(entries);
}

}  // namespace orvix
