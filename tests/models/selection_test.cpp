// The selection set of a model.
#include <gmock/gmock.h>

#include "models/model.h"
#include "models/selection.h"

namespace orvix {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Fills addresses with n entries, so that toggle_all below selects the indices 0 to n-1.
class counted_model : public model {
public:
    explicit counted_model(int n) {
        for (int i = 0; i < n; ++i) addresses.push_back(std::to_string(i));
    }
    std::string text() override { return {}; }
    std::string icon() override { return {}; }
    void first() override { cursor = 0; }
};

// Copies the held indices in their stored order, which the expectations show to be ascending.
std::vector<std::int32_t> held(const selection& s) { return {s.indices.begin(), s.indices.end()}; }

TEST(selection, nth_insert_and_erase) {
    counted_model m(0);
    selection& s = m.selection;
    EXPECT_EQ(s.owner, &m);
    EXPECT_EQ(s.nth(0), -1);
    // The indices go in unsorted; nth counts from the smallest, so nth(0) is -3, nth(2) is 5, and
    // nth(4), past the four held, is -1.
    for (int i : {5, 2, 9, -3}) s.insert(i);
    EXPECT_EQ(s.nth(0), -3);
    EXPECT_EQ(s.nth(2), 5);
    EXPECT_EQ(s.nth(4), -1);
    EXPECT_EQ(s.count(), 4);
    // Toggling removes 5, which is held, and adds 6, which is not.
    s.toggle(5);
    s.toggle(6);
    EXPECT_THAT(held(s), ElementsAre(-3, 2, 6, 9));
}

TEST(selection, extend_to_joins_or_removes_runs) {
    struct row {
        std::vector<std::int32_t> before;
        std::int32_t index;
        std::vector<std::int32_t> after;
    };
    // Extending from {3} to 7 fills 3 to 7, and from {3, 10} it joins both runs. Extending to a
    // held index drops that index's whole run, so {3, 4, 5, 9} extended to 4 leaves {9}.
    const row rows[] = {
        {{}, 7, {7}},
        {{3}, 3, {}},
        {{3}, 7, {3, 4, 5, 6, 7}},
        {{3, 10}, 7, {3, 4, 5, 6, 7, 8, 9, 10}},
        {{3, 4, 5}, 1, {1, 2, 3, 4, 5}},
        {{3, 4, 5, 9}, 4, {9}},
        {{2, 3, 4, 8, 9}, 3, {8, 9}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.before) + " extend " + std::to_string(r.index));
        counted_model m(0);
        for (auto i : r.before) m.selection.insert(i);
        m.selection.extend_to(r.index);
        EXPECT_THAT(held(m.selection), ElementsAreArray(r.after));
    }
}

TEST(selection, toggle_all_selects_then_deselects_the_model_entries) {
    counted_model m(4);
    selection& s = m.selection;
    s.insert(2);
    s.insert(7);
    // Adds the model's 0 to 3 and keeps 7, which lies outside the model.
    s.toggle_all();
    EXPECT_THAT(held(s), ElementsAre(0, 1, 2, 3, 7));
    EXPECT_EQ(s.all_selected, 1);
    s.toggle_all();
    EXPECT_THAT(held(s), ElementsAre(7));
    s.toggle_all();
    s.insert(1);  // any other change clears the flag: the next toggle selects again
    EXPECT_EQ(s.all_selected, 0);
    s.toggle_all();
    EXPECT_THAT(held(s), ElementsAre(0, 1, 2, 3, 7));

    // With no entries, toggle_all selects nothing but still sets the flag.
    counted_model empty(0);
    empty.selection.toggle_all();
    EXPECT_EQ(empty.selection.all_selected, 1);
    EXPECT_EQ(empty.selection.count(), 0);
}

}  // namespace
}  // namespace orvix
