// libFuzzer entry for the database reader (built with clang only); see database_fuzz.h.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/core/database_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string folder = "/tmp/orvix-database-fuzz-XXXXXX";
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvix::test::check_database_input(data, size);
    return 0;
}
