/*
 * Shows the message boxes around a save that replaces a file, each owned by the native window of
 * the given control.
 */
#include "framework/previous_version.h"

#include <sys/stat.h>

#include "framework/failure_cause.h"
#include "framework/message_box.h"
#include "framework/native_window.h"
#include "platform/file_system.h"

namespace orvix {

void tell_when_saved_apart(control& owner, const std::string& path) {
    // The file the save replaces: through links, the one they name.
    const std::string native = platform::save_target(path);
    struct stat st {};
    // Nothing is shown when there is no target, stat fails or the target is not a regular file.
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // A link count above 1 means the file has other names.
    if (st.st_nlink > 1) message_box(box_owner(owner), "SavedApartFromLinks", buttons_ok, {path});
}

void tell_previous_version_not_kept(control& owner, const std::string& path, int error) {
    message_box(box_owner(owner), "PreviousVersionKept", buttons_ok, {path, failure_cause(error)});
}

}  // namespace orvix
