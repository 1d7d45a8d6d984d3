// Zeroed pixel memory: every size, below and above the one that is mapped on its own, comes
// zero and writable over its whole length, and a mapped block goes back to the system whole.
#include "platform/pixel_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using platform::zeroed_block;

constexpr std::size_t mb = std::size_t{1} << 20;

// Whether every page of [p, p + bytes) is still mapped in this process.
bool mapped(const std::uint8_t* p, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p) / page * page;
    std::vector<unsigned char> resident((reinterpret_cast<std::uintptr_t>(p) + bytes - first + page - 1) / page);
    return mincore(reinterpret_cast<void*>(first), resident.size() * page, resident.data()) == 0;
}

TEST(pixel_memory, blocks_of_every_size_are_zero_and_writable_to_their_end) {
    for (std::size_t bytes :
         {std::size_t{0}, std::size_t{1}, std::size_t{4096}, mb - 1, mb, mb + 12345, 2 * mb, 2 * mb + 1, 5 * mb + 3}) {
        SCOPED_TRACE(bytes);
        auto block = zeroed_block(bytes);
        ASSERT_NE(block, nullptr);
        const std::size_t n = std::max<std::size_t>(bytes, 1);
        EXPECT_TRUE(std::all_of(block.get(), block.get() + n, [](std::uint8_t b) { return b == 0; }));
        std::memset(block.get(), 0x5A, n);
        EXPECT_EQ(block[n - 1], 0x5A);
    }
}

// A large block lies on a huge-page boundary (where huge pages can back it) and, released,
// leaves no page mapped, up to the end of the last huge page it was rounded to.
TEST(pixel_memory, a_large_block_is_on_huge_pages_and_unmapped_whole_when_released) {
    const std::size_t bytes = 3 * mb + 100, rounded = 4 * mb;
    auto block = zeroed_block(bytes);
    std::uint8_t* p = block.get();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (2 * mb), 0u);
    std::memset(p, 1, bytes);
    ASSERT_TRUE(mapped(p, rounded));
    block.reset();
    // mincore fails on an unmapped range.
    for (std::size_t at = 0; at < rounded; at += 4096) EXPECT_FALSE(mapped(p + at, 1)) << "page at " << at;
}

}  // namespace
