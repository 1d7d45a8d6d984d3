#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/user_folders.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_user_dirs_input(const std::uint8_t* data, std::size_t size) {
    const std::string config = (std::filesystem::current_path() / "config").string();
    std::filesystem::create_directories(config);
    std::ofstream(config + "/user-dirs.dirs", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("HOME", "/home/fuzz", 1);
    // Whatever the file says, the music folder is an absolute path, and the file's other
    // folders stay where the environment puts them.
    const platform::user_folders f = platform::find_user_folders("/opt/orvix");
    if (f.music.empty() || f.music[0] != '/') std::abort();
    if (f.config != config + "/orvix") std::abort();
}

}  // namespace orvix::test
