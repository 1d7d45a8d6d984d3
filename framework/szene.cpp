// The scene control: registration, openings and closing.
#include "framework/szene.h"

#include <algorithm>

#include "core/database_reader.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/window_control.h"
#include "platform/window.h"
#include "platform/wait_cursor.h"

namespace orvix {

namespace {

using szene_action = bool (Szene::*)(const std::string&, const std::string&);

// Each pair is passed to bind in the constructor, so the three property names are tied to these
// member functions; any other property name is not bound here.
const std::pair<const char*, szene_action> szene_actions[] = {
    {"Engine", &Szene::Engine},
    {"Visible", &Szene::Visible},
    {"Resize", &Szene::Resize},
};

// "Typ.Name" of a "Visible_Execute" item.
struct scene_member {
    std::string typ, name;
};

// Both openings and show_controls walk this result. Items that split_name_property rejects are
// dropped, so the result can be shorter than the "Visible_Execute" list, and it keeps the list's
// order.
std::vector<scene_member> members_of(const control& scene) {
    std::vector<scene_member> out;
    for (const std::string& item : scene.get_list("Visible_Execute")) {
        scene_member m;
        if (!split_name_property(item, m.typ, m.name)) continue;  // no "Typ.Name": not a control
        out.push_back(std::move(m));
    }
    return out;
}

// Parses one file into the control manager's shared database. Any exception from the reader or the
// parse goes to the caller, and load_scene_databases catches it.
void read_database_file(const std::string& file) {
    database_reader reader(file);
    reader.parse(control_manager::instance().database());
}

}  // namespace

Szene::Szene() {
    for (const auto& [property, handler] : szene_actions) bind(property, handler);
}

// window_control returns null when "Window" is empty or no such Window control exists, so every
// caller checks the result.
Window* Szene::scene_window() { return window_control(get("Window")); }

// "screenupdate" copies the back buffer to the screen and stops there. "show" shows the window and
// reports it finished; that value then matches neither branch below. "true" and "prepare" open the
// scene, and database_loaded picks the full first opening or the lighter later one. "false" closes
// only a scene that has been opened once. Any other value does nothing, and the handler always
// returns true.
bool Szene::Visible(const std::string& property, const std::string& value) {
    if (value == "screenupdate") {
        if (Window* w = scene_window()) w->set_visible("Visible", "screenupdate");
        return true;
    }
    const bool prepare_only = value == "prepare";
    if (value == "show") {
        if (Window* w = scene_window()) w->set_visible("Visible", "show");
        control_manager::instance().set("Window", get("Window"), "Szene", "finished");
        set("Status", "szenefinished");
        set("Status", "open");
    }
    if (value == "true" || prepare_only) {
        if (database_loaded) later_opening(prepare_only);
        else first_opening(prepare_only);
    } else if (value == "false" && database_loaded) {
        closing();
    }
    return true;
}

// The wait cursor stays up for the whole opening, because busy lives until the method returns.
// This runs the full sequence only while database_loaded is still false.
void Szene::first_opening(bool prepare_only) {
    platform::wait_cursor busy;
    const std::string window_name = get("Window");
    auto& manager = control_manager::instance();
    load_scene_databases();
    Window* w = scene_window();
    if (w) w->set_visible("Visible", "create");
    show_controls(window_name);
    restore_geometry(window_name);
    run_commands("Post_Execute");
    // This runs after restore_geometry, so for a window placed in its parent's area the area
    // placement replaces any saved position.
    Resize("Resize", "true");
    // In prepare mode the window is created but stays hidden; a later "show" to Visible shows it.
    if (!prepare_only && w) w->set_visible("Visible", "true");
    manager.set("Window", window_name, "Command", "MaximizeShow");
    if (prepare_only) {
        set("Status", "prepared");
    } else {
        manager.set("Window", window_name, "Szene", "finished");
        set("Status", "szenefinished");
        set("Status", "open");
    }
    // Set only at the very end, so an exception above leaves it false and the next "true" repeats
    // the first opening.
    database_loaded = true;
}

// "LoadDatabase" holds either one file name or the word "list", which makes the names come from
// the "LoadDatabase" list. The clear at the end runs only without an escaping exception. A list
// always reaches it, because each file catches its own failure. A single file that fails leaves
// the property as it was.
void Szene::load_scene_databases() {
    const std::string files = get("LoadDatabase");
    if (files.empty()) return;
    try {
        if (files == "list") {
            for (const std::string& file : get_list("LoadDatabase")) {
                // A file that fails does not stop the others.
                try {
                    read_database_file(file);
                } catch (const std::exception&) {
                }
            }
        } else {
            read_database_file(files);
        }
        set("LoadDatabase", "");
    } catch (const std::exception&) {
        // The opening goes on with what was read.
    }
}

// Each member gets its Window and Szene values before the control is fetched, even when
// get_control then returns null.
void Szene::show_controls(const std::string& window_name) {
    auto& manager = control_manager::instance();
    // The offset counts when either text is given.
    const std::string offset_x = get_path("Frame.OffsetX"), offset_y = get_path("Frame.OffsetY");
    const bool offset = !offset_x.empty() || !offset_y.empty();
    // Example: with Frame.OffsetX "20", a member at X 100 whose name is not in Frame.Exclude moves
    // to X 120. Exclude matches the Name part only, not Typ.
    const int ox = decimal_value(offset_x), oy = decimal_value(offset_y);
    const std::vector<std::string> excluded = offset ? get_list("Frame.Exclude") : std::vector<std::string>{};
    const std::vector<scene_member> members = members_of(*this);
    for (const scene_member& m : members) {
        manager.set_value(m.typ + "." + m.name + ".Window", window_name);
        manager.set_value(m.typ + "." + m.name + ".Szene", name);
        control* c = manager.get_control(m.typ, m.name);
        if (!c) continue;
        if (offset && std::find(excluded.begin(), excluded.end(), m.name) == excluded.end()) {
            c->set_int("X", c->get_int("X", 0) + ox);
            c->set_int("Y", c->get_int("Y", 0) + oy);
        }
        manager.set(m.typ, m.name, "Engine", "window");
        // A Visible value the control already holds is sent again unchanged; an empty one becomes
        // "true".
        const std::string stored = manager.get(m.typ, m.name, "Visible");
        manager.set(m.typ, m.name, "Visible", stored.empty() ? "true" : stored);
    }
    // Controls that depend on others of the scene finish here.
    for (const scene_member& m : members) manager.set(m.typ, m.name, "Visible", "szenefinished");
}

// The window is not created again and the geometry is neither offset nor restored. "prepare"
// re-runs the layout for child windows only, and every member gets Visible "true" directly.
void Szene::later_opening(bool prepare_only) {
    platform::wait_cursor busy;
    auto& manager = control_manager::instance();
    Window* w = scene_window();
    if (w) w->set_visible("Visible", "prepare");
    for (const scene_member& m : members_of(*this)) manager.set(m.typ, m.name, "Visible", "true");
    run_commands("Post_Execute");
    // The window is not told "Szene" = "finished" on this road.
    if (prepare_only) {
        set("Status", "prepared");
    } else {
        if (w) w->set_visible("Visible", "show");
        set("Status", "szenefinished");
        set("Status", "open");
    }
    // The window is invalidated in prepare mode as well, whenever a window exists.
    if (w) w->native.gc.invalidate();
}

// The window is hidden first, and only then does the "Visible_Close" command list run.
void Szene::closing() {
    if (Window* w = scene_window()) w->set_visible("Visible", "false");
    run_commands("Visible_Close");
    set("Status", "closed");
}

// Each item is split twice: into a target and a rest, then the rest into a property and a value.
// An item that fails either split is skipped. A target that find_control cannot find is skipped
// without an error. A target T with property P and value V leads to send("T.P", V).
void Szene::run_commands(const std::string& list) {
    auto& manager = control_manager::instance();
    for (const std::string& item : get_list(list)) {
        std::string target, rest, property, value;
        if (!split_name_rest(item, target, rest) || !split_name_rest(rest, property, value)) continue;
        control* c = manager.find_control(target);
        if (c) c->send(target + "." + property, value);
    }
}

ORVIX_REGISTER_CONTROL_CLASS("Szene", Szene);

}  // namespace orvix
