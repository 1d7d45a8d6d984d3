// libFuzzer entry for the options-file reader (clang builds only, see options.cmake).
#include "tests/graphics/options_fuzz.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_own_folder = [] {
        orvix::test::enter_own_fuzz_folder("options");
        return true;
    }();
    (void)in_own_folder;
    orvix::test::check_options_input(data, size);
    return 0;
}
