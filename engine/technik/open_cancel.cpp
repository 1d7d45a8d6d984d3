#include "engine/technik/open_cancel.h"

#include <utility>

namespace technik {

void open_cancel::on_cancel(std::function<void()> interrupt) {
    std::lock_guard guard(mutex_);
    if (cancelled_ && interrupt) interrupt();
    interrupt_ = std::move(interrupt);
}

void open_cancel::forget() {
    std::lock_guard guard(mutex_);
    interrupt_ = nullptr;
}

void open_cancel::cancel() {
    // Held while it runs, so that forget() does not return while what it names is being
    // interrupted.
    std::lock_guard guard(mutex_);
    cancelled_ = true;
    if (interrupt_) interrupt_();
}

bool open_cancel::cancelled() const {
    std::lock_guard guard(mutex_);
    return cancelled_;
}

}  // namespace technik
