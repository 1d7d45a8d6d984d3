#pragma once
// Message texts from a text table (a control of class "Texte"): for each key its kind
// (key ".Type"), caption (".Header") and text (".Text", a format with up to two values).
// Main thread only.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace orvix {

// One value for a message text: a 32-bit number for %d, %i, %u, %x, %X, %c (with or without
// "l"), or a text for %s.
using message_arg = std::variant<std::int64_t, std::string>;

// Formats a text read from a data file into at most 2047 bytes. The format's conversions
// must match the values in order (at most two; those above with flags, width and precision,
// and %%); otherwise the format is returned as it stands.
std::string format_message(const std::string& format, const std::vector<message_arg>& args);

namespace texte {
// The stored value of key + ".Type" / ".Header" of the text table `name`, or "".
std::string type(const std::string& name, const std::string& key);
std::string header(const std::string& name, const std::string& key);
// The value of key + ".Text" formatted with the values, or "".
std::string text(const std::string& name, const std::string& key, const std::vector<message_arg>& args = {});
std::string text_formatted(const std::string& name, const std::string& key, message_arg first, message_arg second);
}  // namespace texte

}  // namespace orvix
