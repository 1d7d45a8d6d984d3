#pragma once
// What an edited song is made of, as a plain value: its timeline (frames at 44100 Hz, the
// editor's) in pieces, each the song's own sound from one of its frames on, the song's sound
// times a gain that runs straight across the piece (a fade, silence, the volume line, a
// segment's gain), or other sound that only the editor's mix gives (another sample, a pan off
// its rest). A save plans and writes from this alone (save_plan.h, wave_splice.h).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvix {

struct edit_piece {
    enum class sound { song, scaled, mixed };
    std::int64_t first = 0, end = 0;  // frames of the timeline
    sound kind = sound::mixed;
    // The loaded song's frame (at 44100 Hz) that plays at `first`: for song and scaled pieces,
    // and for mixed ones that play the song under a pan (its markers move with it); else -1.
    std::int64_t from = -1;
    // Scaled: the gain at frame first + x (x from 0, fractions too) is gain + x * slope.
    double gain = 1.0, slope = 0.0;
    // A mixed piece that plays another sample: its name, and its frame (at 44100 Hz) at `first`.
    std::string other = {};
    std::int64_t other_from = -1;

    std::int64_t length() const { return end - first; }
    bool plays_song() const { return from >= 0; }
    bool plays_other() const { return other_from >= 0; }
    // The frame of the piece's source (the song, another sample, else the timeline) at `first`.
    std::int64_t source_first() const { return plays_song() ? from : plays_other() ? other_from : first; }
    bool operator==(const edit_piece&) const = default;
};

struct song_edit {
    std::int64_t length = 0;         // frames of the timeline
    std::int64_t loaded = 0;         // frames of the song as the editor loaded it
    std::vector<edit_piece> pieces;  // in order, covering [0, length)
    // Frames [first, end) of the timeline that a paste put there, in order and apart: changes
    // whatever they play. The pieces do not tell them: a save copies their sound all the same.
    std::vector<std::pair<std::int64_t, std::int64_t>> pasted = {};
};

// Track 0 of the editor's song, whose sound from the loaded file is the pooled sample
// `song_sample`.
song_edit edit_of_editor(const std::string& song_sample);

}  // namespace orvix
