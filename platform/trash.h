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

// Takes a version keep_in_trash put there (its path in the trash) back out: the file and its
// info.
void take_out_of_trash(const std::string& kept_at);

// The version a save replaces, kept in the trash once the new one is whole. While a keeper
// lives, the first pending_file commit (on any thread) that replaces the file a save of `path`
// writes (its save_target) first keeps that file's version in the trash, right before its
// rename; a rename that then fails takes it back out. A version that cannot be kept fails
// the commit, the file left as it was: error() tells why. A write that fails before its
// commit leaves the trash alone. An empty `path` keeps nothing.
class keeping_previous_version {
public:
    explicit keeping_previous_version(const std::string& path);
    ~keeping_previous_version();
    keeping_previous_version(const keeping_previous_version&) = delete;
    keeping_previous_version& operator=(const keeping_previous_version&) = delete;

    // The errno value of why the trash could not keep the version (the file was then not
    // replaced); 0 when it did, or when nothing was replaced.
    int error() const { return error_; }
    // Where the trash keeps it (native); "" when it keeps nothing.
    const std::string& kept_at() const { return kept_at_; }

    // For pending_file::commit. The keeper of the file at `target` (a save_target) whose
    // version is still to be kept, or null.
    static keeping_previous_version* for_target(const std::string& target);
    // Keeps the version at the target in the trash; false, with errno set, when it cannot.
    bool keep();
    // After the rename that was to replace it: one that failed takes the version back out.
    void renamed(bool done);

private:
    std::string target_, kept_at_;
    int error_ = 0;
    bool replaced_ = false;
};

}  // namespace platform
