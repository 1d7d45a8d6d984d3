#pragma once
// Diagnostic lines on standard output, each written whole even when several threads write.
#include <string_view>

namespace orvix {

void log_line(std::string_view text);

}  // namespace orvix
