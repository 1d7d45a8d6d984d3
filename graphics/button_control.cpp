/*
 * Drives a Button through its state pictures: `State` places the named Bitmap control on the
 * button's rectangle and window, shows it, and copies it to the screen. A mouse-down inside shows
 * "Aktiv", runs the functions and pauses; in "switch" mode it instead runs the current state's
 * list. A mouse-up returns the button to "Passiv" when "Reset" is on. Entering the button shows
 * "RollOver"; after the pointer leaves, command events fade it into the resting picture, and
 * `wants_ticks` tells when they are needed.
 */
#include "graphics/button_control.h"

#include "core/process_values.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "gfx/gc.h"
#include "graphics/bitmap_control.h"
#include "platform/window.h"

namespace orvix {

namespace {

using button_action = bool (Button::*)(const std::string&, const std::string&);
using button_event = bool (Button::*)(base::event&);

const std::pair<const char*, button_action> button_actions[] = {
    {"Visible", &Button::Visible},
    {"State", &Button::State},
    {"Engine", &Button::Engine},
    {"SetText", &Button::SetText},
};

const std::pair<base::event_type, button_event> button_events[] = {
    {base::type_of<base::mouseupevent>(), &Button::on_mouseup},
    {base::type_of<base::commandevent>(), &Button::on_command},
    {base::type_of<base::mousemoveevent>(), &Button::on_mousemove},
    {base::type_of<base::mousedownevent>(), &Button::on_mousedown},
    {base::type_of<base::resizeevent>(), &Button::on_resize},
    {base::type_of<base::dropevent>(), &Button::on_drop},
};

const char* const state_names[] = {"Aktiv", "Passiv", "RollOver"};

// How long a pressed picture stays up after a click.
constexpr unsigned pressed_pause_ms = 100;

void set_bitmap(const std::string& name, const std::string& property, const std::string& value) {
    control_manager::instance().set("Bitmap", name, property, value);
}

// The surface of a state's Bitmap control, created when needed; null when there is none.
const bitmap* surface_of(const std::string& name) {
    auto* picture = dynamic_cast<Bitmap*>(control_manager::instance().get_control("Bitmap", name));
    return picture ? &picture->surface : nullptr;
}

}  // namespace

Button::Button() {
    for (const auto& [property, handler] : button_actions) bind(property, handler);
    for (const auto& [type, handler] : button_events) set_handler(type, handler);
    set_handler(base::type_of<base::keyupevent>(), &control::accept_event);
    tick_need = static_cast<tick_query>(&Button::wants_ticks);
}

std::string Button::state_bitmap(const std::string& state_name) const {
    const std::string prefix = get("Prefix");
    // With "Prefix" = "State.Down" and state "Aktiv" the path is "State.Down.Aktiv"; with no
    // prefix it is "Aktiv" alone.
    return get_path(prefix.empty() ? state_name : prefix + "." + state_name);
}

// --- actions --------------------------------------------------------------------------------

bool Button::Visible(const std::string&, const std::string& value) {
    // "prevert" lets the next mouse-down inside pass without effect, "true" re-applies the current
    // state, and "screenupdate" copies the button's rectangle to the screen.
    if (value == "prevert") {
        prevert = true;
    } else if (value == "true") {
        control_manager::instance().set(typ, name, "State", state);
    } else if (value == "screenupdate") {
        if (gc* window = get_window()) window->blit(x, y, width, height);
    }
    return true;
}

bool Button::State(const std::string&, const std::string& value) {
    state = value;
    const std::string picture = state_bitmap(value);
    // Place and window are written before "Visible", so the picture appears at the button and is
    // then copied straight to the screen.
    set_bitmap(picture, "X", std::to_string(x));
    set_bitmap(picture, "Y", std::to_string(y));
    set_bitmap(picture, "Window", get("Window"));
    set_bitmap(picture, "Visible", "true");
    set_bitmap(picture, "Visible", "screenupdate");
    invalidate();
    return true;
}

bool Button::Engine(const std::string&, const std::string& value) {
    if (value != "new") return true;
    // Creates the resting picture's control.
    const std::string picture = state_bitmap("Passiv");
    set_bitmap(picture, "Visible", "false");
    control_manager& manager = control_manager::instance();
    set_int("Width", decimal_value(manager.get("Bitmap", picture, "Width")));
    set_int("Height", decimal_value(manager.get("Bitmap", picture, "Height")));
    layout();
    if (get("Reset").empty()) set("Reset", "on");
    return true;
}

bool Button::SetText(const std::string&, const std::string& value) {
    // Every state picture gets the text, so changing state keeps the label; redrawing the stored
    // or current state then shows it.
    for (const char* state_name : state_names) set_bitmap(state_bitmap(state_name), "SetText", value);
    // A button whose state was never written keeps showing the one it has.
    const std::string stored = get("State");
    State("State", stored.empty() ? state : stored);
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool Button::on_mousedown(base::event& e) {
    auto& m = base::as<base::mousedownevent>(e);
    if (!hit_test(m.x, m.y)) return true;
    // The flag works once: it is cleared by the mouse-down it swallows.
    if (prevert) {
        prevert = false;
        return true;
    }
    const std::string calling = get("Calling");
    // In "switch" mode the list for the current state runs (for example "Functions.Passiv"), and
    // no pressed picture is shown.
    if (calling == "switch") {
        execute_list("Functions." + state);  // the list sets the new state itself
        activate("Visible", "screenupdate");
    } else {
        // The pressed picture reaches the screen before the functions run, and the pause keeps it
        // up afterwards.
        activate("State", "Aktiv");
        activate("Visible", "screenupdate");
        if (calling == "list")
            execute_list("Functions");
        else
            call_function();
        platform::sleep_milliseconds(pressed_pause_ms);
    }
    m.consumed = 1;
    return true;
}

bool Button::on_mouseup(base::event&) {
    if (get("Reset") == "on" && state == "Aktiv") {
        state = "Passiv";
        activate("State", "Passiv");
    }
    return true;
}

bool Button::on_mousemove(base::event& e) {
    auto& m = base::as<base::mousemoveevent>(e);
    track_hover(m.x, m.y);
    if (!hit_test(m.x, m.y)) return true;
    // A pressed button keeps its picture, and without a roll-over picture there is nothing to
    // switch to.
    if (state == "Aktiv" || state_bitmap("RollOver").empty()) return true;
    // Only the move that enters the button, with animations on, starts a roll-over, and the fade
    // is reset to 0.
    if (hover_entered && animations_on) {
        fade = 0;
        activate("State", "RollOver");
    }
    return true;
}

bool Button::wants_ticks() const {
    if (!switched_on || state != "RollOver") return false;
    // With animations off or the pointer outside, ticks are wanted so that `on_command` can end or
    // continue the roll-over.
    if (!animations_on || !mouse_inside) return true;
    // The pointer rests in the window: its leaving is a message that wakes the ticks.
    gc* window = const_cast<Button*>(this)->get_window();
    platform::point cursor;
    return !window || !platform::get_cursor_pos(cursor) || platform::window_from_point(cursor) != window->window;
}

bool Button::on_command(base::event&) {
    if (!switched_on) return true;
    // Without animations the roll-over ends on the first command, with no fade.
    if (!animations_on && state == "RollOver") {
        fade = 0;
        activate("State", "Passiv");
        return true;
    }
    // The fade starts once the pointer has left the button.
    if (state != "RollOver") return true;
    layout();
    if (mouse_inside) {
        gc* window = get_window();
        platform::point cursor;
        if (window && platform::get_cursor_pos(cursor) && platform::window_from_point(cursor) == window->window)
            return true;
    }
    // Once the pointer has left, the roll-over fades by 20 a tick, then the button turns passive.
    fade += 20;
    // Starting from 0, the steps 20 to 240 are drawn, twelve in all; the thirteenth tick reaches
    // 260 and turns the button passive.
    if (fade < 255) {
        fade_step();
    } else {
        fade = 0;
        activate("State", "Passiv");
    }
    return true;
}

void Button::fade_step() {
    passiv_surface = surface_of(state_bitmap("Passiv"));
    rollover_surface = surface_of(state_bitmap("RollOver"));
    gc* window = get_window();
    // A missing window or picture skips only the drawing; `on_command` still advances the fade.
    if (!window || !passiv_surface || !rollover_surface) return;
    // `fade` is passed as the blend amount between the roll-over surface and the resting surface.
    blit_blended(window->window, *rollover_surface, *passiv_surface, x, y, fade);
}

bool Button::on_resize(base::event& e) {
    auto& r = base::as<base::resizeevent>(e);
    if (r.flag_b == 3 || r.flag_b == 4) return true;
    for (const std::string& picture : get_list("ScaleBitmap")) scale_bitmap(picture);
    if (enabled && r.flag_b != 0) activate("State", state);
    return true;
}

void Button::scale_bitmap(const std::string& bitmap_name) {
    control_manager& manager = control_manager::instance();
    control* picture = manager.find_control(bitmap_name);
    // An unknown picture is loaded through the manager and looked up again; if it still cannot be
    // found, nothing is scaled.
    if (!picture) {
        manager.set("Bitmap", bitmap_name, "Load", "true");
        picture = manager.find_control(bitmap_name);
        if (!picture) return;
    }
    picture->x = x;
    picture->y = y;
    picture->width = width;
    picture->height = height;
    picture->set_int("X", x);
    picture->set_int("Y", y);
    picture->set_int("Width", width);
    picture->set_int("Height", height);
    picture->layout();
    // The picture then gets its own resize event, with both flags set to 1 and the button's window
    // as cause, so it can react to its new size.
    auto resize = base::make<base::resizeevent>();
    resize.flag_a = 1;
    resize.flag_b = 1;
    resize.cause = get("Window");
    picture->dispatch(resize);
}

bool Button::on_drop(base::event& e) {
    auto& d = base::as<base::dropevent>(e);
    // A drop inside the button hands back its "DropCommand" together with the button's `typ` and
    // `name`; outside the button the event is left as it was.
    if (!hit_test(d.x, d.y)) return true;
    d.command = get("DropCommand");
    d.typ = typ;
    d.name = name;
    return true;
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("Button", orvix::Button);
