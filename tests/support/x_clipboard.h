#pragma once
// Another program on an X display that owns the CLIPBOARD selection with a text, as an editor
// or a browser does after a copy, and answers requests for it (UTF8_STRING, STRING, TARGETS)
// from a thread of its own until it goes; or, as a program that hangs, owns it and never
// answers.
#include <atomic>
#include <string>
#include <thread>

struct _XDisplay;  // Xlib's Display, kept out of the tests' headers

namespace orvix::test {

class x_clipboard {
public:
    x_clipboard(const std::string& display, std::string text, bool answers = true);
    ~x_clipboard();
    x_clipboard(const x_clipboard&) = delete;
    x_clipboard& operator=(const x_clipboard&) = delete;

    // Whether it became the selection's owner.
    bool owned() const { return owned_; }
    // How many requests it got, and how many for the text it answered.
    int asked() const { return asked_; }
    int answered() const { return answered_; }

private:
    void serve();
    void answer(const void* request);

    ::_XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    std::string text_;
    bool answers_ = true;
    bool owned_ = false;
    std::atomic<int> asked_{0}, answered_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace orvix::test
