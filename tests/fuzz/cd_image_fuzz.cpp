#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/cd_drive.h"
#include "platform/cd_drive_sources.h"
#include "tests/fuzz/parser_checks.h"

#ifdef ORVIX_FUZZ_CHECK
// Two faults of libcdio itself, not of ours (our handle is closed by its owner): it asks
// calloc for absurd sizes on some damaged Nero images and copes with the null it gets back,
// and a damaged cdrdao toc leaks the data file it had opened before the open failed.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libcdio.so\n"; }
#endif

namespace orvix::test {

void check_cd_image_input(const std::uint8_t* data, std::size_t size) {
    // The same bytes as each image form libcdio reads (CD-Text comes with the cue sheet and
    // the cdrdao toc), beside a small data file a sheet may name.
    std::ofstream("track.bin", std::ios::binary | std::ios::trunc) << std::string(2352 * 4, '\0');
    for (const char* name : {"fuzz.cue", "fuzz.toc", "fuzz.nrg"}) {
        std::ofstream(name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        platform::cd_contents contents;
        if (!platform::read_cdio_cd(name, true, contents)) continue;
        if (contents.tracks.size() > 99) std::abort();
    }
}

}  // namespace orvix::test
