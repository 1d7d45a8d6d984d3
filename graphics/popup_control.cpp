#include "graphics/popup_control.h"

#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/native_window.h"
#include "framework/window_control.h"
#include "gfx/gc.h"
#include "graphics/list_view_control.h"
#include "graphics/menu_control.h"
#include "platform/window.h"

namespace orvix {

namespace {

using popup_action = bool (PopUp::*)(const std::string&, const std::string&);

const std::pair<const char*, popup_action> popup_actions[] = {
    {"Visible", &PopUp::Visible},
    {"Engine", &PopUp::Engine},
};

// A rectangle that draw_row reported; empty when the row was not redrawn.
struct row_rect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
};

}  // namespace

PopUp::PopUp() {
    for (const auto& [property, handler] : popup_actions) bind(property, handler);
    set_handler(base::type_of<base::mousedownevent>(), &PopUp::on_mousedown);
    set_handler(base::type_of<base::mousemoveevent>(), &PopUp::on_mousemove);
    set_handler(base::type_of<base::keydownevent>(), &PopUp::on_keydown);
}

// --- actions --------------------------------------------------------------------------------

bool PopUp::Engine(const std::string&, const std::string& value) {
    if (value == "new") marker_size = get_int("MarkerSize", 17);
    return true;
}

bool PopUp::Visible(const std::string&, const std::string& menu_name) {
    control_manager& manager = control_manager::instance();
    auto* menu = dynamic_cast<Menu*>(manager.get_control("Menu", menu_name));
    if (!menu) return false;
    // Directly, so the Menu gets no Caller properties.
    menu->activate("Selection", get_path("Caller.Name"));
    // The pointer lands 10 pixels inside the popup's corner.
    layout();
    control* popup_window = get_gc();
    if (!popup_window) return false;
    popup_window->set_int("X", x - 10);
    popup_window->set_int("Y", y - 10);
    // The last model stays while the view may still refer to it: a menu with nothing
    // to offer opens nothing and changes nothing.
    auto commands = std::make_unique<command_list_model>(menu->entry);
    if (commands->count() < 1) return false;
    // The rows are shown in the ListView named by "View".
    const std::string address = get("View");
    view_name.clear();
    if (!split_name_rest(address, view_typ, view_name)) view_typ = address;
    view = dynamic_cast<ListView*>(manager.get_control(view_typ, view_name));
    if (!view) return false;
    command_model = std::move(commands);
    // The list has the keyboard while the popup is open, so its selection shows.
    command_model->focused = true;
    // A choice of an earlier popup must not count for this one.
    view->reset_scroll();
    view->set("Selected", "");
    view->model = command_model.get();
    // A tip shown before the click must not stay beside the menu.
    if (auto& close_tip = window_procedure_links().close_quick_tip) close_tip();
    show_window(*popup_window);
    const std::string scene = get("Szene");
    manager.set("Szene", scene, "Visible", "true");
    // Runs until an entry is chosen, the popup is cancelled or the program quits.
    int quit_code = 0;
    const native_window* shown = native_window_of(popup_window);
    const bool quit = !run_modal_loop(shown ? shown->handle : 0, quit_code);
    manager.set("Szene", scene, "Visible", "false");
    popup_open = false;
    const std::string selected = manager.get(view_typ, view_name, "Selected");
    if (!selected.empty() && !popup_cancelled) {
        command_model->go_to_text(selected);
        perform_chosen(*menu);
    }
    // The program's own loop must end too.
    if (quit) platform::post_quit_message(quit_code);
    // A quit that came during the loop is passed on to the main loop.
    return true;
}

void PopUp::show_window(control& popup_window) {
    Window* w = as_window(&popup_window);
    view->measure(measured_width, measured_height);
    if (measured_width < 100) measured_width = 100;
    if (w) w->set_visible("Visible", "create");
    popup_window.set_int("Width", measured_width + 10);
    popup_window.set_int("Height", measured_height + 5);
    popup_window.layout();
    if (w) w->set_visible("Visible", "adjust");
    view->set("Window", get("Window"));
    view->draw();
}

bool PopUp::run_modal_loop(platform::window_handle popup_handle, int& quit_code) {
    popup_open = true;
    popup_cancelled = false;
    entry_chosen = false;
    hover_row = -1;
    platform::message m;
    for (;;) {
        if (!platform::get_message(m)) {
            quit_code = static_cast<int>(m.w);
            return false;
        }
        platform::translate_message(m);
        platform::dispatch_message(m);
        // A right-button press outside the popup cancels it.
        platform::point cursor;
        if (platform::key_down(platform::vk::right_button) && platform::get_cursor_pos(cursor) &&
            platform::window_from_point(cursor) != popup_handle)
            popup_cancelled = true;
        if (entry_chosen || popup_cancelled) return true;
    }
}

void PopUp::perform_chosen(Menu& menu) {
    const std::string key = command_model->get("Name");
    if (key.empty()) return;
    const std::string caller_typ = get_path("Caller.Typ");
    const std::string caller_name = get_path("Caller.Name");
    const std::string command = "Commands." + key;
    if (menu.get_path(command + ".Calling") == "list") {
        menu.execute_list(command + ".Function");
        return;
    }
    const std::string function = menu.get_path(command + ".Function");
    std::string value = menu.get_path(command + ".Functionvalue");
    if (value.empty()) value = caller_typ + "." + caller_name;
    menu.send(function, value);
}

bool PopUp::choose_selected() {
    const std::string selected = view->get("Selected");
    if (selected.empty()) return false;
    command_model->go_to_text(selected);
    entry_chosen = true;
    return true;
}

// --- events ---------------------------------------------------------------------------------
// The popup window's events matter only while its loop runs; key events reach every window.

bool PopUp::on_mousedown(base::event& e) {
    if (!popup_open || !view || !command_model) return true;
    auto& down = base::as<base::mousedownevent>(e);
    if (!view->hit_test(down.x, down.y)) return true;
    view->mouse_select(e);
    choose_selected();
    return true;
}

bool PopUp::on_mousemove(base::event& e) {
    if (!popup_open || !view || !command_model) return true;
    auto& move = base::as<base::mousemoveevent>(e);
    const std::int32_t r = view->row_at(move.x, move.y, 0);
    const std::int32_t shown_end = view->get_decimal("Yend");
    // Only rows in view can be redrawn.
    if (r == hover_row || r >= shown_end || r < view->get_decimal("Ystart")) return true;
    row_rect old_row, new_row;
    if (hover_row != -1) view->draw_row(hover_row, false, old_row.x, old_row.y, old_row.w, old_row.h);
    view->draw_row(r, true, new_row.x, new_row.y, new_row.w, new_row.h);
    hover_row = r;
    // Only the two rows that changed are copied to the screen.
    if (gc* window = view->get_window()) {
        if (old_row.w > 0 && old_row.h > 0) window->blit(old_row.x, old_row.y, old_row.w, old_row.h);
        window->blit(new_row.x, new_row.y, new_row.w, new_row.h);
    }
    return true;
}

bool PopUp::on_keydown(base::event& e) {
    if (!popup_open || !view || !command_model) return true;
    const std::int32_t key = base::as<base::keydownevent>(e).key_code;
    if (key == base::key_escape) {
        popup_cancelled = true;
    } else if (key == base::key_return) {
        choose_selected();
    } else {
        select_by_key(key);
    }
    return true;
}

void PopUp::select_by_key(std::int32_t key_code) {
    const std::int32_t shown_end = view->get_decimal("Yend");
    selection& sel = command_model->selection;
    // The keyboard never scrolls: the row stays within those shown.
    std::int32_t r = 0;
    if (sel.count() > 0 && key_code == base::key_down) {
        r = sel.nth(0);
        if (r < shown_end - 1) ++r;
    } else if (sel.count() > 0 && key_code == base::key_up) {
        r = sel.nth(0);
        if (r > 0) --r;
    }
    sel.clear();
    sel.insert(r);
    const std::string text = std::to_string(r);
    view->set("Selected", text);
    command_model->go_to_text(text);
    view->model = command_model.get();
    control_manager::instance().set(view_typ, view_name, "Visible", "screenupdate");
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("PopUp", orvix::PopUp);
