#pragma once
// The path boundary. Inside the program paths keep their Windows form ("C:\home\ann\a.mp3",
// "lang\texte.de"); every file-system call maps them to native paths here, through a table
// of drive letters. "C:" is "/" unless configured otherwise.
//
// Configuration text (the environment variable ORVIX_DRIVES, or load_drives): entries
// separated by ";" or line breaks, each
//     LETTER=KIND,TARGET[,LABEL]
// KIND is fixed, removable, cdrom, remote or other. TARGET is a native folder (a mount point),
// or for a cdrom drive a device (a target under "/dev/", such as "/dev/sr0"), a disc image
// (a ".cue", ".toc" or ".nrg" file; taking the file away empties the drive) or a simulated
// drive folder (any other target; see cd_drive.h).
// With a LABEL the target is everything between the first and the last ","; without one a
// target may not hold ",". Example: ORVIX_DRIVES="D=cdrom,/dev/sr0;E=removable,/media/usb,STICK"
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class drive_kind { other, fixed, removable, cdrom, remote };

// A drive's name is its letter and a colon in the case it was configured ("C:", "d:");
// letters compare without regard to case.
struct drive_entry {
    std::string name;
    drive_kind kind = drive_kind::fixed;
    std::string target;  // native folder, CD device or simulated CD folder
    std::string label;   // volume label ("" when none)
};

// What stands behind a drive of kind cdrom; none for every other kind.
enum class cd_medium { none, device, image, folder };
cd_medium cd_medium_of(const drive_entry& drive);

// The drive table, ordered by letter.
std::vector<drive_entry> drives();
// Adds or replaces the entry for its letter. False for a name that is not a letter
// (an optional ":" may follow) or an empty target.
bool set_drive(const drive_entry& entry);
bool remove_drive(const std::string& name);
// Adds the entries of a configuration text; false when an entry was malformed (the
// well-formed ones are still taken).
bool load_drives(const std::string& text);
// Back to the default table: "C:" -> "/", plus ORVIX_DRIVES.
void reset_drives();
// Calls `listener` after each change of the drive table, on the thread that changed it.
// Returns an id for remove_drive_table_listener, which waits for a call in progress.
int add_drive_table_listener(std::function<void()> listener);
void remove_drive_table_listener(int id);
// The entry of the drive that a path starts with ("d:", "D:\x"); false when there is none.
bool find_drive(const std::string& path, drive_entry& out);

// The volume label of a drive: the LABEL of its table entry; for a cdrom drive the disc's
// CD-Text title when it has one. "" when unknown, unlabelled, or a cdrom drive holds no disc.
std::string volume_label(const std::string& drive);

// Windows-form path -> native path. Relative paths stay relative ("lang\texte.de" ->
// "lang/texte.de"); a leading "\" means the root of "C:"; a native absolute path comes back
// unchanged. "" for a path that cannot be mapped: an unknown drive letter, a network path,
// or a CD drive that is a device or a disc image. An item that the program writes in its own
// folder lands below the user's folders instead (user_folders.h).
std::string to_native(const std::string& path);

// A path as a Linux user knows it, for texts shown to the user: a path with a drive letter
// ("C:\home\ann\a.mp3") in its native form, where the file really is; any other text, and a
// path that cannot be mapped, unchanged.
std::string shown_path(const std::string& path);

// Native path -> Windows form through the drive whose target holds it (the longest match):
// "/home/ann/a.mp3" -> "C:\home\ann\a.mp3". A relative path keeps its form with "\". An
// absolute path with a "\" in a name stays native (see in_native_form).
std::string from_native(const std::string& path);

// True for a path the program keeps in its native form: an absolute native path one of whose
// names holds a "\" ("/home/ann/back\slash.wav"), which the Windows form would take for a
// separator. Its "\" are never separators: to_native gives it back unchanged.
bool in_native_form(const std::string& path);

}  // namespace platform
