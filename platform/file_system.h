#pragma once
// Files and folders. Every path is taken in Windows form (or native absolute) and goes through
// to_native (paths.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct folder_item {
    std::string name;
    bool folder = false;  // a folder, or a link to one
    bool link = false;    // a symbolic link; walks never enter a linked folder
};

// The items of a folder ("." and ".." left out), in the order the system gives them; "" is the
// working folder. The root of an audio CD lists its tracks as "Track01.cda", "Track02.cda", ...
// False when the folder cannot be read.
bool list_folder(const std::string& path, std::vector<folder_item>& out);

bool file_exists(const std::string& path);
bool folder_exists(const std::string& path);
// Size in bytes; false when the file's status cannot be read.
bool file_size(const std::string& path, std::uint64_t& size);
// Copies one file; fails when the target exists and overwrite is false.
bool copy_file(const std::string& from, const std::string& to, bool overwrite = false);
// Writes a whole file beside its place and renames it there, so a failed write never leaves a
// half file behind (and no temporary either). `private_to_user` makes it mode 0600, `sync`
// flushes it to the disk before the rename. False when it could not be written.
struct write_options {
    bool private_to_user = false;
    bool sync = false;
};
bool write_file(const std::string& path, const std::string& bytes, write_options options = {});
// Deletes a file, or a folder with everything in it, for good. Links are removed, never
// followed. False when nothing was there or something could not be deleted.
bool delete_path(const std::string& path);

// Calls visit with the native path of every item below a folder, depth-first, folders before
// their content. Linked folders are reported but never entered, so a link loop ends.
// visit returns false to stop the walk. False when the folder cannot be read.
bool walk_folder(const std::string& path,
                 const std::function<bool(const std::string& native, const folder_item&)>& visit);

}  // namespace platform
