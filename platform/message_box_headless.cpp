#include "platform/message_box.h"

#include <cstdio>

namespace platform {

// Until the drawn backend exists every box is logged and answered with its first button.
box_answer message_box(window_handle, const std::string& text, const std::string& caption,
                       box_buttons buttons) {
    std::printf("%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stdout);
    switch (buttons) {
        case box_buttons::yes_no:
        case box_buttons::yes_no_cancel: return box_answer::yes;
        case box_buttons::retry_cancel: return box_answer::retry;
        default: return box_answer::ok;
    }
}

}  // namespace platform
