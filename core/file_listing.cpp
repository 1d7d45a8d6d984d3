#include "core/file_listing.h"

#include "core/path_utils.h"
#include "core/string_utils.h"
#include "platform/cd_drive.h"
#include "platform/file_system.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>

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

void sort_entries(std::vector<file_entry>& entries) {
    if (entries.size() >= 2) std::sort(entries.begin(), entries.end(), file_entry_less);
}

}  // namespace

bool file_entry_less(const file_entry& a, const file_entry& b) {
    if (a.kind == kind_folder && b.kind == kind_file) return true;
    if (a.kind == kind_file && b.kind == kind_folder) return false;
    std::size_t n = std::min(a.title.size(), b.title.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<signed char>(upper_char(a.title[i]));
        auto y = static_cast<signed char>(upper_char(b.title[i]));
        if (x != y) return x < y;
    }
    return a.title.size() < b.title.size();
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
    if (name.find('\\') == std::string::npos && !name.empty()) return prefix_ + name;
    return normalize_path(folder_ + name);
}

file_entry file_entry_of(const std::string& name, std::string full_path) {
    file_entry e;
    e.name = name;
    auto dot = name.rfind('.');
    e.title = dot == std::string::npos ? name : name.substr(0, dot);
    e.extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    e.full_path = std::move(full_path);
    e.kind = kind_file;
    return e;
}

void file_listing::list_directory(const std::string& folder) {
    entries.clear();
    std::string cleaned = listing_folder(folder);
    std::vector<platform::folder_item> items;
    if (!platform::list_folder(cleaned, items)) return;
    entries.reserve(items.size());
    path_joiner join(cleaned);
    for (const auto& item : items) {
        if (item.folder)
            entries.push_back({item.name, item.name, "<dir>", join(item.name), kind_folder});
        else
            entries.push_back(file_entry_of(item.name, join(item.name)));
    }
    sort_entries(entries);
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
    sort_entries(entries);
}

}  // namespace orvix
