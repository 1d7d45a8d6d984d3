#pragma once
// Where an MP3 file's sound begins. One header-like word is no proof: random bytes hold one
// every few kilobytes. A run of frames that follow each other exactly, each header valid and
// of the same stream (version, layer, sample rate), is; so junk or padding of any kind before
// the first frame is skipped, and a file that is no MP3 finds no run.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "audio/mp3_header.h"

namespace technik {

// Headers in a row that make a run (fewer do when the file ends after them).
constexpr int mp3_run_frames = 4;

enum class mp3_run { yes, no, more_bytes };

// Whether a run of frames starts at `at`. `whole` says the bytes go to the end of the file:
// then a short run that reaches the end (or an ID3v1 tag there) counts too; else a run that
// would look beyond the bytes asks for more.
mp3_run mp3_frames_at(std::span<const unsigned char> bytes, std::size_t at, bool whole);

// The size of the free-format frame at `at` without its padding: the distance to the next
// free-format header of its stream; none when there is none in reach.
std::optional<int> mp3_free_format_size(std::span<const unsigned char> bytes, std::size_t at);

// Offset of the first run of frames in the open file, searched from `from` for `search`
// bytes; none when there is no run there (or the file cannot be read). The file's offset
// stays where it was.
std::optional<std::int64_t> find_mp3_frames(int fd, std::int64_t from, std::int64_t search);

}  // namespace technik
