#pragma once
// The user's trash, in the freedesktop.org layout: "files" and "info" below
// $XDG_DATA_HOME/Trash, or ".Trash-<uid>" at the top of another file system. An item keeps
// its origin in its ".trashinfo" file, so a desktop's trash can put it back.
#include <string>

namespace platform {

// Moves one item (a native path; a link goes as the link) to the trash; false with the
// reason when it stays where it is (`error` then gets the errno value of the cause). `moved_to`
// gets its native path in the trash.
bool move_to_trash(const std::string& native, std::string& reason, std::string* moved_to = nullptr,
                   int* error = nullptr);

// Puts this version of a file into the trash while the file stays at its path: a hard link
// when the trash is on its file system, else a copy. False with the reason when the trash
// holds neither; `error` then gets the errno value of the cause. `kept_at` gets the native path
// of the version in the trash.
bool keep_in_trash(const std::string& native, std::string& reason, std::string* kept_at = nullptr,
                   int* error = nullptr);

// How many of the file's hard links are versions the trash keeps of it (keep_in_trash's links):
// names the user gave it are the others.
int links_in_trash(const std::string& native);

}  // namespace platform
