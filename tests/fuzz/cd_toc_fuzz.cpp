/*
 * Writes the fuzz bytes as the simulated drive's table "drive/toc.txt" and reads it back. Any
 * accepted table must have tracks starting at strictly rising frame counts, with no negative
 * length, all before the lead-out.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/cd_drive_sources.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

namespace {

// Converts a minute:second:frame position to frames at 75 per second; for example, 1:02:10 gives
// (1*60+2)*75+10 = 4660.
int frames(const platform::msf& at) { return (at.minute * 60 + at.second) * 75 + at.frame; }

}  // namespace

void check_cd_toc_input(const std::uint8_t* data, std::size_t size) {
    std::filesystem::create_directories("drive");
    {
        std::ofstream out("drive/toc.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::cd_contents contents;
    if (!platform::read_simulated_cd("drive", contents)) return;
    // An accepted table has tracks that rise and end before the lead-out.
    if (contents.tracks.empty()) std::abort();
    int before = -1;
    for (const auto& track : contents.tracks) {
        if (frames(track.start) <= before || frames(track.length) < 0) std::abort();
        before = frames(track.start);
    }
    if (frames(contents.lead_out) <= before) std::abort();
}

}  // namespace orvix::test
