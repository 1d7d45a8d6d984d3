#pragma once
// The local title database "pdata": CD titles by CDDB disc id, read only. Words are 32-bit
// little-endian:
//     0-3            k, the number of index entries
//     4-11           two words the lookup does not use
//     12+8i..15+8i   key of entry i (the disc id), scrambled with i; keys ascending
//     16+8i..19+8i   offset of entry i's record from the record area, scrambled with i
//     12+8k..        the record area, each byte scrambled with its position in the area
// A record: the disc title, a zero byte, a signed count byte, then count track titles
// each ending with a zero byte. The file is stored as it is (not compressed).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orvix {

constexpr std::size_t local_title_record_size = 102400;

// The scrambling rules; each is its own inverse.
std::uint32_t scramble_title_key(std::uint32_t word, std::uint32_t index);
std::uint32_t scramble_title_offset(std::uint32_t word, std::uint32_t index);
unsigned char scramble_title_byte(unsigned char byte, std::uint64_t position);

// Looks the disc id up in the file. On a hit `out` takes the unscrambled record (as many
// bytes as the file holds from the record on, at most out's size and
// local_title_record_size); otherwise out[0] is 0. Bytes not read stay as they were.
void local_title_database_lookup(std::uint32_t id, const std::string& file, std::span<unsigned char> out);

}  // namespace orvix
