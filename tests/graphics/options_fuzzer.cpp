// libFuzzer entry for the options-file reader (clang builds only, see options.cmake).
#include <filesystem>

#include "tests/graphics/options_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_temp = [] {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        return true;
    }();
    (void)in_temp;
    orvix::test::check_options_input(data, size);
    return 0;
}
