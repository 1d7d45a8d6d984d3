#pragma once
// A trim saved as an MP3 splice. A trim changes the song at both ends, so one splice would
// see the whole song as its edit; it is saved as two instead: the kept range's edges are
// placed on the song's frames (audio/edit_edges.h: each moves by less than one frame), then
// the cut before the range is spliced, and the cut after it from that result. The frames of
// the kept middle are copied; only those next to each edge are encoded anew, and the Xing or
// LAME tag gets the new delay, padding and counts from the splices.
#include <functional>
#include <optional>
#include <string>

#include "audio/mp3_splice.h"

namespace technik {

// One splice of a song, as splice_mp3 makes it.
using one_splice =
    std::function<splice_result(const std::string& previous, const std::string& edited, const std::string& target,
                                const std::function<bool(int)>& going, std::string* why)>;

// `edited` (as splice_mp3 takes it) saved to `target` by `splice` twice when it is a trim of
// `previous`; none when it is no trim.
std::optional<splice_result> splice_trim(const std::string& previous, const std::string& edited,
                                         const std::string& target, const std::function<bool(int)>& going,
                                         std::string* why, const one_splice& splice);

}  // namespace technik
