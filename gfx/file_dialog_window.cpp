/*
 * Draws and runs the modal open, save and folder dialog, with file_dialog_browser as its model.
 * dialog_window keeps the interface state beside the browser: the typed name, the list selection
 * and scroll, the focus and the pressed button. Mouse, key and character messages reach handle,
 * which changes that state through click, key and type, then redraws the whole back buffer and
 * shows it. Folder changes go through navigate, which re-reads the browser's rows. A chosen path
 * passes accept's existence, extension and overwrite checks before finish stores the answer and
 * sets done. The layout is one fixed computation, reused by the helpers that report the screen
 * points of rows and parts.
 */
#include "gfx/file_dialog_window.h"

#include <algorithm>

#include "gfx/box_words.h"
#include "gfx/file_dialog_browser.h"
#include "gfx/font.h"
#include "gfx/gc.h"
#include "gfx/modal_window.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace orvix {

namespace {

using platform::dialog_kind;
using platform::rect;

constexpr const char* dialog_class = "orvix file dialog";
// All sizes are in pixels except wheel_rows, which counts rows per wheel step.
constexpr int dialog_w = 560, dialog_h = 420, caption_h = 24, margin = 10, row_h = 18, field_h = 24,
              button_w = 90, label_w = 90, scroll_w = 12, wheel_rows = 3;

struct layout {
    rect path_line, list, scroll, name_field, filter_box, ok, cancel;
};

layout make_layout() {
    layout l;
    // With dialog_h 420, margin 10 and field_h 24, the second row of fields starts at 386 and the
    // first at 356, so the list runs from 56 to 346.
    const int second = dialog_h - margin - field_h;
    const int first = second - 6 - field_h;
    l.path_line = {margin, caption_h + 8, dialog_w - margin, caption_h + 8 + row_h};
    l.list = {margin, l.path_line.bottom + 6, dialog_w - margin, first - 10};
    // The scroll bar sits inside the list's one-pixel frame, at its right edge.
    l.scroll = {l.list.right - scroll_w - 1, l.list.top + 1, l.list.right - 1, l.list.bottom - 1};
    const int field_right = dialog_w - margin - button_w - 12;
    l.name_field = {margin + label_w, first, field_right, first + field_h};
    l.filter_box = {margin + label_w, second, field_right, second + field_h};
    l.ok = {dialog_w - margin - button_w, first, dialog_w - margin, first + field_h};
    l.cancel = {dialog_w - margin - button_w, second, dialog_w - margin, second + field_h};
    return l;
}

bool inside(const rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void fill(bitmap& b, rect r, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // The rectangle is clipped to the bitmap first, so any part off the edges is skipped. Each
    // pixel takes three bytes, written blue, green, red.
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, b.width()), std::min(r.bottom, b.height())};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            std::uint8_t* p = b.row(y) + 3 * x;
            p[0] = blue, p[1] = green, p[2] = red;
        }
}

void frame(bitmap& b, const rect& r, std::uint8_t v) {
    // Draws a one-pixel outline in grey level v along the rectangle's inner edges.
    fill(b, {r.left, r.top, r.right, r.top + 1}, v, v, v);
    fill(b, {r.left, r.bottom - 1, r.right, r.bottom}, v, v, v);
    fill(b, {r.left, r.top, r.left + 1, r.bottom}, v, v, v);
    fill(b, {r.right - 1, r.top, r.right, r.bottom}, v, v, v);
}

// The last character of a text: a whole UTF-8 sequence when the text ends with one, else a byte.
std::size_t last_character_size(const std::string& text) {
    // Counts up to four trailing continuation bytes. For "aé", one continuation byte follows the
    // lead C3, which calls for a length of 2, so 2 bytes are removed.
    std::size_t n = 0;
    while (n < text.size() && n < 4 && (static_cast<unsigned char>(text[text.size() - 1 - n]) & 0xC0) == 0x80) ++n;
    if (n == text.size() || n == 0) return 1;
    const auto lead = static_cast<unsigned char>(text[text.size() - 1 - n]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // When the lead byte's length does not match the count of continuation bytes, only one byte is
    // taken.
    return length == n + 1 ? length : 1;
}

std::string folder_of(const std::string& path) {
    const std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return {};
    // C:\x.txt cuts at 2 and gives the root C:\; a path with no backslash gives "".
    return cut <= 2 ? path.substr(0, 2) + "\\" : path.substr(0, cut);
}

std::string default_caption(const platform::dialog_request& r) {
    if (!r.title.empty()) return r.title;
    if (r.kind == dialog_kind::open_file) return box_word("DialogOpen", "Open");
    // Without a title, the caption is the word for the dialog's kind, looked up with box_word and
    // its English default.
    return r.kind == dialog_kind::save_file ? box_word("DialogSaveAs", "Save As")
                                            : box_word("DialogFolder", "Directory");
}

struct dialog_window : modal_window {
    // A given file name starts fully selected, so the first typed character replaces it. The name
    // field starts focused only in save dialogs.
    explicit dialog_window(const platform::dialog_request& r)
        : request(r), browser(r.kind, r.filters, r.filter_index), caption(default_caption(r)), name(r.file_name),
          name_selected(!r.file_name.empty()), field_focus(r.kind == dialog_kind::save_file) {}

    platform::dialog_request request;
    file_dialog_browser browser;
    layout lay = make_layout();
    std::string caption;
    std::string name;
    bool name_selected = false;  // the first typed character replaces the whole name
    bool field_focus = false;
    // selected is a row index, or -1 for none; top is the first visible row.
    int selected = -1;
    int top = 0;
    int pressed = -1;  // 0: OK, 1: Cancel
    // Stays empty when the dialog is cancelled or closed.
    std::optional<std::string> answer;
    font text_font, bold_font;

    bool has_fields() const { return request.kind != dialog_kind::folder; }
    int row_count() const { return static_cast<int>(browser.rows().size()); }
    // With the layout above, this is (290 - 2) / 18 = 16 rows.
    int visible_rows() const { return (lay.list.height() - 2) / row_h; }

    // top is clamped so it never goes below 0 and never past the point where the last page is
    // full.
    void scroll_by(int rows) { top = std::clamp(top + rows, 0, std::max(0, row_count() - visible_rows())); }
    void select(int row);
    void navigate(const std::string& folder, std::string came_from = {});
    void activate(int row);
    void accept(const std::string& path);
    void accept_typed();
    void press_ok();
    void finish(std::optional<std::string> chosen) {
        answer = std::move(chosen);
        done = true;
    }
    void tell(const std::string& text, platform::box_buttons buttons = platform::box_buttons::ok);
    bool ask(const std::string& text) {
        // Only Yes counts as consent, and focus returns to the dialog after the box closes.
        const auto a = platform::message_box(window, text, box_word("DialogConfirm", "Confirm %s", caption),
                                             platform::box_buttons::yes_no, platform::box_icon::warning);
        platform::set_focus(window);
        return a == platform::box_answer::yes;
    }

    bool click(unsigned id, int x, int y);
    bool key(int key);
    void type(unsigned character);
    platform::lresult handle(unsigned id, platform::wparam w, platform::lparam l) override;

    void draw();
    void draw_list();
    void draw_field(const rect& r, const std::string& text, bool focused, bool highlighted);
    void draw_button(const rect& r, const std::string& label, bool down);
};

void dialog_window::tell(const std::string& text, platform::box_buttons buttons) {
    // Focus returns to the dialog after the message box closes.
    platform::message_box(window, text, caption, buttons, platform::box_icon::warning);
    platform::set_focus(window);
}

void dialog_window::select(int row) {
    // An empty list has nothing to select.
    if (row_count() == 0) return;
    selected = std::clamp(row, 0, row_count() - 1);
    // The list scrolls just enough to keep the selected row visible.
    if (selected < top) top = selected;
    if (selected >= top + visible_rows()) top = selected - visible_rows() + 1;
    const auto& r = browser.rows()[selected];
    // Selecting a file copies its label into the name field, unselected, so OK or Return then goes
    // through the typed path.
    if (r.kind == dialog_row_kind::file && has_fields()) {
        name = r.label;
        name_selected = false;
    }
}

// came_from is a copy: it is often the browser's own folder, which the listing replaces.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void dialog_window::navigate(const std::string& folder, std::string came_from) {
    // On a failed read, the old listing and selection stay.
    if (!browser.open(folder)) {
        tell(box_word("DialogNotAccessible", "%s\nis not accessible.", platform::shown_path(folder)));
        return;
    }
    selected = -1;
    top = 0;
    // Open dialogs clear the typed name on each folder change; save dialogs keep it.
    if (request.kind == dialog_kind::open_file) name.clear();
    // After going up, the row of the folder just left is selected, so the list shows where the
    // user came from.
    for (int i = 0; i < row_count(); ++i)
        if (!came_from.empty() && browser.rows()[i].path == came_from) select(i);
}

void dialog_window::activate(int row) {
    if (row < 0 || row >= row_count()) return;
    // A copy, because navigate replaces the rows a reference would point into.
    const dialog_row r = browser.rows()[row];
    if (r.kind == dialog_row_kind::up)
        navigate(r.path, browser.folder());
    else if (r.kind == dialog_row_kind::file)
        accept(r.path);
    else
        navigate(r.path);
}

void dialog_window::accept(const std::string& path) {
    if (request.kind == dialog_kind::open_file) {
        // With must_exist set, an open dialog refuses a missing file and stays open.
        if (request.must_exist && !platform::file_exists(path)) {
            tell(box_word("DialogNotFound", "%s\nFile not found.\nCheck the file name and try again.",
                          platform::shown_path(path)));
            return;
        }
    } else {
        // The name is the part after the last backslash.
        const std::string name = path.substr(path.rfind('\\') + 1);
        // A name without a dot gets the default extension, and the result goes through the same
        // checks again. C:\doc\notes with extension txt becomes C:\doc\notes.txt, which has a dot
        // and so is not extended a second time.
        if (!request.default_extension.empty() && name.find('.') == std::string::npos) {
            accept(path + "." + request.default_extension);
            return;
        }
        // The file's folder must exist; otherwise the user is told and the dialog stays open.
        if (!platform::folder_exists(folder_of(path))) {
            tell(box_word("DialogNoFolder", "%s\nThe folder does not exist.\nCheck the path and try again.",
                          platform::shown_path(path)));
            return;
        }
        // With ask_overwrite set, replacing an existing file needs a Yes; No leaves the dialog
        // open.
        if (request.ask_overwrite && platform::file_exists(path) &&
            !ask(box_word("DialogReplace", "%s already exists.\nDo you want to replace it?",
                          platform::shown_path(path))))
            return;
    }
    finish(path);
}

void dialog_window::accept_typed() {
    // A name without its drive is taken below the folder shown; the list of drives has none.
    const std::string path = browser.resolve(name);
    // An empty result at the drive list comes from a name that has no folder to be taken in, so it
    // gets its own message.
    if (path.empty() && browser.folder().empty()) {
        tell(box_word("DialogNoFolderShown",
                      "%s\nNo folder is shown to find it in.\nChoose a drive, or type the whole path (C:\\...).",
                      name));
        return;
    }
    // Any other empty result is treated as a bad name.
    if (path.empty()) {
        tell(box_word("DialogBadName", "The file name is not valid."));
        return;
    }
    // A typed name that names a folder opens that folder instead of choosing it.
    if (platform::folder_exists(path)) {
        name.clear();
        navigate(path);
        return;
    }
    accept(path);
}

void dialog_window::press_ok() {
    if (request.kind == dialog_kind::folder) {
        // In a folder dialog, a selected row other than ".." wins over the folder shown. At the
        // drive list with no row selected, the choice is empty and nothing happens.
        const bool row = selected >= 0 && browser.rows()[selected].kind != dialog_row_kind::up;
        const std::string chosen = row ? browser.rows()[selected].path : browser.folder();
        if (!chosen.empty()) finish(chosen);
        return;
    }
    // A typed name takes precedence over the list selection.
    if (!name.empty())
        accept_typed();
    else
        activate(selected);
}

// A press (or the second press of a double click) at a client point; true when it changed anything.
bool dialog_window::click(unsigned id, int x, int y) {
    if (inside(lay.scroll, x, y) && row_count() > visible_rows()) {
        // The thumb sits at the same fraction of the bar as top is of the rows. A bar 288 high
        // with top 16 of 48 rows puts it 96 below the bar's top; a click above it pages up, and a
        // click below pages down.
        const int thumb = lay.scroll.top + lay.scroll.height() * top / row_count();
        scroll_by(y < thumb ? -visible_rows() : visible_rows());
        return true;
    }
    if (inside(lay.list, x, y)) {
        // Finds the row under y, allowing for the list's one-pixel frame. A click below the last
        // row only takes focus from the name field.
        const int row = top + (y - lay.list.top - 1) / row_h;
        field_focus = false;
        if (row >= row_count()) return true;
        select(row);
        // The second press of a double click opens the row, or accepts it if it is a file.
        if (id == platform::msg::left_double) activate(row);
        return true;
    }
    if (has_fields() && inside(lay.name_field, x, y)) {
        field_focus = true;
        name_selected = false;
        return true;
    }
    if (has_fields() && inside(lay.filter_box, x, y)) {
        // A click on the filter box moves to the next filter. The re-read rows make the old
        // selection and scroll meaningless, so both are reset.
        browser.next_filter();
        selected = -1;
        top = 0;
        return true;
    }
    // OK and Cancel act on release. The press only records which button was hit and captures the
    // mouse, so the release arrives here.
    pressed = inside(lay.ok, x, y) ? 0 : inside(lay.cancel, x, y) ? 1 : -1;
    if (pressed >= 0) platform::set_capture(window);
    return pressed >= 0;
}

bool dialog_window::key(int key) {
    using namespace platform::vk;
    // A page is one row less than the visible rows, so one row stays in view; it is at least 1.
    const int page = std::max(1, visible_rows() - 1);
    int to = 0;  // the row to select
    switch (key) {
        case escape: finish(std::nullopt); return true;
        case return_key:
            // Return accepts a typed name when the field has focus. In a folder dialog with
            // nothing selected, it chooses the folder shown; otherwise it opens the selected row,
            // and -1 does nothing.
            if (field_focus && !name.empty()) accept_typed();
            else if (request.kind == dialog_kind::folder && selected < 0) press_ok();
            else activate(selected);
            return true;
        // Tab switches focus only when the dialog has fields.
        case tab: field_focus = has_fields() && !field_focus; return true;
        case back:
            if (!field_focus) return false;
            // With the whole name selected, Backspace clears it; otherwise it removes the last
            // whole character.
            if (name_selected) name.clear();
            else if (!name.empty()) name.resize(name.size() - last_character_size(name));
            name_selected = false;
            return true;
        case up: to = selected - 1; break;
        case down: to = selected + 1; break;
        case prior: to = selected - page; break;
        case next: to = selected + page; break;
        case home: to = 0; break;
        case end: to = row_count() - 1; break;
        default: return false;
    }
    field_focus = false;
    // Moving up from no selection gives -2, which is clamped to the first row; select clamps the
    // other end.
    select(std::max(to, 0));
    return true;
}

void dialog_window::type(unsigned character) {
    // Control characters are keys (Return, Escape, Backspace), handled as such.
    if (!has_fields() || character < 0x20 || character == 0x7F) return;
    if (name_selected) name.clear();
    name_selected = false;
    field_focus = true;
    // Each character message adds one byte to the name.
    name += static_cast<char>(character);
}

platform::lresult dialog_window::handle(unsigned id, platform::wparam w, platform::lparam l) {
    using namespace platform;
    switch (id) {
        case msg::left_down:
        case msg::left_double:
            // A click that changed nothing returns without redrawing.
            if (!click(id, param_x(l), param_y(l))) return 0;
            break;
        case msg::left_up: {
            // pressed is cleared before the redraw so the button pops back up. The action fires
            // only if the release is over the button that was pressed.
            const rect& button = pressed == 0 ? lay.ok : lay.cancel;
            const bool over = pressed >= 0 && inside(button, param_x(l), param_y(l));
            const int was = pressed;
            pressed = -1;
            release_capture();
            if (over && was == 0) press_ok();
            if (over && was == 1) finish(std::nullopt);
            break;
        }
        case msg::mouse_wheel:
            // The high word is the signed wheel delta: +120 gives -3, which scrolls three rows up.
            scroll_by(-static_cast<std::int16_t>(high_word(w)) / 120 * wheel_rows);
            break;
        case msg::key_down:
            if (!key(static_cast<int>(w))) return 0;
            break;
        case msg::character: type(static_cast<unsigned>(w)); break;
        case msg::close: finish(std::nullopt); return 0;
        default: return default_window_proc(window, id, w, l);
    }
    // After finish, the dialog is ending, so it is not drawn again.
    if (!done) {
        draw();
        show();
    }
    return 0;
}

// --- Drawing ---------------------------------------------------------------------------------

// The end of a long text, led by "...", so that it fits the width.
std::string fit_from_left(const font& f, const std::string& text, int width) {
    int w = 0, h = 0;
    f.measure(text, w, h);
    if (w <= width) return text;
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        // Cuts only at character boundaries, skipping continuation bytes. If no tail fits, the
        // whole text is returned.
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;
        std::string shorter = "..." + text.substr(cut);
        f.measure(shorter, w, h);
        if (w <= width) return shorter;
    }
    return text;
}

void draw_glyph(bitmap& b, dialog_row_kind kind, int x, int y) {
    // A sheet for files, a small box for drives, and a folder shape for folders and for the ".."
    // row.
    switch (kind) {
        case dialog_row_kind::file:
            fill(b, {x + 2, y + 1, x + 12, y + 15}, 255, 255, 255);
            frame(b, {x + 2, y + 1, x + 12, y + 15}, 120);
            break;
        case dialog_row_kind::drive:
            fill(b, {x, y + 5, x + 14, y + 12}, 170, 170, 170);
            frame(b, {x, y + 5, x + 14, y + 12}, 90);
            fill(b, {x + 10, y + 8, x + 12, y + 10}, 40, 200, 40);
            break;
        default:
            fill(b, {x, y + 2, x + 6, y + 4}, 220, 180, 60);
            fill(b, {x, y + 4, x + 14, y + 13}, 240, 200, 80);
            frame(b, {x, y + 4, x + 14, y + 13}, 150);
            break;
    }
}

void dialog_window::draw_list() {
    bitmap& b = g.back_buffer;
    const rect& l = lay.list;
    fill(b, l, 255, 255, 255);
    frame(b, l, 150);
    const bool bar = row_count() > visible_rows();
    // The text stops short of the scroll bar when the bar is shown.
    const int text_right = (bar ? lay.scroll.left : l.right) - 4;
    for (int i = 0; i < visible_rows() && top + i < row_count(); ++i) {
        const int row = top + i;
        const int y = l.top + 1 + i * row_h;
        const bool chosen = row == selected;
        // The selected row is blue with white text while the list has focus, and grey while the
        // name field has it.
        if (chosen && !field_focus) fill(b, {l.left + 1, y, text_right + 3, y + row_h}, 51, 153, 255);
        else if (chosen) fill(b, {l.left + 1, y, text_right + 3, y + row_h}, 210, 210, 210);
        const auto& r = browser.rows()[row];
        draw_glyph(b, r.kind, l.left + 5, y + 1);
        g.set_text_color(chosen && !field_focus ? 0xFFFFFF : 0x000000);
        g.draw_text(b, l.left + 25, y + 2, text_font, r.label, text_right - l.left - 25, row_h - 2);
    }
    if (!bar) return;
    fill(b, lay.scroll, 230, 230, 230);
    const int h = lay.scroll.height();
    const int thumb_top = lay.scroll.top + h * top / row_count();
    // The thumb is at least 12 pixels tall and is clipped at the bar's bottom.
    const int thumb_h = std::max(12, h * visible_rows() / row_count());
    fill(b, {lay.scroll.left + 2, thumb_top, lay.scroll.right - 2, std::min(thumb_top + thumb_h, lay.scroll.bottom)},
         160, 160, 160);
}

void dialog_window::draw_field(const rect& r, const std::string& text, bool focused, bool highlighted) {
    bitmap& b = g.back_buffer;
    fill(b, r, 255, 255, 255);
    frame(b, r, focused ? 60 : 150);
    // A long name shows its end, led by "...".
    const std::string shown = fit_from_left(text_font, text, r.width() - 10);
    int w = 0, h = 0;
    text_font.measure(shown, w, h);
    // The highlight marks a name that the next typed character will replace.
    if (highlighted && !shown.empty())
        fill(b, {r.left + 4, r.top + 4, std::min(r.left + 5 + w, r.right - 2), r.bottom - 4}, 51, 153, 255);
    g.set_text_color(highlighted ? 0xFFFFFF : 0x000000);
    g.draw_text(b, r.left + 5, r.top + 5, text_font, shown, r.width() - 10, r.height() - 6);
    // The caret follows the shown text and is kept inside the field.
    if (focused && !highlighted) {
        const int x = std::min(r.left + 5 + w, r.right - 4);
        fill(b, {x, r.top + 4, x + 1, r.bottom - 4}, 0, 0, 0);
    }
}

void dialog_window::draw_button(const rect& r, const std::string& label, bool down) {
    bitmap& b = g.back_buffer;
    const std::uint8_t face = down ? 200 : 225;
    fill(b, r, face, face, face);
    frame(b, r, 150);
    g.set_text_color(0x000000);
    // text_center is set only around the label's draw_text and cleared again, so later calls see
    // it off.
    text_center = true;
    g.draw_text(b, r.left, r.top + 5, text_font, label, r.width(), r.height() - 6);
    text_center = false;
}

void dialog_window::draw() {
    bitmap& b = g.back_buffer;
    // Painted back to front: background, caption bar, frame, "Look in" line, list, fields and
    // buttons.
    b.fill(240, 240, 240);
    fill(b, {0, 0, dialog_w, caption_h}, 40, 70, 120);
    frame(b, {0, 0, dialog_w, dialog_h}, 90);
    g.set_text_color(0xFFFFFF);
    g.draw_text(b, margin, 5, bold_font, caption, dialog_w - 2 * margin, caption_h - 6);
    g.set_text_color(0x000000);
    const rect& p = lay.path_line;
    g.draw_text(b, p.left, p.top + 2, text_font, box_word("DialogLookIn", "Look in:"), label_w, row_h);
    const std::string where =
        browser.folder().empty() ? box_word("DialogDrives", "Drives") : platform::shown_path(browser.folder());
    g.draw_text(b, p.left + label_w, p.top + 2, bold_font, fit_from_left(bold_font, where, p.width() - label_w),
                p.width() - label_w, row_h);
    draw_list();
    if (has_fields()) {
        g.set_text_color(0x000000);
        g.draw_text(b, margin, lay.name_field.top + 5, text_font, box_word("DialogFileName", "File name:"), label_w,
                    row_h);
        g.draw_text(b, margin, lay.filter_box.top + 5, text_font, box_word("DialogFileType", "Files of type:"), label_w,
                    row_h);
        draw_field(lay.name_field, name, field_focus, field_focus && name_selected);
        const auto& filters = browser.filters();
        const std::string filter =
            filters.empty() ? box_word("DialogAllFiles", "All files") : filters[browser.filter_index()].name;
        draw_field(lay.filter_box, filter, false, false);
        const int x = lay.filter_box.right - 16, y = lay.filter_box.top + 10;
        // A small triangle, four rows that narrow by one pixel on each side, is drawn only when
        // there is more than one filter to cycle to.
        for (int i = 0; i < 4 && filters.size() > 1; ++i) fill(b, {x + i, y + i, x + 8 - i, y + i + 1}, 60, 60, 60);
    }
    draw_button(lay.ok, box_word("BoxOK", "OK"), pressed == 0);
    draw_button(lay.cancel, box_word("BoxCancel", "Cancel"), pressed == 1);
}

bool register_dialog_class() {
    // Registered once; the result, including a failure, is kept for later calls.
    static const bool registered = register_modal_class(dialog_class, platform::cs::double_clicks);
    return registered;
}

}  // namespace

std::function<void(platform::window_handle)>& drawn_dialog_shown_hook() {
    // One hook shared by every dialog shown and handed to run_modal. It stays empty until a caller
    // assigns it through this reference.
    static std::function<void(platform::window_handle)> hook;
    return hook;
}

std::optional<std::string> show_drawn_file_dialog(const platform::dialog_request& request) {
    using namespace platform;
    if (!register_dialog_class()) return std::nullopt;
    dialog_window d(request);
    // The fonts are set before the first draw measures any text.
    d.text_font.height = 13;
    d.bold_font.height = 13;
    d.bold_font.weight = 700;
    // An unreadable start folder falls back to the drive list, which always opens.
    if (!d.browser.open(start_folder(request.initial_folder))) d.browser.open("");
    // The back buffer must exist before the first draw.
    d.g.back_buffer.create_dib(dialog_w, dialog_h);
    d.draw();
    // An owner that is gone would make the window fail: the dialog then stands alone.
    const window_handle owner = is_window(request.owner) ? request.owner : 0;
    // A click on the owner just after a managed dialog closed could be lost: the file
    // dialogs stay ours alone.
    d.managed = false;
    d.title_height = caption_h;
    run_modal(d, dialog_class, d.caption, owner, drawn_dialog_shown_hook());
    // Empty when the dialog was cancelled or closed, or when its class could not be registered.
    return d.answer;
}

void install_drawn_file_dialogs() { platform::set_dialog_drawer(&show_drawn_file_dialog); }

platform::point drawn_dialog_row_point(platform::window_handle dialog, int visible_row) {
    rect r;
    platform::get_window_rect(dialog, r);
    const layout l = make_layout();
    // Gives the screen point 60 pixels into the list, at the middle of the given visible row; for
    // row 0 that is the window's top plus 56 + 1 + 9. It uses make_layout, the same layout every
    // dialog window holds.
    return {r.left + l.list.left + 60, r.top + l.list.top + 1 + visible_row * row_h + row_h / 2};
}

platform::point drawn_dialog_part_point(platform::window_handle dialog, dialog_part part) {
    rect r;
    platform::get_window_rect(dialog, r);
    const layout l = make_layout();
    // Any part other than OK, Cancel or the filter box maps to the name field.
    const rect& p = part == dialog_part::ok       ? l.ok
                    : part == dialog_part::cancel ? l.cancel
                    : part == dialog_part::filter ? l.filter_box
                                                  : l.name_field;
    return {r.left + (p.left + p.right) / 2, r.top + (p.top + p.bottom) / 2};
}

}  // namespace orvix
