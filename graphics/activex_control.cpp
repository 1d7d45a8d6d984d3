/*
 * Hosts a component, made by a factory from an in-process registry, inside a child window of the
 * control's skin window. The "Engine" action with "new" builds the host window, asks the factory
 * registered for "ActiveXClass" for a component, takes its dispatch side, hands it the control's
 * Typ and Name and calls its onEngine. ActiveXCall and put_property look a member up by name and
 * invoke it with one text; both return false until a dispatch side is held. Each failure is logged
 * and leaves created false.
 */
#include "graphics/activex_control.h"

#include <iostream>
#include <map>

#include "framework/class_registry.h"
#include "gfx/gc.h"
#include "platform/window.h"

namespace orvix {

namespace {

std::map<std::string, activex_factory>& components() {
    // Built on first use, so registrations made while other files initialise find the map ready.
    static std::map<std::string, activex_factory> registry;
    return registry;
}

void log(const std::string& line) { std::cout << line << std::endl; }

}  // namespace

void register_activex_component(const std::string& class_name, activex_factory factory) {
    // Registering a class text again replaces the earlier factory.
    if (factory) components()[class_name] = std::move(factory);
    else components().erase(class_name);
}

ActiveX::ActiveX() {
    bind("Visible", &control::accept_action);
    bind("Engine", &ActiveX::Engine);
    bind("ActiveXCall", &ActiveX::ActiveXCall);
    // Resize events go to on_resize; "Visible" goes to the base control's handling, not to the
    // component.
    set_handler(base::type_of<base::resizeevent>(), &ActiveX::on_resize);
}

// --- actions --------------------------------------------------------------------------------

bool ActiveX::Engine(const std::string&, const std::string& value) {
    // Only "new" creates; any value other than "new" or "delete" is accepted and does nothing.
    if (value == "new") return create_component(value);
    // The host window and the component stay: a later "new" makes a second host.
    if (value == "delete") created = false;
    return true;
}

bool ActiveX::create_component(const std::string& value) {
    // A component that is already running is not rebuilt.
    if (created) return false;
    const std::string class_name = get("ActiveXClass");
    log("load ActiveX component " + class_name);
    // The host window is made before the class is checked, so a control without "ActiveXClass"
    // still gets its child window.
    if (!create_host_window(class_name)) return false;
    if (class_name.empty()) {
        log("ActiveX class for control missing");
        return false;
    }
    // Only components built into the program can be had.
    auto found = components().find(class_name);
    // The factory builds inside the host window; a null result ends in the failure below.
    if (found != components().end()) component = found->second(host_window);
    if (!component) {
        log("cannot create Active X control " + class_name);
        return false;
    }
    // By default the dispatch side is the component itself.
    dispatch_interface = component->dispatch();
    if (!dispatch_interface) {
        log("Active X control dispatch interface not found " + class_name);
        return false;
    }
    // The component learns its host's address.
    put_property("Typ", typ);
    put_property("Name", name);
    log("activate ActiveX component " + class_name);
    // The component's onEngine gets the same value the action got, here "new".
    ActiveXCall("Engine", value);
    created = true;
    return true;
}

bool ActiveX::create_host_window(const std::string& class_name) {
    platform::window_class cls;
    cls.name = "ax:" + name;
    cls.style = platform::cs::h_redraw | platform::cs::v_redraw;
    cls.procedure = &platform::default_window_proc;
    // The class stays registered after "delete", so a later "new" finds it there.
    if (!platform::register_class(cls) && !platform::class_registered(cls.name)) return false;
    gc* window = get_window();
    // Without a skin window the host gets parent 0.
    const platform::window_handle parent = window ? window->window : 0;
    // The host takes the control's x, y, width and height, and the component class text as its
    // caption.
    host_window = platform::create_window(0, cls.name, class_name, platform::ws::child, x, y, width, height, parent);
    if (!host_window) {
        log("load ActiveX component window failed");
        return false;
    }
    platform::show_window(host_window, platform::show_command::show);
    platform::update_window(host_window);
    return true;
}

bool ActiveX::ActiveXCall(const std::string& property, const std::string& value) {
    if (!dispatch_interface) return false;
    // Methods carry an "on" prefix: the property "Resize" calls the member "onResize".
    const int member = dispatch_interface->find_member("on" + property);
    if (member < 0) {
        log("Active X " + name + " call " + property + " not found");
        return false;
    }
    if (!dispatch_interface->call_method(member, value)) {
        log("Active X " + name + " call " + property + " invoke failed");
        return false;
    }
    return true;
}

bool ActiveX::put_property(const std::string& property, const std::string& value) {
    if (!dispatch_interface) return false;
    const int member = dispatch_interface->find_member(property);
    if (member < 0) {
        log("Active X " + name + " set " + property + " not found");
        return false;
    }
    if (!dispatch_interface->put_property(member, value)) {
        log("Active X " + name + " set " + property + " invoke failed");
        return false;
    }
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool ActiveX::on_resize(base::event& e) {
    // Every kind but the intermediate one moves the host.
    if (!enabled || base::as<base::resizeevent>(e).flag_b == 0) return true;
    // Place and size are read from the properties X, Y, Width and Height, 0 where they are absent.
    const int left = get_int("X", 0), top = get_int("Y", 0);
    const int w = get_int("Width", 0), h = get_int("Height", 0);
    // The host is hidden while it is sized and then moved in two calls, then shown and repainted,
    // and only after that does the component hear onResize with "true".
    platform::show_window(host_window, platform::show_command::hide);
    platform::set_window_pos(host_window, 0, 0, w, h,
                             platform::swp::no_move | platform::swp::no_zorder | platform::swp::no_activate);
    platform::set_window_pos(host_window, left, top, 0, 0,
                             platform::swp::no_size | platform::swp::no_zorder | platform::swp::no_activate);
    platform::show_window(host_window, platform::show_command::show);
    platform::update_window(host_window);
    ActiveXCall("Resize", "true");
    log("resize activex : " + name + std::to_string(left) + ":" + std::to_string(top) + ":" + std::to_string(w) +
        ":" + std::to_string(h));
    return true;
}

}  // namespace orvix

// Makes the class known under the control class name "ActiveX".
ORVIX_REGISTER_CONTROL_CLASS("ActiveX", orvix::ActiveX);
