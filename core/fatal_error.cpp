#include "core/fatal_error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/message_box.h"

namespace orvix {

namespace {
std::atomic<fatal_handler> handler{nullptr};
}  // namespace

fatal_handler set_fatal_handler(fatal_handler h) { return handler.exchange(h); }

void fatal_box(const std::string& text, const std::string& caption) {
    if (fatal_handler h = handler.load())
        h(text, caption);
    else
        platform::message_box(0, text, caption);
    // _Exit rather than exit: worker threads may still be running, and static
    // destructors must not race them. The log lines are flushed first.
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace orvix
