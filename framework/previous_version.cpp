#include "framework/previous_version.h"

#include "framework/native_window.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/trash.h"

namespace orvix {

bool keep_previous_version(control& owner, const std::string& path) {
    const std::string native = platform::resolved_item(path);
    if (native.empty() || !platform::file_exists(native)) return true;
    std::string reason;
    if (platform::move_to_trash(native, reason)) return true;
    platform::message_box(box_owner(owner), path + " was not saved: its previous version " + reason + ".", "Save",
                          platform::box_buttons::ok, platform::box_icon::error);
    return false;
}

}  // namespace orvix
