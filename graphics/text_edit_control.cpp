#include "graphics/text_edit_control.h"

#include "core/process_values.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/message_box.h"
#include "framework/native_window.h"
#include "gfx/edit_box.h"

namespace orvix {

namespace {

using namespace platform;

constexpr std::size_t buffer_size = 2048;  // the text and its terminating zero

// The one in-place edit of the process.
struct edit_state {
    std::string buffer;
    bool open = false;
    bool done = false;
    bool cancelled = false;
    int limit = 255;
    bool multi_line = false;
    char previous = 0;
    window_handle previous_focus = 0;
    window_handle window = 0;
    window_procedure system_proc = nullptr;
    const font* shared_font = nullptr;  // of the TextEdit control that last got "Engine" "new"
    std::string filter;
    std::string exclusion;
    std::string always_allowed = "\b\x01\x16";  // Backspace, Ctrl+A, Ctrl+V
    rect format;
};

edit_state& edit() {
    static edit_state state;
    return state;
}

// At most 2047 bytes, not ending inside a UTF-8 sequence.
std::string fit_buffer(const std::string& text) {
    if (text.size() < buffer_size) return text;
    std::size_t n = buffer_size - 1;
    std::size_t back = n;
    while (back > 0 && n - back < 3 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
    if (back < n && (static_cast<unsigned char>(text[back]) & 0xC0) == 0xC0) n = back;
    return text.substr(0, n);
}

void read_text() {
    char text[buffer_size];
    const lresult n = send_message(edit().window, edit_box::em::get_text, buffer_size, reinterpret_cast<lparam>(text));
    edit().buffer.assign(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void finish(bool cancelled) {
    read_text();
    edit().done = true;
    edit().cancelled = cancelled;
}

// A copy of the edit class under the control's own name. Our window system keeps classes for
// the life of the process, so a class made by an earlier edit is used again.
bool register_edit_class(const std::string& class_name) {
    if (!edit_box::register_class()) return false;
    window_class cls = edit_box::system_class();
    edit().system_proc = cls.procedure;
    cls.name = class_name;
    cls.procedure = &TextEdit::edit_proc;
    cls.background = 0;
    return register_class(cls) || class_registered(class_name);
}

// Whether the control's filters keep a typed or pasted byte out.
bool refused(char c) {
    const edit_state& e = edit();
    if (!e.filter.empty() && e.filter[0] != '*' && e.filter.find(c) == std::string::npos) return true;
    return !e.exclusion.empty() && e.exclusion[0] != '*' && e.exclusion.find(c) != std::string::npos;
}

// A press of either button that lands outside the box.
bool pressed_outside(const message& m) {
    const bool press = m.id == msg::left_down || m.id == msg::left_double || m.id == msg::right_down ||
                       m.id == msg::right_double;
    return press && window_from_point(m.cursor) != edit().window;
}

// Clears the edit's process-wide marks however "Get" ends.
struct open_edit {
    open_edit() { edit().open = true; }
    ~open_edit() {
        dispatch_blocked = false;
        if (edit().window) destroy_window(edit().window);
        edit().window = 0;
        edit().open = false;
    }
};

}  // namespace

TextEdit::TextEdit() {
    bind("Visible", &control::accept_action);
    bind("Engine", &TextEdit::Engine);
    bind("Get", &TextEdit::Get);
}

TextEdit::~TextEdit() {
    if (edit().shared_font == edit_font.get()) edit().shared_font = nullptr;
}

// --- actions --------------------------------------------------------------------------------

bool TextEdit::Engine(const std::string&, const std::string& value) {
    if (value == "new") {
        edit_font = std::make_unique<font>();
        const std::string size = get_path("Font.Size");
        edit_font->height = size.empty() ? 16 : decimal_value(size);
        edit_font->face = get_path("Font.Name");
        if (edit_font->face.empty()) edit_font->face = "Arial";
        edit_font->create();
        edit().shared_font = edit_font.get();
    } else if (value == "delete") {
        // The other TextEdit controls must not keep the font that goes now.
        if (edit().shared_font == edit_font.get()) edit().shared_font = nullptr;
        edit_font.reset();
    }
    return true;
}

bool TextEdit::Get(const std::string&, const std::string& value) {
    edit_state& e = edit();
    // One edit at a time: a "Get" that arrives while one is open is refused.
    if (e.open) {
        set("Text", "");
        return false;
    }
    e.buffer = fit_buffer(value);
    const std::string class_name = "EDIT[" + name + "]";
    if (!register_edit_class(class_name)) throw "cannot register child window";
    layout();
    e.format = {0, 0, width, height};
    control* parent_control = control_manager::instance().get_control("Window", get("Relativ"));
    const native_window* parent = parent_control ? native_window_of(parent_control) : nullptr;
    if (!parent || !is_window(parent->handle)) {
        result.clear();
        set("Text", "");
        return false;
    }
    e.multi_line = get("MultiLine") == "true";
    const std::uint32_t style =
        ws::child | (e.multi_line ? edit_box::es::multi_line | edit_box::es::auto_vscroll |
                                        edit_box::es::auto_hscroll | edit_box::es::want_return
                                  : edit_box::es::auto_hscroll);
    e.filter = get("TextFilter");
    e.exclusion = get("TextFilterNot");
    e.limit = get_int("TextLimit", 255);
    e.previous = 0;
    // The focus to give back is the one from before the box took it.
    open_edit guard;
    e.previous_focus = get_focus();
    e.done = false;
    e.cancelled = false;
    e.window = create_window(0, class_name, "", style, x, y, width, height, parent->handle);
    if (!e.window) {
        result.clear();
        set("Text", "");
        return false;
    }
    show_window(e.window, show_command::show);
    update_window(e.window);
    set("Relativ", "");
    // The release of the click that opened the edit must not end it.
    dispatch_blocked = true;
    message pending;
    while (key_down(vk::left_button)) {
        peek_message(pending, 0, false);
        sleep_milliseconds(100);
    }
    // Runs until the edit is finished or cancelled.
    run_loop();
    dispatch_blocked = false;
    set_focus(e.previous_focus);
    result = e.cancelled ? std::string() : e.buffer;
    set("Text", result);
    // The guard destroys the box.
    return true;
}

void TextEdit::run_loop() {
    edit_state& e = edit();
    message m;
    for (;;) {
        // A quit ends the edit as a cancel and is posted again for the outer loop.
        if (!get_message(m)) {
            post_quit_message(quit_code());
            e.cancelled = true;
            return;
        }
        translate_message(m);
        dispatch_message(m);
        if (pressed_outside(m)) {
            finish(false);
            return;
        }
        if (e.done) return;
        // The box went with its window: nothing was accepted.
        if (!is_window(e.window)) {
            e.cancelled = true;
            return;
        }
    }
}

lresult TextEdit::edit_proc(window_handle window, unsigned message, wparam w, lparam l) {
    edit_state& e = edit();
    window_procedure system = e.system_proc ? e.system_proc : &edit_box::procedure;
    switch (message) {
    case msg::create: {
        system(window, message, w, l);
        e.window = window;
        set_focus(window);
        send_message(window, edit_box::em::set_font, reinterpret_cast<wparam>(e.shared_font), 1);
        send_message(window, edit_box::em::set_text, 0, reinterpret_cast<lparam>(e.buffer.c_str()));
        send_message(window, edit_box::em::set_selection, 0, -1);
        send_message(window, edit_box::em::set_format_rect, 0, reinterpret_cast<lparam>(&e.format));
        send_message(window, edit_box::em::limit_text, static_cast<wparam>(e.limit > 0 ? e.limit : 0), 0);
        return 1;
    }
    case msg::key_down:
        if (w == vk::return_key && !e.multi_line) finish(false);
        if (w == vk::escape) finish(true);
        break;
    case msg::character: {
        const char c = static_cast<char>(w & 0xFF);
        if (e.always_allowed.find(c) != std::string::npos) break;
        if (e.multi_line && e.previous == '\r' && c == '\r')
            finish(false);
        else
            e.previous = c;
        if (refused(c)) return 1;
        break;
    }
    case edit_box::em::paste: {
        clipboard_content pasted = clipboard_text();
        // Data that is no text, pasted as it is, would only be a wrong address or name; a program
        // that holds the clipboard and did not send it leaves nothing to paste.
        if (pasted.state == clipboard_state::unusable || pasted.state == clipboard_state::no_answer) {
            message_box(get_parent(window),
                        pasted.state == clipboard_state::unusable ? "ClipboardNoText" : "ClipboardNoAnswer",
                        buttons_ok);
            set_focus(window);
            return 0;
        }
        if (pasted.state != clipboard_state::text) return 0;
        // A pasted text passes the same filters as typed characters.
        std::string text = std::move(pasted.text);
        std::erase_if(text, refused);
        return system(window, edit_box::em::replace_selection, 0, reinterpret_cast<lparam>(text.c_str()));
    }
    default: break;
    }
    return system(window, message, w, l);
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("TextEdit", orvix::TextEdit);
