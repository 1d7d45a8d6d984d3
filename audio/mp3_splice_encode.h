#pragma once
// The frames a save encodes anew, as its plan says: the edited sound from a few frames before
// the first new one (a fresh encoder's first frames stand for the sound otherwise than a
// running one's) to a few after the last that the fitting may take, encoded as the song was
// (its rate, channel mode, bit rate and CRCs, the mode and rate of the part of a joined song
// they replace).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/held_sound.h"
#include "audio/mp3_format.h"
#include "audio/mp3_frames.h"
#include "audio/mp3_reservoir.h"
#include "audio/mp3_save_plan.h"

namespace technik {

// Frames a fresh encoder makes before its frames stand for the sound as a running one's do.
constexpr std::int64_t lead_in = 3;
// Frames of sound the encoder is given after the last frame taken from it.
constexpr std::int64_t look_ahead = 3;

// What the encoder is given: the previous version's frames and bit rate, its rate and
// channels, the edited sound, and the previous version's decoded start with the encoder's
// delay (the sound before the edited sound's first sample, where it stays).
struct mp3_encoder_input {
    const mp3_frames& old;
    mp3_rate bit_rate;
    int rate = 0, channels = 0;
    const held_sound& edited;
    const std::vector<std::int16_t>& raw;
};

struct mp3_encoding {
    mp3_frames frames;              // the encoder's, its lead-in first
    std::vector<byte_string> data;  // each frame's main data
    mp3_rate rate;                  // the new frames': the song's, or that of a joined song's part
    int lower = 0;                  // encoded so many standard rates below it
};

// How the new frames are encoded: with the bit reservoir or without it, with long blocks only
// or not, and at a constant rate `lower` standard rates below the song's (their frames then
// put at the song's rate, which leaves room at the end of each for what the copied frames
// after them borrow).
struct mp3_encoding_way {
    bool reservoir = false, long_blocks = false;
    int lower = 0;
};

// The frames from plan.from - lead_in to plan.last_high, encoded the `way` says; none when the
// encoder fails or makes frames unlike the song's (`why` then says so), or the song has no
// rate that low.
std::optional<mp3_encoding> encode_anew(const mp3_encoder_input& in, const mp3_save_plan& plan, bool fast,
                                        mp3_encoding_way way, std::string& why);

}  // namespace technik
