#pragma once
// Diagnostic lines on standard output, each written whole even when several threads write.
#include <string>
#include <string_view>

namespace orvix {

void log_line(std::string_view text);
// The same on standard error, for failures: one write, so that a test or a reader of the log
// finds the line whole beside what other threads and the engines write meanwhile.
void log_error_line(std::string_view text);

// Inside a catch block: what the exception being handled says (its what(), or "unknown
// error" for anything that is not a std::exception), so a caught failure can be named.
std::string current_failure();

}  // namespace orvix
