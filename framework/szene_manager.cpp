// The scene manager: opening, hiding and blending between scenes.
#include "framework/szene_manager.h"

#include <iostream>
#include <vector>

#include "core/log_line.h"
#include "core/process_values.h"
#include "framework/blender.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/window_control.h"
#include "platform/window.h"

namespace orvix {

namespace {

using manager_action = bool (SzeneManager::*)(const std::string&, const std::string&);

// Each pair is bound in the constructor, so these six property names run the matching members.
const std::pair<const char*, manager_action> manager_actions[] = {
    {"Open", &SzeneManager::Open},
    {"Close", &SzeneManager::Close},
    {"Hide", &SzeneManager::Hide},
    {"Show", &SzeneManager::Show},
    {"CopyBackground", &SzeneManager::CopyBackground},
    {"Blend", &SzeneManager::Blend},
};

// The Window control of a scene, by the scene's "Window" in the database; null when none.
Window* window_of_scene(const std::string& scene) {
    // Reads the scene's "Window" value through get_property, so the scene control itself need not
    // be live.
    return window_control(get_property("Szene", scene, "Window"));
}

// A window filling its parent's area: one of the pages that take turns in the main window.
bool is_page(const Window& w) { return !w.top_level() && w.get("ParentArea") == "true"; }

// True when below's rectangle lies entirely inside top's; shared edges count as inside. It
// compares the controls' x, y, width and height.
bool covers(const control& top, const control& below) {
    return below.x >= top.x && below.y >= top.y && below.x + below.width <= top.x + top.width &&
           below.y + below.height <= top.y + top.height;
}

// An empty Status counts as not shown. Any other value except "hide", "closed" and "prepared",
// such as "open" or "show", counts as shown.
bool shown(const control& scene) {
    const std::string status = scene.get("Status");
    return !status.empty() && status != "hide" && status != "closed" && status != "prepared";
}

// The open scenes whose pages the page of `scene` replaces but does not cover: their
// controls would show around it.
std::vector<std::string> pages_left_in_view(const std::string& scene) {
    // Only a page (a non-top-level window with ParentArea "true") can push others out. A scene is
    // listed only if it is a different, shown Szene whose page has the same parent name and is not
    // fully covered by the new page. show_scene hides every scene listed.
    std::vector<std::string> left;
    const Window* page = window_of_scene(scene);
    if (!page || !is_page(*page)) return left;
    for (const control* c : control_manager::instance().live_controls()) {
        if (c->typ != "Szene" || c->name == scene || !shown(*c)) continue;
        const Window* other = window_of_scene(c->name);
        if (other && other != page && is_page(*other) && other->native.parent_name == page->native.parent_name &&
            !covers(*page, *other))
            left.push_back(c->name);
    }
    return left;
}

}  // namespace

// "Engine" and "Visible" are accepted without any action, and resize events are accepted too.
SzeneManager::SzeneManager() {
    bind("Engine", &control::accept_action);
    bind("Visible", &control::accept_action);
    for (const auto& [property, handler] : manager_actions) bind(property, handler);
    set_handler(base::type_of<base::resizeevent>(), &control::accept_event);
}

// Any exception from the opening is caught and printed with current_failure, so Open always
// returns true. Close does the same for hiding.
bool SzeneManager::Open(const std::string& property, const std::string& value) {
    try {
        show_scene(value);
    } catch (...) {
        std::cout << "szenemanager open crashed: " << value << ": " << current_failure() << std::endl;
    }
    return true;
}

bool SzeneManager::Close(const std::string& property, const std::string& value) {
    try {
        hide_scene(value);
    } catch (...) {
        std::cout << "szenemanager close crashed: " << value << ": " << current_failure() << std::endl;
    }
    return true;
}

bool SzeneManager::Show(const std::string& property, const std::string& value) {
    // Show and Hide act on the current scene and ignore the value they are given.
    show_scene(current);
    return true;
}

bool SzeneManager::Hide(const std::string& property, const std::string& value) {
    hide_scene(current);
    return true;
}

// A scene with no live control is new: it is prepared through its "Visible" value, and the elapsed
// tick count is printed. The first new scene is not blended and only arms blend_next; every later
// new scene is blended. Blend runs before current changes, so it still blends from the old scene.
void SzeneManager::show_scene(const std::string& scene) {
    if (scene.empty()) return;
    auto& manager = control_manager::instance();
    if (!manager.find_control(scene)) {
        // A new scene: prepared off screen, then blended in (but the first one).
        const std::uint32_t t0 = platform::get_tick_count();
        manager.set("Szene", scene, "Visible", "prepare");
        std::cout << scene << " : " << platform::get_tick_count() - t0 << std::endl;
        if (blend_next) Blend("Blend", scene);
        else blend_next = true;
        manager.set("Szene", scene, "Status", "show");
        manager.set("Szene", scene, "Visible", "show");
    } else {
        // A live scene.
        Window* w = window_of_scene(scene);
        // A live scene without a window returns here, leaving current unchanged.
        if (!w) return;
        manager.set("Szene", scene, "Resize", "true");
        if (scene != current) {
            Blend("Blend", scene);
            manager.set("Szene", scene, "Status", "show");
            // The old scene learns its successor (its triggers may act on it).
            manager.set("Szene", current, "Blend", scene);
        } else {
            manager.set("Szene", scene, "Status", "show");
            w->set_visible("Visible", "show");
        }
    }
    // current changes only after blending, and then the pages the new page leaves uncovered are
    // hidden.
    current = scene;
    set("Current", scene);
    for (const std::string& replaced : pages_left_in_view(scene)) hide_scene(replaced);
}

// An empty name, a scene with no live control, or a scene without a window is ignored. Setting
// Status "hide" makes shown() false for that scene.
void SzeneManager::hide_scene(const std::string& scene) {
    if (scene.empty() || !control_manager::instance().find_control(scene)) return;
    Window* w = window_of_scene(scene);
    if (!w) return;
    w->set_visible("Visible", "false");
    control_manager::instance().set("Szene", scene, "Status", "hide");
}

bool SzeneManager::CopyBackground(const std::string& property, const std::string& value) {
    if (current.empty()) return false;
    Window* source = window_of_scene(current);
    Window* target = window_control(value);
    if (!source || !target) return false;
    // The current scene's back buffer is pasted into the target's at the source window's x and y.
    target->native.gc.back_buffer.paste(source->native.gc.back_buffer, source->x, source->y);
    return true;
}

// The new window is shown at once when animations are off, when there is no previous window, when
// the scene has no "Blender" name, or when blend_pictures returns false. blend_pictures receives
// the show callback as well. A missing scene control leaves the name empty, so the window is
// simply shown.
bool SzeneManager::Blend(const std::string& property, const std::string& scene) {
    Window* next = window_of_scene(scene);
    if (!next) return false;
    // From here on a failure shows the new window at once.
    const auto show = [next] { next->set_visible("Visible", "show"); };
    try {
        control* scene_control = control_manager::instance().find_control(scene);
        Window* previous = current.empty() ? nullptr : window_of_scene(current);
        const std::string name = scene_control ? scene_control->get("Blender") : std::string();
        if (!animations_on || !previous || name.empty() ||
            !blend_pictures(name, scene_control->get_map("Blender"), previous->native.gc.back_buffer,
                            next->native.gc, show))
            show();
    } catch (...) {
        log_line("blend to " + scene + " failed: " + current_failure());
        show();
    }
    return true;
}

ORVIX_REGISTER_CONTROL_CLASS("SzeneManager", SzeneManager);

}  // namespace orvix
