#pragma once
// The engine's effects applied to a WAV file of any sample form in its own form: read as
// doubles at the file's rate, shaped, and written back in the same format, rate and channels
// (libsndfile), into a temporary that replaces the file when whole. 16-bit PCM is left to the
// engine's 16-bit path, which keeps a song's tags.
#include <cstdint>
#include <functional>
#include <string>

#include "audio/sound_effects.h"

namespace technik {

// True for a WAV file libsndfile reads whose samples are other than 16-bit PCM.
bool wave_needs_own_form(const std::string& native_path);

enum class wave_effects_end { done, unreadable, unwritable, cancelled };

// `going(done, total)` is told the frames done; false cancels.
wave_effects_end apply_effects_in_own_form(const std::string& native_path, sound_effects& effects,
                                           const std::function<bool(std::int64_t, std::int64_t)>& going);

}  // namespace technik
