// The libFuzzer entry of the targets made by orvix_fuzzer(... CHECK name): each works in its
// own folder and hands every input to its check, which aborts on a fault.
#include <cstddef>
#include <cstdint>

#include "tests/support/fuzz_folder.h"

#define ORVIX_STRINGIFY_(x) #x
#define ORVIX_STRINGIFY(x) ORVIX_STRINGIFY_(x)

namespace orvix::test {
void ORVIX_FUZZ_CHECK(const std::uint8_t* data, std::size_t size);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvix::test::enter_own_fuzz_folder(ORVIX_STRINGIFY(ORVIX_FUZZ_CHECK));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvix::test::ORVIX_FUZZ_CHECK(data, size);
    return 0;
}
