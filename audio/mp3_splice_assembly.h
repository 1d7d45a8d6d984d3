#pragma once
// A new version put together as its plan says: the previous version's head (its tags and the
// tag's frame, made true of the new frames), the frames copied before the new ones, the new
// frames with their data where the fitting placed it, and the frames copied after them with
// the tags after the frames, as they lie in the previous version.
#include <optional>
#include <span>

#include "audio/mapped_file.h"
#include "audio/mp3_format.h"
#include "audio/mp3_info_tag.h"
#include "audio/mp3_save_plan.h"
#include "audio/mp3_splice_encode.h"
#include "audio/mp3_splice_fit.h"
#include "audio/mp3_vbri.h"

namespace technik {

// The previous version as the assembly reads it: its bytes mapped (read a block at a time
// where they are counted), its frames and tags.
struct mp3_previous_version {
    const mapped_file& mapping;
    std::span<const unsigned char> bytes;
    const mp3_frames& frames;
    const std::optional<mp3_info_tag>& tag;
    const std::optional<mp3_vbri_tag>& vbri;
    mp3_rate bit_rate;
};

// A new version as it is written: its head (the tags and the tag's frame) and the frames
// around the new ones in memory, the copied frames between them and after them (with the tags
// after the frames) as they lie in the previous version.
struct new_version {
    byte_string head;
    std::span<const unsigned char> middle;
    byte_string around;  // the last copied frames before the new ones, which lend them room, and the new frames
    std::span<const unsigned char> tail;
};

// The new version, with its ID3v2 tags saying the new length where the edit changed it.
new_version assembled(const mp3_previous_version& song, const mp3_save_plan& plan, const mp3_encoding& encoding,
                      const mp3_fitting& fit);

}  // namespace technik
