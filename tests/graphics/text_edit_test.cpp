// The "TextEdit" control class: the in-place edit over a window of the headless window system.
// The user's input is queued as a main-thread request before "Get": the edit's own loop serves
// it once the box is open and has the focus.
#include "graphics/text_edit_control.h"

#include <functional>

#include "core/process_values.h"
#include "gfx/edit_box.h"
#include "platform/main_thread.h"
#include "platform/message_box.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {
namespace {

using namespace platform;

const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 200\n.Height = 100\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: Paint.P_Back\n)\n)\n)\n"
    "(Paint\n(P_Back\n.Window = W_Test\n.File = green.bmp\n.X = 0\n.Y = 0\n)\n)\n"
    "(TextEdit\n"
    "(TE_Name\n.X = 10\n.Y = 10\n.Width = 150\n.Height = 24\n)\n"
    "(TE_Big\n.X = 10\n.Y = 40\n.Width = 150\n.Height = 40\n.Font.Size = 30\n)\n"
    "(TE_Small\n.X = 10\n.Y = 40\n.Width = 150\n.Height = 40\n.Font.Size = 10\n)\n"
    ")\n";

// Typing one character the way a keyboard does: key down (with its character), key up.
void type(const std::string& text) {
    for (char c : text) {
        const int key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : (c >= '0' && c <= '9' ? c : 0xBA);
        headless::type_key(key, static_cast<unsigned char>(c));
    }
}
void press(int key) { headless::type_key(key); }

class text_edit_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        picture("green.bmp", 200, 100, 0x00C040);
        load(skin);
        scene("S_Test")->activate("Visible", "true");
        headless::run_pending();
    }
    TextEdit& control(const std::string& name) {
        return *dynamic_cast<TextEdit*>(manager().get_control("TextEdit", name));
    }
    // The control with its filters, limit and lines as a row sets them ("name=value", or "").
    TextEdit& prepared(const std::string& name, const std::string& property) {
        TextEdit& t = control(name);
        for (const char* p : {"TextFilter", "TextFilterNot", "TextLimit", "MultiLine"}) t.set(p, "");
        if (!property.empty()) t.set(property.substr(0, property.find('=')), property.substr(property.find('=') + 1));
        return t;
    }
    // The screen point of a window client point.
    point on_screen(int x, int y) {
        const rect r = window_rect(*window("W_Test"));
        return {r.left + x, r.top + y};
    }
    // "Get" with the initial text, the user's actions queued for the open edit; the answer.
    bool get(const std::string& name, const std::string& initial, std::function<void()> user) {
        TextEdit& t = control(name);
        t.set("Relativ", "W_Test");
        queue_on_main_thread([user, this] {
            seen_blocked = dispatch_blocked;
            box = get_focus();
            box_class = get_class_name(box);
            user();
        });
        return (t.*static_cast<bool (TextEdit::*)(const std::string&, const std::string&)>(&TextEdit::Get))("Get",
                                                                                                        initial);
    }

    bool seen_blocked = false;
    window_handle box = 0;
    std::string box_class;
};

TEST_F(text_edit_test, the_edit_ends_as_its_keys_filters_and_limit_say) {
    struct row {
        const char* name;
        const char* properties;  // name=value pairs, one per line
        const char* initial;
        std::function<void()> user;
        std::string text;
    };
    const auto click_at = [this](int x, int y) {
        return [this, x, y] {
            const point p = on_screen(x, y);
            headless::click(p.x, p.y);
        };
    };
    const row rows[] = {
        {"Return accepts; typing replaces the selected text", "", "old", [] { type("new"), press(vk::return_key); },
         "new"},
        {"Escape cancels", "", "old", [] { type("abc"), press(vk::escape); }, ""},
        {"a click outside accepts", "", "", [&] { type("ab"), click_at(180, 80)(); }, "ab"},
        {"a right click outside accepts", "", "x",
         [this] {
             const point p = on_screen(180, 80);
             headless::move_mouse(p.x, p.y);
             headless::press_button(vk::right_button);
             headless::release_button(vk::right_button);
         },
         "x"},
        {"a click inside goes on editing", "", "abc", [&] { click_at(11, 20)(), type("x"), press(vk::return_key); },
         "xabc"},
        {"keys move and delete", "", "name",
         [] {
             press(vk::end), press(vk::back), press(vk::back), type("w"), press(vk::home), press(vk::del),
                 press(vk::return_key);
         },
         "aw"},
        {"digits only", "TextFilter=0123456789", "", [] { type("a1b2"), press(vk::back), press(vk::return_key); }, "1"},
        // Ctrl+A types SOH: it selects the whole text, whatever the filter.
        {"Ctrl+A selects all, past a filter", "TextFilter=0123456789", "123",
         [] {
             press(vk::end), headless::press_key(vk::control), headless::type_key('A', 0x01);
             headless::release_key(vk::control), type("9"), press(vk::return_key);
         },
         "9"},
        {"a filter that begins with * passes all", "TextFilter=*09", "", [] { type("a9/"), press(vk::return_key); },
         "a9/"},
        {"excluded characters", "TextFilterNot=\\/:*?\"<>|", "", [] { type("a/b:c*d"), press(vk::return_key); },
         "abcd"},
        {"a limit of 8", "TextLimit=8", "", [] { type("123456789"), press(vk::return_key); }, "12345678"},
        {"255 without a limit", "", "", [] { type(std::string(300, 'z')), press(vk::return_key); },
         std::string(255, 'z')},
        {"multi-line: one Return breaks the line, two end the edit", "MultiLine=true", "",
         [] { type("ab"), press(vk::return_key), type("c"), press(vk::return_key), press(vk::return_key); },
         "ab\r\nc\r\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        TextEdit& t = prepared("TE_Name", r.properties);
        const window_handle before = get_focus();
        EXPECT_TRUE(get("TE_Name", r.initial, r.user));
        EXPECT_EQ(t.get("Text"), r.text);
        EXPECT_EQ(t.result, r.text);
        // While open, no event reached a control and the box had the focus; then the box is
        // gone, the focus back and "Relativ" emptied.
        EXPECT_TRUE(seen_blocked);
        EXPECT_EQ(box_class, "EDIT[TE_Name]");
        EXPECT_FALSE(dispatch_blocked);
        EXPECT_FALSE(is_window(box));
        EXPECT_EQ(get_focus(), before);
        EXPECT_EQ(t.get("Relativ"), "");
        headless::run_pending();
    }
}

TEST_F(text_edit_test, ctrl_v_and_shift_insert_paste_the_clipboard_at_the_caret) {
    struct row {
        const char* name;
        const char* properties;  // name=value
        const char* initial;
        std::string clipboard;
        std::function<void()> user;
        std::string text;
    };
    // Ctrl+V types SYN, as the X keyboard gives it.
    const auto ctrl_v = [] {
        headless::press_key(vk::control);
        headless::type_key('V', 0x16);
        headless::release_key(vk::control);
    };
    // The box reads Shift as it is when the key arrives: held until the key is served.
    const auto shift_insert_return = [] {
        headless::press_key(vk::shift);
        press(vk::insert);
        headless::run_pending();
        headless::release_key(vk::shift);
        press(vk::return_key);
    };
    const row rows[] = {
        {"Ctrl+V at the caret, UTF-8 kept", "", "ab", "X\xE2\x82\xACY",
         [&] { press(vk::home), press(vk::right), ctrl_v(), press(vk::return_key); }, "aX\xE2\x82\xACYb"},
        {"Shift+Insert over the selection", "", "old", "http://127.0.0.1:8000/live", shift_insert_return,
         "http://127.0.0.1:8000/live"},
        {"line breaks and control characters dropped", "", "", "ht\ttp://a\r\n/b\x01\x7F\xC2\x85\n",
         [&] { ctrl_v(), press(vk::return_key); }, "http://a/b"},
        {"cut to the limit", "TextLimit=8", "ab", "12345678", [&] { press(vk::end), ctrl_v(), press(vk::return_key); },
         "ab123456"},
        {"cut before a character that does not fit whole", "TextLimit=5", "", "a\xC3\xA9\xE2\x82\xAC",
         [&] { ctrl_v(), press(vk::return_key); }, "a\xC3\xA9"},
        {"the filters apply", "TextFilter=0123456789", "", "a1b2", [&] { ctrl_v(), press(vk::return_key); }, "12"},
        {"multi-line keeps its lines", "MultiLine=true", "", "a\nb\r\nc",
         [&] { ctrl_v(), press(vk::return_key), press(vk::return_key); }, "a\r\nb\r\nc\r\n"},
        {"an empty clipboard changes nothing", "", "old", "", [&] { press(vk::end), ctrl_v(), press(vk::return_key); },
         "old"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        TextEdit& t = prepared("TE_Name", r.properties);
        headless::set_clipboard_text(r.clipboard);
        EXPECT_TRUE(get("TE_Name", r.initial, r.user));
        EXPECT_EQ(t.get("Text"), r.text);
        EXPECT_TRUE(take_shown_message_boxes().empty());
        headless::run_pending();
    }
}

// Bytes that are no UTF-8 (a Windows-1252 text, binary data) would only make a wrong address:
// the user is told, nothing is pasted, and the box goes on taking keys.
TEST_F(text_edit_test, a_clipboard_without_usable_text_says_so_and_pastes_nothing) {
    load("(Texte\n(T_Texte\n.ClipboardNoText.Text = no text to paste\n)\n)\n", "texts.db");
    const std::string rows[] = {"caf\xE9", "\xFF\xD8\xFF\xE0", std::string("ab\0cd", 5), "a\xE2\x82"};
    for (const std::string& clipboard : rows) {
        SCOPED_TRACE(testing::PrintToString(clipboard));
        TextEdit& t = prepared("TE_Name", "");
        headless::set_clipboard_text(clipboard);
        EXPECT_TRUE(get("TE_Name", "old", [] {
            press(vk::end);
            headless::press_key(vk::control);
            headless::type_key('V', 0x16);
            headless::release_key(vk::control);
            type("x");
            press(vk::return_key);
        }));
        EXPECT_EQ(t.get("Text"), "oldx");
        const auto boxes = take_shown_message_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "no text to paste");
        headless::run_pending();
    }
}

TEST_F(text_edit_test, without_a_window_get_fails_with_an_empty_text) {
    TextEdit& t = control("TE_Name");
    t.set("Text", "stale");
    testing::internal::CaptureStdout();
    EXPECT_FALSE((t.*static_cast<bool (TextEdit::*)(const std::string&, const std::string&)>(&TextEdit::Get))(
        "Get", "abc"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(t.get("Text"), "");
    EXPECT_FALSE(dispatch_blocked);
}

TEST_F(text_edit_test, a_quit_while_open_cancels_and_is_passed_on) {
    EXPECT_TRUE(get("TE_Name", "keep", [] { type("typed"), post_quit_message(3); }));
    EXPECT_EQ(control("TE_Name").get("Text"), "");
    message m;
    EXPECT_TRUE(peek_message(m, 0, true));
    EXPECT_EQ(m.id, msg::quit);
    headless::reset();
}

TEST_F(text_edit_test, every_box_uses_the_font_of_the_last_control_set_up) {
    // The height of the dark text in the open box.
    int rows_seen = 0;
    const auto measure = [&] {
        const auto shot = headless::read_window(box);
        int top = -1, bottom = -1;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if ((shot.pixel(x, y) & 0xFF) < 100 && (shot.pixel(x, y) >> 16) < 100) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        rows_seen = top < 0 ? 0 : bottom - top + 1;
        press(vk::escape);
    };
    TextEdit& big = control("TE_Big");
    control("TE_Small");
    // Unselected text is dark on white.
    const auto open_unselected = [&] {
        send_message(get_focus(), edit_box::em::set_selection, 0, 0);
        update_window(get_focus());
        measure();
    };
    get("TE_Big", "Hg", [&] { box = get_focus(), open_unselected(); });
    const int small_rows = rows_seen;
    big.activate("Engine", "new");
    get("TE_Small", "Hg", [&] { box = get_focus(), open_unselected(); });
    EXPECT_GT(small_rows, 0);
    EXPECT_GT(rows_seen, small_rows + 8);
    // When that control's font goes, the boxes fall back to their own.
    big.activate("Engine", "delete");
    EXPECT_TRUE(get("TE_Small", "Hg", [&] { box = get_focus(), open_unselected(); }));
    EXPECT_GT(rows_seen, 0);
}

}  // namespace
}  // namespace orvix::test
