#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/cd_drive.h"
#include "platform/cd_drive_sources.h"
#include "tests/fuzz/parser_checks.h"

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
