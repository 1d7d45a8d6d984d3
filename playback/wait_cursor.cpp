/*
 * Sets the system's wait cursor on construction, keeps the handle that set_cursor returns, and
 * sets that handle back in the destructor.
 */
#include "playback/wait_cursor.h"

namespace orvix {

wait_cursor::wait_cursor()
    : previous_(platform::set_cursor(platform::load_cursor(platform::cursor_shape::wait))) {}

wait_cursor::~wait_cursor() { platform::set_cursor(previous_); }

}  // namespace orvix
