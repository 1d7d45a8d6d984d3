#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// Boxes are shown on the main thread, but trace boxes may come from the commander.
struct box_script {
    std::mutex lock;
    std::deque<box_answer> answers;
    std::vector<shown_box> shown;
    message_box_drawer drawer;
};

box_script& script() {
    static box_script s;
    return s;
}

bool headless_display() {
    const char* display = std::getenv("ORVIX_DISPLAY");
    return display && std::string(display) == "headless";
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

void set_message_box_drawer(message_box_drawer drawer) {
    auto& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.drawer = std::move(drawer);
}

box_answer message_box(window_handle owner, const std::string& text, const std::string& caption,
                       box_buttons buttons, box_icon icon) {
    message_box_drawer drawer;
    {
        std::lock_guard<std::mutex> hold(script().lock);
        drawer = script().drawer;
    }
    if (drawer && !headless_display()) return drawer(owner, text, caption, buttons, icon);
    std::printf("%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stdout);
    auto& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.shown.push_back({owner, caption, text, buttons, icon});
    if (s.answers.empty()) return first_button(buttons);
    const box_answer answer = s.answers.front();
    s.answers.pop_front();
    return answer;
}

void push_message_box_answer(box_answer answer) {
    auto& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.answers.push_back(answer);
}

std::vector<shown_box> take_shown_message_boxes() {
    auto& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.answers.clear();
    return std::exchange(s.shown, {});
}

}  // namespace platform
