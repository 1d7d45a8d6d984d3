#pragma once
// The VBRI tag that some encoders write in place of a Xing tag, 32 bytes after the header of
// a first frame that holds no sound: the song's bytes and frames, and a table of contents of
// the bytes that each group of frames takes. Decoders that know it (ffmpeg) skip its frame;
// libmpg123 plays it as a frame of silence.
#include <cstddef>
#include <optional>
#include <span>

#include "audio/mp3_info_tag.h"

namespace technik {

struct mp3_vbri_tag {
    int entries = 0;           // in the table of contents
    int scale = 1;             // an entry holds its bytes divided by this
    int entry_bytes = 2;       // 1 to 4
    int frames_per_entry = 1;  // the last entry takes the frames that are left
};

// The tag of a frame that holds one; none when it holds none, or one that does not fit it.
std::optional<mp3_vbri_tag> read_mp3_vbri_tag(std::span<const unsigned char> frame);

// Brings the tag up to date with a song that changed so: the byte and frame counts move by as
// much as the song did, and the table of contents is made anew from the frames' places. The
// tag's delay, which no decoder heeds, stays.
void update_mp3_vbri_tag(std::span<unsigned char> frame, const mp3_vbri_tag& tag, const mp3_stream_change& change);

}  // namespace technik
