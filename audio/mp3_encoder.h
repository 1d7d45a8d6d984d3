#pragma once
// What the MP3 writer and the save that splices new frames into a song ask of the encoder
// (libmp3lame) alike.
#include <lame/lame.h>

#include "audio/mp3_header.h"

namespace technik {

// The encoder's channel mode: mono for one channel, else the mode asked for; NOT_SET (the
// encoder chooses) for unknown.
MPEG_mode lame_mode(mp3_mode mode, int channels);

}  // namespace technik
