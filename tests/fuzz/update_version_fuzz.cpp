#include <cstdlib>
#include <string>

#include "app/online_update.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {
namespace {

// The first line of a version file is a version when, blanks (and a carriage return)
// around it aside, it is digits with at most one point between digits.
bool is_version(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return false;
    const std::string text = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    int points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            if (++points > 1 || i == 0 || i + 1 == text.size()) return false;
        } else if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

void check_update_version_input(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto offered = offered_version(line);
    if (offered && !is_version(line)) std::abort();
    if (offered && !(*offered >= 0)) std::abort();
    // A version of sane length is always read.
    if (!offered && is_version(line) && line.size() < 30) std::abort();
}

}  // namespace orvix::test
