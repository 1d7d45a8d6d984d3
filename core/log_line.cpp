#include "core/log_line.h"

#include <cstdio>
#include <exception>
#include <string>

namespace orvix {

void log_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    // One stdio call per line: stdio locks the stream for the call, and std::cout shares
    // its buffer, so lines from different threads never interleave.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void log_error_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    // Standard error is unbuffered: a stream insertion per piece would be a write per piece.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string current_failure() {
    if (!std::current_exception()) return "no failure";
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace orvix
