#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "animation/record.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_record_input(const std::uint8_t* data, std::size_t size) {
    const std::string file = animation::record_file("song.mp3");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto steps = animation::load_record("song.mp3");
    // Steps come in time order, and no more of them than the file could hold.
    if (steps.size() > size) std::abort();
    for (std::size_t i = 1; i < steps.size(); ++i)
        if (steps[i].time_ms < steps[i - 1].time_ms) std::abort();
}

}  // namespace orvix::test
