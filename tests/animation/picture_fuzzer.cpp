// libFuzzer entry for the visualisation's picture reader (clang builds only, see library.cmake).
#include <filesystem>

#include "tests/animation/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_temp = [] {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        return true;
    }();
    (void)in_temp;
    orvix::test::check_picture_input(data, size);
    return 0;
}
