// The titles a disc carries itself (CD-Text): the names shown when no title source knows the
// disc. They are never written to the title cache.
#include <cstdio>

#include "models/cddb_info.h"
#include "platform/cd_drive.h"

namespace orvix {

bool cddb_info::load_from_cd_text(const std::string& drive_name) {
    platform::cd_contents contents;
    if (!platform::read_cd_contents(drive_name, contents)) return false;
    bool named = false;
    for (const auto& track : contents.tracks) named = named || !track.title.empty();
    // A disc that names only itself keeps its tracks' file names; its label names the drive.
    if (!named) return false;
    track_titles.clear();
    for (std::size_t i = 0; i < contents.tracks.size(); ++i) {
        std::string name = contents.tracks[i].title;
        if (name.empty()) {
            char number[32];
            std::snprintf(number, sizeof number, "Track %02zu", i + 1);
            name = number;
        }
        track_titles[static_cast<std::int32_t>(i)] = name;
    }
    title = contents.title;
    album = contents.title;
    artist = contents.performer;
    drive = drive_name;
    // Not a lookup's answer: the next build of the drive asks the title sources again.
    loaded_id = 0;
    return true;
}

}  // namespace orvix
