// The program's 15-bit generator.
#include "core/random_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orvix {
namespace {

// A default generator and one reseeded with 1 start the same way, so seed(1) returns it to its
// first state: 41 comes first in both.
TEST(random_generator, gives_the_classic_15_bit_sequence) {
    random_generator g;
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) values.push_back(g.next());
    EXPECT_EQ(values, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    g.seed(1);
    EXPECT_EQ(g.next(), 41);
}

// Values above 32767 under the bound 100000 show that below is not one 15-bit draw reduced by the
// bound.
TEST(random_generator, reaches_every_part_of_a_bound_past_15_bits) {
    random_generator g(7);
    std::uint32_t highest = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t v = g.below(100000);
        ASSERT_LT(v, 100000u);
        highest = std::max(highest, v);
        EXPECT_LT(g.below(3), 3u);
    }
    EXPECT_GT(highest, 32767u);
}

}  // namespace
}  // namespace orvix
