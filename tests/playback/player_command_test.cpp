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
