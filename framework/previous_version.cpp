#include "framework/previous_version.h"

#include <sys/stat.h>

#include "framework/failure_cause.h"
#include "framework/message_box.h"
#include "framework/native_window.h"
#include "platform/file_system.h"
#include "platform/trash.h"

namespace orvix {

bool keep_previous_version(control& owner, const std::string& path, std::string* kept_at) {
    if (kept_at) kept_at->clear();
    // The file the save replaces: through links, the one they name.
    // Its folder resolved too, so that the trash is the one of the disk that holds it.
    const std::string native = platform::resolved_item(platform::save_target(path));
    struct stat st {};
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return true;
    // The save gives the song a file of its own: its other hard links keep this version.
    // Told before the trash adds a name of its own; the trash's own versions of it (an
    // earlier save that failed keeps one) are no names of the user's.
    if (st.st_nlink > 1 && st.st_nlink - platform::links_in_trash(native) > 1) message_box(box_owner(owner), "SavedApartFromLinks", buttons_ok, {path});
    std::string reason;
    int error = 0;
    if (platform::keep_in_trash(native, reason, kept_at, &error)) return true;
    message_box(box_owner(owner), "PreviousVersionKept", buttons_ok, {path, failure_cause(error)});
    return false;
}

}  // namespace orvix
