/*
 * Writes the fuzz bytes as the registry store file, points the platform registry at that folder,
 * and runs a value read and a subkey listing over whatever it holds. Those results are ignored;
 * only a crash counts. It then writes a binary value whose bytes hold a NUL, '=', brackets, '%'
 * and a newline, under a name with '=' and brackets, and aborts if a write that reports success
 * reads back different.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/registry.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_registry_store_input(const std::uint8_t* data, std::size_t size) {
    std::filesystem::create_directories("store");
    {
        std::ofstream out("store/registry", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::set_registry_folder(std::filesystem::absolute("store").string());
    const auto root = platform::registry_root::current_user;
    platform::registry_read(root, "Software\\ORVIX", "Version");
    platform::registry_subkeys(root, "Software");
    // Whatever the store held, a value written is read back as written.
    const platform::registry_data value{platform::reg_binary, std::string("\0\1=[%]\n", 7)};
    if (platform::registry_write(root, "Software\\ORVIX\\Fuzz", "a=b[c]", value) &&
        platform::registry_read(root, "Software\\ORVIX\\Fuzz", "a=b[c]") != value)
        std::abort();
    platform::set_registry_folder("");
}

}  // namespace orvix::test
