/*
 * Exercises a file-backed store laid out like a registry, where each value sits under a root, a
 * key path split by backslashes and a name, and carries a numeric type plus raw bytes. The fixture
 * points the store at an orvix folder inside a fresh temporary folder, so each test starts with an
 * empty store, and it sets the folder back to the empty string afterwards. Key and value names
 * compare without case. Keys can be created, listed and removed with everything below them, and
 * values can be removed one at a time. A broken store or an unreachable folder leads to exactly
 * one settings notice.
 */
#include "platform/registry.h"
#include "platform/settings_trouble.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using platform::registry_root;

class registry_test : public ::testing::Test {
protected:
    // The member folder is built before this body runs, so its path exists here; the orvix folder
    // below it is not made by the test, and the first write creates the store file there.
    registry_test() { platform::set_registry_folder((folder.path() / "orvix").string()); }
    // The empty string makes the store fall back to the environment, which the registry_folder
    // test depends on.
    ~registry_test() override { platform::set_registry_folder(""); }

    orvix::test::temp_folder folder;
};

// Short names for the two roots; a value written under one is not seen under the other.
const registry_root hkcu = registry_root::current_user;
const registry_root hkcr = registry_root::classes_root;

// The rows cover binary bytes with NULs inside, the default value named by an empty string, a name
// holding =, brackets, % and a newline, and a bare type number with no bytes.
TEST_F(registry_test, values_keep_type_and_bytes) {
    const std::string settings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    struct row {
        const char* name;
        platform::registry_data data;
    } rows[] = {
        {"EnableAutodial", {platform::reg_binary, std::string("\0\0\1\0", 4)}},
        {"", platform::registry_text("ORVIX.File")},
        {"odd = [name]%\n", {platform::reg_expand_sz, std::string("a\nb\r\0", 5)}},
        {"Empty", {7, ""}},
    };
    // Every row is written before any is read, so a later write into the same key must leave the
    // earlier values intact.
    for (const auto& r : rows) ASSERT_TRUE(platform::registry_write(hkcu, settings, r.name, r.data));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto read = platform::registry_read(hkcu, settings, r.name);
        ASSERT_TRUE(read);
        // The read must match both the type and the bytes that were written.
        EXPECT_EQ(*read, r.data);
    }
    // registry_text appends a NUL, so "ab" is stored as three bytes; this is why the next test
    // expects 11 bytes for the 10 characters of ORVIX.File.
    EXPECT_EQ(platform::registry_text("ab").bytes, std::string("ab\0", 3));
    EXPECT_FALSE(platform::registry_read(hkcr, settings, "EnableAutodial")) << "roots are separate";
    EXPECT_FALSE(platform::registry_read(hkcu, settings, "Missing"));
}

// Leading and trailing backslashes and letter case do not change the key, so the second write
// replaces "old" in the same .mp3 key.
TEST_F(registry_test, names_compare_without_case_and_rewrites_replace) {
    ASSERT_TRUE(platform::registry_write(hkcr, ".mp3", "", platform::registry_text("old")));
    ASSERT_TRUE(platform::registry_write(hkcr, "\\.MP3\\", "", platform::registry_text("ORVIX.File")));
    auto read = platform::registry_read(hkcr, ".Mp3", "");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, std::string("ORVIX.File", 11));
    EXPECT_TRUE(platform::registry_open_key(hkcr, ".mp3"));
    EXPECT_FALSE(platform::registry_open_key(hkcr, ".wav"));
}

TEST_F(registry_test, writing_a_stored_value_again_leaves_the_file_alone) {
    const auto file = folder.path() / "orvix" / "registry";
    // Yields 0 when the file is missing, so the ASSERT_NE below also checks that the first write
    // created the file.
    auto inode = [&] {
        struct stat s {};
        return ::stat(file.c_str(), &s) == 0 ? s.st_ino : ino_t{0};
    };
    ASSERT_TRUE(platform::registry_write(hkcr, ".mp3", "", platform::registry_text("ORVIX.File")));
    const ino_t first = inode();
    ASSERT_NE(first, ino_t{0});
    EXPECT_TRUE(platform::registry_write(hkcr, ".MP3", "", platform::registry_text("ORVIX.File")));
    // An unchanged inode shows the store file was not replaced for a value it already holds.
    EXPECT_EQ(inode(), first) << "the same value is not written again";
    // A changed type or text is a change.
    EXPECT_TRUE(platform::registry_write(hkcr, ".mp3", "", platform::registry_text("ORVIX.File", true)));
    EXPECT_EQ(platform::registry_read(hkcr, ".mp3", "")->type, platform::reg_expand_sz);
    EXPECT_TRUE(platform::registry_write(hkcr, ".mp3", "", platform::registry_text("SoundRec")));
    // Eight letters plus the appended NUL make nine bytes.
    EXPECT_EQ(platform::registry_read(hkcr, ".mp3", "")->bytes, std::string("SoundRec", 9));
}

TEST_F(registry_test, removing_a_key_removes_everything_below_it) {
    auto text = platform::registry_text("x");
    ASSERT_TRUE(platform::registry_write(hkcr, "ORVIX.File\\shell\\open\\command", "", text));
    ASSERT_TRUE(platform::registry_write(hkcr, "ORVIX.File\\DefaultIcon", "", text));
    ASSERT_TRUE(platform::registry_write(hkcr, "ORVIX.FileOther", "", text));
    // Only direct children are listed, so there is no shell\open, and the sibling ORVIX.FileOther
    // is absent; the expected order is the order of the writes, not alphabetical.
    EXPECT_EQ(platform::registry_subkeys(hkcr, "ORVIX.File"),
              (std::vector<std::string>{"shell", "DefaultIcon"}));

    // Removal matches the whole key name without case, so ORVIX.FileOther, which shares its first
    // letters, has to survive.
    EXPECT_TRUE(platform::registry_remove_key(hkcr, "orvix.file"));
    EXPECT_FALSE(platform::registry_open_key(hkcr, "ORVIX.File\\shell\\open"));
    EXPECT_FALSE(platform::registry_read(hkcr, "ORVIX.File\\DefaultIcon", ""));
    EXPECT_TRUE(platform::registry_read(hkcr, "ORVIX.FileOther", "")) << "a sibling with a longer name stays";
    // The key is already gone, so a second removal reports false.
    EXPECT_FALSE(platform::registry_remove_key(hkcr, "ORVIX.File"));
    EXPECT_FALSE(platform::registry_remove_key(hkcr, "")) << "a root is never removed";
}

// A value name also matches without case; after it goes, the default value and the key itself
// remain.
TEST_F(registry_test, values_are_removed_one_by_one) {
    ASSERT_TRUE(platform::registry_write(hkcr, ".mp3", "ORVIXUnRegister", platform::registry_text("x")));
    ASSERT_TRUE(platform::registry_write(hkcr, ".mp3", "", platform::registry_text("y")));
    EXPECT_TRUE(platform::registry_remove_value(hkcr, ".mp3", "orvixunregister"));
    EXPECT_FALSE(platform::registry_remove_value(hkcr, ".mp3", "ORVIXUnRegister"));
    EXPECT_TRUE(platform::registry_read(hkcr, ".mp3", ""));
    EXPECT_TRUE(platform::registry_open_key(hkcr, ".mp3"));
}

TEST_F(registry_test, created_keys_exist_without_values) {
    EXPECT_TRUE(platform::registry_create_key(hkcu, "Software\\Netscape\\Netscape Navigator\\Viewers"));
    // Creating an existing key succeeds again, and the keys above it exist as well.
    EXPECT_TRUE(platform::registry_create_key(hkcu, "Software\\Netscape\\Netscape Navigator\\Viewers"));
    EXPECT_TRUE(platform::registry_open_key(hkcu, "Software\\Netscape"));
    // A created key has no default value until one is written.
    EXPECT_FALSE(platform::registry_read(hkcu, "Software\\Netscape\\Netscape Navigator\\Viewers", ""));
}

// Four threads each write ten values into their own key, and all forty must read back afterwards;
// for example thread 3, value 7 is "307" followed by a NUL.
TEST_F(registry_test, store_survives_as_a_file_and_concurrent_writers_lose_nothing) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 10; ++i)
                platform::registry_write(hkcu, "Key" + std::to_string(t), std::to_string(i),
                                         platform::registry_text(std::to_string(t * 100 + i)));
        });
    for (auto& w : writers) w.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i) {
            auto read = platform::registry_read(hkcu, "Key" + std::to_string(t), std::to_string(i));
            ASSERT_TRUE(read) << t << " " << i;
            EXPECT_EQ(read->bytes, std::to_string(t * 100 + i) + '\0');
        }
    auto file = folder.path() / "orvix" / "registry";
    EXPECT_TRUE(std::filesystem::exists(file));
    // No leftover registry.tmp may remain once all the writers are done.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "orvix" / "registry.tmp"));
    auto mode = std::filesystem::status(file).permissions();
    // The store file must not be readable by other users.
    EXPECT_EQ(mode & std::filesystem::perms::others_read, std::filesystem::perms::none);
}

// A store whose structure is broken is kept aside and told once; what could be read of it
// stays readable and later changes are written in its place.
TEST_F(registry_test, a_damaged_store_is_kept_aside_and_its_readable_values_stay) {
    // The value line has a type and hex bytes, and reading it must give the same value as
    // registry_text("k"); each row's damage follows this good part.
    const std::string good = "[HKEY_CURRENT_USER\\A]\nkept=1:6b00\n";
    const struct {
        const char* name;
        std::string damage;
    } rows[] = {
        {"not a value line", "not a value line\n"},
        {"a key line not closed", "[HKEY_CURRENT_USER\\B\nlost=1:00\n"},
        {"bad hex", "odd=1:6\n"},
        {"raw control bytes", std::string("x=1:\x01\x02\n", 7)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Notices are cleared and the folder is removed for each row, so counts and the .damaged
        // copy belong only to that row.
        platform::forget_settings_notices();
        std::filesystem::remove_all(folder.path() / "orvix");
        const auto file = folder.write("orvix/registry", good + r.damage);
        // The first read loads the store, keeps what it could parse, and copies the original bytes
        // exactly to registry.damaged.
        EXPECT_EQ(platform::registry_read(hkcu, "A", "kept"), platform::registry_text("k"));
        EXPECT_EQ(orvix::test::read_file(file.string() + ".damaged"), good + r.damage);
        // The write goes to the store file itself, and the .damaged copy stays unchanged, as the
        // check after it shows.
        EXPECT_TRUE(platform::registry_write(hkcu, "A", "x", platform::registry_text("y")));
        EXPECT_EQ(platform::registry_read(hkcu, "A", "kept"), platform::registry_text("k"));
        EXPECT_EQ(platform::registry_read(hkcu, "A", "x"), platform::registry_text("y"));
        EXPECT_EQ(orvix::test::read_file(file.string() + ".damaged"), good + r.damage);
        const auto notices = platform::take_settings_notices();
        // One read, one write and two more reads must still produce only one notice.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].what, platform::settings_notice::kind::damaged);
        EXPECT_EQ(notices[0].place, file.string());
        EXPECT_EQ(notices[0].detail, file.string() + ".damaged");
    }
}

// A folder that cannot be made (its parent is a file, which holds for root too): writes fail,
// and the folder with the system's reason is told once, however many writes fail.
TEST_F(registry_test, an_unwritable_folder_is_told_once) {
    platform::forget_settings_notices();
    // With a plain file at this place, the orvix folder below it cannot be made, and the system
    // reports ENOTDIR, whose text is checked as the detail.
    folder.write("plain", "a file");
    const std::string unwritable = (folder.path() / "plain" / "orvix").string();
    platform::set_registry_folder(unwritable);
    EXPECT_FALSE(platform::registry_write(hkcu, "A", "x", platform::registry_text("y")));
    EXPECT_FALSE(platform::registry_write(hkcu, "A", "z", platform::registry_text("y")));
    // A read from the unreachable folder finds nothing rather than failing differently.
    EXPECT_FALSE(platform::registry_read(hkcu, "A", "x"));
    const auto notices = platform::take_settings_notices();
    // Two failed writes and a failed read produce only one notice.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].what, platform::settings_notice::kind::unwritable);
    EXPECT_EQ(notices[0].place, unwritable);
    EXPECT_EQ(notices[0].detail, "Not a directory");
}

TEST(registry_folder, environment_names_the_folder) {
    orvix::test::temp_folder folder;
    platform::set_registry_folder("");
    // ORVIX_CONFIG_HOME is used as the folder itself and wins over whatever XDG_CONFIG_HOME
    // already holds; without it, orvix is appended to XDG_CONFIG_HOME.
    setenv("ORVIX_CONFIG_HOME", folder.path().c_str(), 1);
    EXPECT_EQ(platform::registry_folder(), folder.path().string());
    unsetenv("ORVIX_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", "/somewhere", 1);
    EXPECT_EQ(platform::registry_folder(), "/somewhere/orvix");
}

}  // namespace
