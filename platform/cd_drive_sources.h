#pragma once
// The two sources of a CD drive's table of contents, behind read_cd_contents.
#include "platform/cd_drive.h"

#include <string>

namespace platform {

// A simulated drive folder (the format is in cd_drive.h).
bool read_simulated_cd(const std::string& folder, cd_contents& out);
// A CD-ROM device, through the Linux CD-ROM ioctls.
bool read_device_cd(const std::string& device, cd_contents& out);

}  // namespace platform
