// The headless dialog backend: records the request and answers from the scripted queue.
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/dialogs.h"

namespace platform {

namespace {

struct dialog_script {
    std::mutex lock;
    std::deque<dialog_answer> answers;
    std::vector<dialog_request> shown;
    dialog_drawer drawer;
};

dialog_script& script() {
    static dialog_script s;
    return s;
}

bool headless_display() {
    const char* display = std::getenv("ORVIX_DISPLAY");
    return display && std::string(display) == "headless";
}

}  // namespace

void set_dialog_drawer(dialog_drawer drawer) {
    auto& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.drawer = std::move(drawer);
}

std::optional<std::string> show_dialog(const dialog_request& request) {
    dialog_drawer drawer;
    {
        std::lock_guard<std::mutex> hold(script().lock);
        drawer = script().drawer;
    }
    if (drawer && !headless_display()) return drawer(request);
    dialog_answer answer;
    {
        auto& s = script();
        std::lock_guard<std::mutex> hold(s.lock);
        s.shown.push_back(request);
        if (!s.answers.empty()) {
            answer = std::move(s.answers.front());
            s.answers.pop_front();
        }
    }
    // Outside the lock: the callback may look at the record itself.
    if (answer.while_open) answer.while_open();
    return answer.path;
}

void push_dialog_answer(dialog_answer answer) {
    auto& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.answers.push_back(std::move(answer));
}

std::vector<dialog_request> take_shown_dialogs() {
    auto& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.answers.clear();
    return std::exchange(s.shown, {});
}

}  // namespace platform
