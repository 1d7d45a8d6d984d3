/*
 * Checks database_reader against reference_parse, a plain stream-based reading of the same format.
 * The input is split at its first NUL into the text file and the database file, and both are
 * written to the working directory. The fatal handler is swapped for one that throws, so that a
 * fatal box becomes an outcome that can be compared. Both trees are serialised by dump, and any
 * difference in tree or outcome aborts the process so that the fuzzer or the death test sees a
 * failure.
 */
#include "tests/core/database_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/database_reader.h"
#include "core/fatal_error.h"

namespace orvix::test {

namespace {

// The three ways a reading can end: normally, through database_format_error, or through the fatal
// handler.
enum class outcome { normal, missing_value, fatal };

struct fatal_called {};

// Throwing makes control leave parse at the fatal point, so whatever was stored up to that point
// can be compared.
void throw_fatal(const std::string&, const std::string&) { throw fatal_called{}; }

// getline, then the carriage return before a line feed is dropped.
bool read_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    // The CR is dropped only when getline stopped at a line feed, not at the end of the stream. So
    // a last line "c\r" keeps its CR.
    if (!in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// A line starting with '$' is a key, and the next line is its text. The text is stored only while
// the stream is still good, that is, only if a line feed ended it. A later key replaces an earlier
// one.
std::map<std::string, std::string> reference_texts(const std::string& file) {
    std::map<std::string, std::string> texts;
    std::istringstream in(file);
    std::string line, text;
    while (in.good()) {
        read_line(in, line);
        if (line.empty() || line[0] != '$') continue;
        read_line(in, text);
        if (in.good()) texts[line] = text;
    }
    return texts;
}

// The format read character by character with the stream operations it is defined by,
// every value stored with set_value on the root under the whole key.
outcome reference_parse(const std::string& file, const std::map<std::string, std::string>& texts,
                        data_node& root) {
    std::istringstream in(file);
    // scopes is the stack of open "(" words. counter numbers the ":" lines and is reset only by
    // ")", so nested scopes share it.
    std::vector<std::string> scopes;
    int counter = 0;
    auto key = [&](const std::string& name) {
        std::string k;
        for (const auto& s : scopes) k += s + ".";
        return k + name;
    };
    char c;
    while (in.get(c)) {
        std::string line;
        if (c == '#') {
            read_line(in, line);
        } else if (c == '(') {
            std::string word;
            in >> word;
            scopes.push_back(word);
        } else if (c == ')') {
            if (!scopes.empty()) scopes.pop_back();
            counter = 0;
        } else if (c == '.') {
            std::string name, equals;
            in >> name >> equals;
            // The word after the name must be exactly "=", otherwise the reading counts as fatal.
            if (equals != "=") return outcome::fatal;
            read_line(in, line);
            if (line.empty()) return outcome::missing_value;
            // line is declared fresh for each character, so a failed read leaves it empty. For a
            // value, the first character is dropped: for ".T =  two" the rest of the line is "
            // two" and the value is " two".
            std::string value = line.substr(1);
            // Only a value that starts with '$' is looked up in the texts. ":" lines and values
            // like "x$X" stay as written.
            if (!value.empty() && value[0] == '$') {
                auto it = texts.find(value);
                value = it == texts.end() ? "MISSING" : it->second;
            }
            root.set_value(key(name), value);
        } else if (c == ':') {
            ++counter;
            read_line(in, line);
            if (line.empty()) return outcome::missing_value;
            char digits[16];
            // The counter is raised before the empty check; the third ":" gives the name
            // "00000003".
            std::snprintf(digits, sizeof digits, "%08d", counter);
            root.set_value(key(digits), line.substr(1));
        }
    }
    return outcome::normal;
}

void dump(const data_node& node, std::string& out) {
    for (const auto& c : node.children()) {
        // Control bytes mark the end of a name, the end of a value and the end of a child list, so
        // trees of different shapes always serialise differently.
        out += c->name + '\x01' + c->value + '\x02';
        dump(*c, out);
        out += '\x03';
    }
}

void write(const char* name, const std::string& content) {
    // Binary mode keeps CR bytes as they are, and trunc drops the previous input's content.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace

void check_database_input(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    auto nul = input.find('\0');
    std::string texts = nul == std::string::npos ? "" : input.substr(0, nul);
    std::string file = nul == std::string::npos ? input : input.substr(nul + 1);
    write("texte.txt", texts);
    write("fuzz.txt", file);

    control_database db;
    outcome got = outcome::normal;
    fatal_handler old = set_fatal_handler(&throw_fatal);
    try {
        database_reader("fuzz.txt").parse(db);
    } catch (const database_format_error&) {
        got = outcome::missing_value;
    } catch (const fatal_called&) {
        got = outcome::fatal;
    }
    // The previous handler comes back whichever way parse ended.
    set_fatal_handler(old);

    data_node expected_root;
    outcome expected = reference_parse(file, reference_texts(texts), expected_root);
    std::string got_tree, expected_tree;
    dump(*db.root(), got_tree);
    dump(expected_root, expected_tree);
    if (got != expected || got_tree != expected_tree) {
        std::fprintf(stderr, "database reader differs from the reference (outcome %d, expected %d)\n",
                     static_cast<int>(got), static_cast<int>(expected));
        std::abort();
    }
}

}  // namespace orvix::test
