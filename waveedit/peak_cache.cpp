/*
 * Builds and caches, per sample name, min/max pyramids laid out as the header describes, and
 * answers range queries from them. sample_pyramid looks a name up and, on a miss, sizes a buffer
 * with pyramid_size, allocates it through peak_cache_insert and fills it with build_pyramid, the
 * right channel's block placed after the left one. peak_range reads the ragged ends of a span at
 * the level asked for, then climbs one level per pass for the hundreds wholly inside, so a span
 * costs at most about 200 reads per level.
 */
#include "waveedit/peak_cache.h"

#include <algorithm>
#include <map>
#include <new>

#include "platform/large_buffer.h"

namespace orvix {
namespace {

// Each level groups this many entries of the one below; level_count, pyramid_size, build_block and
// peak_range must all agree on it.
constexpr int peak_factor = 100;

// A new block reads as zero unwritten: the build writes each entry once, and what it leaves
// out stays zero.
std::map<std::string, platform::large_buffer>& cache() {
    static std::map<std::string, platform::large_buffer> buffers;
    return buffers;
}

// Little-endian store, the byte order of the offset tables whatever the host.
void put_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get_u32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Keeps the low 16 bits in two's complement, low byte first; the values stored are mins and maxes
// of 16-bit samples, so nothing is cut.
void put_i16(std::uint8_t* p, int v) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}

int get_i16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

// Levels with at least one entry: 25000 samples give 250 then 2 entries, so 2 levels; fewer than
// 100 samples give 0.
int level_count(std::int64_t samples) {
    int levels = 0;
    for (std::int64_t n = samples / peak_factor; n >= 1; n /= peak_factor) ++levels;
    return levels;
}

// One channel's block: the offset table, then the levels.
void build_block(const std::int16_t* data, int step, std::int64_t samples, std::uint8_t* block) {
    const int levels = level_count(samples);
    if (levels == 0) return;  // too short for one peak: the block is empty
    // Level k starts past the table plus the levels below: for 25000 samples the table is 8 bytes,
    // level 1 (250 entries) starts at 8 and level 2 at 1008, ending at 1016 as pyramid_size(25000)
    // gives.
    std::uint32_t offset = 4u * levels;
    std::int64_t entries = samples / peak_factor;
    for (int k = 0; k < levels; ++k) {
        put_u32(block + 4 * k, offset);
        offset += static_cast<std::uint32_t>(4 * entries);
        entries /= peak_factor;
    }
    // Level 1 from the samples.
    std::uint8_t* level = block + get_u32(block);
    for (std::int64_t i = 0; i < samples / peak_factor; ++i) {
        int min = 32767, max = -32768;
        for (int j = 0; j < peak_factor; ++j) {
            // Step 2 picks one channel of interleaved stereo; min and max start at the opposite
            // extremes so the first value sets both.
            const int v = data[(i * peak_factor + j) * step];
            min = std::min(min, v);
            max = std::max(max, v);
        }
        put_i16(level + 4 * i, min);
        put_i16(level + 4 * i + 2, max);
    }
    // Level k + 1 from level k.
    entries = samples / peak_factor;
    for (int k = 1; k < levels; ++k) {
        const std::uint8_t* below = block + get_u32(block + 4 * (k - 1));
        std::uint8_t* above = block + get_u32(block + 4 * k);
        // Entries left after the last full hundred of the level below are not carried up, as
        // trailing samples are left out of level 1.
        for (std::int64_t i = 0; i < entries / peak_factor; ++i) {
            int min = 32767, max = -32768;
            for (int j = 0; j < peak_factor; ++j) {
                const std::uint8_t* e = below + 4 * (i * peak_factor + j);
                min = std::min(min, get_i16(e));
                max = std::max(max, get_i16(e + 2));
            }
            put_i16(above + 4 * i, min);
            put_i16(above + 4 * i + 2, max);
        }
        entries /= peak_factor;
    }
}

}  // namespace

std::int64_t pyramid_size(std::int64_t n) {
    std::int64_t size = 0;
    // 4 bytes per entry plus 4 for the level's slot in the offset table.
    for (std::int64_t level = n / peak_factor; level >= 1; level /= peak_factor) size += 4 * level + 4;
    return size;
}

void clear_peak_cache() { cache().clear(); }

std::uint8_t* peak_cache_find(const std::string& name) {
    auto it = cache().find(name);
    return it == cache().end() ? nullptr : it->second.data();
}

std::uint8_t* peak_cache_insert(const std::string& name, std::int64_t size) {
    if (size < 0) return nullptr;
    try {
        auto& buffer = cache()[name];
        // operator[] makes or reuses the name's entry and the new buffer replaces any old one; at
        // least one byte is asked for, so a size of 0 still gets an entry.
        buffer = platform::large_buffer(static_cast<std::size_t>(std::max<std::int64_t>(size, 1)));
        return buffer.data();
    } catch (const std::bad_alloc&) {
        // On failure the name leaves the cache, with any buffer it held before, so a later lookup
        // misses and tries again.
        cache().erase(name);
        return nullptr;
    }
}

void build_pyramid(const std::int16_t* data, std::uint8_t* buffer, std::int64_t bytes, bool stereo) {
    if (!stereo) {
        build_block(data, 1, bytes / 2, buffer);
        return;
    }
    // Each channel has bytes / 4 values; the right channel starts one value in and its block sits
    // pyramid_size(bytes / 2) past the left, the offset sample_pyramid also uses.
    const std::int64_t samples = bytes / 4;
    build_block(data, 2, samples, buffer);
    build_block(data + 1, 2, samples, buffer + pyramid_size(bytes / 2));
}

const std::uint8_t* sample_pyramid(const std::string& name, bool stereo, int channel, const std::int16_t* data,
                                   std::int64_t bytes) {
    std::uint8_t* buffer = peak_cache_find(name);
    // On a hit the cached block is returned as it is, without reading data or bytes again; without
    // data a new buffer is left unbuilt.
    if (!buffer) {
        const std::int64_t size = stereo ? 2 * pyramid_size(bytes / 2) : pyramid_size(bytes);
        buffer = peak_cache_insert(name, size);
        if (!buffer) return nullptr;
        if (data) build_pyramid(data, buffer, bytes, stereo);
    }
    // The second block is picked only for stereo channel 1; any other case gets the first.
    return stereo && channel == 1 ? buffer + pyramid_size(bytes / 2) : buffer;
}

void pyramid_entry(const std::uint8_t* block, int level, std::int64_t i, int& min, int& max) {
    // Slot level - 1 of the table holds the level's offset from the block start.
    const std::uint8_t* e = block + get_u32(block + 4 * (level - 1)) + 4 * i;
    min = get_i16(e);
    max = get_i16(e + 2);
}

void peak_range(const peak_source& source, int level, std::int64_t a, std::int64_t b, int& min, int& max) {
    // Never past the channel's values: at level 0 the ends are cut to the samples that exist.
    if (level == 0) {
        a = std::max<std::int64_t>(a, 0);
        b = std::min<std::int64_t>(b, source.count - 1);
    }
    auto read = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t i = from; i <= to; ++i) {
            if (level == 0) {
                // Without raw samples the level-0 part is skipped, but the loop still reads the
                // coarser levels.
                if (!source.use_raw_samples || !source.samples) return;
                const int v = source.samples[i * source.step];
                min = std::min(min, v);
                max = std::max(max, v);
            } else {
                int lo = 0, hi = 0;
                pyramid_entry(source.pyramid, level, i, lo, hi);
                min = std::min(min, lo);
                max = std::max(max, hi);
            }
        }
    };
    while (a <= b) {
        if (level > 0 && !source.pyramid) return;
        // The hundreds that lie wholly inside a..b.
        const std::int64_t a_up = a / peak_factor + (a % peak_factor != 0 ? 1 : 0);
        const std::int64_t b_up = (b + 1) / peak_factor;
        // The parts at both ends, read at this level.
        read(a, std::min(peak_factor * a_up - 1, b));
        // When both ends fall in one hundred the two reads cover the same values; reading twice
        // leaves min and max unchanged.
        read(std::max(a, peak_factor * b_up), b);
        // The rest one level up.
        a = a_up;
        // No whole hundred left inside makes b smaller than a, which ends the loop.
        b = b_up - 1;
        ++level;
    }
}

}  // namespace orvix
