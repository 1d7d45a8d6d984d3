#include "platform/cd_drive_sources.h"

#include <fcntl.h>
#include <climits>  // the CD-ROM header uses INT_MAX
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

device_disc device_disc_state(const std::string& device) {
    // Non-blocking, so that an open tray does not stall the watch; such an open neither
    // locks the tray nor spins the disc up.
    const int fd = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return device_disc::none;
    const int status = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    const bool changed = ioctl(fd, CDROM_MEDIA_CHANGED, CDSL_CURRENT) > 0;
    close(fd);
    if (status == CDS_DISC_OK) return changed ? device_disc::changed : device_disc::present;
    if (status == CDS_NO_INFO || status < 0) return device_disc::unknown;
    return device_disc::none;
}

}  // namespace platform
