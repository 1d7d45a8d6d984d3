/*
 * Maps property actions and mouse events onto DragDrop members through two tables that the
 * constructor registers. A press builds a drag request and routes it through the window. If a
 * source fills in an icon, start_drag captures the mouse, copies the source into over_event and
 * the "Source" properties, loads the icon and its mask, and saves the pixels under the icon. Moves
 * past the threshold route the reused over_event and move the sprite, repainting its old and new
 * places. Release ends the drag and either tells the source of a click or routes a drop and
 * records the target; drag_active and over_event carry the state from one handler to the next.
 */
#include "graphics/drag_drop_control.h"

#include <cstdlib>

#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/native_window.h"
#include "gfx/gc.h"
#include "platform/window.h"

namespace orvix {

namespace {

using drag_drop_action = bool (DragDrop::*)(const std::string&, const std::string&);
using drag_drop_event = bool (DragDrop::*)(base::event&);

// Each property name is bound to its member in the constructor.
const std::pair<const char*, drag_drop_action> drag_drop_actions[] = {
    {"Visible", &DragDrop::Visible},         {"Engine", &DragDrop::Engine},
    {"HideIcon", &DragDrop::HideIcon},       {"RefreshIcon", &DragDrop::RefreshIcon},
    {"ShowIcon", &DragDrop::ShowIcon},       {"UpdateIcon", &DragDrop::UpdateIcon},
    {"ScreenUpdateIcon", &DragDrop::ScreenUpdateIcon},
};

// Each event type is paired with its handler, registered through set_handler in the constructor.
const std::pair<base::event_type, drag_drop_event> drag_drop_events[] = {
    {base::type_of<base::mousemoveevent>(), &DragDrop::on_mousemove},
    {base::type_of<base::mouseupevent>(), &DragDrop::on_mouseup},
    {base::type_of<base::mousedownevent>(), &DragDrop::on_mousedown},
};

// Hands a record to the routing of the control's window; false when it has none.
bool route(control& c, base::event& e) {
    // The record goes to the native window behind the control's graphics context, whose dispatch
    // decides who sees it.
    native_window* window = native_window_of(c.get_gc());
    if (!window) return false;
    window->dispatch_event(e);
    return true;
}

}  // namespace

DragDrop::DragDrop() {
    for (const auto& [property, handler] : drag_drop_actions) bind(property, handler);
    for (const auto& [type, handler] : drag_drop_events) set_handler(type, handler);
}

// --- actions --------------------------------------------------------------------------------

bool DragDrop::Visible(const std::string&, const std::string& value) {
    // Only "true" sizes the control; any other value leaves it unchanged and still reports
    // success.
    if (value != "true") return true;
    // The drop area is the whole window.
    const std::string window = get("Window");
    auto& manager = control_manager::instance();
    x = 0;
    y = 0;
    // The size is read as text from the Window control named by the own "Window" property; a 640
    // by 480 window gives X 0, Y 0, Width 640, Height 480.
    width = decimal_value(manager.get("Window", window, "Width"));
    height = decimal_value(manager.get("Window", window, "Height"));
    set_int("X", x);
    set_int("Y", y);
    set_int("Width", width);
    set_int("Height", height);
    return true;
}

bool DragDrop::Engine(const std::string&, const std::string& value) {
    if (value != "new") return true;
    // "new" stamps the kept record as a drop event and reads the icon's blend alpha, 50 when
    // "Alpha" yields nothing.
    over_event.type = base::type_of<base::dropevent>();
    alpha = get_int("Alpha", 50);
    return true;
}

bool DragDrop::HideIcon(const std::string&, const std::string&) {
    // With the flag cleared, later moves stop drawing the sprite until ShowIcon sets it again.
    icon_shown = false;
    icon_sprite.restore();
    return false;
}

bool DragDrop::RefreshIcon(const std::string&, const std::string&) {
    icon_sprite.resave();
    return true;
}

bool DragDrop::ShowIcon(const std::string&, const std::string&) {
    icon_shown = true;
    return true;
}

bool DragDrop::UpdateIcon(const std::string&, const std::string&) {
    redraw_icon(false);
    return true;
}

bool DragDrop::ScreenUpdateIcon(const std::string&, const std::string&) {
    redraw_icon(true);
    return true;
}

void DragDrop::redraw_icon(bool to_screen) {
    gc* window = get_window();
    if (!window) return;
    int ix = 0, iy = 0, w = 0, h = 0;
    icon_sprite.get_rect(ix, iy, w, h);
    // Drawn only while the drag runs and shows it: a target that redraws after the drop must
    // not leave an icon behind in the window.
    if (drag_active && icon_shown) icon_sprite.move_to(ix, iy, alpha);
    // ScreenUpdateIcon copies the rectangle out at once; UpdateIcon only marks it for the next
    // paint.
    if (to_screen) window->blit(ix, iy, w, h);
    else window->invalidate_rect(ix, iy, w, h);
}

// --- events ---------------------------------------------------------------------------------

bool DragDrop::on_mousedown(base::event& e) {
    auto& m = base::as<base::mousedownevent>(e);
    // A press while disabled, or during a running drag, starts nothing.
    if (!enabled || drag_active) return true;
    set("Session", "false");
    drag_request request;
    request.type = base::type_of<base::dragevent>();
    request.dragdrop_name = name;
    request.x = m.x;
    request.y = m.y;
    // A double click returns before anything is routed, so it never starts a drag.
    if (m.double_click) return true;
    // The source under the pointer answers.
    if (!route(*this, request)) return true;
    // A source that left the icon empty makes start_drag refuse, and the drag never begins.
    start_drag(request);
    return true;
}

bool DragDrop::start_drag(drag_request& request) {
    // With nothing to drag or no capture, drag_active stays false, so the move and up handlers
    // ignore the pointer.
    if (request.icon.empty() || !capture_mouse()) return false;
    gc* window = get_window();
    // The kept record starts clean, so nothing of an earlier drag (its moved flag, a
    // target it named) reaches this one.
    drag_active = true;
    over_event = drop_request{};
    over_event.type = base::type_of<base::dropevent>();
    over_event.dragdrop_name = name;
    over_event.typ = request.source_typ;
    over_event.name = request.source_name;
    over_event.what = request.source_what;
    // The source is kept where the target and scripts can read it.
    set("Source", request.source_typ + "." + request.source_name);
    set_path("Source.Typ", request.source_typ);
    set_path("Source.Name", request.source_name);
    set_path("Source.What", request.source_what);
    auto& manager = control_manager::instance();
    // -1 means no hot spot, and icon_place then centres the icon on the pointer.
    hotspot_x = hotspot_y = -1;
    const std::string hx = manager.get(request.source_typ, request.source_name, "DragDrop.HotspotX");
    const std::string hy = manager.get(request.source_typ, request.source_name, "DragDrop.HotspotY");
    if (!hx.empty()) hotspot_x = decimal_value(hx);
    if (!hy.empty()) hotspot_y = decimal_value(hy);
    // take_icon must run before icon_place, which reads icon_width and icon_height.
    take_icon(request);
    icon_place(request.x, request.y, icon_x, icon_y);
    icon_shown = true;
    first_move_pending = true;
    press_x = request.x;
    press_y = request.y;
    // A release that comes before any move beyond drag_threshold is then treated as a click.
    past_threshold = false;
    if (window) {
        // The sprite draws into the window's back buffer; save_under keeps the pixels at the first
        // icon place.
        icon_sprite.attach(window->back_buffer, icon_image);
        icon_sprite.save_under(icon_x, icon_y);
    }
    take_mask(request);
    // The first move invalidates this rectangle as the icon's old place.
    last_icon_x = icon_x;
    last_icon_y = icon_y;
    return true;
}

void DragDrop::take_icon(const drag_request& request) {
    // The previous drag's image goes first, so a failed load leaves an empty icon of width and
    // height 0.
    icon_image.release();
    bitmap picture;
    const bitmap* source = request.icon_bitmap;
    // Any icon other than "bitmap" is a Bitmap control's Name, and its "File" property names the
    // picture to load.
    if (request.icon != "bitmap") {
        // A missing file leaves the icon empty; the image cache has said so.
        picture.load(control_manager::instance().get("Bitmap", request.icon, "File"));
        source = &picture;
    }
    if (source && !source->empty()) {
        // The picture is copied into the control's own image: the local one dies with this call,
        // and a source's bitmap need only outlive the drag.
        icon_image.create(source->width(), source->height());
        icon_image.copy_from(*source);
    }
    icon_width = icon_image.width();
    icon_height = icon_image.height();
}

void DragDrop::take_mask(const drag_request& request) {
    mask_image.release();
    // A "bitmap" icon takes the source's mask pointer as it is, null included.
    if (request.icon == "bitmap") {
        icon_sprite.set_mask(request.mask_bitmap);
        return;
    }
    auto& manager = control_manager::instance();
    // The Bitmap control's "Alpha" names another Bitmap control whose file is the mask; without it
    // there is no mask.
    const std::string mask_control = manager.get("Bitmap", request.icon, "Alpha");
    if (mask_control.empty()) {
        icon_sprite.set_mask(nullptr);
        return;
    }
    mask_image.load(manager.get("Bitmap", mask_control, "File"));
    // A mask that fails to load leaves the sprite unmasked rather than holding an empty image.
    icon_sprite.set_mask(mask_image.empty() ? nullptr : &mask_image);
}

void DragDrop::icon_place(int px, int py, int& ix, int& iy) const {
    // Example: a 32 by 32 icon with the pointer at (100, 50) goes to (84, 34) without a hot spot,
    // and to (96, 44) with hot spot (4, 6).
    ix = hotspot_x < 0 ? px - icon_width / 2 : px - hotspot_x;
    iy = hotspot_y < 0 ? py - icon_height / 2 : py - hotspot_y;
}

void DragDrop::end_drag() {
    // The sprite is hidden before the blit, so the restored background is what reaches the screen.
    drag_active = false;
    release_mouse();
    icon_sprite.hide();
    if (gc* window = get_window()) window->blit(icon_x, icon_y, icon_width, icon_height);
}

bool DragDrop::on_mousemove(base::event& e) {
    auto& m = base::as<base::mousemoveevent>(e);
    if (!drag_active) return true;
    // The button came up where we did not see it: the drag ends without a drop.
    if (m.button == base::button_none) {
        end_drag();
        return true;
    }
    // Until the pointer leaves the press by more than drag_threshold on one axis, moves do
    // nothing; from a press at (10, 10), (14, 13) stays a click, (15, 10) starts the drag.
    if (!past_threshold) {
        if (std::abs(m.x - press_x) <= drag_threshold && std::abs(m.y - press_y) <= drag_threshold) return true;
        past_threshold = true;
    }
    // An icon that would leave the window at the top or left stays where it is.
    if (!hit_test(m.x, m.y)) return true;
    int ix = 0, iy = 0;
    icon_place(m.x, m.y, ix, iy);
    if (ix < 0 || iy < 0) return true;
    // over_event is one record reused by every move, so its flags are set afresh each time; typ,
    // name, what and command that targets wrote stay in it.
    over_event.x = m.x;
    over_event.y = m.y;
    icon_x = ix;
    icon_y = iy;
    over_event.reserved = false;
    over_event.dragging = true;
    over_event.moved = true;
    over_event.over = true;
    over_event.dropped = false;
    over_event.icon_shown = icon_shown;
    over_event.second_pass = false;
    over_event.pass_again = false;
    // first_over is true only on the first move past the threshold after start_drag.
    over_event.first_over = first_move_pending;
    first_move_pending = false;
    // A target's answer stays in over_event and reaches the drop in on_mouseup.
    route(*this, over_event);
    if (icon_shown) icon_sprite.move_to(icon_x, icon_y, alpha);
    if (gc* window = get_window()) {
        // Invalidating both places repaints the old icon spot away; the blit pushes the new place
        // to the screen at once.
        window->invalidate_rect(last_icon_x, last_icon_y, icon_width, icon_height);
        window->invalidate_rect(icon_x, icon_y, icon_width, icon_height);
        window->blit(icon_x, icon_y, icon_width, icon_height);
    }
    last_icon_x = icon_x;
    last_icon_y = icon_y;
    return true;
}

bool DragDrop::on_mouseup(base::event& e) {
    auto& m = base::as<base::mouseupevent>(e);
    if (!drag_active) return true;
    // Capture is released and the icon gone before any target handles the drop.
    end_drag();
    drop_request drop;
    drop.type = base::type_of<base::dropevent>();
    drop.dragdrop_name = name;
    drop.x = m.x;
    drop.y = m.y;
    // typ, name and what start as the source's in start_drag, and a target's drag-over answer
    // overwrites them; the drop carries whichever came last.
    drop.typ = over_event.typ;
    drop.name = over_event.name;
    drop.what = over_event.what;
    drop.moved = over_event.moved;
    drop.dropped = true;
    drop.icon_shown = icon_shown;
    // Below the threshold no move was routed, so drop.name still names the source, which
    // tell_source_of_click looks up.
    if (!past_threshold) {
        drop.moved = false;
        tell_source_of_click(drop);
        return true;
    }
    route(*this, drop);
    finish_drop(drop);
    return true;
}

void DragDrop::tell_source_of_click(drop_request& drop) {
    // The source is found by name alone; a missing control, or one without a drop handler, hears
    // nothing.
    control* source = control_manager::instance().find_control(drop.name);
    if (!source) return;
    // The source's handler is called directly rather than routed, so no target sees this record.
    if (auto handler = source->get_handler(drop.type)) (source->*handler)(drop);
}

void DragDrop::finish_drop(drop_request& drop) {
    if (!drop.typ.empty() && !drop.name.empty()) {
        set("Session", "true");
        set("Target", drop.typ + "." + drop.name);
        set_path("Target.Typ", drop.typ);
        set_path("Target.Name", drop.name);
        set_path("Target.What", drop.what);
    }
    // The command reads "Source" and "Target" of this control.
    if (!drop.command.empty()) send(drop.command, name);
    // A drop over the own window ends here; otherwise the source is told through its
    // "DragDropNoTarget" property.
    if (pointer_over_own_window()) return;
    const std::string source_typ = get_path("Source.Typ");
    const std::string source_name = get_path("Source.Name");
    if (!source_typ.empty() && !source_name.empty())
        control_manager::instance().set(source_typ, source_name, "DragDropNoTarget", "true");
}

bool DragDrop::pointer_over_own_window() {
    // Any failed lookup counts as not over the own window, so the source then gets
    // "DragDropNoTarget".
    control* window_control = control_manager::instance().find_control(get("Window"));
    if (!window_control) return false;
    native_window* window = native_window_of(window_control);
    platform::point pointer;
    if (!window || !platform::get_cursor_pos(pointer)) return false;
    return platform::window_from_point(pointer) == window->handle;
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("DragDrop", orvix::DragDrop);
