/*
 * Answers message boxes through the installed drawer when one is set. Otherwise it prints the
 * caption and text to standard output, records the box and answers with the next scripted answer,
 * or with the box's first button when none is queued. A scripted escape is turned into an answer
 * only once the box's buttons are known.
 */
#include "platform/message_box.h"

#include <cstdio>

#include "platform/scripted_queue.h"

namespace platform {

namespace {

// A scripted answer: a button, or whatever Escape answers for the box's buttons.
struct scripted_answer {
    box_answer answer = box_answer::none;
    // When set, `answer` is ignored and escape_answer picks the answer from the box's buttons, so
    // one pushed escape fits any box.
    bool escape = false;
};

auto& script() {
    static scripted_queue<message_box_drawer, shown_box, scripted_answer> s;
    return s;
}

}  // namespace

box_answer first_button(box_buttons buttons) {
    switch (buttons) {
        case box_buttons::abort_retry_ignore: return box_answer::abort;
        case box_buttons::yes_no:
        case box_buttons::yes_no_cancel: return box_answer::yes;
        case box_buttons::retry_cancel: return box_answer::retry;
        default: return box_answer::ok;
    }
}

// The remaining sets (ok_cancel, yes_no_cancel, retry_cancel) all contain Cancel, so for example
// ok_cancel gives cancel while ok alone gives ok.
box_answer escape_answer(box_buttons buttons) {
    if (buttons == box_buttons::ok) return box_answer::ok;
    if (buttons == box_buttons::yes_no) return box_answer::no;
    if (buttons == box_buttons::abort_retry_ignore) return box_answer::none;  // a button must be chosen
    return box_answer::cancel;
}

void set_message_box_drawer(message_box_drawer drawer) { script().set_drawer(std::move(drawer)); }

box_answer message_box(window_handle owner, const std::string& text, const std::string& caption,
                       box_buttons buttons, box_icon icon) {
    // A drawn box is neither printed nor recorded, and it leaves queued answers unused.
    if (const message_box_drawer drawer = script().drawer()) return drawer(owner, text, caption, buttons, icon);
    std::printf("%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stdout);
    const auto scripted = script().record({owner, caption, text, buttons, icon});
    if (!scripted) return first_button(buttons);
    return scripted->escape ? escape_answer(buttons) : scripted->answer;
}

void push_message_box_answer(box_answer answer) { script().push({answer, false}); }

void push_message_box_escape() { script().push({box_answer::none, true}); }

std::vector<shown_box> take_shown_message_boxes() { return script().take_shown(); }

}  // namespace platform
