#pragma once
// The runs of changed sound in an edit of a song: the stretches the edit kept as they were
// (from the song's start on, up to its end, after a cut at its start as a trim makes it, or
// wherever changes before them moved them) and what lies between them. A save that copies
// the song's MP3 frames splices each run on its own and copies the frames of the kept
// stretches between them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/audio_source.h"

namespace technik {

// The song's samples [old_first, old_end) became the edited sound's [new_first, new_end).
struct sound_run {
    std::int64_t old_first = 0, old_end = 0, new_first = 0, new_end = 0;
    // The longest stretch inside it that the edit kept as it was (moved), too short to be a
    // kept stretch of its own: a splice encodes it anew with the changes around it.
    std::int64_t kept_within = 0;
    std::int64_t kept_from = -1, kept_at = -1;  // where that stretch lies in the song and in the edit

    bool cut() const { return new_first == new_end; }
};

struct changed_sound {
    std::vector<sound_run> runs;  // in order; none when the edit is the song
    std::int64_t song_length = 0, edited_length = 0;
};

// A fresh decoder of the song or of the edited sound, read from its start.
using source_maker = std::function<std::unique_ptr<audio_source>()>;

// The runs between stretches of at least `least` samples that the edit left as they were;
// both sounds in one form. A stretch is kept through frames a rounding step apart, as long as
// they are few: a song's MP3 frames copied to another place decode a step apart here and there
// (the synthesis filter sums in another order), so the sound an Undo brings back over a save
// is the saved song's only that nearly. Digital silence is never a step from sound, and steps
// at more than a few frames close together are a change. `going` hears the progress in
// thousandths and returns false to stop; none when a sound cannot be read or it said stop.
// `pasted` names the edited sound's frames [first, end) that the user pasted: a change
// whatever they hold, so no kept stretch takes them (sound moved past other kept sound then
// leaves the sound the user did not touch kept, however short it is beside the paste).
std::optional<changed_sound> find_changed_sound(const source_maker& song, const source_maker& edited,
                                                std::int64_t least, const std::function<bool(int)>& going,
                                                const std::vector<std::pair<std::int64_t, std::int64_t>>& pasted = {});

}  // namespace technik
