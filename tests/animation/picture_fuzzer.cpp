// libFuzzer entry for the visualisation's picture reader (clang builds only, see library.cmake).
#include "tests/animation/picture_fuzz.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_own_folder = [] {
        orvix::test::enter_own_fuzz_folder("picture");
        return true;
    }();
    (void)in_own_folder;
    orvix::test::check_picture_input(data, size);
    return 0;
}
