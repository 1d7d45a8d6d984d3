#pragma once
// What the dialog and message-box services share: the drawer the drawing layer installs, and,
// while nothing is drawn (ORVIX_DISPLAY=headless, the tests), a record of what was shown and a
// queue of scripted answers. Boxes may come from other threads (trace boxes from the
// commander), so every part is taken under one lock.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display_choice.h"

namespace platform {

template <class Drawer, class Shown, class Answer>
class scripted_queue {
public:
    void set_drawer(Drawer drawer) {
        std::lock_guard<std::mutex> hold(lock_);
        drawer_ = std::move(drawer);
    }
    // The installed drawer; an empty one when there is none or the display is headless.
    Drawer drawer() {
        Drawer drawer;
        {
            std::lock_guard<std::mutex> hold(lock_);
            drawer = drawer_;
        }
        return headless_display() ? Drawer{} : drawer;
    }
    // Records what is shown and takes the next scripted answer, if there is one.
    std::optional<Answer> record(Shown shown) {
        std::lock_guard<std::mutex> hold(lock_);
        shown_.push_back(std::move(shown));
        if (answers_.empty()) return std::nullopt;
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }
    void push(Answer answer) {
        std::lock_guard<std::mutex> hold(lock_);
        answers_.push_back(std::move(answer));
    }
    // What was shown, oldest first; the record and the queue start empty again.
    std::vector<Shown> take_shown() {
        std::lock_guard<std::mutex> hold(lock_);
        answers_.clear();
        return std::exchange(shown_, {});
    }

private:
    std::mutex lock_;
    std::deque<Answer> answers_;
    std::vector<Shown> shown_;
    Drawer drawer_;
};

}  // namespace platform
