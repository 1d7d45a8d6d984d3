#include "platform/mapped_block.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

namespace platform {
namespace {

char byte_at(std::size_t i) { return static_cast<char>(i * 7 + i / 4096); }

void fill(mapped_block& block, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) block.data()[i] = byte_at(i);
}

// Where the first byte that differs from what was written lies; `size` when none does.
std::size_t first_wrong(const mapped_block& block, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (block.data()[i] != byte_at(i)) return i;
    return size;
}

TEST(MappedBlock, GrowingKeepsEveryByteWritten) {
    mapped_block block;
    EXPECT_EQ(block.capacity(), 0u);
    // Small, past the size that takes huge pages, then megabytes: each step moves the mapping.
    std::size_t written = 0;
    for (const std::size_t size : {std::size_t(100), std::size_t(70'000), std::size_t(300'000), std::size_t(2'200'000),
                                   std::size_t(9'000'000)}) {
        SCOPED_TRACE(size);
        block.reserve(size);
        ASSERT_GE(block.capacity(), size);
        fill(block, written, size);
        written = size;
        EXPECT_EQ(first_wrong(block, written), written);
    }
    const std::size_t capacity = block.capacity();
    block.reserve(10);  // never shrinks
    EXPECT_EQ(block.capacity(), capacity);
}

TEST(MappedBlock, MovingHandsTheBytesOver) {
    mapped_block block;
    block.reserve(5000);
    fill(block, 0, 5000);
    mapped_block taken(std::move(block));
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(block.capacity(), 0u);
    EXPECT_EQ(first_wrong(taken, 5000), 5000u);
    mapped_block other;
    other.reserve(100);
    other = std::move(taken);
    EXPECT_EQ(first_wrong(other, 5000), 5000u);
    // A moved-from block starts again.
    block.reserve(10);
    EXPECT_GE(block.capacity(), 10u);
}

}  // namespace
}  // namespace platform
