#pragma once
// Runs a shell command of a test (a peer program that makes or reads back a file) and gives
// its standard output.
#include <array>
#include <cstdio>
#include <string>

namespace orvix::test {

inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> block;
        for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), pipe)) > 0;) out.append(block.data(), n);
        pclose(pipe);
    }
    return out;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace orvix::test
