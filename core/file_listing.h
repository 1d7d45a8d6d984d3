#pragma once
// Listings of drives, folders and audio-CD tracks, in the order every tree and lister shows:
// folders before files, each by title without regard to case.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapped_block.h"

namespace orvix {

// Values of file_entry::kind.
enum file_kind : int {
    kind_other_drive = 0,
    kind_fixed_drive = 1,
    kind_removable_drive = 2,
    kind_cdrom_drive = 3,
    kind_remote_drive = 4,
    kind_folder = 5,
    kind_file = 6,  // also a track of an audio CD
};

struct file_entry {
    std::string name;       // "c:", "a.mp3", "Track01.cda"
    std::string title;      // a file's name up to its last "."; otherwise the name
    std::string extension;  // after a file's last "."; "<dir>" for a folder; "" for a drive
    std::string full_path;  // "c:\music\a.mp3"; a drive's name
    int kind = kind_other_drive;
};

// Folders before files; then titles upper-cased and compared as signed chars, a prefix first.
bool file_entry_less(const file_entry& a, const file_entry& b);
// Puts folders and files in file_entry_less order (entries alike in it in any order).
void sort_file_entries(std::vector<file_entry>& entries);

// The full paths of one folder's items, normalize_path(folder + "/" + name), with the folder's
// part cleaned once.
class path_joiner {
public:
    explicit path_joiner(const std::string& cleaned_folder);
    std::string operator()(std::string_view name) const;

private:
    std::string folder_;
    std::string prefix_;
};

// The drives, or one folder's items, kept compact, as a lister holds thousands of entries and
// shows a few: the names in one block, a few bytes of record each. An item's title, extension
// and full path are derived from its name when asked for, in the forms file_entry gives.
class folder_listing {
public:
    folder_listing() = default;
    folder_listing(folder_listing&& other) noexcept;
    folder_listing& operator=(folder_listing&& other) noexcept;

    // Each replaces the items: the drives in the system's order, or a folder's items in
    // file_entry_less order (none when it cannot be read).
    void list_drives();
    void list_directory(const std::string& folder);

    std::size_t size() const { return count_; }
    int kind(std::size_t i) const { return static_cast<int>(records()[i].head >> 56); }
    std::string_view name(std::size_t i) const;
    std::string_view title(std::size_t i) const;
    std::string_view extension(std::size_t i) const;
    std::string full_path(std::size_t i) const;
    file_entry entry(std::size_t i) const;

    // Keeps the items `keep`(index) accepts, in their order.
    template <class Keep>
    void keep_if(Keep&& keep) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count_; ++i)
            if (keep(i)) records()[kept++] = records()[i];
        count_ = kept;
    }

private:
    // The first fields are the sort key: the kind in the top byte, then the first fifteen
    // characters of the title upper-cased, in an order that is the titles' order.
    struct record {
        std::uint64_t head = 0;
        std::uint64_t next = 0;
        std::uint32_t name_at = 0;
        std::uint16_t name_size = 0;
        std::uint16_t title_size = 0;
    };

    record* records() const { return reinterpret_cast<record*>(block_.data() + records_at_); }
    void clear();
    // Appends a name, after a header of its kind and size.
    void add(std::string_view name, int kind);
    // One record per name added, once their number is known.
    void make_records();

    // The names with their headers, then the records.
    platform::mapped_block block_;
    std::size_t names_size_ = 0;
    std::size_t records_at_ = 0;
    std::size_t count_ = 0;
    std::optional<path_joiner> join_;  // a folder's; a drive's full path is its name
};

class file_listing {
public:
    // Starts with the drive listing, the cursor on its first entry.
    file_listing();

    // Each replaces the entries; none moves the cursor.
    void list_drives();
    void list_directory(const std::string& folder);
    void list_cd_tracks(const std::string& drive);

    std::vector<file_entry> entries;
    std::size_t cursor = 0;
};

// The cleaned form of a folder text that listings read: normalize_path, then "/" separators.
std::string listing_folder(const std::string& folder);

// A file entry for a name: title and extension split at the last ".".
file_entry file_entry_of(std::string name, std::string full_path);

}  // namespace orvix
