#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/control_manager.h"
#include "framework/persistent_values.h"
#include "platform/settings_trouble.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {
namespace {

// The node a key names: a "." at its end ends the path, so "A.B.C." is "A.B.C".
std::string node_key(std::string key) {
    if (!key.empty() && key.back() == '.') key.pop_back();
    return key;
}

struct pcd_values {
    std::map<std::string, std::string> by_node;  // the last value of each node
    std::vector<std::string> keys;               // as written
};

// A control byte other than a tab is damage, not text.
bool holds_control_bytes(const std::string& line) {
    return std::any_of(line.begin(), line.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

// The "Typ.Name.Property=value" lines as the format defines them: only lines ended by a line
// feed, without the carriage return before it. Any other line (malformed, with control bytes,
// the last one cut short) is skipped and marks the file damaged; empty lines do not.
pcd_values reference_values(const std::string& file, bool& damaged) {
    pcd_values r;
    // A file of 0 bytes keeps nothing: earlier versions wrote one for a control without values.
    damaged = false;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (in.eof()) {
            damaged = damaged || !line.empty();
            break;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const auto first = key.find('.');
        if (equals == std::string::npos || first == std::string::npos ||
            key.find('.', first + 1) == std::string::npos || holds_control_bytes(line)) {
            damaged = true;
            continue;
        }
        r.by_node[node_key(key)] = line.substr(equals + 1);
        r.keys.push_back(key);
    }
    return r;
}

std::string bytes_of(const char* file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void check_pcd_input(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::filesystem::create_directories("config");
    std::ofstream("config/fuzz.pcd", std::ios::binary | std::ios::trunc) << file;
    control_manager& manager = control_manager::instance();
    manager.database().root()->clear();
    load_pcd_file("config\\fuzz.pcd");
    // Every key reads back the last value written to its node.
    bool damaged = false;
    const pcd_values expected = reference_values(file, damaged);
    for (const std::string& key : expected.keys)
        if (manager.get_value(key) != expected.by_node.at(node_key(key))) std::abort();
    // A damaged file is kept aside whole, the lines read in its place.
    const bool kept = std::filesystem::exists("config/fuzz.pcd.damaged");
    if (kept != damaged || (kept && bytes_of("config/fuzz.pcd.damaged") != file)) std::abort();
    if (damaged) {
        // Mended to its readable lines, or gone when none could be read.
        if (!std::filesystem::exists("config/fuzz.pcd")) {
            if (!expected.keys.empty()) std::abort();
        } else {
            bool damaged_again = false;
            const pcd_values mended = reference_values(bytes_of("config/fuzz.pcd"), damaged_again);
            if (mended.keys != expected.keys || damaged_again) std::abort();
        }
    }
    // The next input starts without this one's files and notices.
    std::filesystem::remove_all("config");
    platform::forget_settings_notices();
}

}  // namespace orvix::test
