#pragma once
// The silent output: keeps time like a sound device that plays nothing.
#include <chrono>

namespace technik {

class silent_clock {
public:
    using clock = std::chrono::steady_clock;

    void start(int length_ms);
    void stop();
    void toggle_pause();
    bool running() const { return running_; }
    int length_ms() const { return length_ms_; }
    // Played milliseconds, at most the length.
    int position_ms() const;
    // Per mille of the length; 1000 at the end.
    int progress() const;

private:
    bool running_ = false;
    bool paused_ = false;
    int length_ms_ = 0;
    clock::time_point started_{};
    clock::duration paused_for_{};
    clock::time_point paused_at_{};
};

}  // namespace technik
