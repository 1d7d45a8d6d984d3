#pragma once
// The song length an ID3v2 tag states (its TLEN frame, in milliseconds): a save that changes
// the length of a song states the new one, so that players that believe the tag show it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace technik {

// Where the ID3v2 tags at the start of `bytes` end (headers, bodies and footers); 0 when it
// begins with none.
std::size_t id3v2_tags_end(std::span<const unsigned char> bytes);

// `tags` (ID3v2 tags one after the other, as a file begins with them) with each TLEN frame
// saying `ms`; unchanged where none says another length, and in a tag whose frames cannot be
// read as they stand (unsynchronised, or with an extended header).
std::string with_song_length(const std::string& tags, std::int64_t ms);

}  // namespace technik
