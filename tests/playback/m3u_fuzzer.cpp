// libFuzzer entry for the M3U reader (clang builds only, see playlist.cmake).
#include <filesystem>

#include "tests/playback/m3u_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_temp = [] {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        return true;
    }();
    (void)in_temp;
    orvix::test::check_m3u_input(data, size);
    return 0;
}
