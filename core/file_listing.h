#pragma once
// Listings of drives, folders and audio-CD tracks, in the order every tree and lister shows:
// folders before files, each by title without regard to case.
#include <cstddef>
#include <string>
#include <vector>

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

// The full paths of one folder's items, normalize_path(folder + "/" + name), with the folder's
// part cleaned once.
class path_joiner {
public:
    explicit path_joiner(const std::string& cleaned_folder);
    std::string operator()(const std::string& name) const;

private:
    std::string folder_;
    std::string prefix_;
};

// A file entry for a name: title and extension split at the last ".".
file_entry file_entry_of(std::string name, std::string full_path);

}  // namespace orvix
