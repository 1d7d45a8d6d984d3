#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/control_manager.h"
#include "framework/persistent_values.h"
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

// The "Typ.Name.Property=value" lines as the format defines them: only lines ended by a line
// feed, without the carriage return before it; malformed lines are skipped.
pcd_values reference_values(const std::string& file) {
    pcd_values r;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line) && !in.eof();) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const auto first = key.find('.');
        if (first == std::string::npos || key.find('.', first + 1) == std::string::npos) continue;
        r.by_node[node_key(key)] = line.substr(equals + 1);
        r.keys.push_back(key);
    }
    return r;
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
    const pcd_values expected = reference_values(file);
    for (const std::string& key : expected.keys)
        if (manager.get_value(key) != expected.by_node.at(node_key(key))) std::abort();
}

}  // namespace orvix::test
