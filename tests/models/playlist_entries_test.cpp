// The playlist's entries keep std::map's order and rules, whatever order keys come in.
#include "models/playlist_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace orvix {
namespace {

// Writes each entry as key=path+info followed by a space, in iteration order, so a single string
// comparison checks both order and contents.
std::string keys_of(const playlist_entries& entries) {
    std::string text;
    for (const auto& [key, entry] : entries) text += std::to_string(key) + "=" + entry.path + entry.info + " ";
    return text;
}

TEST(PlaylistEntries, KeepKeyOrderAndTheFirstEntryOfAKey) {
    playlist_entries entries = {{4, {"d", ""}}, {1, {"a", ""}}};
    EXPECT_TRUE(entries.emplace(7, playlist_entry{"g", ""}).second);
    EXPECT_TRUE(entries.emplace(2, playlist_entry{"b", ""}).second);
    // A second emplace of key 4 is refused and leaves "d" in place, as std::map does.
    EXPECT_FALSE(entries.emplace(4, playlist_entry{"x", ""}).second);
    entries.emplace_hint(entries.end(), 0, playlist_entry{"0", ""});
    // operator[] on an absent key inserts a default entry, which is then given the path "e".
    entries[5].path = "e";
    EXPECT_EQ(keys_of(entries), "0=0 1=a 2=b 4=d 5=e 7=g ");
    EXPECT_EQ(entries.find(3), entries.end());
    EXPECT_EQ(entries.at(7).path, "g");
    EXPECT_THROW(entries.at(3), std::out_of_range);
    EXPECT_EQ(entries.erase(1), 1u);
    EXPECT_EQ(entries.erase(1), 0u);
    EXPECT_EQ(entries.rbegin()->first, 7);
    EXPECT_EQ(keys_of(entries), "0=0 2=b 4=d 5=e 7=g ");
}

TEST(PlaylistEntries, AnInsertMovesTheKeysAfterIt) {
    struct {
        std::size_t index;
        const char* wanted;
    } rows[] = {
        {0, "0=x 1=y 2=a 3=b 4=c "},
        {1, "0=a 1=x 2=y 3=b 4=c "},
        {3, "0=a 1=b 2=c 3=x 4=y "},
        {9, "0=a 1=b 2=c 3=x 4=y "},  // past the end: added last
    };
    for (const auto& row : rows) {
        playlist_entries entries = {{0, {"a", ""}}, {1, {"b", ""}}, {2, {"c", ""}}};
        std::vector<playlist_entry> added = {{"x", ""}, {"y", ""}};
        // At index 0, x and y take keys 0 and 1 and a, b and c move up by two. An index past the
        // end appends them after the last key.
        entries.insert_before(row.index, static_cast<int>(std::min<std::size_t>(row.index, 3)), std::move(added));
        EXPECT_EQ(keys_of(entries), row.wanted) << row.index;
    }
}

// Against std::map over random edits, the way the document uses both.
TEST(PlaylistEntries, AgreeWithAMap) {
    // The fixed seed replays the same 2000 edits on every run. Keys limited to 0..60 repeat often
    // enough to hit duplicate emplaces and erases of absent keys.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> key(0, 60), what(0, 3);
    playlist_entries entries;
    std::map<int, playlist_entry> expected;
    for (int step = 0; step < 2000; ++step) {
        const int k = key(random);
        const std::string path = std::to_string(step);
        switch (what(random)) {
        case 0:
            // The comma operator applies the same edit to both containers in one statement.
            entries.emplace(k, playlist_entry{path, ""}), expected.emplace(k, playlist_entry{path, ""});
            break;
        case 1:
            entries[k].info = path, expected[k].info = path;
            break;
        case 2:
            entries.erase(k), expected.erase(k);
            break;
        default:
            ASSERT_EQ(entries.find(k) == entries.end(), expected.find(k) == expected.end());
        }
    }
    std::string wanted;
    for (const auto& [k, entry] : expected) wanted += std::to_string(k) + "=" + entry.path + entry.info + " ";
    // Comparing the full listings checks contents and order, not just which keys are present.
    EXPECT_EQ(keys_of(entries), wanted);
}

}  // namespace
}  // namespace orvix
