#include "framework/previous_version.h"

#include "framework/failure_cause.h"
#include "framework/message_box.h"
#include "framework/native_window.h"
#include "platform/file_system.h"
#include "platform/trash.h"

namespace orvix {

bool keep_previous_version(control& owner, const std::string& path, std::string* kept_at) {
    if (kept_at) kept_at->clear();
    const std::string native = platform::resolved_item(path);
    if (native.empty() || !platform::file_exists(native)) return true;
    std::string reason;
    int error = 0;
    if (platform::keep_in_trash(native, reason, kept_at, &error)) return true;
    message_box(box_owner(owner), "PreviousVersionKept", buttons_ok, {path, failure_cause(error)});
    return false;
}

}  // namespace orvix
