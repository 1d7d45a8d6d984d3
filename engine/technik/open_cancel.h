#pragma once
// Breaking off the opening of a song from another thread: a stream's connect or its wait for
// the server's first answer lets go at once, so the thread that opens it can be joined.
#include <functional>
#include <mutex>

namespace technik {

class open_cancel {
public:
    // What breaks off the opening's waits from another thread; run at once when the opening
    // is cancelled already. Kept until forget().
    void on_cancel(std::function<void()> interrupt);
    // The opening is done with what on_cancel named (it returns it, or it is gone).
    void forget();
    void cancel();
    bool cancelled() const;

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::function<void()> interrupt_;
};

}  // namespace technik
