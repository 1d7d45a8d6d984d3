/*
 * Implements the text box window class. Each window handle has one box_state, kept in a
 * process-wide map that msg::create fills and msg::destroy empties; procedure routes every other
 * message to handle. Keyboard, mouse and em:: messages change that state through
 * replace_selection, press_key and click, which work in byte offsets but step over whole UTF-8
 * sequences and CR LF pairs, and most of them end by invalidating the window. Painting first
 * scrolls the caret into view, then renders each visible line into its own bitmap, copies it
 * shifted by the horizontal scroll into a back buffer sized on msg::size, and blits that buffer to
 * the window.
 */
#include "gfx/edit_box.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "gfx/font.h"
#include "gfx/gc.h"
#include "platform/screen.h"

namespace orvix::edit_box {

namespace {

using namespace platform;

// The default limit; em::limit_text with 0, or with anything larger than this, restores it, so a
// limit never exceeds this value.
constexpr std::size_t no_limit = 0x7FFFFFFE;
constexpr wparam ctrl_a = 0x01, ctrl_v = 0x16;

// Everything one box keeps between messages. anchor and caret are byte offsets into text, and
// caret is the end that moves when the selection is extended; first_line and scroll_x are what
// scroll_to_caret adjusts before each paint.
struct box_state {
    std::string text;
    std::size_t anchor = 0, caret = 0;  // the selection runs between them
    std::size_t limit = no_limit;
    bool multi_line = false;
    bool focused = false;
    font face;
    rect format;  // empty: the client area
    int scroll_x = 0;
    std::size_t first_line = 0;
    gc surface;
};

// A function-local static, so the map exists from its first use; entries are keyed by window
// handle.
std::map<window_handle, box_state>& boxes() {
    static std::map<window_handle, box_state> all;
    return all;
}

// Null for a window that has no state, such as one whose msg::create has not arrived; procedure
// then passes the message to default processing.
box_state* state_of(window_handle window) {
    auto it = boxes().find(window);
    return it == boxes().end() ? nullptr : &it->second;
}

// --- characters: whole UTF-8 sequences, else single bytes -------------------------------------

std::size_t unit_after(const std::string& s, std::size_t p) {
    // Answers how many bytes one step forward from p covers: 0 at or past the end, 2 for CR LF,
    // the whole UTF-8 sequence when its bytes agree, else 1.
    if (p >= s.size()) return 0;
    // A line break is one step.
    if (s[p] == '\r' && p + 1 < s.size() && s[p + 1] == '\n') return 2;
    const auto c = static_cast<unsigned char>(s[p]);
    // The lead byte gives the count of continuation bytes. For "é" stored as C3 A9, C3 gives one
    // extra byte and A9 is a continuation byte, so the step is 2.
    const std::size_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    // A sequence cut off by the end of the text, or one with a bad continuation byte, counts as a
    // single byte, so every byte stays reachable.
    if (extra == 0 || p + extra >= s.size()) return 1;
    for (std::size_t k = 1; k <= extra; ++k)
        if ((static_cast<unsigned char>(s[p + k]) & 0xC0) != 0x80) return 1;
    return extra + 1;
}

// Steps back by finding the longest k, up to 4, for which a forward step from p - k lands exactly
// on p. This recognises CR LF and whole UTF-8 sequences, and falls back to one byte.
std::size_t unit_before(const std::string& s, std::size_t p) {
    if (p == 0) return 0;
    for (std::size_t k = std::min<std::size_t>(4, p); k > 1; --k)
        if (unit_after(s, p - k) == k) return k;
    return 1;
}

// --- lines --------------------------------------------------------------------------------

std::size_t line_start(const std::string& s, std::size_t p) {
    // Only '\n' starts a line, so a CR LF pair belongs to the line it ends. Searching from p - 1
    // keeps a caret placed just after a '\n' on the new line.
    const auto nl = p == 0 ? std::string::npos : s.rfind('\n', p - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t line_end(const std::string& s, std::size_t p) {
    // Stops before either '\r' or '\n', so the answer is where a CR LF break begins.
    const auto e = s.find_first_of("\r\n", p);
    return e == std::string::npos ? s.size() : e;
}

std::size_t line_index(const std::string& s, std::size_t p) {
    // The zero-based line number of p, counted as the '\n' bytes before it; it indexes the vector
    // that line_starts builds.
    return static_cast<std::size_t>(std::count(s.begin(), s.begin() + static_cast<long>(p), '\n'));
}

// Start offsets of every line.
std::vector<std::size_t> line_starts(const std::string& s) {
    // Always holds at least one entry, so an empty text has one line at 0 and starts.size() - 1 is
    // always a valid index.
    std::vector<std::size_t> out{0};
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n') out.push_back(i + 1);
    return out;
}

int line_height(box_state& b) {
    const int h = b.surface.text_line_height(b.face);
    // Kept at least 1 because callers divide by it.
    return h > 0 ? h : 1;
}

rect text_area(const box_state& b) {
    // With no format rectangle set, the text area is the whole back buffer, whose size follows
    // msg::size.
    if (!b.format.empty()) return b.format;
    return {0, 0, b.surface.back_buffer.width(), b.surface.back_buffer.height()};
}

// --- editing ------------------------------------------------------------------------------

void redraw(window_handle window) { invalidate_window(window, false); }

std::size_t selection_start(const box_state& b) { return std::min(b.anchor, b.caret); }
std::size_t selection_end(const box_state& b) { return std::max(b.anchor, b.caret); }

// Replaces the selection; refused when the text would pass the limit.
bool replace_selection(box_state& b, const std::string& with) {
    const std::size_t from = selection_start(b), to = selection_end(b);
    // The size after the edit is the current size, minus the selected bytes, plus the new ones.
    // With limit 10 and 8 bytes of which 2 are selected, a 5-byte insertion makes 11 and is
    // refused, leaving the text and the selection as they were.
    if (b.text.size() - (to - from) + with.size() > b.limit) return false;
    b.text.replace(from, to - from, with);
    // The selection collapses to a caret just after the inserted text.
    b.anchor = b.caret = from + with.size();
    return true;
}

// What a pasted text leaves in the box: no control characters, no line breaks unless the box
// has lines (then CR LF), cut at a whole character to the room the limit leaves.
std::string pasteable(const box_state& b, const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (c == '\r' || c == '\n') {
            // A lone CR, a lone LF, or a CR LF pair each become one CR LF pair; for a pair, the CR
            // adds nothing and the LF adds the pair. A single-line box drops every break.
            if (b.multi_line && !(c == '\r' && next == '\n')) out += "\r\n";
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // In UTF-8, C2 followed by 80 to 9F encodes a C1 control character, so both bytes are
            // skipped.
            ++i;  // a C1 control character
        } else if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
        }
    }
    // The room is what the limit leaves once the selection, which the paste replaces, is taken
    // out.
    const std::size_t kept = b.text.size() - (selection_end(b) - selection_start(b));
    const std::size_t room = b.limit > kept ? b.limit - kept : 0;
    if (out.size() <= room) return out;
    std::size_t n = room;
    while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
    // A CR left last is dropped, so that a CR LF pair is never halved.
    if (n > 0 && out[n - 1] == '\r') --n;
    return out.substr(0, n);
}

void type_character(box_state& b, unsigned char c) {
    if (c == '\b') {
        // Backspace with no selection first selects the character before the caret. At offset 0
        // that selection is empty, and nothing is deleted.
        if (b.anchor == b.caret) b.anchor = b.caret - unit_before(b.text, b.caret);
        replace_selection(b, "");
    } else if (c == '\r') {
        // Return inserts a CR LF pair only in a multi-line box; a single-line box ignores it.
        if (b.multi_line) replace_selection(b, "\r\n");
    } else if (c >= 0x20 && c != 0x7F) {
        replace_selection(b, std::string(1, static_cast<char>(c)));
    }
}

// The offset in the line [start, end) whose left edge is nearest to pixel x.
std::size_t offset_at(box_state& b, std::size_t start, std::size_t end, int px) {
    // Measures the prefix up to each character boundary and keeps the boundary closest to px. It
    // stops at the first boundary past px, since later ones lie further away. With prefix widths 6
    // and 12 and px 10, the distances are 4 and then 2, so the second boundary wins.
    std::size_t best = start;
    int best_distance = px < 0 ? -px : px;
    for (std::size_t p = start; p < end;) {
        p += unit_after(b.text, p);
        const int w = drawn_text_width(b.face, b.text.substr(start, p - start));
        const int d = w > px ? w - px : px - w;
        if (d < best_distance) best = p, best_distance = d;
        if (w > px) break;
    }
    return best;
}

void press_key(box_state& b, int key) {
    // While Shift is held, only the caret moves and the anchor stays, which extends the selection.
    const bool extend = key_down(vk::shift);
    std::size_t p = b.caret;
    const std::string& s = b.text;
    switch (key) {
    case vk::left:
        // Left or Right without Shift over a selection collapses it to its near edge instead of
        // moving a character.
        if (b.anchor != b.caret && !extend) p = selection_start(b);
        else p -= unit_before(s, p);
        break;
    case vk::right:
        if (b.anchor != b.caret && !extend) p = selection_end(b);
        else p += unit_after(s, p);
        break;
    // In a single-line box, Home and End go to the ends of the whole text.
    case vk::home: p = b.multi_line ? line_start(s, p) : 0; break;
    case vk::end: p = b.multi_line ? line_end(s, p) : s.size(); break;
    case vk::up:
    case vk::down: {
        if (!b.multi_line) return;
        const auto starts = line_starts(s);
        const std::size_t line = line_index(s, p);
        // Up on the first line and Down on the last line do nothing.
        if ((key == vk::up && line == 0) || (key == vk::down && line + 1 >= starts.size())) return;
        const std::size_t to = key == vk::up ? line - 1 : line + 1;
        // The caret's pixel column on its own line is carried to the target line, where offset_at
        // picks the nearest boundary. This keeps the caret's horizontal place across characters of
        // different widths.
        const int column = drawn_text_width(b.face, s.substr(starts[line], p - starts[line]));
        p = offset_at(b, starts[to], line_end(s, starts[to]), column);
        break;
    }
    case vk::del:
        // Delete with no selection selects the character after the caret, which is nothing at the
        // end of the text. replace_selection then sets both ends, so the common tail below is
        // skipped.
        if (b.anchor == b.caret) b.anchor = b.caret + unit_after(s, b.caret);
        replace_selection(b, "");
        return;
    default: return;
    }
    b.caret = p;
    if (!extend) b.anchor = p;
}

void click(box_state& b, int px, int py) {
    const rect area = text_area(b);
    const auto starts = line_starts(b.text);
    std::size_t line = b.first_line;
    // The clicked line is the first visible line plus the rows below the area's top; a single-line
    // box always uses first_line.
    if (b.multi_line && py > area.top) line += static_cast<std::size_t>((py - area.top) / line_height(b));
    // Clamped to the last line, so a click below the text lands on the last line.
    line = std::min(line, starts.size() - 1);
    const std::size_t start = starts[line];
    // The click's x is turned into a position along the unscrolled line by taking off the area's
    // left and adding the horizontal scroll.
    b.caret = b.anchor = offset_at(b, start, line_end(b.text, start), px - area.left + b.scroll_x);
}

// --- drawing ------------------------------------------------------------------------------

void fill_block(bitmap& target, int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
    // Fills by copying a solid bitmap of the block's size. A zero or negative size does nothing,
    // which covers an empty selection.
    if (w < 1 || h < 1) return;
    bitmap block;
    block.create(w, h);
    block.fill(r, g, bl);
    target.copy_rect(block, x, y, w, h, 0, 0);
}

// One line of text, from its left end, with the selected part inverted and the caret.
void draw_line(box_state& b, bitmap& line, std::size_t start, std::size_t end, int lh) {
    // The selection is clipped to this line, so parts holds the text before, inside and after it.
    // When the selection misses the line, the middle part is empty.
    const std::size_t from = std::clamp(selection_start(b), start, end);
    const std::size_t to = std::clamp(selection_end(b), start, end);
    const std::string parts[3] = {b.text.substr(start, from - start), b.text.substr(from, to - from),
                                  b.text.substr(to, end - to)};
    int widths[3];
    for (int i = 0; i < 3; ++i) widths[i] = drawn_text_width(b.face, parts[i]);
    // Two extra pixels leave room for a caret after the last character.
    line.create(widths[0] + widths[1] + widths[2] + 2, lh);
    line.fill(255, 255, 255);
    fill_block(line, widths[0], 0, widths[1], lh, 0, 0, 128);
    int pen = 0;
    for (int i = 0; i < 3; ++i) {
        // The selected part is drawn in white on the dark block, and the rest in black.
        b.surface.set_text_color(i == 1 ? 0xFFFFFF : 0x000000);
        if (!parts[i].empty()) b.surface.draw_text(line, pen, 0, b.face, parts[i], -1, -1);
        pen += widths[i];
    }
    // The caret is drawn only while the box has focus. caret == end still counts, so the caret
    // shows after the line's last character.
    if (b.focused && b.caret >= start && b.caret <= end) {
        const int at = drawn_text_width(b.face, b.text.substr(start, b.caret - start));
        fill_block(line, at, 0, 1, lh, 0, 0, 0);
    }
}

// Keeps the caret inside the text area.
void scroll_to_caret(box_state& b, const rect& area, int lh) {
    const std::size_t start = line_start(b.text, b.caret);
    const int caret_x = drawn_text_width(b.face, b.text.substr(start, b.caret - start));
    if (caret_x < b.scroll_x) b.scroll_x = caret_x;
    // For example, an area 100 wide with caret_x 150 and scroll_x 0 gives scroll_x 51, which puts
    // the caret in the last visible column, 99.
    if (caret_x >= b.scroll_x + area.width()) b.scroll_x = caret_x - area.width() + 1;
    if (b.scroll_x < 0) b.scroll_x = 0;
    const std::size_t line = line_index(b.text, b.caret);
    // At least one line counts as visible, so a text area shorter than a line still follows the
    // caret.
    const std::size_t visible = static_cast<std::size_t>(std::max(1, area.height() / lh));
    if (line < b.first_line) b.first_line = line;
    if (line >= b.first_line + visible) b.first_line = line - visible + 1;
}

void paint(window_handle window, box_state& b) {
    bitmap& buffer = b.surface.back_buffer;
    // Nothing is drawn before msg::size has created the buffer.
    if (buffer.empty()) return;
    buffer.fill(255, 255, 255);
    const rect area = text_area(b);
    const int lh = line_height(b);
    // Scrolling is settled before any line is drawn, so the lines painted are the ones that
    // contain the caret.
    scroll_to_caret(b, area, lh);
    const auto starts = line_starts(b.text);
    int top = area.top;
    for (std::size_t i = b.first_line; i < starts.size() && top < area.bottom; ++i, top += lh) {
        if (!b.multi_line && i > 0) break;
        bitmap line;
        draw_line(b, line, starts[i], b.multi_line ? line_end(b.text, starts[i]) : b.text.size(), lh);
        // Copies from x = scroll_x in the line bitmap, clipped to the area's width and to the rows
        // left above area.bottom.
        buffer.copy_rect(line, area.left, top, area.width(), std::min(lh, area.bottom - top), b.scroll_x, 0);
    }
    blit_to_window(window, buffer.view(), 0, 0, buffer.width(), buffer.height(), 0, 0);
}

lresult handle(window_handle window, box_state& b, unsigned message, wparam w, lparam l) {
    switch (message) {
    case msg::size:
        b.surface.window = window;
        // Negative sizes become 0.
        b.surface.back_buffer.create(param_x(l) > 0 ? param_x(l) : 0, param_y(l) > 0 ? param_y(l) : 0);
        redraw(window);
        return 0;
    case msg::paint:
        begin_paint(window);
        paint(window, b);
        end_paint(window);
        return 0;
    // Answering 1 reports the background as erased; paint fills the whole buffer itself.
    case msg::erase_background: return 1;
    case msg::set_focus:
    case msg::kill_focus:
        b.focused = message == msg::set_focus;
        redraw(window);
        return 0;
    case msg::key_down:
        // Shift+Insert sends the same em::paste as Ctrl+V.
        if (w == vk::insert && key_down(vk::shift)) return send_message(window, em::paste, 0, 0);
        press_key(b, static_cast<int>(w));
        break;
    case msg::character:
        // Ctrl+V types SYN. The paste goes through the window's own procedure, so that a box
        // of another class filters it.
        if (w == ctrl_v) return send_message(window, em::paste, 0, 0);
        // Ctrl+A puts the anchor at the start and the caret at the end.
        if (w == ctrl_a) {
            b.anchor = 0;
            b.caret = b.text.size();
            break;
        }
        type_character(b, static_cast<unsigned char>(w));
        break;
    case msg::left_down:
    case msg::left_double:
        set_focus(window);
        click(b, param_x(l), param_y(l));
        break;
    case em::set_text:
        // A null lparam clears the text. Selection and scrolling go back to the start.
        b.text = l ? reinterpret_cast<const char*>(l) : "";
        b.anchor = b.caret = 0;
        b.scroll_x = 0;
        b.first_line = 0;
        break;
    case em::get_text: {
        if (w == 0 || !l) return 0;
        // Copies at most w - 1 bytes and always writes the terminator. With w 5 and the text
        // "abcdefg", 4 bytes are copied and 4 is answered.
        const std::size_t n = std::min<std::size_t>(b.text.size(), w - 1);
        std::memcpy(reinterpret_cast<char*>(l), b.text.data(), n);
        reinterpret_cast<char*>(l)[n] = '\0';
        return static_cast<lresult>(n);
    }
    case em::get_text_length: return static_cast<lresult>(b.text.size());
    case em::set_font:
        b.face = w ? *reinterpret_cast<const font*>(w) : font();
        if (w) b.face.handle = reinterpret_cast<const font*>(w)->handle;
        if (l) redraw(window);
        return 0;
    case em::set_selection:
        // Both ends are clamped to the text size. w becomes the anchor, and an lparam below 0 puts
        // the caret at the end.
        b.anchor = std::min<std::size_t>(w, b.text.size());
        b.caret = l < 0 ? b.text.size() : std::min<std::size_t>(static_cast<std::size_t>(l), b.text.size());
        break;
    case em::set_format_rect:
        if (l) b.format = *reinterpret_cast<const rect*>(l);
        break;
    case em::replace_selection:
        // Text sent this way goes through the same filter and limit as a paste.
        replace_selection(b, pasteable(b, l ? reinterpret_cast<const char*>(l) : ""));
        break;
    case em::paste: {
        const clipboard_content pasted = clipboard_text();
        // Only clipboard content in the text state is pasted; anything else leaves the text
        // unchanged, but the box is still redrawn.
        if (pasted.state == clipboard_state::text) replace_selection(b, pasteable(b, pasted.text));
        break;
    }
    case em::limit_text:
        // The limit only refuses later edits; it does not cut text that is already there.
        b.limit = w == 0 || w > no_limit ? no_limit : w;
        return 0;
    default: return default_window_proc(window, message, w, l);
    }
    redraw(window);
    // Every message that breaks out of the switch redraws. em::set_text and em::set_selection
    // answer 1, and the rest answer 0.
    return message == em::set_text || message == em::set_selection ? 1 : 0;
}

}  // namespace

bool register_class() {
    // Returns true at once when the name is already registered, so repeated calls do not register
    // it again.
    if (class_registered(class_name)) return true;
    return platform::register_class(system_class());
}

window_class system_class() {
    window_class cls;
    cls.name = class_name;
    cls.procedure = &procedure;
    cls.cursor = load_cursor(cursor_shape::ibeam);
    return cls;
}

lresult procedure(window_handle window, unsigned message, wparam w, lparam l) {
    if (message == msg::create) {
        // An earlier entry for the same handle is erased first, so a new box never inherits old
        // state. multi_line is fixed from the style at creation.
        boxes().erase(window);
        box_state& b = boxes()[window];
        b.multi_line = (get_window_style(window) & es::multi_line) != 0;
        b.face.height = 16;
        return 0;
    }
    if (message == msg::destroy) {
        boxes().erase(window);
        return 0;
    }
    box_state* b = state_of(window);
    return b ? handle(window, *b, message, w, l) : default_window_proc(window, message, w, l);
}

std::string text_of(window_handle window) {
    const box_state* b = state_of(window);
    return b ? b->text : std::string();
}

}  // namespace orvix::edit_box
