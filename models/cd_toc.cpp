#include "models/cd_toc.h"

#include "platform/cd_drive.h"

namespace orvix {
namespace {

void set_start(cd_track& t, const platform::msf& m) {
    t.start_minute = m.minute;
    t.start_second = m.second;
    t.start_frame = m.frame;
}

void set_length(cd_track& t, const platform::msf& m) {
    t.length_minute = m.minute;
    t.length_second = m.second;
    t.length_frame = m.frame;
}

std::int32_t seconds_of(const cd_track& t) { return t.start_minute * 60 + t.start_second; }

}  // namespace

std::int32_t cd_toc::digit_sum(std::int32_t seconds) {
    std::int32_t sum = 0;
    for (; seconds > 0; seconds /= 10) sum += seconds % 10;
    return sum;
}

std::int32_t cd_toc::frame_offset(std::size_t i) const {
    const cd_track& t = tracks.at(i);
    return seconds_of(t) * 75 + t.start_frame;
}

bool cd_toc::read(const std::string& drive) {
    // The drive's table; a disc whose first track holds data has none for us.
    platform::cd_contents contents;
    if (!platform::read_cd_contents(drive, contents) || !contents.tracks[0].audio) return false;
    // Track count, and n + 1 records.
    const std::int32_t n = std::int32_t(contents.tracks.size());
    track_count = n;
    tracks.resize(std::size_t(n) + 1);
    // Start and length of every track.
    for (std::int32_t i = 0; i < n; ++i) {
        set_start(tracks[i], contents.tracks[i].start);
        set_length(tracks[i], contents.tracks[i].length);
    }
    // Lead-out from the last track's start and length, plus one frame.
    const cd_track& last = tracks[n - 1];
    std::int32_t lead_out = ((last.start_minute + last.length_minute) * 60 + last.start_second +
                             last.length_second) * 75 + last.start_frame + last.length_frame + 1;
    set_length(tracks[n], {});
    set_start(tracks[n], platform::frames_to_msf(lead_out));
    // Digit sums of the track starts in seconds.
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < n; ++i) total += digit_sum(seconds_of(tracks[i]));
    // Seconds from track 1 to the lead-out; frames ignored.
    playing_time = seconds_of(tracks[n]) - seconds_of(tracks[0]);
    // The CDDB disc id.
    disc_id = (std::uint32_t(total % 255) << 24) | (std::uint32_t(playing_time) << 8) | std::uint32_t(n);
    return true;
}

}  // namespace orvix
