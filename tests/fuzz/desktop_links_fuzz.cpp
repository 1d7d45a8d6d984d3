#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/desktop_link.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {
namespace {

std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

void check_desktop_links_input(const std::uint8_t* data, std::size_t size) {
    const auto here = std::filesystem::current_path();
    const auto config = here / "config", share = here / "share";
    std::filesystem::remove_all(config);
    std::filesystem::remove_all(share);
    std::filesystem::create_directories(config / "orvix");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", share.c_str(), 1);
    // MP3 counts as linked already, so the link only writes our files and asks no desktop tool.
    std::ofstream(config / "orvix/desktop-links", std::ios::binary)
        << std::string(reinterpret_cast<const char*>(data), size) << "\naudio/mpeg=\n";
    link_desktop_type(".mp3", true, "/opt/orvix/orvix");
    // Whatever the file held, the desktop entry is written: its header, then "key=value"
    // lines only, one of them the types, which offer the linked one.
    const std::string entry = read_all(share / "applications/orvix.desktop");
    const std::string header = "[Desktop Entry]\n";
    if (entry.rfind(header, 0) != 0 || entry.back() != '\n') std::abort();
    int type_lines = 0;
    for (std::size_t start = header.size(), end; start < entry.size(); start = end + 1) {
        end = entry.find('\n', start);
        const std::string line = entry.substr(start, end - start);
        if (line.find('=') == std::string::npos) std::abort();
        if (line.rfind("MimeType=", 0) == 0 && (++type_lines > 1 || line.find("audio/mpeg;") == std::string::npos))
            std::abort();
    }
    if (type_lines != 1) std::abort();
}

}  // namespace orvix::test
