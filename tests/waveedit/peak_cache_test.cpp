// The peak pyramid of a sample: its size and layout, and range queries that must give the
// same extremes as reading every sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "waveedit/peak_cache.h"

namespace orvix::test {
namespace {

// A fixed seed gives the same samples on every run, and the values span the whole int16 range, so
// the extremes can land anywhere in a hundred.
std::vector<std::int16_t> noise(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<std::int16_t> v(count);
    for (auto& x : v) x = static_cast<std::int16_t>(value(generator));
    return v;
}

// This is the reference answer. It scans frames a to b inclusive, reading frame i of the channel
// at index i*step+channel. It starts from the opposite extremes, so the first sample replaces
// both.
void brute_force(const std::vector<std::int16_t>& data, int step, int channel, std::int64_t a, std::int64_t b,
                 int& min, int& max) {
    min = 32767;
    max = -32768;
    for (std::int64_t i = a; i <= b; ++i) {
        const int v = data[i * step + channel];
        min = std::min(min, v);
        max = std::max(max, v);
    }
}

// The cache is cleared on both ends because pyramids are kept under their name. Without this, a
// test reusing a name such as "s" would get a buffer built earlier.
struct peak_cache_test : ::testing::Test {
    peak_cache_test() { clear_peak_cache(); }
    ~peak_cache_test() override { clear_peak_cache(); }
};

TEST_F(peak_cache_test, pyramid_size_sums_the_levels) {
    struct row { std::int64_t bytes; std::int64_t size; };
    // These are the expected sizes per byte count. Under 100 bytes there is no pyramid at all, and
    // 100 bytes already gets 8.
    const row rows[] = {{0, 0}, {99, 0}, {100, 8}, {20000, 816}, {1000000, 40416}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(pyramid_size(r.bytes), r.size);
    }
}

TEST_F(peak_cache_test, a_mono_block_holds_offsets_then_levels) {
    // 20000 bytes: 10000 samples, 100 level-1 entries and 1 level-2 entry.
    const auto data = noise(10000, 1);
    const std::uint8_t* block = sample_pyramid("a.wav", false, 0, data.data(), 20000);
    ASSERT_NE(block, nullptr);
    // The two offsets are read as little-endian words at bytes 0 and 4. Level 2 starts 400 bytes
    // after level 1, which is the room its 100 entries take.
    EXPECT_EQ(block[0] | (block[1] << 8), 8);
    EXPECT_EQ(block[4] | (block[5] << 8), 408);
    int min = 0, max = 0, expect_min = 0, expect_max = 0;
    // This checks the first, a middle and the last level-1 entry; entry i covers samples 100*i to
    // 100*i+99.
    for (int i : {0, 37, 99}) {
        SCOPED_TRACE(i);
        pyramid_entry(block, 1, i, min, max);
        brute_force(data, 1, 0, 100 * i, 100 * i + 99, expect_min, expect_max);
        EXPECT_EQ(min, expect_min);
        EXPECT_EQ(max, expect_max);
    }
    // The one level-2 entry spans all 10000 samples.
    pyramid_entry(block, 2, 0, min, max);
    brute_force(data, 1, 0, 0, 9999, expect_min, expect_max);
    EXPECT_EQ(min, expect_min);
    EXPECT_EQ(max, expect_max);
    // Kept under the name: a second request returns the same buffer.
    EXPECT_EQ(sample_pyramid("a.wav", false, 0, nullptr, 20000), block);
}

TEST_F(peak_cache_test, a_stereo_buffer_holds_one_block_per_channel) {
    const auto data = noise(2 * 30000, 2);
    const std::int64_t bytes = 2 * static_cast<std::int64_t>(data.size());
    const std::uint8_t* left = sample_pyramid("s.wav", true, 0, data.data(), bytes);
    const std::uint8_t* right = sample_pyramid("s.wav", true, 1, data.data(), bytes);
    ASSERT_NE(left, nullptr);
    // The right channel's block follows the left's, each sized for one channel's half of the
    // bytes.
    EXPECT_EQ(right - left, pyramid_size(bytes / 2));
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        int min = 0, max = 0, expect_min = 0, expect_max = 0;
        pyramid_entry(channel == 0 ? left : right, 1, 123, min, max);
        // Entry 123 covers frames 12300 to 12399, reading every second sample.
        brute_force(data, 2, channel, 12300, 12399, expect_min, expect_max);
        EXPECT_EQ(min, expect_min);
        EXPECT_EQ(max, expect_max);
    }
}

TEST_F(peak_cache_test, range_queries_match_every_sample) {
    const auto mono = noise(123457, 3);
    const auto stereo = noise(2 * 123457, 4);
    struct row { std::int64_t a, b; };
    // The rows cover single samples, ranges on and across hundred edges, the whole length, and an
    // end of 1000099 past the last frame, which the reference clips to 123456.
    const row rows[] = {{0, 0},       {0, 99},      {1, 100},      {99, 100},   {150, 10049},
                        {0, 123456},  {5, 123000},  {12345, 12645}, {9999, 10000}, {100, 1000099}};
    for (int channels : {1, 2}) {
        const auto& data = channels == 1 ? mono : stereo;
        for (int channel = 0; channel < channels; ++channel) {
            peak_source source;
            // The offset and step walk one channel of the interleaved data, while the pyramid is
            // built from the whole buffer and told which channel to use.
            source.samples = data.data() + channel;
            source.step = channels;
            source.count = 123457;
            // The distinct names "m" and "s" keep the mono and stereo pyramids apart in the cache.
            source.pyramid = sample_pyramid(channels == 1 ? "m" : "s", channels == 2, channel, data.data(),
                                            2 * static_cast<std::int64_t>(data.size()));
            for (const auto& r : rows) {
                SCOPED_TRACE(testing::Message() << channels << "/" << channel << " " << r.a << ".." << r.b);
                // min and max start at the opposite extremes before peak_range receives them.
                int min = 32767, max = -32768, expect_min = 0, expect_max = 0;
                peak_range(source, 0, r.a, r.b, min, max);
                brute_force(data, channels, channel, r.a, std::min<std::int64_t>(r.b, 123456), expect_min,
                            expect_max);
                EXPECT_EQ(min, expect_min);
                EXPECT_EQ(max, expect_max);
            }
        }
    }
}

TEST_F(peak_cache_test, without_raw_samples_only_whole_hundreds_count) {
    std::vector<std::int16_t> data(1000, 0);
    data[60] = 30000;    // in the partial hundred at the left end
    data[150] = -20000;  // inside a whole hundred
    data[320] = -31000;  // in the partial hundred at the right end
    peak_source source{data.data(), 1, 1000, sample_pyramid("p", false, 0, data.data(), 2000), true};
    int min = 32767, max = -32768;
    // Frames 50 to 349 are a partial hundred (50 to 99), two whole ones (100 to 299) and a partial
    // one (300 to 349). With raw samples the ends are read sample by sample, so 30000 and -31000
    // count.
    peak_range(source, 0, 50, 349, min, max);
    EXPECT_EQ(min, -31000);
    EXPECT_EQ(max, 30000);
    source.use_raw_samples = false;
    min = 32767;
    max = -32768;
    // With raw samples off, only the entries for 100 to 299 count: -20000 and the zeros around it.
    peak_range(source, 0, 50, 349, min, max);
    EXPECT_EQ(min, -20000);
    EXPECT_EQ(max, 0);
}

TEST_F(peak_cache_test, a_sample_shorter_than_a_hundred_has_no_levels_and_reads_raw) {
    std::vector<std::int16_t> data(50, 7);
    data[49] = -3;
    peak_source source{data.data(), 1, 50, sample_pyramid("short", false, 0, data.data(), 100), true};
    int min = 32767, max = -32768;
    // 50 samples fill no hundred, so the answer comes from the raw samples alone.
    peak_range(source, 0, 0, 49, min, max);
    EXPECT_EQ(min, -3);
    EXPECT_EQ(max, 7);
    clear_peak_cache();
    // Once the cache is cleared, the name no longer finds a pyramid.
    EXPECT_EQ(peak_cache_find("short"), nullptr);
}

}  // namespace
}  // namespace orvix::test
