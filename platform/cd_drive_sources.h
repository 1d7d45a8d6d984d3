#pragma once
// The sources of a CD drive's table of contents and disc state, behind read_cd_contents and
// the media watch.
#include "platform/cd_drive.h"

#include <string>

namespace platform {

// A simulated drive folder (the format is in cd_drive.h).
bool read_simulated_cd(const std::string& folder, cd_contents& out);
// A CD-ROM device or a disc image, through libcdio.
bool read_cdio_cd(const std::string& target, bool image, cd_contents& out);

// Whether a CD-ROM device holds a disc, as the drive reports it (Linux CD-ROM interface).
enum class device_disc { none, present, changed, unknown };
// `changed`: a disc is in and the drive reports a media change since it was last asked;
// `unknown`: the drive does not tell.
device_disc device_disc_state(const std::string& device);

}  // namespace platform
