#include "listers/scripted_lister.h"

#include <cstdlib>
#include <iostream>
#include <utility>

#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "graphics/drag_drop_control.h"
#include "graphics/list_view_control.h"
#include "models/scripted_model.h"

namespace orvix {

namespace {

control_manager& manager() { return control_manager::instance(); }

// Only "Engine" = "new" makes the real model, over the script control it names.
std::unique_ptr<model> make_unscripted_model() { return std::make_unique<scripted_model>(nullptr); }

// No "Fill", no refill, no button, no "Option.LastListerPath", no timer.
const lister_traits scripted_traits{&make_unscripted_model, nullptr, nullptr, nullptr, "", nullptr,
                                    lister_keyboard::scripted};

using scripted_action = bool (ScriptedLister::*)(const std::string&, const std::string&);

const std::pair<const char*, scripted_action> scripted_actions[] = {
    {"Visible", &ScriptedLister::Visible},
    {"Engine", &ScriptedLister::Engine},
    {"DragDrop", &ScriptedLister::DragDrop},
    {"Selection", &ScriptedLister::Selection},
    {"Model", &ScriptedLister::Model},
    {"GotoStart", &ScriptedLister::GotoStart},
    {"QuickTipFunction", &ScriptedLister::QuickTipFunction},
};

// The DragDrop control is the only builder of drop records.
drop_request& drop_of(base::event& e) { return static_cast<drop_request&>(base::as<base::dropevent>(e)); }

}  // namespace

ScriptedLister::ScriptedLister() : lister_control(scripted_traits) {
    for (const auto& [property, handler] : scripted_actions) bind(property, handler);
    bind("Goto", &control::accept_action);
    set_handler(base::type_of<base::mousedownevent>(), &ScriptedLister::on_mousedown);
    set_handler(base::type_of<base::mousewheelevent>(), &ScriptedLister::on_mousewheel);
    set_handler(base::type_of<base::keydownevent>(), &lister_control::on_keydown);
    set_handler(base::type_of<base::dropevent>(), &ScriptedLister::on_drop);
    set_handler(base::type_of<base::dragevent>(), &ScriptedLister::on_drag);
    set_handler(base::type_of<base::fokusevent>(), &ScriptedLister::on_fokus);
    row_report = static_cast<void (lister_control::*)(const std::string&, const std::string&)>(
        &ScriptedLister::tell_script);
}

// --- shared steps ---------------------------------------------------------------------------

void ScriptedLister::tell_script(const std::string& property, const std::string& row) {
    // An empty row is not written.
    manager().set(script_typ, script_name, property, row);
}

void ScriptedLister::rebuild_view(bool ask_script) {
    list_model->selection.clear();
    if (ask_script) static_cast<scripted_model&>(*list_model).refresh();
    reset_scroll();
    attach();
    redraw();
}

// --- actions --------------------------------------------------------------------------------

bool ScriptedLister::Engine(const std::string&, const std::string& value) {
    if (value == "new") {
        // The write brings the script control to life.
        script_typ.clear();
        script_name.clear();
        split_name_rest(get("Script"), script_typ, script_name);
        manager().set(script_typ, script_name, "Visible", "true");
        // Without a live script control the model has no rows.
        if (view && view->model == list_model.get()) view->model = nullptr;
        list_model = std::make_unique<scripted_model>(manager().find_control(script_name));
        view = nullptr;
        view_typ.clear();
        view_name.clear();
        split_name_rest(get("View"), view_typ, view_name);
        if (view_typ.empty() || view_name.empty()) return false;
        view = dynamic_cast<ListView*>(manager().get_control(view_typ, view_name));
        if (!view) return false;
        manager().set(view_typ, view_name, "Window", get("Window"));
        attach();
        view->draw();
        set_int("X", view->x);
        set_int("Y", view->y);
        set_int("Width", view->width);
        set_int("Height", view->height);
    }
    if (value == "delete") {
        if (view && view->model == list_model.get()) view->model = nullptr;
        list_model.reset();
    }
    return true;
}

bool ScriptedLister::Visible(const std::string&, const std::string& value) {
    if (!ready()) return true;
    if (value == "true")
        manager().set(view_typ, view_name, "Visible", "true");
    else if (value == "reload")
        rebuild_view(true);
    else if (value == "refresh")
        rebuild_view(false);
    return true;
}

bool ScriptedLister::DragDrop(const std::string& property, const std::string& value) {
    if (!list_model) return true;
    // A trigger declared on the answer fires.
    set(property, selection_answer(value, false));
    return true;
}

bool ScriptedLister::GotoStart(const std::string&, const std::string&) {
    if (ready()) go_top(base::keydownevent{});
    return true;
}

bool ScriptedLister::QuickTipFunction(const std::string&, const std::string& value) {
    if (value != "true") return true;
    // Only a row that holds an entry is asked for: past the entries the model's
    // cursor would stay on the entry last visited and answer its path.
    std::string path;
    if (ready()) {
        const std::int32_t row =
            view->row_at(decimal_value(get_path("QuickTip.X")), decimal_value(get_path("QuickTip.Y")), 0);
        if (row >= 0 && row < list_model->count()) path = call(typ, name, "Model", "FullPath." + std::to_string(row));
    }
    set("DynamicQuickTip", path.empty() ? "false" : path);
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool ScriptedLister::on_mousedown(base::event& e) {
    auto& click = base::as<base::mousedownevent>(e);
    if (!over_view(click.x, click.y)) return true;
    view->mouse_select(click);
    // A double-click: the script may change the rows for the one chosen.
    const std::string action = view_action();
    if (!action.empty()) {
        list_model->go_to_text(action);
        static_cast<scripted_model&>(*list_model).refresh();
        attach();
        redraw();
        tell_script("Action", action);
        return true;
    }
    if (const std::string sel = show_selected_row(); !sel.empty()) tell_script("Selection", sel);
    return true;
}

bool ScriptedLister::on_mousewheel(base::event& e) {
    const auto& w = base::as<base::mousewheelevent>(e);
    if (!over_view(w.x, w.y)) return false;
    std::cout << w.delta << std::endl;
    // Only more than three notches in one message scroll faster.
    scroll_rows(w.delta, std::abs(w.delta) > 360 ? 4 : 1);
    return true;
}

bool ScriptedLister::on_fokus(base::event& e) {
    // The highlight shows or goes. The selection stays the script's business: no row is
    // chosen here.
    if (take_focus(e)) redraw();
    return true;
}

bool ScriptedLister::on_drag(base::event& e) {
    offer_drag(e, false);
    return true;
}

bool ScriptedLister::on_drop(base::event& e) {
    drop_request& d = drop_of(e);
    if (!over_view(d.x, d.y) || d.name == name) return true;
    // Taken from any source, also while the pointer only moves over the rows.
    d.typ = typ;
    d.name = name;
    list_model->go_to(0);
    d.what = list_model->get("FullPath");
    d.command = get("DropCommand");
    return true;
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("ScriptedLister", orvix::ScriptedLister);
