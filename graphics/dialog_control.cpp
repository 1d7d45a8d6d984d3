#include "graphics/dialog_control.h"

#include <iostream>
#include <set>
#include <vector>

#include "core/log_line.h"
#include "core/skin_names.h"
#include "framework/blender.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/native_window.h"
#include "framework/window_control.h"
#include "framework/window_map.h"
#include "framework/window_procedure.h"
#include "gfx/bitmap.h"
#include "platform/window.h"

namespace orvix {

namespace {

using dialog_action = bool (Dialog::*)(const std::string&, const std::string&);

const std::pair<const char*, dialog_action> dialog_actions[] = {
    {"Visible", &Dialog::Visible},
    {"Prepare", &Dialog::Prepare},
    {"Close", &Dialog::Close},
    {"Blend", &Dialog::Blend},
};

constexpr const char* frame_scene = skin::S_Dialog;
// Frames larger than this are shown at once: a fade would take too long to draw.
constexpr int max_blend_width = 1000, max_blend_height = 700;

// The Window control named by a scene's "Window" property, or null.
Window* scene_window(const std::string& scene) {
    return window_control(control_manager::instance().get("Szene", scene, "Window"));
}

void prepare_scenes(const std::string& scene) {
    auto& manager = control_manager::instance();
    manager.set("Szene", frame_scene, "Visible", "prepare");
    manager.set("Szene", scene, "Visible", "prepare");
}

// Copies a window's back buffer into `picture`, whose top-left lies at the screen point
// `origin`; parts outside the picture are cut off.
void paste_at_screen(bitmap& picture, platform::point origin, platform::window_handle handle,
                     const bitmap& back_buffer) {
    platform::rect r;
    if (!platform::get_window_rect(handle, r)) return;
    const int dx = r.left - origin.x, dy = r.top - origin.y;
    const int sx = dx < 0 ? -dx : 0, sy = dy < 0 ? -dy : 0;
    picture.copy_rect(back_buffer, dx + sx, dy + sy, back_buffer.width() - sx, back_buffer.height() - sy, sx, sy);
}

// What our windows show on the screen where `picture` lies (its top-left at `origin`),
// composed back to front from their back buffers, each top-level window followed by its
// children; the desktop stays black.
void capture_screen(bitmap& picture, platform::point origin) {
    const std::vector<platform::window_handle> front_to_back = platform::top_level_windows();
    const std::set<platform::window_handle> surfaces(front_to_back.begin(), front_to_back.end());
    // A popup's owner is its parent too, but the popup is a surface of its own.
    auto surface_of = [&](platform::window_handle handle) {
        while (handle && !surfaces.count(handle)) handle = platform::get_parent(handle);
        return handle;
    };
    for (auto top = front_to_back.rbegin(); top != front_to_back.rend(); ++top) {
        if (!platform::is_window_visible(*top)) continue;
        for (const auto& [handle, window] : window_map()) {
            if (surface_of(handle) != *top || !platform::is_window_visible(handle)) continue;
            paste_at_screen(picture, origin, handle, window->gc.back_buffer);
        }
    }
}

}  // namespace

Dialog::Dialog() {
    for (const auto& [property, handler] : dialog_actions) bind(property, handler);
    bind("Engine", &control::accept_action);
    bind("Open", &control::accept_action);
    set_handler(base::type_of<base::mouseupevent>(), &Dialog::on_mouseup);
    set_handler(base::type_of<base::mousedownevent>(), &Dialog::on_mousedown);
    set_handler(base::type_of<base::mousemoveevent>(), &Dialog::on_mousemove);
}

Window* Dialog::dialog_window() { return window_control(get("Window")); }

// --- actions --------------------------------------------------------------------------------

bool Dialog::Prepare(const std::string&, const std::string& value) {
    prepare_scenes(value);
    return true;
}

bool Dialog::Visible(const std::string&, const std::string& value) {
    Window* dialog = dialog_window();
    if (!dialog) return false;
    // The scene already shown is a switch: it closes the dialog.
    if (!current_scene.empty()) {
        if (!hide_current(*dialog)) return false;
        if (current_scene == value) {
            current_scene.clear();
            set("Current", "false");
            return false;
        }
    }
    update_windows();
    current_scene = value;
    set("Current", value);
    prepare_scenes(value);
    Window* content = scene_window(value);
    if (!content) return false;
    // A border of 15 around the content.
    auto resize = base::make<base::resizeevent>();
    resize.width = content->width + 30;
    resize.height = content->height + 30;
    resize.flag_a = 0;
    resize.flag_b = 1;
    resize.cause = skin::W_Dialog;
    dialog->native.dispatch(resize);
    place();
    control_manager::instance().set("Szene", value, "Status", "show");
    Blend("Blend", value);
    return true;
}

bool Dialog::Close(const std::string&, const std::string& value) {
    if (value != current_scene) return false;
    Window* dialog = dialog_window();
    if (!dialog) return false;
    if (!current_scene.empty()) {
        if (!hide_current(*dialog)) return false;
        current_scene.clear();
        set("Current", "false");
    }
    return true;
}

bool Dialog::hide_current(Window& dialog) {
    dialog.set_visible("Visible", "false");
    Window* shown = scene_window(current_scene);
    if (!shown) return false;
    shown->set_visible("Visible", "false");
    return true;
}

bool Dialog::Blend(const std::string&, const std::string& value) {
    Window* content = scene_window(value);
    Window* frame = scene_window(frame_scene);
    if (!content || !frame) return false;
    try {
        // Load failures are seen by blend_pictures, before it calls anything.
        control* scene = control_manager::instance().find_control(value);
        const std::string plugin = scene ? scene->get("Blender") : std::string();
        if (plugin.empty() || frame->native.width > max_blend_width || frame->native.height > max_blend_height) {
            show_unblended(*content, *frame);
            return true;
        }
        // The old picture: what the screen shows where the frame is.
        gc& target = frame->native.gc;
        const int w = target.back_buffer.width(), h = target.back_buffer.height();
        bitmap old_picture;
        old_picture.create_dib(w, h);
        platform::point origin{0, 0};
        platform::client_to_screen(frame->native.handle, origin);
        capture_screen(old_picture, origin);
        // The new picture: the frame with the content pasted at its place. It goes into
        // the frame's back buffer, which ends the fade holding it.
        bitmap new_picture;
        new_picture.create(w, h);
        new_picture.copy_from(target.back_buffer);
        new_picture.paste(content->native.gc.back_buffer, content->x, content->y);
        target.back_buffer.copy_from(new_picture);
        // Once the pointer has left, the roll-over fades by 20 a tick, then the button turns passive.
        const bool blended = blend_pictures(plugin, scene->get_map("Blender"), old_picture, target,
                                            [&] { frame->set_visible("Visible", "show"); });
        if (!blended) {
            show_unblended(*content, *frame);
            return true;
        }
        // The frame already ends on the new picture.
        content->set_visible("Visible", "true");
    } catch (...) {
        log_line("dialog blend of " + value + " failed: " + current_failure());
        show_unblended(*content, *frame);
    }
    return true;
}

void Dialog::show_unblended(Window& content, Window& frame) {
    std::cout << "szene blender crashed " << std::endl;
    content.set_visible("Visible", "show");
    frame.set_visible("Visible", "show");
}

// --- placement ------------------------------------------------------------------------------

void Dialog::place() {
    Window* dialog = dialog_window();
    if (!dialog) return;
    Window* parent = window_control(dialog->get("Parent"));
    if (!parent) return;
    // The dialog is centred on its parent.
    const native_window& p = parent->native;
    int to_x = (p.width / 2 - dialog->native.width / 2) + p.x;
    int to_y = (p.height / 2 - dialog->native.height / 2) + p.y;
    // Only both offsets together move the dialog off the centre.
    if (control* scene = control_manager::instance().find_control(current_scene)) {
        const std::string dx = scene->get_path("Dialog.X"), dy = scene->get_path("Dialog.Y");
        if (!dx.empty() && !dy.empty()) {
            to_x = p.x + decimal_value(dx);
            to_y = p.y + decimal_value(dy);
        }
    }
    move_dialog(*dialog, to_x, to_y);
}

void Dialog::move_dialog(Window& dialog, int to_x, int to_y) {
    platform::set_window_pos(dialog.native.handle, to_x, to_y, 0, 0, platform::swp::no_size);
    platform::update_window(dialog.native.handle);
    dialog.set_int("X", to_x);
    dialog.set_int("Y", to_y);
    layout();
    dialog.native.x = to_x;
    dialog.native.y = to_y;
}

// --- dragging -------------------------------------------------------------------------------

bool Dialog::on_mousedown(base::event& e) {
    // Wherever it lands: every mouse-down that reaches the dialog starts a drag.
    auto& m = base::as<base::mousedownevent>(e);
    dragging = true;
    grab_x = m.x;
    grab_y = m.y;
    return true;
}

bool Dialog::on_mousemove(base::event& e) {
    if (!dragging) return true;
    auto& m = base::as<base::mousemoveevent>(e);
    // The button was let go outside the window.
    if (m.button == base::button_none) {
        dragging = false;
        return true;
    }
    Window* dialog = dialog_window();
    if (!dialog) return true;
    // Event points are relative to the window, so the grab point stays under the pointer.
    const int to_x = decimal_value(dialog->get("X")) + (m.x - grab_x);
    const int to_y = decimal_value(dialog->get("Y")) + (m.y - grab_y);
    move_dialog(*dialog, to_x, to_y);
    return true;
}

bool Dialog::on_mouseup(base::event&) {
    dragging = false;
    return true;
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("Dialog", orvix::Dialog);
