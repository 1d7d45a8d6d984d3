#pragma once
// Message boxes as a platform service. With ORVIX_DISPLAY=headless, or before the drawing
// layer has installed its drawn box, a box is logged (caption and text on standard output)
// and answered from a scripted queue (default: the first button).
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

enum class box_buttons { ok, ok_cancel, abort_retry_ignore, yes_no, yes_no_cancel, retry_cancel };
enum class box_icon { information, question, warning, error };
enum class box_answer { none = 0, ok = 1, cancel = 2, abort = 3, retry = 4, ignore = 5, yes = 6, no = 7 };

// Shows a modal box and returns the button pressed. `owner` is a window handle or 0.
box_answer message_box(window_handle owner, const std::string& text, const std::string& caption,
                       box_buttons buttons = box_buttons::ok, box_icon icon = box_icon::information);

// The drawn box: a modal window that keeps serving the program's messages while open.
using message_box_drawer = std::function<box_answer(window_handle owner, const std::string& text,
                                                    const std::string& caption, box_buttons, box_icon)>;
void set_message_box_drawer(message_box_drawer drawer);

// The first button of a box: the answer when nothing else is scripted.
box_answer first_button(box_buttons buttons);
// The answer of Escape and of closing the box's window: Cancel, else No (a question left
// unanswered is not agreed to), else the only button; none for Abort/Retry/Ignore.
box_answer escape_answer(box_buttons buttons);

// --- Scripted answers (tests) ---------------------------------------------------------------
struct shown_box {
    window_handle owner = 0;
    std::string caption;
    std::string text;
    box_buttons buttons = box_buttons::ok;
    box_icon icon = box_icon::information;
};

// The next box answers this instead of its first button (first in, first out).
void push_message_box_answer(box_answer answer);
// The next box answers as Escape, or closing its window, answers it (escape_answer).
void push_message_box_escape();
// The boxes shown so far, oldest first; taking them empties the record (and the queue of
// answers not yet used).
std::vector<shown_box> take_shown_message_boxes();

}  // namespace platform
