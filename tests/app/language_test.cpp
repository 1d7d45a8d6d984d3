#include "app/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/settings_trouble.h"
#include "tests/support/temp_folder.h"

namespace orvix {
namespace {

using test::read_file;
using test::temp_folder;
using test::working_directory;

// Sets the locale variables for one test and clears them after.
class locale_environment {
public:
    locale_environment(const char* lc_all, const char* lc_messages, const char* lang) {
        put("LC_ALL", lc_all);
        put("LC_MESSAGES", lc_messages);
        put("LANG", lang);
    }
    ~locale_environment() {
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
    }

private:
    static void put(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
};

TEST(language, code_comes_from_the_primary_language_only) {
    struct row {
        std::uint16_t id;
        const char* code;
    } rows[] = {
        {0x0407, "de"}, {0x0C0A, "es"}, {0x040A, "es"}, {0x0411, "en"}, {0x0409, "en"},
        {0x0416, "po"}, {0x041D, "se"}, {0x0414, "no"}, {0x0413, "nl"}, {0x000C, "fr"},
        {0x0000, "en"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(language_code(r.id), r.code);
    }
}

TEST(language, user_language_follows_the_locale_variables_in_order) {
    struct row {
        const char *lc_all, *lc_messages, *lang;
        std::uint16_t id;
    } rows[] = {
        {nullptr, nullptr, "de_DE.UTF-8", 0x0407},
        {"fr_FR", nullptr, "de_DE.UTF-8", 0x040C},
        {nullptr, "sv_SE", "de_DE", 0x041D},
        {nullptr, nullptr, "nb_NO.UTF-8", 0x0414},
        {nullptr, nullptr, "pt_BR", 0x0416},
        {nullptr, nullptr, "C", 0x0409},
        {nullptr, nullptr, "ja_JP.UTF-8", 0x0411},
        {nullptr, nullptr, nullptr, 0x0409},
        {"", nullptr, "es", 0x040A},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang ? r.lang : "(none)");
        locale_environment env(r.lc_all, r.lc_messages, r.lang);
        EXPECT_EQ(user_language_id(), r.id);
    }
}

class language_files : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("lang/texte.de", "deutsch");
        folder.write("lang/texte.en", "english");
        folder.write("lang/ombrel.de.html", "hilfe");
        folder.write("lang/ombrel.en.html", "help");
    }
    temp_folder folder;
    working_directory cwd{folder.path()};
};

TEST_F(language_files, first_start_chooses_copies_and_remembers) {
    locale_environment env(nullptr, nullptr, "de_DE.UTF-8");
    EXPECT_EQ(select_language(), "de");
    EXPECT_EQ(read_file(folder.path() / "language"), "de\r\n");
    EXPECT_EQ(read_file(folder.path() / "texte.txt"), "deutsch");
    EXPECT_EQ(read_file(folder.path() / "ombrel.html"), "hilfe");
}

TEST_F(language_files, other_languages_take_the_english_help) {
    folder.write("lang/texte.fr", "francais");
    locale_environment env(nullptr, nullptr, "fr_FR");
    EXPECT_EQ(select_language(), "fr");
    EXPECT_EQ(read_file(folder.path() / "texte.txt"), "francais");
    EXPECT_EQ(read_file(folder.path() / "ombrel.html"), "help");
}

// A language without a text table would show every text as missing, in every later start.
TEST_F(language_files, a_language_without_texts_falls_back_to_english) {
    locale_environment env(nullptr, nullptr, "fr_FR.UTF-8");
    EXPECT_EQ(select_language(), "en");
    EXPECT_EQ(read_file(folder.path() / "language"), "en\r\n");
    EXPECT_EQ(read_file(folder.path() / "texte.txt"), "english");
    EXPECT_EQ(select_language(), "en");
}

// Later starts keep the remembered code; its texts come from the program folder each time,
// so an upgrade's texts replace the old copies. A code without a table keeps what is there.
TEST_F(language_files, later_starts_read_the_file_unchanged_and_refresh_its_texts) {
    struct row {
        const char *content, *code, *texts, *help;
    } rows[] = {
        {"fr", "fr", "old texts", "old help"},
        {"de\r\n", "de", "deutsch", "hilfe"},
        {"en", "en", "english", "help"},
        {"it\nxx\n", "it", "old texts", "old help"},
    };
    locale_environment env(nullptr, nullptr, "de_DE");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.content);
        folder.write("texte.txt", "old texts");
        folder.write("ombrel.html", "old help");
        folder.write("language", r.content);
        EXPECT_EQ(select_language(), r.code);
        EXPECT_EQ(read_file(folder.path() / "texte.txt"), r.texts);
        EXPECT_EQ(read_file(folder.path() / "ombrel.html"), r.help);
        EXPECT_EQ(read_file(folder.path() / "language"), r.content);
    }
}

// The user's edit of the copied texts stays over later starts; an upgrade (the program
// folder's table changed since the last copy) brings its new texts, and then they stay too.
TEST_F(language_files, edited_texts_stay_until_an_upgrade_brings_new_ones) {
    folder.write("language", "de\r\n");
    EXPECT_EQ(select_language(), "de");
    EXPECT_EQ(read_file(folder.path() / "texte.txt"), "deutsch");
    folder.write("texte.txt", "deutsch, vom Nutzer");
    for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(select_language(), "de");
        EXPECT_EQ(read_file(folder.path() / "texte.txt"), "deutsch, vom Nutzer");
        EXPECT_EQ(read_file(folder.path() / "ombrel.html"), "hilfe");
    }

    folder.write("lang/texte.de", "deutsch, neu");
    folder.write("lang/ombrel.de.html", "hilfe, neu");
    EXPECT_EQ(select_language(), "de");
    EXPECT_EQ(read_file(folder.path() / "texte.txt"), "deutsch, neu");
    EXPECT_EQ(read_file(folder.path() / "ombrel.html"), "hilfe, neu");
    folder.write("texte.txt", "deutsch, neu, vom Nutzer");
    EXPECT_EQ(select_language(), "de");
    EXPECT_EQ(read_file(folder.path() / "texte.txt"), "deutsch, neu, vom Nutzer");

    // Another language, chosen in the options, copies its files at once.
    copy_language_files("en");
    EXPECT_EQ(read_file(folder.path() / "texte.txt"), "english");
    folder.write("language", "en\r\n");
    folder.write("texte.txt", "english, edited");
    EXPECT_EQ(select_language(), "en");
    EXPECT_EQ(read_file(folder.path() / "texte.txt"), "english, edited");
    EXPECT_EQ(read_file(folder.path() / "ombrel.html"), "help");
}

// A code typed by hand, in capitals or of a language without a table, is a language: the
// user's edited table stays byte for byte and is what the texts come from.
TEST_F(language_files, a_code_typed_by_hand_keeps_the_users_edited_texts) {
    struct row {
        const char *remembered, *code;
    } rows[] = {{"ja\r\n", "ja"}, {"DE\r\n", "de"}, {" De \n", "de"}};
    locale_environment env(nullptr, nullptr, "fr_FR");
    folder.write("language", "de\r\n");
    ASSERT_EQ(select_language(), "de");
    const std::string edited = "deutsch, vom Nutzer \xE4\r\n";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.remembered);
        platform::forget_settings_notices();
        folder.write("texte.txt", edited);
        folder.write("language", r.remembered);
        EXPECT_EQ(select_language(), r.code);
        EXPECT_EQ(read_file(folder.path() / "texte.txt"), edited);
        EXPECT_EQ(read_file(folder.path() / "language"), r.remembered);
        EXPECT_EQ(text_table(r.code), "texte.txt");
        EXPECT_FALSE(platform::settings_notices_waiting());
    }
}

// A "language" that is damaged does not take the user's edit of the texts either: the start
// goes on in the language they were copied from.
TEST_F(language_files, a_damaged_file_keeps_the_users_edited_texts) {
    locale_environment env(nullptr, nullptr, "de_DE");
    folder.write("language", "en\r\n");
    ASSERT_EQ(select_language(), "en");
    folder.write("texte.txt", "english, edited");
    folder.write("language", "\x01junk\r\n");
    EXPECT_EQ(select_language(), "en");
    EXPECT_EQ(read_file(folder.path() / "texte.txt"), "english, edited");
    EXPECT_EQ(read_file(folder.path() / "language"), "en\r\n");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "language.damaged"));
}

// An earlier run remembered a language whose table it never had, or the table was deleted.
TEST_F(language_files, a_later_start_without_texts_copies_them_again) {
    struct row {
        const char *remembered, *code, *texts;
    } rows[] = {{"de\r\n", "de", "deutsch"}, {"fr\r\n", "en", "english"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.remembered);
        std::filesystem::remove(folder.path() / "texte.txt");
        folder.write("language", r.remembered);
        EXPECT_EQ(select_language(), r.code);
        EXPECT_EQ(read_file(folder.path() / "texte.txt"), r.texts);
        EXPECT_EQ(read_file(folder.path() / "language"), std::string(r.code) + "\r\n");
    }
}

// A "language" naming no language is kept aside and told like any damaged settings file; the
// start is then a first one. A first start (no file) has nothing to tell.
TEST_F(language_files, a_file_naming_no_language_is_told_and_the_users_language_taken) {
    using namespace std::string_literals;
    struct row {
        const char* name;
        std::optional<std::string> content;
    } rows[] = {
        {"a first start", std::nullopt},     {"0 bytes", ""},
        {"an empty line", "\r\n"},           {"junk", "\x01\xFEq#\r\n"s},
        {"a name of no language", "zz\r\n"}, {"a path", "../de\r\n"},
    };
    locale_environment env(nullptr, nullptr, "de_DE");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        platform::forget_settings_notices();
        std::filesystem::remove(folder.path() / "language");
        std::filesystem::remove(folder.path() / "language.damaged");
        if (r.content) folder.write("language", *r.content);
        EXPECT_EQ(select_language(), "de");
        EXPECT_EQ(read_file(folder.path() / "language"), "de\r\n");
        EXPECT_EQ(read_file(folder.path() / "texte.txt"), "deutsch");
        const auto notices = platform::take_settings_notices();
        if (!r.content) {
            EXPECT_TRUE(notices.empty());
            continue;
        }
        EXPECT_EQ(read_file(folder.path() / "language.damaged"), *r.content);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].what, platform::settings_notice::kind::damaged);
        EXPECT_TRUE(notices[0].place.ends_with("language")) << notices[0].place;
    }
}

// A copied table or help page cut to 0 bytes is kept aside and told, and copied anew.
TEST_F(language_files, a_copy_cut_to_0_bytes_is_told_and_copied_anew) {
    folder.write("language", "de\r\n");
    ASSERT_EQ(select_language(), "de");
    for (const char* copy : {"texte.txt", "ombrel.html"}) {
        SCOPED_TRACE(copy);
        platform::forget_settings_notices();
        std::filesystem::remove(folder.path() / (std::string(copy) + ".damaged"));
        folder.write(copy, "");
        EXPECT_EQ(select_language(), "de");
        EXPECT_EQ(read_file(folder.path() / "texte.txt"), "deutsch");
        EXPECT_EQ(read_file(folder.path() / "ombrel.html"), "hilfe");
        EXPECT_TRUE(std::filesystem::exists(folder.path() / (std::string(copy) + ".damaged")));
        const auto notices = platform::take_settings_notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_TRUE(notices[0].place.ends_with(copy)) << notices[0].place;
    }
}

// The texts come from the user's copy; without one (its folder could not be made) from the
// program folder's table of the language, or the English one.
TEST_F(language_files, the_texts_are_read_from_the_copy_else_from_the_program_folder) {
    EXPECT_EQ(text_table("de"), "lang\\texte.de");
    EXPECT_EQ(text_table("fr"), "lang\\texte.en");
    folder.write("texte.txt", "deutsch");
    EXPECT_EQ(text_table("de"), "texte.txt");
}

TEST(language, a_folder_that_cannot_take_the_file_gives_english_and_copies_nothing) {
    temp_folder folder;
    auto gone = folder.path() / "gone";
    std::filesystem::create_directory(gone);
    working_directory cwd(gone);
    std::filesystem::remove(gone);
    locale_environment env(nullptr, nullptr, "de_DE");
    EXPECT_EQ(select_language(), "en");
}

}  // namespace
}  // namespace orvix
