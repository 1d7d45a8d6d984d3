// The Window control: class registration, creation of its window and the visibility steps.
#include "framework/window_control.h"

#include <iostream>

#include "core/skin_names.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/layout.h"
#include "core/process_values.h"
#include "framework/window_map.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace orvix {

namespace {

using window_action = bool (Window::*)(const std::string&, const std::string&);

// Each pair is bound in the constructor, so these six property names run the matching members.
const std::pair<const char*, window_action> window_actions[] = {
    {"Engine", &Window::Engine},
    {"Command", &Window::Command},
    {"SetFokus", &Window::SetFokus},
    {"Startup", &Window::Startup},
    {"Impressum", &Window::Impressum},
    {"ChangeBorderMask", &Window::ChangeBorderMask},
};

}  // namespace

Window::Window() {
    for (const auto& [property, handler] : window_actions) bind(property, handler);
    // The scene tells its window "Szene" = "finished"; nothing to do here.
    bind("Szene", &control::accept_action);
}

// Returns null for a null pointer and for any control that is not a Window.
Window* as_window(control* c) { return dynamic_cast<Window*>(c); }

// An empty name returns null without a lookup; otherwise the "Window" control of that name is
// looked up and cast.
Window* window_control(const std::string& name) {
    if (name.empty()) return nullptr;
    return as_window(control_manager::instance().get_control("Window", name));
}

// Properties other than "Visible" are ignored. "create" acts only once; a thrown std::string or
// const char* is printed and swallowed, while other exception types pass on. "show" shows the
// window without any checks. "true" does nothing before creation, and for a child it re-runs the
// layout and reloads the outline first.
void Window::set_visible(const std::string& property, const std::string& value) {
    if (property != "Visible") return;
    if (value == "create") {
        if (created()) return;
        native.parent_name = get("Parent");
        // A window that cannot be made is reported; the scene goes on without it.
        try {
            if (top_level()) create_top();
            else create_child();
        } catch (const std::string& text) {
            std::cout << text << std::endl;
        } catch (const char* text) {
            std::cout << text << std::endl;
        }
    } else if (value == "false") {
        if (!created()) return;
        // Hiding a child clears the startup_pending flag that Engine "new" sets.
        if (!top_level()) native.startup_pending = false;
        native.hide();
    } else if (value == "prepare") {
        if (created() && !top_level()) prepare_child();
    } else if (value == "adjust") {
        // "adjust" re-reads the four geometry properties, resizes a popup and moves the native
        // window, without checking created().
        read_geometry();
        resize_popup();
        move_to(x, y);
    } else if (value == "screenupdate") {
        // Copies the whole back buffer to the window at (0, 0) as it is, without drawing it again.
        platform::blit_to_window(native.handle, native.gc.back_buffer.view(), 0, 0, width, height, 0, 0);
    } else if (value == "show") {
        native.show();
    } else if (value == "true") {
        if (!created()) return;
        if (!top_level()) {
            prepare_child();
            load_outline(get("BorderMask"));
        }
        native.show();
    }
}

// The position comes from centring or from X and Y. The string thrown when there is no parent
// window is caught in set_visible. After creation the geometry is written back, so the properties
// hold the computed centre position. created is set last.
void Window::create_child() {
    width = get_decimal("Width");
    height = get_decimal("Height");
    Window* parent_control = window_control(native.parent_name);
    native.parent = parent_control ? &parent_control->native : nullptr;
    if (get("Center") == "true") {
        center_in_parent();
    } else {
        x = get_decimal("X");
        y = get_decimal("Y");
    }
    native.title = get("Title");
    native.popup = get("Style") == "Popup";
    native.flags = 3;
    native.maximized = false;
    native.restore_x = native.restore_y = 0;
    // A child needs its parent's window.
    if (!native.parent) throw std::string("cannot create child window");
    create_child_window(x, y, width, height, native, *native.parent);
    native.x = x;
    native.y = y;
    native.width = width;
    native.height = height;
    write_geometry();
    load_outline(get("BorderMask"));
    native.created = true;
}

// create_top_window may change native x and y, so they are copied back before the properties are
// written. created is set before the outline is loaded and Startup runs.
void Window::create_top() {
    // An absent or negative position is centred on the screen.
    const std::string tx = get("X"), ty = get("Y");
    x = tx.empty() ? -1 : decimal_value(tx);
    y = ty.empty() ? -1 : decimal_value(ty);
    native.title = get("Title");
    width = get_decimal("Width");
    height = get_decimal("Height");
    native.parent = nullptr;
    native.flags = 3;
    native.maximized = false;
    native.restore_x = native.restore_y = 0;
    native.x = x;
    native.y = y;
    create_top_window(x, y, width, height, native);
    x = native.x;
    y = native.y;
    native.width = width;
    native.height = height;
    write_geometry();
    native.created = true;
    load_outline(get("BorderMask"));
    Startup("Visible", "create");
}

// The layout object lives in its own block, so it is finished before read_geometry reads the
// properties it may have rewritten. Only the quick-tip popup is resized here.
void Window::prepare_child() {
    // The layout may rewrite the four geometry properties.
    {
        orvix::layout evaluator(*this);
        evaluator.apply();
    }
    read_geometry();
    if (native.popup && name == skin::W_QuickTip) resize_popup();
    move_to(x, y);
}

void Window::read_geometry() {
    x = get_decimal("X");
    y = get_decimal("Y");
    width = get_decimal("Width");
    height = get_decimal("Height");
    // "Center" overrides the X and Y just read.
    if (get("Center") == "true") center_in_parent();
}

void Window::center_in_parent() {
    // A top-level window has nothing to be centred in.
    Window* parent_control = window_control(get("Parent"));
    if (!parent_control) return;
    // The parent's native size is used with integer division. Example: parent 801×600 and window
    // 300×200 give (250, 200).
    x = parent_control->native.width / 2 - width / 2;
    y = parent_control->native.height / 2 - height / 2;
}

// A popup window takes the size of its properties, with a new back buffer.
void Window::resize_popup() {
    // Non-popups are left unchanged. For a popup the back buffer is recreated at the new size
    // before the window is sized, and then the native size is updated.
    if (!native.popup) return;
    native.gc.back_buffer.create_dib(width, height);
    platform::set_window_pos(native.handle, 0, 0, width, height, platform::swp::no_move);
    native.width = width;
    native.height = height;
}

// Only the native position changes; the control's x and y and the X and Y properties stay as they
// were.
void Window::move_to(int to_x, int to_y) {
    platform::set_window_pos(native.handle, to_x, to_y, 0, 0, platform::swp::no_size);
    native.x = to_x;
    native.y = to_y;
}

void Window::write_geometry() {
    set_int("X", x);
    set_int("Y", y);
    set_int("Width", width);
    set_int("Height", height);
}

// An empty file name leaves the window as it is; otherwise the mask is loaded and then applied to
// the window handle.
void Window::load_outline(const std::string& file) {
    if (file.empty()) return;
    native.gc.load_border_mask(file);
    native.gc.apply_border_mask(native.handle);
}

// Values other than "new" are ignored. "new" registers this control as the native window's owner,
// reads the minimum size and marks the start-up as pending.
bool Window::Engine(const std::string& property, const std::string& value) {
    if (value == "new") {
        native.set_owner(this);
        native.min_width = get_decimal("MinWidth");
        native.min_height = get_decimal("MinHeight");
        native.startup_pending = true;
    }
    return true;
}

ORVIX_REGISTER_CONTROL_CLASS("Window", Window);

}  // namespace orvix
