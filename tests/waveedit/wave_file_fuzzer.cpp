// libFuzzer entry for the WAV readers (clang builds only, see model.cmake).
#include <filesystem>

#include "tests/waveedit/wave_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_temp = [] {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        return true;
    }();
    (void)in_temp;
    orvix::test::check_wav_input(data, size);
    return 0;
}
