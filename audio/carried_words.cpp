/*
 * Builds carried lines and reads them back: a reader walks one line with a single index, gathers
 * each sentence's key and values, recurses into nested words, and hands them to the table
 * callback; words() and plain() escape the four special characters in keys and plain values.
 */
#include "audio/carried_words.h"

namespace orvix {
namespace {

bool special(char c) { return c == '{' || c == '}' || c == '|' || c == '\\'; }

class reader {
public:
    reader(std::string_view line, const word_text& text) : line_(line), text_(text) {}

    // The words at the reader's place, from "{" to its "}".
    std::string sentence() {
        ++at_;
        std::string key = plain_text();
        std::vector<std::string> values;
        while (at_ < line_.size() && line_[at_] == '|') {
            ++at_;
            // A value opening with "{" is nested words, given to the callback first and passed on
            // as its text.
            values.push_back(at_ < line_.size() && line_[at_] == '{' ? sentence() : plain_text());
        }
        if (at_ < line_.size() && line_[at_] == '}') ++at_;
        std::string said = text_(key, values);
        if (!said.empty()) return said;
        // Fallback when the table lacks the key: {Key|a|b} shows as "Key a b".
        for (const std::string& v : values) key += " " + v;
        return key;
    }
    bool more() const { return at_ < line_.size() && line_[at_] == '{'; }

private:
    std::string plain_text() {
        std::string out;
        for (; at_ < line_.size() && line_[at_] != '|' && line_[at_] != '}' && line_[at_] != '{'; ++at_) {
            // A backslash takes the next character literally; one at the line's very end is kept
            // as it is.
            if (line_[at_] == '\\' && at_ + 1 < line_.size()) ++at_;
            out += line_[at_];
        }
        return out;
    }

    std::string_view line_;
    const word_text& text_;
    std::size_t at_ = 0;
};

}  // namespace

std::string words(const std::string& key, const std::vector<std::string>& values) {
    std::string out = "{" + plain(key);
    for (const std::string& v : values) out += "|" + v;
    return out + "}";
}

std::string plain(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (special(c)) out += '\\';
        out += c;
    }
    return out;
}

std::string in_words(std::string_view line, const word_text& text) {
    if (line.empty() || line.front() != '{') return std::string(line);
    reader read(line, text);
    std::string out;
    while (read.more()) out += (out.empty() ? "" : "; ") + read.sentence();
    return out;
}

}  // namespace orvix
