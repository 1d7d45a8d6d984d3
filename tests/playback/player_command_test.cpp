// The hub as a whole: its construction and the shared helpers.
#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

TEST(player_command, digits_only_reads_the_digits_as_one_number) {
    const std::pair<const char*, const char*> cases[] = {
        {"Track07", "7"}, {"a0b3", "3"}, {"", "0"}, {"none", "0"}, {"12", "12"}, {"0", "0"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(PlayerCommand::digits_only(text), expected) << text;
}

// A disc title with digits of its own names no other track.
TEST(player_command, track_number_takes_the_digits_of_the_track_part) {
    const std::pair<const char*, const char*> cases[] = {
        {"Track05.cda", "5"},           {"E:\\(Song 2)Track05.cda", "5"}, {"e:\\track12.CDA", "12"},
        {"E:\\(Intro)7", "7"},          {"E:\\(Song 2)7", "7"},           {"E:\\(Track 9 (live))Track03.cda", "3"},
        {"7", "7"},                     {"none", "0"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(PlayerCommand::track_number(text), expected) << text;
}

using player_command_hub = player_test;

TEST_F(player_command_hub, is_created_from_its_entry_with_the_start_values) {
    PlayerCommand& p = player();
    EXPECT_TRUE(p.continue_flag);
    EXPECT_FALSE(p.job_sent);
    EXPECT_EQ(p.name, "PC_PlayerCommand");
    EXPECT_TRUE(p.properties->find("StopProgressAction"));
}

}  // namespace
}  // namespace orvix::test
