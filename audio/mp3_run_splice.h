#pragma once
// An edit of an MP3 song saved run by run. Its runs of changed sound (audio/sound_runs.h) are
// spliced one at a time, from the last to the first, each into the version the one after it
// left: the frames of the sound kept between two runs are copied, and only those next to each
// run are encoded anew, however far apart the runs lie. A trim is two runs, the cut before
// the range it keeps and the cut after it: both edges are placed on the song's frames first
// (audio/edit_edges.h: each moves by less than one frame). A song saved unchanged is written
// back as it was, whatever its frames.
#include <functional>
#include <optional>
#include <string>

#include "audio/mp3_splice.h"

namespace technik {

// One splice of a song, as splice_mp3 makes it; `told_from` moves the places `why` names
// by as many seconds (where the run lies in the song as saved).
using one_splice =
    std::function<splice_result(const std::string& previous, const std::string& edited, const std::string& target,
                                const std::function<bool(int)>& going, std::string* why, double told_from)>;

// `edited` (as splice_mp3 takes it) saved to `target`: the song's own bytes when it is
// `previous` unchanged, else by `splice` once for each run of changed sound; none when it has
// one run (or the song is free format): one splice of the whole edit serves.
std::optional<splice_result> splice_runs(const std::string& previous, const std::string& edited,
                                         const std::string& target, const std::function<bool(int)>& going,
                                         std::string* why, const one_splice& splice);

}  // namespace technik
