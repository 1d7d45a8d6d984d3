// libFuzzer entry for the M3U reader (clang builds only, see playlist.cmake).
#include "tests/playback/m3u_fuzz.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_own_folder = [] {
        orvix::test::enter_own_fuzz_folder("m3u");
        return true;
    }();
    (void)in_own_folder;
    orvix::test::check_m3u_input(data, size);
    return 0;
}
