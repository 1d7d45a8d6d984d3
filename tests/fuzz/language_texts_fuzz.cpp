#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/database_reader.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {
namespace {

// The text table read with the stream operations it is defined by: a "$" line is a key, the
// next line its text; only lines ended by a line feed count, without the carriage return
// before it.
std::map<std::string, std::string> reference_texts(const std::string& file) {
    std::map<std::string, std::string> texts;
    std::istringstream in(file);
    auto ended_line = [&in](std::string& line) {
        if (!std::getline(in, line) || in.eof()) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    std::string key, text;
    while (ended_line(key)) {
        if (key.empty() || key[0] != '$') continue;
        if (!ended_line(text)) break;
        texts[key] = text;
    }
    return texts;
}

}  // namespace

void check_language_texts_input(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::ofstream("texte.txt", std::ios::binary | std::ios::trunc) << file;
    locale_texts texts;
    texts.load("texte.txt");
    const auto expected = reference_texts(file);
    if (texts.size() != expected.size()) std::abort();
    for (const auto& [key, text] : expected) {
        const std::string* found = texts.find(key);
        if (!found || *found != text) std::abort();
    }
}

}  // namespace orvix::test
