#pragma once
// The words the drawn message boxes and file dialogs show (buttons, labels, their own hints),
// in the interface's language: looked up by key through the source the program sets (its text
// table), English where the source has none. Main thread only.
#include <functional>
#include <string>

namespace orvix {

// The text of a key, "" for none. Unset: every word is the English one.
std::function<std::string(const std::string& key)>& box_word_source();

// The word of `key`, or `english`.
std::string box_word(const std::string& key, const char* english);
// The same with "%s" in it replaced by `value`.
std::string box_word(const std::string& key, const char* english, const std::string& value);

}  // namespace orvix
