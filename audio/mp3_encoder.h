#pragma once
// What the MP3 writer and the save that splices new frames into a song ask of the encoder
// (libmp3lame) alike.
#include <lame/lame.h>

#include <optional>

#include "audio/mp3_format.h"
#include "audio/mp3_frames.h"
#include "audio/mp3_header.h"
#include "audio/mp3_info_tag.h"

namespace technik {

// The encoder's channel mode: mono for one channel, else the mode asked for; NOT_SET (the
// encoder chooses) for unknown.
MPEG_mode lame_mode(mp3_mode mode, int channels);

// What a song's frames and Xing or Info tag say of it.
mp3_rate mp3_rate_of(const mp3_frames& song, const std::optional<mp3_info_tag>& tag);

// The rate of the frames in `mode` of a song joined from parts of other channel modes: a
// constant one when they share it, else `whole`, the song's.
mp3_rate mp3_rate_in_mode(const mp3_frames& song, const mp3_rate& whole, mp3_mode mode);

// Sets an encoder to that rate.
void set_lame_rate(lame_global_flags* lame, const mp3_rate& rate);

}  // namespace technik
