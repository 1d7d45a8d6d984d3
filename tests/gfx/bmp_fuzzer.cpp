// libFuzzer entry for the BMP decoder (clang builds only, see bitmap.cmake).
#include "tests/gfx/bmp_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvix::test::check_bmp_input(data, size);
    return 0;
}
