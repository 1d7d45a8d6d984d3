#pragma once
// The system's busy cursor for a blocking operation on the main thread: shown while the
// object lives, the previous cursor put back when it goes.
#include "platform/window.h"

namespace platform {

class wait_cursor {
public:
    wait_cursor() : previous_(set_cursor(load_cursor(cursor_shape::wait))) {}
    ~wait_cursor() { set_cursor(previous_); }
    wait_cursor(const wait_cursor&) = delete;
    wait_cursor& operator=(const wait_cursor&) = delete;

private:
    cursor_handle previous_;
};

}  // namespace platform
