#pragma once
// Message boxes as a platform service. The headless backend logs caption and text and
// answers from a scripted queue (default: the first button); the X11 backend draws a
// modal window with our own text renderer.
#include <string>

#include "platform/types.h"

namespace platform {

enum class box_buttons { ok, ok_cancel, yes_no, yes_no_cancel, retry_cancel };
enum class box_answer { ok = 1, cancel = 2, retry = 4, yes = 6, no = 7 };

// Shows a modal box and returns the button pressed. `owner` is a window handle or 0.
box_answer message_box(window_handle owner, const std::string& text, const std::string& caption,
                       box_buttons buttons = box_buttons::ok);

}  // namespace platform
