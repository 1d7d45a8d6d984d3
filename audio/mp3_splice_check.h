#pragma once
// A saved version decoded and compared with the sound it is to decode to, and the decoded
// spans of a song a splice reads.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_source.h"
#include "audio/held_sound.h"

namespace technik {

// Samples [from, to) of a song as `source` gives them from its start (at `rate`, `channels`
// wide); empty when it gives another form.
std::vector<std::int16_t> decoded_span(std::unique_ptr<audio_source> source, int rate, int channels, std::int64_t from,
                                       std::int64_t to);

// Why `after` does not decode as `expected` (`length` frames, read from its start): in `noisy`
// by more noise than an encoding leaves, elsewhere by more than a rounding step (with `moved`)
// or at all; empty when it does. Its length as its decoder says it counts only with
// `length_said`.
std::string sounds_otherwise(audio_source* after, audio_source* expected, std::int64_t length,
                             const std::vector<std::pair<std::int64_t, std::int64_t>>& noisy, bool moved,
                             bool length_said, const std::function<bool(int)>& going);

// Whether `path` decodes as `expected` (at `rate`): within each of `spans` by no more noise
// than an encoding leaves, elsewhere sample for sample (by a rounding step with `moved`), and
// as long (as its decoder says, with `length_said`). Empty when it does, else why not, in the
// box's words; empty too when `going` (hearing thousandths) said stop.
std::string decodes_as(const std::string& path, const held_sound& expected, int rate,
                       const std::vector<std::pair<std::int64_t, std::int64_t>>& spans, bool moved, bool length_said,
                       const std::function<bool(int)>& going);

}  // namespace technik
