// libFuzzer entry for the WAV reader (clang builds only, see sound.cmake).
#include "tests/platform/wave_fuzz.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_own_folder = [] {
        orvix::test::enter_own_fuzz_folder("wave");
        return true;
    }();
    (void)in_own_folder;
    orvix::test::check_wave_input(data, size);
    return 0;
}
