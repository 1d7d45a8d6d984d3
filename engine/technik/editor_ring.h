#pragma once
// The wave editor's ring as a song: 16-bit stereo at 44100 Hz read cyclically from the
// shared block "ZUN_EDIT_MEMORY" that the program keeps filled. Every byte taken is copied
// into the companion library's sample buffer and counted in its two words (read offset and
// bytes taken), which tell the program how much to mix next. It never ends; "stop" ends it.
#include <memory>

#include "audio/audio_source.h"

namespace technik {

// Null when the program has made no ring.
std::unique_ptr<audio_source> open_editor_ring();

}  // namespace technik
