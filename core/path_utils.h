#pragma once
// Path texts and file operations. Paths are Windows-form texts ("c:\music\a.mp3"); the file
// system is reached through the platform path boundary.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvix {

// Replaced in normalize_file and normalize_song: a name the user types for a new file is kept
// to what every file system takes.
inline constexpr std::string_view invalid_name_chars = "\\/:*?<>|\"";

// True for a URL ("http://host/x.mp3"): a scheme of two or more letters, digits, "+", "-" or
// "." before "://".
bool is_url(const std::string& text);
// "/" -> "\" and runs of "\" after the first character collapse to one. Every other character
// stays: "?", "*" and the like are legal in Linux names. Texts under two characters, URLs and
// paths in their native form (platform::in_native_form) come back unchanged.
std::string normalize_path(const std::string& path);
// True for the lower-cased extension of a playlist file: "m3u", or "m3u8" (UTF-8 lists).
bool is_playlist_extension(const std::string& extension);
// A single file name from a free text: every invalid_name_chars character -> "_".
std::string normalize_file(const std::string& text);
// The first of "name", "name (2)", "name (3)", ... that `taken` says is free (a file keeps
// its extension last); "" when none is.
std::string first_free_name(const std::string& name, bool folder_item,
                            const std::function<bool(const std::string&)>& taken);
// Like normalize_file, but "/" -> "-" (song titles such as "AC/DC").
std::string normalize_song(const std::string& text);
// Folder and last component, both with "/" separators (a path in its native form splits at
// its last "/" only). Without a separator the name is the path and folder is left as it was.
void split_path(const std::string& path, std::string& folder, std::string& name);
// The real, full path of an existing item (links and "." / ".." resolved), in Windows form;
// the path unchanged when it does not exist.
std::string long_path(const std::string& path);
// The volume label of a drive ("c:"); "" when it has none.
std::string volume_label(const std::string& drive);

// Deletes the file or folder (with all its content) for good, as the kernel resolves the path;
// a link goes as a link. Refuses an empty path, a root and the root of a drive (after
// resolution); false when refused or when it could not be deleted.
bool delete_files(const std::string& path);

// Appends, depth-first in listing order (the files of every sub-folder before those of the
// folder itself), the full path less its first skip characters of every file below folder
// whose lower-cased extension matches pattern as a whole (POSIX extended syntax). When total
// is not null and not -1, the sizes of the found files are added to it. Linked folders are
// followed, as the explorer lists them; a folder reached twice (a link loop) is entered once.
// An unreadable folder or a bad pattern adds nothing.
void find_files(const std::string& folder, std::size_t skip, const std::string& pattern,
                std::vector<std::string>& out, std::int64_t* total);
// The same for the files of the one folder; sub-folders are not entered.
void find_files_in_folder(const std::string& folder, std::size_t skip, const std::string& pattern,
                          std::vector<std::string>& out, std::int64_t* total);

}  // namespace orvix
