/*
 * Shows a message box drawn by the program itself. show_drawn_message_box fills a box_window with
 * the text, caption, icon and button set. layout sizes the back buffer and places the buttons, and
 * draw paints into it. run_modal then shows the window and serves messages until finish sets done.
 * Mouse and key messages reach handle, which changes focus and press state and redraws after each
 * one.
 */
#include "gfx/message_box_window.h"

#include <algorithm>
#include <vector>

#include "gfx/box_words.h"
#include "gfx/font.h"
#include "gfx/gc.h"
#include "gfx/modal_window.h"
#include "gfx/text_wrap.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace orvix {

namespace {

using platform::box_answer;
using platform::box_buttons;
using platform::box_icon;

constexpr const char* box_class = "orvix message box";
constexpr int caption_height = 24, margin = 14, icon_size = 32, button_w = 80, button_h = 26, button_gap = 8;
// The text starts after margin, icon and margin: 14 + 32 + 14 = 60 pixels from the left.
constexpr int text_x = 2 * margin + icon_size;

// The widest text a box shows on a screen this wide: the box is at most 60 % of it.
int widest_text(int screen_width) { return std::max(120, screen_width * 6 / 10 - text_x - margin); }

struct button {
    box_answer answer;
    std::string label;
    platform::rect area;
};

std::vector<button> buttons_of(box_buttons kind) {
    using a = box_answer;
    // Labels come from box_word by key, with the English word passed along.
    auto b = [](a answer, const char* key, const char* english) { return button{answer, box_word(key, english), {}}; };
    const button ok = b(a::ok, "BoxOK", "OK"), cancel = b(a::cancel, "BoxCancel", "Cancel");
    const button yes = b(a::yes, "BoxYes", "Yes"), no = b(a::no, "BoxNo", "No");
    const button retry = b(a::retry, "BoxRetry", "Retry");
    switch (kind) {
    case box_buttons::ok_cancel:
        return {ok, cancel};
    case box_buttons::abort_retry_ignore:
        return {b(a::abort, "BoxAbort", "Abort"), retry, b(a::ignore, "BoxIgnore", "Ignore")};
    case box_buttons::yes_no:
        return {yes, no};
    case box_buttons::yes_no_cancel:
        return {yes, no, cancel};
    case box_buttons::retry_cancel:
        return {retry, cancel};
    // Any other kind, box_buttons::ok included, gets a single OK button.
    default:
        return {ok};
    }
}

struct box_window : modal_window {
    std::string text, caption;
    std::string shown_text;  // the text in lines that fit the screen
    box_icon icon = box_icon::information;
    box_buttons kind = box_buttons::ok;
    std::vector<button> buttons;
    int focused = 0;
    // -1 while no button is held; focused indexes buttons, which buttons_of never leaves empty.
    int pressed = -1;
    box_answer answer = box_answer::none;
    font text_font, caption_font;

    void layout();
    void draw();
    void finish(box_answer a) {
        // none is not an answer, so the box stays open.
        if (a == box_answer::none) return;
        answer = a;
        done = true;
    }
    int button_at(int x, int y) const {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const auto& r = buttons[i].area;
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
        }
        return -1;
    }
    platform::lresult handle(unsigned id, platform::wparam w, platform::lparam l) override;
};

void fill_rect(bitmap& b, platform::rect r, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    bitmap block;
    // The rectangle is filled by pasting a solid bitmap of its size, so the paste's clipping
    // applies.
    block.create(r.width(), r.height());
    block.fill(red, green, blue);
    b.paste(block, r.left, r.top);
}

void frame_rect(bitmap& b, platform::rect r, int thickness, std::uint8_t v) {
    fill_rect(b, {r.left, r.top, r.right, r.top + thickness}, v, v, v);
    fill_rect(b, {r.left, r.bottom - thickness, r.right, r.bottom}, v, v, v);
    fill_rect(b, {r.left, r.top, r.left + thickness, r.bottom}, v, v, v);
    fill_rect(b, {r.right - thickness, r.top, r.right, r.bottom}, v, v, v);
}

void draw_icon(gc& g, box_icon icon, int x0, int y0) {
    static const std::uint32_t colours[] = {0x00D07020, 0x00D07020, 0x0000B0F0, 0x002020D0};  // COLORREF
    static const char* marks[] = {"i", "?", "!", "X"};
    // The icon's enum value indexes colours and marks, so it must be 0 to 3.
    const int kind = static_cast<int>(icon);
    const std::uint32_t c = colours[kind];
    bitmap& b = g.back_buffer;
    const int r = icon_size / 2;
    for (int y = 0; y < icon_size; ++y)
        for (int x = 0; x < icon_size; ++x) {
            // Doubled coordinates test pixel centres: a pixel is drawn when its centre lies within
            // 16 pixels of the square's centre. Only the right and bottom edges are clipped.
            const int dx = 2 * x + 1 - icon_size, dy = 2 * y + 1 - icon_size;
            if (dx * dx + dy * dy > 4 * r * r || x0 + x >= b.width() || y0 + y >= b.height()) continue;
            std::uint8_t* p = b.row(y0 + y) + 3 * (x0 + x);
            // Bytes go blue, green, red, taken from the COLORREF's high byte down.
            p[0] = (c >> 16) & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c & 0xFF;
        }
    font mark;
    mark.height = 24;
    mark.weight = 700;
    g.set_text_color(0xFFFFFF);
    // The one-shot switch is cleared right after, so later texts are not centred.
    text_center = true;
    g.draw_text(b, x0, y0 + 4, mark, marks[kind], icon_size, icon_size - 4);
    text_center = false;
}

font box_text_font() {
    font f;
    f.height = 14;
    return f;
}

}  // namespace

std::vector<std::string> message_box_lines(const std::string& text, platform::point screen) {
    const font f = box_text_font();
    std::vector<std::string> lines = wrap_text(f, text, widest_text(screen.x));
    int w = 0, line_h = 0;
    // Any text gives one line's height; room is what the screen leaves after the caption, the
    // margins and the button row.
    f.measure("Testing", w, line_h);
    const int room = screen.y - caption_height - 3 * margin - button_h;
    // For example, a 1080-high screen leaves 1080 - 24 - 42 - 26 = 988 pixels; with 16-pixel lines
    // that is 61 lines. At least one line always shows.
    const auto most = static_cast<std::size_t>(std::max(1, room / std::max(1, line_h)));
    if (lines.size() > most) {
        lines.resize(most);
        // The last kept line gets "..." appended to show that more was cut.
        lines.back() += "...";
    }
    return lines;
}

namespace {

void box_window::layout() {
    text_font = box_text_font();
    caption_font.height = 14;
    caption_font.weight = 700;
    const platform::point screen{platform::screen_width(), platform::screen_height()};
    const std::vector<std::string> lines = message_box_lines(text, screen);
    shown_text.clear();
    int tw = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        shown_text += (i == 0 ? "" : "\n") + lines[i];
        // Width comes from drawn_text_width, the width gc::draw_text itself will use, not from
        // measure.
        tw = std::max(tw, drawn_text_width(text_font, lines[i]));
    }
    int th = 0, cw = 0, ch = 0, unused = 0;
    // Height is measured over all lines joined with newlines.
    text_font.measure(shown_text, unused, th);
    caption_font.measure(caption, cw, ch);
    const int row_w = static_cast<int>(buttons.size()) * (button_w + button_gap) - button_gap;
    // A long caption is cut: the box stays on the screen.
    const int widest = widest_text(screen.x) + text_x + margin;
    // With two buttons row_w is 2 x 88 - 8 = 168, so the row needs 196; a short text and caption
    // leave the 260 floor.
    const int width = std::max({text_x + tw + margin, row_w + 2 * margin, std::min(cw + 2 * margin, widest), 260});
    const int body = std::max(th, icon_size);
    // For example, a body of 32 (the icon) gives 24 + 14 + 32 + 14 + 26 + 14 = 124.
    const int height = caption_height + margin + body + margin + button_h + margin;
    // The row is centred: width 260 and row_w 168 put the first button at x = 46.
    int x = (width - row_w) / 2;
    for (auto& b : buttons) {
        b.area = {x, height - margin - button_h, x + button_w, height - margin};
        x += button_w + button_gap;
    }
    // draw and run_modal read the box's size from this buffer, so layout must run before them.
    g.back_buffer.create_dib(width, height);
}

void box_window::draw() {
    bitmap& b = g.back_buffer;
    const int w = b.width(), h = b.height();
    b.fill(240, 240, 240);
    fill_rect(b, {0, 0, w, caption_height}, 40, 70, 120);
    frame_rect(b, {0, 0, w, h}, 1, 90);
    g.set_text_color(0xFFFFFF);
    // (24 - 14) / 2 = 5 puts a 14-pixel caption line in the middle of the bar.
    g.draw_text(b, margin, (caption_height - 14) / 2, caption_font, caption, w - 2 * margin, caption_height);
    draw_icon(g, icon, margin, caption_height + margin);
    g.set_text_color(0x000000);
    g.draw_text(b, text_x, caption_height + margin, text_font, shown_text, w - text_x - margin, h);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& r = buttons[i].area;
        const std::uint8_t face = static_cast<int>(i) == pressed ? 200 : 225;
        fill_rect(b, r, face, face, face);
        frame_rect(b, r, 1, 150);
        // The focused button gets a second, darker frame one pixel inside.
        if (static_cast<int>(i) == focused) frame_rect(b, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 1, 60);
        text_center = true;
        g.draw_text(b, r.left, r.top + (button_h - 14) / 2, text_font, buttons[i].label, button_w, button_h - 4);
        text_center = false;
    }
}

platform::lresult box_window::handle(unsigned id, platform::wparam w, platform::lparam l) {
    using namespace platform;
    switch (id) {
        case msg::left_down:
            pressed = button_at(param_x(l), param_y(l));
            if (pressed >= 0) {
                focused = pressed;
                // Capture keeps the release coming here even when the pointer leaves the box.
                set_capture(window);
            }
            break;
        case msg::left_up: {
            const int over = button_at(param_x(l), param_y(l));
            // A press counts only when released over the same button; pressed is reset either way.
            if (pressed >= 0 && over == pressed) finish(buttons[over].answer);
            pressed = -1;
            release_capture();
            break;
        }
        case msg::key_down:
            if (w == vk::return_key || w == vk::space) finish(buttons[focused].answer);
            if (w == vk::escape) finish(platform::escape_answer(kind));
            // Focus wraps: with three buttons, right from 2 goes to 0 and left from 0 goes to 2.
            if (w == vk::tab || w == vk::right) focused = (focused + 1) % static_cast<int>(buttons.size());
            if (w == vk::left) focused = (focused + static_cast<int>(buttons.size()) - 1) % static_cast<int>(buttons.size());
            break;
        case msg::close:
            finish(platform::escape_answer(kind));
            // Returns without redrawing; finish may have set done, which ends the modal loop.
            return 0;
        default: return default_window_proc(window, id, w, l);
    }
    // Every handled message redraws the whole box and copies it to the window.
    draw();
    show();
    return 0;
}

}  // namespace

std::function<void(platform::window_handle)>& drawn_box_shown_hook() {
    static std::function<void(platform::window_handle)> hook;
    return hook;
}

platform::box_answer show_drawn_message_box(platform::window_handle owner, const std::string& text,
                                            const std::string& caption, box_buttons kind, box_icon icon) {
    using namespace platform;
    // Registered on the first call only; if that fails, every later box returns first_button at
    // once too.
    static const bool registered = register_modal_class(box_class);
    if (!registered) return first_button(kind);
    box_window box;
    box.text = text;
    box.caption = caption;
    box.icon = icon;
    box.kind = kind;
    box.buttons = buttons_of(kind);
    box.title_height = caption_height;
    box.layout();
    box.draw();
    // When the window can't be made, the answer is first_button(kind), as when the class is
    // missing.
    if (!run_modal(box, box_class, caption, owner, drawn_box_shown_hook())) return first_button(kind);
    return box.answer;
}

void install_drawn_message_boxes() { platform::set_message_box_drawer(&show_drawn_message_box); }

}  // namespace orvix
