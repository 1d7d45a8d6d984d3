#pragma once
// The bit reservoir of a run of Layer III frames: a frame's main data may begin in the unused
// end of the main-data areas before its own. What a splice needs to copy the bytes that
// copied frames borrow and to lay new frames' data out between them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "audio/mp3_frames.h"

namespace technik {

using byte_string = std::vector<unsigned char>;
// (offset, bytes) pieces of a file, the last first.
using pieces = std::vector<std::pair<std::size_t, std::size_t>>;

// The bytes before frame `first`'s main-data area from which the frames from it on take
// their main data.
std::int64_t borrowed_before(const mp3_frames& f, std::size_t first);

// The bytes at the end of the main-data areas before frame `first` that no frame before it
// uses: where the data of the frames from it on began.
std::int64_t unused_before(const mp3_frames& f, std::size_t first);

// Where in the file the last `count` bytes of the main-data areas before frame `first` lie;
// none when the frames before hold fewer.
std::optional<pieces> areas_before(const mp3_frames& f, std::size_t first, std::int64_t count);

// The bytes of `where` in `file`, as one run; or `run` put there.
byte_string gather(std::span<const unsigned char> file, const pieces& where);
void scatter(byte_string& file, const pieces& where, const byte_string& run);

// Each frame's main data, gathered from the areas it lies in; none when a frame's lies
// outside them.
std::optional<std::vector<byte_string>> main_data_of(const mp3_frames& f);

// Where in the areas of `frames` (counted from the first area's start, with `lead` unused
// bytes before it) each one's main data goes when the last `keep` bytes of them hold what
// the frames after them borrow; none when it does not fit or a frame's data would begin
// more than `most` bytes before its area.
std::optional<std::vector<std::int64_t>> pack(std::span<const mp3_frame> frames, std::span<const byte_string> data,
                                              std::int64_t lead, std::int64_t keep, int most);

// Makes room in frames of a variable bit rate: the last one below the highest rate takes the
// next one. False when all are at the highest.
bool grow_a_frame(std::span<mp3_frame> frames);

}  // namespace technik
