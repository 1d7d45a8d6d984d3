#pragma once
// The one way the program ends on a fatal configuration error: the box is shown, then
// the process ends with exit code 0, as it always has.
#include <string>

namespace orvix {

// Shows a message box with `text` and `caption`, flushes the output streams and ends the
// process with exit code 0. Never returns.
[[noreturn]] void fatal_box(const std::string& text, const std::string& caption);

// For fuzz targets only: a handler that fatal_box calls instead of showing the box and
// ending the process. It must leave by an exception; if it returns, the process ends.
// Returns the previous handler; null restores the normal behaviour.
using fatal_handler = void (*)(const std::string& text, const std::string& caption);
fatal_handler set_fatal_handler(fatal_handler handler);

}  // namespace orvix
