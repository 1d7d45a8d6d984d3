// libFuzzer entry for the CDDB parsers (built with clang only); see cddb_fuzz.h.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/models/cddb_fuzz.h"
#include "tests/support/fuzz_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvix::test::prepare_cddb_check(orvix::test::enter_own_fuzz_folder("cddb"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string fault = orvix::test::check_cddb_input(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
