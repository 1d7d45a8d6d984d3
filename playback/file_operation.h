#pragma once
// The file work behind the copy, move and delete commands: what a desktop shell does for a
// file manager, as our own code on the platform path boundary (no shell command is run).
// - Copy and move never overwrite: an item whose name is taken in the destination gets a
//   free name ("a (2).mp3").
// - A move within one file system is a rename; across file systems it is a copy, and the
//   source is deleted only when its copy is complete.
// - Delete with undo moves the items to the user's trash (the freedesktop.org layout:
//   "files" and "info" below $XDG_DATA_HOME/Trash, or ".Trash-<uid>" at the top of another
//   file system); an item that cannot go there is kept. Delete without undo asks first and
//   then deletes for good; roots are never deleted.
// Every failure is shown in one box owned by the operation's window, and the work goes on
// with the next item. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace orvix {

enum class file_function { move = 1, copy = 2, remove = 3 };

// Flag bits of file_operation::flags.
namespace fof {
constexpr unsigned rename_on_collision = 0x0008;
constexpr unsigned allow_undo = 0x0040;
}  // namespace fof

struct file_operation {
    platform::window_handle owner = 0;  // owner of the question and the error box
    file_function function = file_function::copy;
    std::vector<std::string> from;      // the items (Windows form, or native absolute)
    std::string to;                     // destination folder of a copy or move
    unsigned flags = 0;
    std::string progress_title;         // caption of the boxes ("Copy", "Move", "Delete")
};

struct file_operation_result {
    bool aborted = false;               // the user said no to deleting for good
    std::vector<std::string> failures;  // one line per item that failed: "path: reason"
};

file_operation_result run_file_operation(const file_operation& operation);

// True when something, a broken link too, is at the path.
bool item_exists(const std::string& path);
// The name of a new item in `folder` from a name the user typed, and an extension ("" for
// none): the typed name cleaned for every file system; when cleaning changed it, never a
// name that is taken, so that it cannot land on an existing item.
std::string name_for_new_item(const std::string& folder, const std::string& typed, const std::string& extension);

// Renames a file or folder (Windows form or native paths); fails when the target exists.
bool rename_item(const std::string& from, const std::string& to);
// Creates one folder; fails when it exists or its parent does not.
bool create_folder(const std::string& path);

}  // namespace orvix
