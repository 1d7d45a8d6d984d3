#pragma once
// A file name as a message shows it, whatever bytes it holds: each control byte written out
// ("\n" for a line break, "\0" for a NUL, "\x1b"...), so that a line break shows where it is
// instead of breaking the message; and a name too long for a box cut in its middle, its start
// and its end (the file's own name) kept.
#include <cstddef>
#include <string>

namespace orvix {

inline constexpr std::size_t shown_name_limit = 80;

// `name` with its control bytes written out, at most about shown_name_limit bytes long.
std::string shown_name(const std::string& name);

}  // namespace orvix
