/*
 * Finds which medium a drive table entry holds and reads its disc's table of contents from a
 * simulated folder or through libcdio. It also converts between frame counts and
 * minutes:seconds:frames and derives track lengths from the track starts.
 */
#include "platform/cd_drive.h"

#include "platform/cd_drive_sources.h"
#include "platform/paths.h"

#include <sys/stat.h>

#include <cstdio>

namespace platform {
namespace {

bool cd_target(const std::string& drive, std::string& target, cd_medium& medium) {
    drive_entry e;
    if (!find_drive(drive, e)) return false;
    medium = cd_medium_of(e);
    target = e.target;
    return medium != cd_medium::none;
}

}  // namespace

// 75 frames a second, 60 seconds a minute: 00:02:00 gives 150.
int msf_to_frames(const msf& m) { return (m.minute * 60 + m.second) * 75 + m.frame; }

// 4500 frames make a minute: 150 gives 00:02:00.
msf frames_to_msf(int frames) { return {frames / 4500, (frames / 75) % 60, frames % 75}; }

void set_cd_track_lengths(cd_contents& contents) {
    auto& tracks = contents.tracks;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // A last track before lead-out 11:05:61 (49936 frames) ends at frame 49935.
        int end = i + 1 < tracks.size() ? msf_to_frames(tracks[i + 1].start)
                                        : msf_to_frames(contents.lead_out) - 1;
        tracks[i].length = frames_to_msf(end - msf_to_frames(tracks[i].start));
    }
}

bool read_cd_contents(const std::string& drive, cd_contents& out) {
    std::string target;
    cd_medium medium = cd_medium::none;
    if (!cd_target(drive, target, medium)) return false;
    cd_contents contents;
    const bool ok = medium == cd_medium::folder ? read_simulated_cd(target, contents)
                                                : read_cdio_cd(target, medium == cd_medium::image, contents);
    if (!ok || contents.tracks.empty()) return false;
    out = std::move(contents);
    return true;
}

std::string cd_track_audio_file(const std::string& drive, int track) {
    std::string target;
    cd_medium medium = cd_medium::none;
    // Track numbers are limited to 1..99 so that the name always has two digits.
    if (!cd_target(drive, target, medium) || medium != cd_medium::folder || track < 1 || track > 99) return "";
    char name[32];
    std::snprintf(name, sizeof name, "/Track%02d.wav", track);
    std::string file = target + name;
    struct stat st;
    // Only a regular file counts; a folder of that name gives "".
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? file : "";
}

}  // namespace platform
