#include "gfx/message_box_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/modal_window.h"
#include "platform/headless.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace orvix {
namespace {

using platform::box_answer;
using platform::box_buttons;
using platform::box_icon;

// Counts what reaches an ordinary window of the program while a box is open.
int other_clicks = 0;
int other_user_messages = 0;
std::function<void()> other_seen;  // called when msg::user reaches it

platform::lresult other_procedure(platform::window_handle w, unsigned id, platform::wparam wp, platform::lparam lp) {
    if (id == platform::msg::left_down) ++other_clicks;
    if (id == platform::msg::user) {
        ++other_user_messages;
        if (other_seen) other_seen();
    }
    return platform::default_window_proc(w, id, wp, lp);
}

class DrawnBox : public testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        static const bool registered = [] {
            platform::window_class cls;
            cls.name = "box test other";
            cls.procedure = &other_procedure;
            return platform::register_class(cls);
        }();
        ASSERT_TRUE(registered);
        other_clicks = other_user_messages = 0;
    }
    void TearDown() override {
        drawn_box_shown_hook() = nullptr;
        platform::headless::reset();
    }
};

TEST_F(DrawnBox, KeysChooseTheButtons) {
    struct row {
        box_buttons buttons;
        std::vector<int> keys;
        box_answer want;
    } rows[] = {
        {box_buttons::yes_no, {platform::vk::return_key}, box_answer::yes},
        {box_buttons::yes_no, {platform::vk::tab, platform::vk::return_key}, box_answer::no},
        {box_buttons::abort_retry_ignore, {platform::vk::left, platform::vk::space}, box_answer::ignore},
        {box_buttons::ok_cancel, {platform::vk::escape}, box_answer::cancel},
        {box_buttons::ok, {platform::vk::escape}, box_answer::ok},
        // Escape leaves a question unagreed: Cancel where there is one, else No.
        {box_buttons::yes_no, {platform::vk::escape}, box_answer::no},
        {box_buttons::yes_no_cancel, {platform::vk::escape}, box_answer::cancel},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "buttons " << int(r.buttons));
        drawn_box_shown_hook() = [&](platform::window_handle) {
            for (int key : r.keys) platform::headless::type_key(key);
        };
        EXPECT_EQ(show_drawn_message_box(0, "Delete the playlist?", "Delete", r.buttons, box_icon::question), r.want);
        EXPECT_TRUE(platform::top_level_windows().empty());
    }
}

// Escape, the window manager's close and Alt+F4 answer alike, and as a headless box answers a
// scripted Escape: the callers' tests of backing out rest on that.
TEST_F(DrawnBox, EscapeAndCloseAnswerAsTheScriptedEscape) {
    enum class leave { escape, close, alt_f4 };
    for (box_buttons kind : {box_buttons::ok, box_buttons::ok_cancel, box_buttons::yes_no, box_buttons::yes_no_cancel,
                             box_buttons::retry_cancel, box_buttons::abort_retry_ignore}) {
        SCOPED_TRACE(testing::Message() << "buttons " << int(kind));
        platform::push_message_box_escape();
        const box_answer scripted = platform::message_box(0, "t", "c", kind);  // ORVIX_DISPLAY=headless
        platform::take_shown_message_boxes();
        EXPECT_EQ(scripted, platform::escape_answer(kind));
        for (leave how : {leave::escape, leave::close, leave::alt_f4}) {
            drawn_box_shown_hook() = [&](platform::window_handle box) {
                if (how == leave::close) {
                    platform::post_message(box, platform::msg::close, 0, 0);
                } else if (how == leave::alt_f4) {
                    platform::headless::press_key(platform::vk::alt);
                    platform::headless::type_key(platform::vk::f4);
                    platform::headless::release_key(platform::vk::alt);
                } else {
                    platform::headless::type_key(platform::vk::escape);
                }
                // A box that cannot be left unanswered stays open for its first button.
                if (scripted == box_answer::none) platform::headless::type_key(platform::vk::return_key);
            };
            EXPECT_EQ(show_drawn_message_box(0, "Save first?", "Save", kind, box_icon::question),
                      scripted == box_answer::none ? platform::first_button(kind) : scripted)
                << "left by " << static_cast<int>(how);
            EXPECT_TRUE(platform::top_level_windows().empty());
        }
    }
    // What the questions that guard a loss rely on: never Yes.
    EXPECT_EQ(platform::escape_answer(box_buttons::yes_no), box_answer::no);
    EXPECT_EQ(platform::escape_answer(box_buttons::yes_no_cancel), box_answer::cancel);
}

// Long texts on a large and on a small screen: the box is at most about 60 % of the screen's
// width and lies on it, every word of the text is in its lines (a word longer than a line is
// broken), the text's own line breaks stay, and the last line is drawn.
TEST_F(DrawnBox, LongTextsAreWrappedToABoxThatFitsTheScreen) {
    std::string sentence, word, many_lines;
    for (int i = 0; i < 12; ++i) sentence += "The settings file could not be read and was kept aside. ";
    for (int i = 0; i < 40; ++i) word += "abcdefghij";
    for (int i = 0; i < 200; ++i) many_lines += "line " + std::to_string(i) + "\n";
    const std::string path = "/home/ann/.config/orvix/config/" + std::string(180, 'd') + "/ombrel.pcd";
    struct row {
        const char* name;
        std::string text;
        std::vector<std::string> lines;  // when given: exactly these
        bool cut = false;                // more lines than the screen holds
    };
    const row rows[] = {
        {"words", sentence, {}},
        {"one word longer than a line", word, {}},
        {"a long path", "The settings file " + path + " was damaged; it is kept as " + path + ".damaged.", {}},
        {"its own line breaks", "first line\nsecond line\r\n\nfourth", {"first line", "second line", "", "fourth"}},
        {"more lines than the screen holds", many_lines, {}, true},
    };
    const auto without_blanks = [](std::string t) {
        std::erase_if(t, [](char c) { return c == ' ' || c == '\n' || c == '\r'; });
        return t;
    };
    font text_font;
    text_font.height = 14;
    int unused = 0, line_h = 0;
    text_font.measure("Testing", unused, line_h);
    for (platform::point screen : {platform::point{1280, 1024}, platform::point{800, 600}}) {
        for (const row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.name << " on " << screen.x << " x " << screen.y);
            platform::headless::display_change(screen.x, screen.y);
            platform::rect area;
            platform::headless::pixels shown;
            drawn_box_shown_hook() = [&](platform::window_handle box) {
                platform::get_window_rect(box, area);
                shown = platform::headless::read_window(box);
                platform::headless::type_key(platform::vk::return_key);
            };
            show_drawn_message_box(0, r.text, "ORVIX", box_buttons::ok, box_icon::warning);
            EXPECT_GE(area.left, 0);
            EXPECT_GE(area.top, 0);
            EXPECT_LE(area.right, screen.x);
            EXPECT_LE(area.bottom, screen.y);
            EXPECT_LE(area.width(), screen.x * 6 / 10);

            const auto lines = message_box_lines(r.text, screen);
            ASSERT_FALSE(lines.empty());
            std::string joined;
            for (const auto& line : lines) {
                EXPECT_LE(drawn_text_width(text_font, line), area.width() - 60 - 14) << line;
                joined += line;
            }
            if (!r.lines.empty()) {
                EXPECT_EQ(lines, r.lines);
            }
            if (r.cut) {
                EXPECT_EQ(joined.substr(joined.size() - 3), "...");
            } else {
                EXPECT_EQ(without_blanks(joined), without_blanks(r.text));
            }
            // Black text in the band of the last line.
            const int top = 24 + 14 + static_cast<int>(lines.size() - 1) * line_h;
            int dark = 0;
            for (int y = top; y < top + line_h && y < shown.height; ++y)
                for (int x = 60; x < shown.width - 14; ++x) dark += shown.pixel(x, y) < 0x404040u;
            EXPECT_GT(dark, 5) << "the last line is not drawn";
        }
    }
}

// Centred on an owner that stands half off the screen, a box would be cut: it lies on the screen.
TEST_F(DrawnBox, ABoxOverAnOwnerAtTheScreensEdgeLiesOnTheScreen) {
    const int w = platform::screen_width(), h = platform::screen_height();
    for (platform::point corner : {platform::point{w - 60, h - 30}, platform::point{-150, -80}}) {
        SCOPED_TRACE(testing::Message() << "owner at " << corner.x << ", " << corner.y);
        const auto owner = platform::create_window(
            0, "box test other", "main", platform::ws::popup | platform::ws::visible, corner.x, corner.y, 200, 100, 0);
        platform::rect area;
        drawn_box_shown_hook() = [&](platform::window_handle box) {
            platform::get_window_rect(box, area);
            platform::headless::type_key(platform::vk::return_key);
        };
        show_drawn_message_box(owner, "Cannot rename the file", "Rename", box_buttons::ok, box_icon::error);
        EXPECT_GE(area.left, 0);
        EXPECT_GE(area.top, 0);
        EXPECT_LE(area.right, w);
        EXPECT_LE(area.bottom, h);
        platform::destroy_window(owner);
    }
}

TEST_F(DrawnBox, ClickOnAButtonAndTheBoxIsDrawn) {
    platform::headless::pixels shown;
    drawn_box_shown_hook() = [&](platform::window_handle box) {
        shown = platform::headless::read_window(box);
        platform::rect r;
        platform::get_window_rect(box, r);
        // Two 80-pixel buttons 8 apart, centred, 14 above the bottom edge: press the second.
        const int second_x = r.left + (r.width() - 168) / 2 + 88 + 40;
        platform::headless::click(second_x, r.bottom - 14 - 13);
    };
    EXPECT_EQ(show_drawn_message_box(0, "Cannot rename 4 files", "Rename", box_buttons::retry_cancel, box_icon::error),
              box_answer::cancel);
    ASSERT_GT(shown.width, 200);
    EXPECT_EQ(shown.pixel(shown.width / 2, 2), 0x284678u);  // the caption strip
    int dark = 0;
    for (int y = 24; y < 24 + 14 + 32; ++y)
        for (int x = 60; x < shown.width - 14; ++x) dark += shown.pixel(x, y) < 0x404040u;
    EXPECT_GT(dark, 20);  // the text, in black
}

// The box has no frame of the window manager's: its drawn title moves it. The pointer keeps
// its place in the title, the title stays on the screen, a press below the title moves
// nothing, and the moved box takes a click on its button where it now is. The drag is served
// as it goes, or found whole in the queue (the program was busy), its release and moves gone
// to the windows they passed.
TEST_F(DrawnBox, ADragOnTheTitleMovesTheBox) {
    const auto other = platform::create_window(0, "box test other", "main", platform::ws::popup | platform::ws::visible,
                                               0, 0, 200, 100, 0);
    ASSERT_NE(other, 0u);
    const int w = platform::screen_width(), h = platform::screen_height();
    using platform::point;
    struct row {
        const char* name;
        point grab;                 // in the box
        point to;                   // on the screen
        std::optional<point> want;  // the box's place; none: where it was
        box_answer answer;          // "No" clicked where the box is, else Escape
        bool whole_in_queue = false;
    } rows[] = {
        {"within the screen", {100, 10}, {300, 500}, point{200, 490}, box_answer::no},
        {"within the screen, whole in the queue", {250, 20}, {400, 60}, point{150, 40}, box_answer::no, true},
        {"past the top", {100, 20}, {400, 3}, point{300, 0}, box_answer::no},
        {"past the bottom right corner", {20, 5}, {w - 1, h - 1}, point{w - 80, h - 24}, box_answer::cancel, true},
        {"pressed below the title", {100, 30}, {300, 500}, std::nullopt, box_answer::no},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        platform::rect start, moved;
        platform::window_handle shown = 0;
        other_user_messages = 0;
        const auto finish_drag = [&] {
            platform::headless::move_mouse(r.to.x, r.to.y);
            platform::headless::release_button(platform::vk::left_button);
            platform::post_message(other, platform::msg::user, 0, 0);
        };
        drawn_box_shown_hook() = [&](platform::window_handle box) {
            shown = box;
            platform::get_window_rect(box, start);
            const point from{start.left + r.grab.x, start.top + r.grab.y};
            platform::headless::move_mouse(from.x, from.y);
            platform::headless::press_button(platform::vk::left_button);
            platform::headless::move_mouse((from.x + r.to.x) / 2, (from.y + r.to.y) / 2);
            if (r.whole_in_queue) return finish_drag();
            platform::post_message(other, platform::msg::user, 0, 0);
        };
        other_seen = [&] {
            if (other_user_messages == 1 && !r.whole_in_queue) return finish_drag();
            platform::get_window_rect(shown, moved);
            // "No", the second of three buttons, where the box is now; a box that is not
            // there is left with Escape.
            const int buttons_w = 3 * 88 - 8;
            const int no_x = moved.left + (moved.width() - buttons_w) / 2 + 88 + 40;
            if (r.answer == box_answer::no) platform::headless::click(no_x, moved.bottom - 14 - 13);
            platform::headless::type_key(platform::vk::escape);
        };
        const auto answer =
            show_drawn_message_box(0, "Replace the file?", "Save", box_buttons::yes_no_cancel, box_icon::question);
        EXPECT_EQ(answer, r.answer);
        platform::headless::run_pending();  // the Escape that found no box
        EXPECT_EQ(other_user_messages, r.whole_in_queue ? 1 : 2);
        const point want = r.want.value_or(point{start.left, start.top});
        EXPECT_EQ(moved.left, want.x);
        EXPECT_EQ(moved.top, want.y);
        EXPECT_EQ(moved.width(), start.width());
        EXPECT_EQ(moved.height(), start.height());
    }
    other_seen = nullptr;
    platform::destroy_window(other);
}

// A window dragged by its title stays under the pointer, but keeps all of the title's height
// and at least 80 pixels of its width (the whole of a narrower one) on the screen.
TEST(TitleDrag, TheTitleStaysOnTheScreen) {
    platform::headless::reset();
    const int w = platform::screen_width(), h = platform::screen_height();
    using platform::point;
    struct row {
        const char* name;
        point pointer, grab, size, want;
    } rows[] = {
        {"on the screen", {500, 300}, {100, 10}, {300, 150}, {400, 290}},
        {"past the left edge", {5, 300}, {250, 10}, {300, 150}, {80 - 300, 290}},
        {"past the right edge", {w - 1, 300}, {10, 10}, {300, 150}, {w - 80, 290}},
        {"above the screen", {500, 2}, {100, 20}, {300, 150}, {400, 0}},
        {"below the screen", {500, h - 1}, {100, 2}, {300, 150}, {400, h - 24}},
        {"narrower than the piece kept", {0, 300}, {50, 10}, {60, 40}, {0, 290}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const point at = title_drag_place(r.pointer, r.grab, r.size, 24);
        EXPECT_EQ(at.x, r.want.x);
        EXPECT_EQ(at.y, r.want.y);
    }
}

TEST_F(DrawnBox, ModalYetServingTheProgram) {
    const auto other = platform::create_window(0, "box test other", "main", platform::ws::popup | platform::ws::visible,
                                               0, 0, 200, 100, 0);
    ASSERT_NE(other, 0u);
    drawn_box_shown_hook() = [&](platform::window_handle) {
        platform::headless::click(10, 10);  // the program's window, under no box
        platform::post_message(other, platform::msg::user, 0, 0);
        platform::headless::type_key(platform::vk::return_key);
    };
    EXPECT_EQ(show_drawn_message_box(other, "Too big", "Burn", box_buttons::ok, box_icon::warning), box_answer::ok);
    EXPECT_EQ(other_clicks, 0);
    EXPECT_EQ(other_user_messages, 1);
    EXPECT_TRUE(platform::is_window(other));
}

TEST_F(DrawnBox, InstalledOnlyOutsideHeadlessMode) {
    install_drawn_message_boxes();
    platform::take_shown_message_boxes();
    EXPECT_EQ(platform::message_box(0, "t", "c", box_buttons::yes_no), box_answer::yes);  // ORVIX_DISPLAY=headless
    EXPECT_EQ(platform::take_shown_message_boxes().size(), 1u);
    platform::set_message_box_drawer(nullptr);
}

}  // namespace
}  // namespace orvix
