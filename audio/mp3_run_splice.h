#pragma once
// An edit of an MP3 song saved run by run. Its runs of changed sound (audio/sound_runs.h) are
// spliced one at a time, from the last to the first, each into the version the one after it
// left: the frames of the sound kept between two runs are copied, and only those next to each
// run are encoded anew, however far apart the runs lie. A trim is two runs, the cut before
// the range it keeps and the cut after it: both edges are placed on the song's frames first
// (audio/edit_edges.h: each moves by less than one frame). A song saved unchanged is written
// back as it was, whatever its frames.
//
// The song is decoded once, into a file in the user's cache folder, and the versions between
// the steps lie there too: only the saved song itself is written beside the song. What each
// version is to decode to is known from the song and the edit (pieces of the decoded song and
// of the edit's file, with the frames the steps encoded anew held in memory), so the song is
// decoded once before the steps and the saved version once after them, whatever the number
// of runs, and a save holds little more than the frames next to its changes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/held_sound.h"
#include "audio/mp3_splice.h"
#include "audio/song_form.h"

namespace technik {

// Frames [first, second) of a sound.
using frame_span = std::pair<std::int64_t, std::int64_t>;

// One step: a run of the edit spliced into a version of the song.
struct splice_step {
    // The step's sound, in the song's form or the editor's (`rate`, `channels`); after the
    // splice, as the new version is to decode, in the song's form.
    held_sound edited;
    int rate = 44100, channels = 2;
    // The version the step splices into, as it is to decode, in the song's form; outside
    // `near` (of its frames) the step's sound is the version's, when it is in the song's form.
    held_sound version;
    std::optional<frame_span> near;
    // The longest stretch the run kept as it was, too short to splice the changes around it
    // one by one: encoded anew with them, and told.
    std::int64_t kept_within = 0;
    // The step repeats the version's own sound: from where its sound first differs it goes on
    // with the version's from whole frames further back, whose frames are copied there.
    bool repeats = false;
    // After the splice: the new version's samples [new_from, new_to) may sound otherwise than
    // `edited` (the frames encoded anew and the reach of their joins); with `moved`, the
    // others may by a rounding step.
    std::int64_t new_from = 0, new_to = 0;
    bool moved = false;
    bool length_said = true;  // the decoder counts the version's length right
};

// One splice of a song's step, as splice_mp3 makes it, not checked by decoding; `told_from`
// moves the places `why` names by as many seconds (where the run lies in the song as saved).
using one_splice =
    std::function<splice_result(const std::string& previous, splice_step& step, const std::string& target,
                                const std::function<bool(int)>& going, std::string* why, double told_from)>;

// One splice of the whole edit from its file, checked by decoding; `song`: the song as it
// decodes, when it was decoded already (else null); outside `near` (of its frames) the edit
// keeps the song's sound, when that is known; `kept_within`: the longest stretch kept as it was
// between changes too close to be spliced one by one (of the song's frames).
using whole_splice =
    std::function<splice_result(const held_sound* song, std::optional<frame_span> near, std::int64_t kept_within)>;

// `edited` (as splice_mp3 takes it) saved to `target`: the song's own bytes when it is
// `previous` unchanged, else by `splice` once for each run of changed sound; by `whole` when
// it has one run (or the song is free format): one splice of the whole edit serves. `why`
// gets the steps' reasons. `pasted`: the edit's frames the user pasted, changes whatever
// they hold (find_changed_sound).
splice_result splice_runs(const std::string& previous, const std::string& edited, const std::string& target,
                          const std::function<bool(int)>& going, std::string* why, const one_splice& splice,
                          const whole_splice& whole, const std::vector<frame_span>& pasted = {});

}  // namespace technik
