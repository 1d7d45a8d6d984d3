#pragma once
// The table of contents of an audio CD, its CDDB disc id and playing time.
#include <cstdint>
#include <string>
#include <vector>

namespace orvix {

struct cd_track {
    std::string name;  // not filled by cd_toc::read
    std::int32_t start_minute = 0, start_second = 0, start_frame = 0;
    std::int32_t length_minute = 0, length_second = 0, length_frame = 0;
};

class cd_toc {
public:
    // Reads the disc in a drive ("d:"), asking the drive again on every call. True when an audio
    // disc was read: tracks then holds track_count + 1 records, the last being the lead-out.
    // A disc whose first track holds data gives false.
    bool read(const std::string& drive);

    // (start minute x 60 + start second) x 75 + start frame of record i.
    std::int32_t frame_offset(std::size_t i) const;
    // Sum of the decimal digits of a second count (0 for 0 or less).
    static std::int32_t digit_sum(std::int32_t seconds);

    std::vector<cd_track> tracks;
    std::uint32_t disc_id = 0;
    std::int32_t playing_time = 0;
    std::int32_t track_count = 0;
};

}  // namespace orvix
