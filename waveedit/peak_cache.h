#pragma once
// Minimum and maximum values of every sample at coarser and coarser resolutions, so that a
// whole song draws quickly at any zoom: a pyramid per sample with a factor of 100 per level.
//
// One buffer per sample name, built the first time a band of the sample is drawn and kept
// until the editor resets its song. Per channel a block: L little-endian 32-bit offsets (one
// per level, from the block start), then the levels; each entry is the minimum and the maximum
// as little-endian signed 16-bit values. An entry of level 1 covers 100 samples of the channel
// (the samples after the last full hundred are not covered), one of level k + 1 covers 100
// entries of level k. Main thread only.
#include <cstdint>
#include <string>

namespace orvix {

// Sum over k while n / 100^k >= 1 of (4 * floor(n / 100^k) + 4).
std::int64_t pyramid_size(std::int64_t n);

void clear_peak_cache();
std::uint8_t* peak_cache_find(const std::string& name);
// A new buffer of `size` bytes under the name; null when it cannot be allocated.
std::uint8_t* peak_cache_insert(const std::string& name, std::int64_t size);

// Fills the blocks of a sample of `bytes` bytes of 16-bit data (interleaved when stereo).
void build_pyramid(const std::int16_t* data, std::uint8_t* buffer, std::int64_t bytes, bool stereo);
// The channel's block (channel 0 or 1), built and cached on first use; null when the buffer
// cannot be allocated.
const std::uint8_t* sample_pyramid(const std::string& name, bool stereo, int channel, const std::int16_t* data,
                                   std::int64_t bytes);

// One channel of a sample as the range query reads it.
struct peak_source {
    const std::int16_t* samples = nullptr;  // the channel's first value
    int step = 1;                           // 2 for stereo data
    std::int64_t count = 0;                 // values of the channel
    const std::uint8_t* pyramid = nullptr;  // the channel's block
    bool use_raw_samples = true;            // level-0 parts are read (else skipped)
};

// Widens min and max by the values a..b (inclusive) of the channel, read at `level`
// (0 the samples themselves); parts outside the channel are not read.
void peak_range(const peak_source& source, int level, std::int64_t a, std::int64_t b, int& min, int& max);

// Entry i of a level (1 and up) of a block.
void pyramid_entry(const std::uint8_t* block, int level, std::int64_t i, int& min, int& max);

}  // namespace orvix
