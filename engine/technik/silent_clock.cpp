/*
 * Keeps a song's played time without sound: start stamps the moment, each pause's span is summed
 * and subtracted from the elapsed time, and the position is held to 0..length.
 */
#include "engine/technik/silent_clock.h"

#include <algorithm>

namespace technik {

void silent_clock::start(int length_ms) {
    running_ = true;
    paused_ = false;
    length_ms_ = std::max(length_ms, 0);
    started_ = clock::now();
    paused_for_ = {};
}

void silent_clock::stop() {
    running_ = false;
    paused_ = false;
}

void silent_clock::toggle_pause() {
    if (!running_) return;
    if (paused_) {
        // Resuming adds the paused span, so the position skips it.
        paused_for_ += clock::now() - paused_at_;
    } else {
        paused_at_ = clock::now();
    }
    paused_ = !paused_;
}

int silent_clock::position_ms() const {
    if (!running_) return 0;
    auto now = paused_ ? paused_at_ : clock::now();
    auto played = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_ - paused_for_).count();
    // For example, 7 s elapsed with 2 s paused and a length of 4000 gives 5000, which clamps to
    // 4000.
    return static_cast<int>(std::clamp<long long>(played, 0, length_ms_));
}

int silent_clock::progress() const {
    if (!running_) return 0;
    if (length_ms_ <= 0) return 1000;
    return static_cast<int>(static_cast<long long>(position_ms()) * 1000 / length_ms_);
}

}  // namespace technik
