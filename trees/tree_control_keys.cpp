// The tree controls' keyboard: Up and Down move the one selected entry (the list view
// scrolling by a row at its edges) and fill the lister; PgUp and PgDn scroll by a row; F5
// reloads; F2, Del and Ins hand the selection to the player command; Apps opens the
// context menu at the selected row or closes a popup that is open. Shift and Ctrl change
// nothing.
#include "trees/tree_control.h"

#include <algorithm>

#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "graphics/list_view_control.h"
#include "graphics/popup_control.h"

namespace orvix {

bool tree_control::on_keydown(base::event& e) {
    if (!enabled) return false;
    if (!ready()) return true;
    switch (base::as<base::keydownevent>(e).key_code) {
    case base::key_f5:
        Visible("Visible", "reload.0");
        break;
    case base::key_page_up:
        if (const std::int32_t s = view_number("Ystart"); s > 0) {
            view->set_int("Ystart", s - 1);
            redraw();
        }
        break;
    case base::key_page_down: {
        const std::int32_t s = view_number("Ystart"), n = view_number("Yend"), t = view_number("Ytotal");
        if (n < t) {
            view->set_int("Ystart", s + 1);
            redraw();
        }
        break;
    }
    case base::key_f2:
        send_command("Rename");
        break;
    case base::key_delete:
        if (traits.delete_key) send_command("Delete");
        break;
    case base::key_insert:
        send_command("NewFolder");
        break;
    case base::key_apps:
        open_menu();
        break;
    case base::key_down:
        move_down();
        break;
    case base::key_up:
        move_up();
        break;
    default:
        break;
    }
    return true;
}

void tree_control::send_command(const char* command) {
    control_manager::instance().set("PlayerCommand", skin::PC_PlayerCommand, command, name);
}

void tree_control::open_menu() {
    const std::string sel = view_selected();
    if (sel.empty()) return;
    model->go_to_text(sel);
    // A menu that runs already is closed instead.
    if (popup_open) {
        popup_cancelled = true;
        return;
    }
    // At the row's place as the list view last drew it.
    auto menu = base::make<base::menuevent>();
    menu.x = decimal_value(model->get("X"));
    menu.y = decimal_value(model->get("Y"));
    on_menu(menu);
}

// With nothing selected, both moves select the top row shown.
void tree_control::move_down() {
    std::int32_t s = view_number("Ystart");
    const std::int32_t n = view_number("Yend"), t = view_number("Ytotal");
    const std::int32_t cur = model->selection.nth(0);
    if (cur < 0 && t > 0) return select_entry(std::clamp(s, 0, t - 1));
    // Below the rows shown in full: back to the top row.
    if (cur > n) return select_entry(s);
    // On the first row not shown in full: scroll by one.
    if (cur == n) {
        if (cur == t - 1 || cur == t) return;
        view->set_int("Ystart", ++s);
    }
    if (cur == t - 1 || cur == t) return;
    select_entry(std::max(cur + 1, s));
}

void tree_control::move_up() {
    std::int32_t s = view_number("Ystart");
    const std::int32_t n = view_number("Yend"), t = view_number("Ytotal");
    const std::int32_t cur = model->selection.nth(0);
    if (cur < 0 && t > 0) return select_entry(std::clamp(s, 0, t - 1));
    // On the top row or above it: scroll by one, unless there is no row above.
    if (cur <= s) {
        if (!model->go_to(static_cast<std::uint32_t>(s - 1))) return;
        view->set_int("Ystart", --s);
    }
    std::int32_t next = std::max(cur - 1, s);
    if (next > n) next = n - 1;
    select_entry(next);
}

void tree_control::select_entry(std::int32_t index) {
    model->selection.clear();
    model->selection.insert(index);
    const std::string text = std::to_string(index);
    view->set("Selected", text);
    model->go_to_text(text);
    const std::string update = get("Update");
    if (!update.empty()) send(update, model->get("Name"));
    // The CD-change handling then refers to the entry the lister shows.
    expand("ShowStatus");
    if (model->selection.count() > 0) {
        fill_lister(entry_path(model->selection.nth(0)));
        if (traits.keeps_lister_index) lister_index = std::to_string(model->selection.nth(0));
    }
    redraw();
}

}  // namespace orvix
