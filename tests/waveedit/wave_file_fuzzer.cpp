// libFuzzer entry for the WAV readers (clang builds only, see model.cmake).
#include "tests/waveedit/wave_file_fuzz.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_own_folder = [] {
        orvix::test::enter_own_fuzz_folder("wave_file");
        return true;
    }();
    (void)in_own_folder;
    orvix::test::check_wav_input(data, size);
    return 0;
}
