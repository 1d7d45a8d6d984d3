/*
 * Opens one audio track of a device or disc image through libcdio and hands out its samples one
 * paranoia-checked sector at a time. `open` checks the drive, disc and track, sets up paranoia and
 * seeks to frame 0. `read` copies frames out of the current sector and pulls the next one when it
 * is used up. `seek` positions paranoia on a sector and leaves the offset within it for the next
 * sector read. `state` owns the paranoia and drive handles; they are freed in its destructor body,
 * before the `cd` member is destroyed.
 */
#include "platform/cd_audio.h"

#define DO_NOT_WANT_PARANOIA_COMPATIBILITY
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/cdio_handle.h"
#include "platform/paths.h"

namespace platform {
namespace {

// A raw sector holds 2352 bytes, and each stereo frame takes four bytes (two 16-bit samples).
constexpr std::int64_t sector_frames = CDIO_CD_FRAMESIZE_RAW / 4;  // 588 stereo frames
constexpr int read_retries = 20;

}  // namespace

struct cd_audio_track::state {
    cdio_handle cd;
    cdrom_drive_t* drive = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
    lsn_t first = 0, last = 0;  // the track's sectors
    lsn_t next = 0;             // the sector the next paranoia read gives
    const std::int16_t* sector = nullptr;
    // Starting at sector_frames marks the buffer as used up, so the first `read` fetches a sector.
    std::int64_t used = sector_frames;  // frames of `sector` already handed out
    std::int64_t skip = 0;              // frames to drop from the next sector (after a seek)

    ~state() {
        if (paranoia) cdio_paranoia_free(paranoia);
        if (drive) cdio_cddap_close_no_free_cdio(drive);
    }

    // Fails past the track's last sector or when paranoia gives up. Taking `skip` as `used`
    // applies a seek's offset to the first sector only: seek(1000) sets `next` to first + 1 and
    // `skip` to 412, so that sector's output starts at its frame 412.
    bool next_sector() {
        if (next > last) return false;
        sector = cdio_paranoia_read_limited(paranoia, nullptr, read_retries);
        if (!sector) return false;
        ++next;
        used = std::exchange(skip, 0);
        return true;
    }
};

cd_audio_track::cd_audio_track(std::unique_ptr<state> s) : state_(std::move(s)) {}
cd_audio_track::~cd_audio_track() = default;

std::unique_ptr<cd_audio_track> cd_audio_track::open(const std::string& drive, int track) {
    drive_entry e;
    if (!find_drive(drive, e)) return nullptr;
    const cd_medium medium = cd_medium_of(e);
    if (medium != cd_medium::device && medium != cd_medium::image) return nullptr;
    auto s = std::make_unique<state>();
    s->cd = open_cdio(e.target, medium == cd_medium::image);
    if (!s->cd) return nullptr;
    // The drive is closed with cdio_cddap_close_no_free_cdio, so the libcdio handle stays owned by
    // `cd`.
    s->drive = cdio_cddap_identify_cdio(s->cd.get(), CDDA_MESSAGE_FORGETIT, nullptr);
    if (!s->drive || cdio_cddap_open(s->drive) != 0) return nullptr;
    // An image holds its samples little-endian; a drive's order is found out by paranoia.
    if (medium == cd_medium::image) s->drive->bigendianp = 0;
    const int first_track = cdio_get_first_track_num(s->cd.get());
    const int tracks = cdio_cddap_tracks(s->drive);
    // Track numbers run from the disc's first track for `tracks` tracks; the first need not be 1.
    if (track < first_track || track >= first_track + tracks) return nullptr;
    const auto t = static_cast<track_t>(track);
    if (!cdio_cddap_track_audiop(s->drive, t)) return nullptr;
    s->first = cdio_cddap_track_firstsector(s->drive, t);
    s->last = cdio_cddap_track_lastsector(s->drive, t);
    if (s->first < 0 || s->last < s->first) return nullptr;
    s->paranoia = cdio_paranoia_init(s->drive);
    if (!s->paranoia) return nullptr;
    // The XOR clears NEVERSKIP from full mode, so after the retries paranoia may skip a bad spot
    // instead of retrying for ever.
    cdio_paranoia_modeset(s->paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    std::unique_ptr<cd_audio_track> opened(new cd_audio_track(std::move(s)));
    opened->seek(0);
    return opened;
}

std::int64_t cd_audio_track::frames() const {
    return (static_cast<std::int64_t>(state_->last) - state_->first + 1) * sector_frames;
}

std::size_t cd_audio_track::read(std::int16_t* out, std::size_t frames) {
    state& s = *state_;
    std::size_t done = 0;
    while (done < frames) {
        // A failed sector ends the read early, so the caller gets fewer frames than asked.
        if (s.used >= sector_frames && !s.next_sector()) break;
        const std::size_t n = std::min<std::size_t>(frames - done, static_cast<std::size_t>(sector_frames - s.used));
        // Two samples per frame in `out`, four bytes per frame copied.
        std::memcpy(out + 2 * done, s.sector + 2 * s.used, n * 4);
        s.used += static_cast<std::int64_t>(n);
        done += n;
    }
    return done;
}

bool cd_audio_track::seek(std::int64_t frame) {
    state& s = *state_;
    // frame == frames() is accepted and moves past the last sector, so the next `read` returns 0.
    if (frame < 0 || frame > frames()) return false;
    s.next = s.first + static_cast<lsn_t>(frame / sector_frames);
    s.skip = frame % sector_frames;
    s.used = sector_frames;
    cdio_paranoia_seek(s.paranoia, s.next, SEEK_SET);
    return true;
}

}  // namespace platform
