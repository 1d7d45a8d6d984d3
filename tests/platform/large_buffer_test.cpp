// Large blocks: zeroed, aligned and advised for huge pages, owned by one buffer at a time,
// given back whole, and refused with std::bad_alloc when there is no memory for them.
#include "platform/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <utility>

namespace platform {
namespace {

struct mapping {
    std::uintptr_t start = 0, end = 0;
    std::string flags;  // VmFlags of /proc/self/smaps
};

// The mapping of this process that holds `address`; end is 0 when none does.
mapping mapping_at(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    mapping found;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            if (found.end != 0) break;
            if (start <= at && at < end) found = {start, end, ""};
        } else if (found.end != 0 && line.rfind("VmFlags:", 0) == 0) {
            found.flags = line.substr(8);
        }
    }
    return found;
}

TEST(large_buffer, a_large_block_is_zeroed_aligned_advised_and_unmapped_whole) {
    const std::size_t bytes = 3 * huge_page_bytes + 12345;
    const void* address = nullptr;
    {
        large_buffer buffer(bytes);
        ASSERT_EQ(buffer.size(), bytes);
        address = buffer.data();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(address) % huge_page_bytes, 0u);
        for (std::size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(buffer.data()[i], 0) << i;
        EXPECT_EQ(buffer.data()[bytes - 1], 0);
        buffer.data()[bytes - 1] = 7;
        // Whole huge pages of its own, advised where the system has them.
        const mapping m = mapping_at(address);
        ASSERT_NE(m.end, 0u);
        EXPECT_GE(m.end, reinterpret_cast<std::uintptr_t>(address) + 4 * huge_page_bytes);
        if (std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) {
            EXPECT_NE(m.flags.find(" hg"), std::string::npos) << m.flags;
        }
    }
    const auto* first = static_cast<const std::uint8_t*>(address);
    for (const std::uint8_t* at : {first, first + 4 * huge_page_bytes - 1})
        EXPECT_EQ(mapping_at(at).end, 0u) << "the block was not given back whole";
}

TEST(large_buffer, a_small_block_comes_zeroed_from_the_heap) {
    large_buffer buffer(1000);
    ASSERT_NE(buffer.data(), nullptr);
    for (std::size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer.data()[i], 0) << i;
}

TEST(large_buffer, moves_hand_the_block_over_and_empty_buffers_hold_nothing) {
    for (const std::size_t bytes : {std::size_t{100}, huge_page_bytes}) {
        SCOPED_TRACE(bytes);
        large_buffer first(bytes);
        first.data()[0] = 42;
        large_buffer second(std::move(first));
        EXPECT_TRUE(first.empty());
        EXPECT_EQ(first.data(), nullptr);
        ASSERT_EQ(second.size(), bytes);
        EXPECT_EQ(second.data()[0], 42);
        // The block assigned over is given back at once; the source is left empty.
        large_buffer third(2 * huge_page_bytes);
        const void* replaced = third.data();
        third = std::move(second);
        EXPECT_EQ(mapping_at(replaced).end, 0u);
        EXPECT_TRUE(second.empty());
        EXPECT_EQ(third.data()[0], 42);
        large_buffer& same = third;
        third = std::move(same);
        EXPECT_EQ(third.data()[0], 42);
    }
    const large_buffer none, zero(0);
    for (const large_buffer* b : {&none, &zero}) {
        EXPECT_TRUE(b->empty());
        EXPECT_EQ(b->data(), nullptr);
    }
    EXPECT_EQ(allocate_large(0), nullptr);
    free_large(nullptr, 0);
}

TEST(large_buffer, a_block_the_system_cannot_map_throws_bad_alloc) {
    for (const std::size_t bytes : {std::size_t{1} << 62, SIZE_MAX - 1, SIZE_MAX - huge_page_bytes}) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(large_buffer{bytes}, std::bad_alloc);
    }
}

}  // namespace
}  // namespace platform
