/*
 * Runs one fuzz input through an Options control. The bytes become input.txt, which a fixed
 * database names as the control's file. The control saves to first.txt, reads that file back and
 * saves to second.txt. Any difference between the two saves aborts, which the fuzzer reports as a
 * failure.
 */
#include "tests/graphics/options_fuzz.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/control_manager.h"
#include "graphics/options_control.h"
#include "platform/settings_trouble.h"

namespace orvix::test {
namespace {

std::string bytes_of(const char* file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const char* file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

void check_options_input(const std::uint8_t* data, std::size_t size) {
    write("input.txt", std::string(reinterpret_cast<const char*>(data), size));
    write("options.db",
          "(Options\n(O_Fuzz\n.File = input.txt\n(Option\n(Mode\n.Typ = Free\n.Value = A\n)\n"
          "(Keep\n.Typ = Free\n.Value = k\n.NoDefault = yes\n)\n)\n)\n)\n");
    control_manager& manager = control_manager::instance();
    manager.reset();
    if (!manager.load_database("options.db")) std::abort();
    auto* o = dynamic_cast<Options*>(manager.get_control("Options", "O_Fuzz"));
    if (!o) std::abort();
    o->set("File", "first.txt");
    // Load then reads first.txt, since File now names it.
    o->Save("Save", "");
    o->Load("Load", "");
    o->set("File", "second.txt");
    o->Save("Save", "");
    // A second save after the read-back must match the first byte for byte.
    if (bytes_of("first.txt") != bytes_of("second.txt")) std::abort();
    // Resetting again clears this input's controls before the next input.
    manager.reset();
    // A damaged input was kept aside: the next input starts without it and its notice.
    for (const auto& item : std::filesystem::directory_iterator("."))
        if (item.path().filename().string().find(".damaged") != std::string::npos) std::filesystem::remove(item.path());
    platform::forget_settings_notices();
}

}  // namespace orvix::test
