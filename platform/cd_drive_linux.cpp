#include "platform/cd_drive_sources.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {
namespace {

bool read_entry(int fd, int track, msf& start, bool& audio) {
    cdrom_tocentry entry{};
    entry.cdte_track = static_cast<unsigned char>(track);
    entry.cdte_format = CDROM_MSF;
    if (ioctl(fd, CDROMREADTOCENTRY, &entry) != 0) return false;
    start = {entry.cdte_addr.msf.minute, entry.cdte_addr.msf.second, entry.cdte_addr.msf.frame};
    audio = (entry.cdte_ctrl & CDROM_DATA_TRACK) == 0;
    return true;
}

bool read_table(int fd, cd_contents& out) {
    cdrom_tochdr header{};
    if (ioctl(fd, CDROMREADTOCHDR, &header) != 0 || header.cdth_trk1 < header.cdth_trk0) return false;
    for (int t = header.cdth_trk0; t <= header.cdth_trk1; ++t) {
        cd_track_entry track;
        if (!read_entry(fd, t, track.start, track.audio)) return false;
        out.tracks.push_back(track);
    }
    bool unused;
    if (!read_entry(fd, CDROM_LEADOUT, out.lead_out, unused)) return false;
    set_cd_track_lengths(out);
    return true;
}

}  // namespace

bool read_device_cd(const std::string& device, cd_contents& out) {
    // Non-blocking, so that an open tray does not stall the caller.
    int fd = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = read_table(fd, out);
    close(fd);
    return ok;
}

}  // namespace platform
