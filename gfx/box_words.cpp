#include "gfx/box_words.h"

namespace orvix {

std::function<std::string(const std::string& key)>& box_word_source() {
    static std::function<std::string(const std::string&)> source;
    return source;
}

std::string box_word(const std::string& key, const char* english) {
    std::string word = box_word_source() ? box_word_source()(key) : std::string();
    return word.empty() ? english : word;
}

std::string box_word(const std::string& key, const char* english, const std::string& value) {
    std::string word = box_word(key, english);
    // A text without the place for the value (an edited table) still names it.
    const auto at = word.find("%s");
    return at == std::string::npos ? value + " " + word : word.replace(at, 2, value);
}

}  // namespace orvix
