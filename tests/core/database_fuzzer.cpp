// libFuzzer entry for the database reader (built with clang only); see database_fuzz.h.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/core/database_fuzz.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvix::test::enter_own_fuzz_folder("database");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvix::test::check_database_input(data, size);
    return 0;
}
