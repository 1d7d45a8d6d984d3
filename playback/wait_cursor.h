#pragma once
// The system's busy cursor for a blocking operation on the main thread: shown while the
// object lives, the previous cursor put back when it goes.
#include "platform/window.h"

namespace orvix {

class wait_cursor {
public:
    wait_cursor();
    ~wait_cursor();
    wait_cursor(const wait_cursor&) = delete;
    wait_cursor& operator=(const wait_cursor&) = delete;

private:
    platform::cursor_handle previous_;
};

}  // namespace orvix
