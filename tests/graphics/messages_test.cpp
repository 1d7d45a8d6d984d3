/*
 * Tests the message layer. format_message fills printf-style conversions from typed values, but
 * only when every conversion finds a value of its kind; otherwise it returns the format as it
 * stands, and it cuts its result at 2047 bytes. The headless platform message box records every
 * box it shows and prints the caption and then the text to standard output. It answers with a
 * pushed answer if one waits, else with the first button. The fixture fills a "T_Texte" text table
 * in the control manager, and the table-driven helpers (failure_cause, texte, message_box) read
 * from it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "framework/class_registry.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "framework/failure_cause.h"
#include "framework/message_box.h"
#include "framework/message_texts.h"
#include "platform/message_box.h"

namespace orvix {
namespace {

using platform::box_answer;

// A format is filled only when each conversion meets a value of its kind in order. Extra values
// are dropped ("only %d" with 1, 2 gives "only 1"). Any mismatch, shortfall, unsupported
// conversion or trailing lone "%" returns the format unchanged. "%u" of -1 reads as a 32-bit
// unsigned value, 4294967295. The three-conversion row is returned unchanged even though it has
// three values.
TEST(FormatMessage, ConversionsMustMatchTheValues) {
    struct row {
        const char* format;
        std::vector<message_arg> args;
        const char* want;
    } rows[] = {
        {"Delete %s?", {std::string("Rock.m3u")}, "Delete Rock.m3u?"},
        {"%d of %s", {std::int64_t{3}, std::string("x")}, "3 of x"},
        {"%i|%u|%x|%05d", {std::int64_t{-1}, std::int64_t{-1}}, "%i|%u|%x|%05d"},
        {"%i|%u", {std::int64_t{-1}, std::int64_t{-1}}, "-1|4294967295"},
        {"%x %-4d|", {std::int64_t{255}, std::int64_t{7}}, "ff 7   |"},
        {"[%5.2s]", {std::string("abc")}, "[   ab]"},
        {"100%% sure", {}, "100% sure"},
        {"only %d", {std::int64_t{1}, std::int64_t{2}}, "only 1"},
        {"%s", {std::int64_t{1}}, "%s"},        // a number where a text is wanted
        {"%d", {std::string("x")}, "%d"},
        {"%s and %s", {std::string("a")}, "%s and %s"},  // more conversions than values
        {"%d%d%d", {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}, "%d%d%d"},
        {"%n", {std::int64_t{1}}, "%n"},
        {"%lld", {std::int64_t{1}}, "%lld"},
        {"%ls", {std::string("x")}, "%ls"},  // wide texts and characters have no value to match
        {"%lc", {std::int64_t{65}}, "%lc"},
        {"%c", {std::string("x")}, "%c"},
        {"%*d", {std::int64_t{1}, std::int64_t{2}}, "%*d"},
        {"50%", {}, "50%"},
        {"no values", {}, "no values"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(format_message(r.format, r.args), r.want);
    }
}

// Both ways of growing the result, a long text value and a wide field width, are cut to the same
// 2047 bytes.
TEST(FormatMessage, CutAt2047Bytes) {
    EXPECT_EQ(format_message("%s!", {std::string(5000, 'a')}).size(), 2047u);
    EXPECT_EQ(format_message("%3000d", {std::int64_t{1}}).size(), 2047u);
}

// The first take empties the record left by earlier tests, so the count at the end is exactly the
// three boxes shown here. Without a pushed answer, yes_no answers yes and abort_retry_ignore
// answers abort. Each box prints its caption line before its text line.
TEST(PlatformMessageBox, AnswersTheFirstButtonUnlessScripted) {
    platform::take_shown_message_boxes();
    testing::internal::CaptureStdout();
    EXPECT_EQ(platform::message_box(0, "text", "caption", platform::box_buttons::yes_no), box_answer::yes);
    platform::push_message_box_answer(box_answer::no);
    EXPECT_EQ(platform::message_box(0, "t2", "c2", platform::box_buttons::yes_no), box_answer::no);
    EXPECT_EQ(platform::message_box(0, "t3", "c3", platform::box_buttons::abort_retry_ignore), box_answer::abort);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "caption\ntext\nc2\nt2\nc3\nt3\n");
    EXPECT_EQ(platform::take_shown_message_boxes().size(), 3u);
}

// Each test starts from a reset manager holding three table entries. TearDown puts the registry,
// the message box links and the manager back the way SetUp found them.
class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override {
        // The factory already registered for "Texte" is kept so TearDown can put it back. A plain
        // control stands in only when none is registered.
        old_texte_ = class_registry::instance().find("Texte");
        if (!old_texte_) class_registry::instance().add("Texte", &make_control<control>);
        manager().reset();
        // RenameError's Type is lowercase "error" and BurnTooBig has no Header. The icon test
        // shows what each of these gives.
        manager().set_value("Texte.T_Texte.DeletePlaylist.Type", "Question");
        manager().set_value("Texte.T_Texte.DeletePlaylist.Header", "Delete");
        manager().set_value("Texte.T_Texte.DeletePlaylist.Text", "Delete the playlist %s?");
        manager().set_value("Texte.T_Texte.RenameError.Type", "error");
        manager().set_value("Texte.T_Texte.RenameError.Header", "Rename");
        manager().set_value("Texte.T_Texte.RenameError.Text", "Cannot rename %d files");
        manager().set_value("Texte.T_Texte.BurnTooBig.Type", "Warning");
        manager().set_value("Texte.T_Texte.BurnTooBig.Text", "Too big");
        platform::take_shown_message_boxes();
    }
    void TearDown() override {
        platform::take_shown_message_boxes();
        // The links are cleared because a test's lambdas capture its locals by reference and must
        // not outlive that test.
        message_box_links() = {};
        manager().reset();
        class_registry::instance().add("Texte", old_texte_);
    }
    static control_manager& manager() { return control_manager::instance(); }
    control_factory old_texte_ = nullptr;
};

// A cause of the table is told in its text; one the table has no text for, or one it does not
// know, in the C library's; 0 tells nothing and counts as an input/output error.
TEST_F(MessageBoxTest, FailureCausesComeFromTheTableOrTheLibrary) {
    // Only ENOSPC and EIO get table texts. So error 0, which counts as an input/output error,
    // reads the EIO text, while EROFS and EPIPE fall back to std::strerror.
    manager().set_value("Texte.T_Texte.CauseENOSPC.Text", "Kein Platz mehr");
    manager().set_value("Texte.T_Texte.CauseEIO.Text", "Ein-/Ausgabefehler");
    const struct {
        int error;
        std::string told;
    } rows[] = {
        {ENOSPC, "Kein Platz mehr"},
        {0, "Ein-/Ausgabefehler"},
        {EROFS, std::strerror(EROFS)},
        {EPIPE, std::strerror(EPIPE)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.error);
        EXPECT_EQ(failure_cause(r.error), r.told);
    }
    // A cause the engine told in the library's words.
    manager().set_value("Texte.T_Texte.CauseECONNREFUSED.Text", "Verbindung abgelehnt");
    // The text overload maps the C library's wording of a known cause back to the table text. An
    // unknown wording comes back unchanged.
    EXPECT_EQ(failure_cause(std::string(std::strerror(ECONNREFUSED))), "Verbindung abgelehnt");
    EXPECT_EQ(failure_cause(std::string(std::strerror(ENOSPC))), "Kein Platz mehr");
    EXPECT_EQ(failure_cause(std::string("Name or service not known")), "Name or service not known");
}

// An unknown key or an unknown table gives an empty string. text_formatted takes its values as
// arguments, and the extra 0 goes unused.
TEST_F(MessageBoxTest, TextsFromTheTable) {
    EXPECT_EQ(texte::type("T_Texte", "DeletePlaylist"), "Question");
    EXPECT_EQ(texte::header("T_Texte", "DeletePlaylist"), "Delete");
    EXPECT_EQ(texte::text("T_Texte", "DeletePlaylist", {std::string("Rock")}), "Delete the playlist Rock?");
    EXPECT_EQ(texte::text_formatted("T_Texte", "RenameError", std::int64_t{4}, std::int64_t{0}),
              "Cannot rename 4 files");
    EXPECT_EQ(texte::text("T_Texte", "Unknown"), "");
    EXPECT_EQ(texte::type("T_Other", "DeletePlaylist"), "");
}

// One text-table line per conversion a table uses, read back through texte::text.
TEST_F(MessageBoxTest, EveryConversionOfATextTableLine) {
    // Each row rewrites the same "Line" entry, so every call reads only that row's format.
    struct row {
        const char* line;
        std::vector<message_arg> args;
        const char* want;
    } rows[] = {
        {"Track %c%c", {std::int64_t{'A'}, std::int64_t{0x142}}, "Track AB"},  // the low byte
        {"[%-3c]", {std::int64_t{'x'}}, "[x  ]"},
        {"Code %X (%#x)", {std::int64_t{0xBEEF}, std::int64_t{255}}, "Code BEEF (0xff)"},
        {"%ld of %lu", {std::int64_t{-2}, std::int64_t{-1}}, "-2 of 4294967295"},
        {"%li|%lx|%lX", {std::int64_t{7}, std::int64_t{0xABC}}, "%li|%lx|%lX"},  // three, two values
        {"%lx|%08lX", {std::int64_t{0xABC}, std::int64_t{0xABC}}, "abc|00000ABC"},
        {"[%6.3d] [%-5u]", {std::int64_t{7}, std::int64_t{42}}, "[   007] [42   ]"},
        {"[%.2s] [%4s]", {std::string("abc"), std::string("ab")}, "[ab] [  ab]"},
        {"%d%% done", {std::int64_t{50}}, "50% done"},
        {"%s: %d MB", {std::string("Archive"), std::int64_t{512}}, "Archive: 512 MB"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        manager().set_value("Texte.T_Texte.Line.Text", r.line);
        EXPECT_EQ(texte::text("T_Texte", "Line", r.args), r.want);
    }
}

// Each box has only an OK button and answers 1 with owner 3. The icon follows Type: "Question"
// gives question, "Warning" gives warning, and the lowercase "error" and a missing Type give
// information. RenameError's "%d" meets a text value, so its text stays unformatted. A missing key
// shows a "text < key > missing" text with no caption.
TEST_F(MessageBoxTest, IconsCaptionsAndMissingTexts) {
    struct row {
        const char* key;
        platform::box_icon icon;
        const char* caption;
        const char* text;
    } rows[] = {
        {"DeletePlaylist", platform::box_icon::question, "Delete", "Delete the playlist Rock?"},
        {"RenameError", platform::box_icon::information, "Rename", "Cannot rename %d files"},
        {"BurnTooBig", platform::box_icon::warning, "", "Too big"},
        {"NoCDDBFound", platform::box_icon::information, "", "text < NoCDDBFound > missing"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(message_box(3, r.key, 0, {std::string("Rock")}), 1);
        auto shown = platform::take_shown_message_boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].icon, r.icon);
        EXPECT_EQ(shown[0].caption, r.caption);
        EXPECT_EQ(shown[0].text, r.text);
        EXPECT_EQ(shown[0].owner, 3u);
        EXPECT_EQ(shown[0].buttons, platform::box_buttons::ok);
    }
}

// The button code picks the buttons and the answer maps to a code. With 4, yes is 5 and no is 6.
// With 2, abort is 2, ignore is 3 and retry is 4. Cancel is 2. Code 9 falls back to a lone OK
// answering 1, and the answer none gives 0.
TEST_F(MessageBoxTest, ButtonsPressedGiveTheAnswerCodes) {
    struct row {
        int buttons;
        platform::box_buttons shown_buttons;
        std::vector<box_answer> pressed;  // empty: the first button
        int want;
    } rows[] = {
        {4, platform::box_buttons::yes_no, {box_answer::no}, 6},
        {4, platform::box_buttons::yes_no, {}, 5},
        {2, platform::box_buttons::abort_retry_ignore, {box_answer::abort}, 2},
        {2, platform::box_buttons::abort_retry_ignore, {box_answer::retry}, 4},
        {2, platform::box_buttons::abort_retry_ignore, {box_answer::ignore}, 3},
        {1, platform::box_buttons::ok_cancel, {box_answer::cancel}, 2},
        {3, platform::box_buttons::retry_cancel, {}, 4},
        {5, platform::box_buttons::yes_no_cancel, {box_answer::cancel}, 2},
        {9, platform::box_buttons::ok, {}, 1},
        {0, platform::box_buttons::ok, {box_answer::none}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "buttons " << r.buttons << ", answer " << r.want);
        // Answers are pushed before the box is shown; an empty list leaves the platform answering
        // with the first button.
        for (auto a : r.pressed) platform::push_message_box_answer(a);
        EXPECT_EQ(message_box(1, "DeletePlaylist", r.buttons), r.want);
        auto shown = platform::take_shown_message_boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].buttons, r.shown_buttons);
    }
}

// An owner of 0 is replaced by the window from the main_window link. After each box,
// repaint_windows is called with that window, so two boxes give two repaints of 77.
// show_message_box with these arguments shows the error icon.
TEST_F(MessageBoxTest, WithoutAnOwnerTheMainWindowOwnsTheBox) {
    std::vector<platform::window_handle> repainted;
    message_box_links().main_window = [] { return platform::window_handle{77}; };
    message_box_links().repaint_windows = [&](platform::window_handle w) { repainted.push_back(w); };
    message_box_main("DeletePlaylist", 0);
    show_message_box(0, "h", "t", 3, 0);
    auto shown = platform::take_shown_message_boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, 77u);
    EXPECT_EQ(shown[1].owner, 77u);
    EXPECT_EQ(shown[1].icon, platform::box_icon::error);
    EXPECT_EQ(repainted, (std::vector<platform::window_handle>{77, 77}));
}

}  // namespace
}  // namespace orvix
