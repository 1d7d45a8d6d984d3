// The listers' life cycle, display and answers: "Engine", "Visible", "Fill", the remembered
// position, "Goto", "NextSong", "Model", and the mouse, wheel, focus and timer events.
#include "listers/lister_control.h"

#include <cstdlib>
#include <utility>

#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "graphics/list_view_control.h"
#include "core/play_state.h"

namespace orvix {

namespace {

control_manager& manager() { return control_manager::instance(); }

// Takes the text by value, so the caller's string stays as it was; Goto and NextSong use it to
// compare paths without regard to case.
std::string lower_case(std::string text) {
    to_lower(text);
    return text;
}

// An empty prefix always matches, and a text shorter than the prefix never does.
bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The traits are held by reference, so the object passed in must live as long as the control; the
// tick query points at wants_ticks so ticks are asked for only while the playing song differs from
// the one last seen.
lister_control::lister_control(const lister_traits& traits) : traits(traits) {
    tick_need = static_cast<tick_query>(&lister_control::wants_ticks);
}

// Controls are freed only when the manager goes, all of them at once and in no set order,
// and nothing draws meanwhile: the ListView may already be gone, so it is not touched here.
lister_control::~lister_control() = default;

// --- shared steps ---------------------------------------------------------------------------

bool lister_control::over_view(std::int32_t px, std::int32_t py) { return ready() && view->hit_test(px, py); }

// The ListView draws through this pointer, so it is set again after each refill or model change;
// without a view nothing happens.
void lister_control::attach() {
    if (view) view->model = list_model.get();
}

// The redraw goes through the manager as a "Visible" write, so the ListView's own "Visible"
// handler does the drawing and copying.
void lister_control::redraw() { manager().set(view_typ, view_name, "Visible", "screenupdate"); }

void lister_control::reset_scroll() {
    if (view) view->reset_scroll();
}

// Without a view every number reads 0, the same as an empty or non-numeric property.
std::int32_t lister_control::view_number(const char* property) const {
    return view ? decimal_value(view->get(property)) : 0;
}

void lister_control::set_view_number(const char* property, std::int32_t value) {
    if (view) view->set_int(property, value);
}

std::string lister_control::view_selected() const { return view ? view->get("Selected") : std::string(); }

std::string lister_control::view_action() const { return view ? view->get("Action") : std::string(); }

namespace {

using lister_action = bool (lister_control::*)(const std::string&, const std::string&);

// Property names paired with their handlers; bind_family binds each pair, so a property added here
// needs a member with the lister_action signature.
const std::pair<const char*, lister_action> family_actions[] = {
    {"Visible", &lister_control::Visible},
    {"Engine", &lister_control::Engine},
    {"Fill", &lister_control::Fill},
    {"DragDrop", &lister_control::DragDrop},
    {"Selection", &lister_control::Selection},
    {"Model", &lister_control::Model},
    {"SavePosition", &lister_control::SavePosition},
    {"LoadPosition", &lister_control::LoadPosition},
    {"Goto", &lister_control::Goto},
};

}  // namespace

// Binds the nine actions of the table and seven events; "NextSong" is not in the table and is not
// bound here.
void lister_control::bind_family() {
    for (const auto& [property, handler] : family_actions) bind(property, handler);
    set_handler(base::type_of<base::mousedownevent>(), &lister_control::on_mousedown);
    set_handler(base::type_of<base::dragevent>(), &lister_control::on_drag);
    set_handler(base::type_of<base::dropevent>(), &lister_control::on_drop);
    set_handler(base::type_of<base::keydownevent>(), &lister_control::on_keydown);
    set_handler(base::type_of<base::fokusevent>(), &lister_control::on_fokus);
    set_handler(base::type_of<base::commandevent>(), &lister_control::on_command);
    set_handler(base::type_of<base::mousewheelevent>(), &lister_control::on_mousewheel);
}

// Calls the handler straight away, so unlike a property write nothing is stored and no trigger
// runs; an unbound property returns false.
bool lister_control::run_action(const std::string& property, const std::string& value) {
    const action_handler handler = properties->find(property);
    return handler ? (this->*handler)(property, value) : false;
}

void lister_control::send_player(const std::string& property, const std::string& value) {
    manager().set("PlayerCommand", skin::PC_PlayerCommand, property, value);
}

// For typ "ArchivLister", C_ArchivLister, LV_ArchivLister, SBV_ArchivLister and SBH_ArchivLister
// get "enable" and the other two groups' eight controls get "disable"; for a typ outside the
// three, all twelve get "disable".
void lister_control::show_own_group() {
    // A skin that lacks a group, or its horizontal scroll bar, has nothing there to switch.
    for (const char* group : {"ExplorerLister", "ArchivLister", "PlaylistLister"}) {
        const std::string g = group;
        const char* state = g == typ ? "enable" : "disable";
        set_if_declared(g, "C_" + g, "Visible", state);
        set_if_declared("ListView", "LV_" + g, "Visible", state);
        set_if_declared("Scroller", "SBV_" + g, "Visible", state);
        set_if_declared("Scroller", "SBH_" + g, "Visible", state);
    }
}

void lister_control::reload_in_place() {
    relist_in_place();
    redraw();
}

// SavePosition must run before the refill, since it reads the old rows; the scroll is reset so
// that LoadPosition, which sets only "Ystart", starts from a clean view.
void lister_control::relist_in_place() {
    run_action("SavePosition", "FullPath");
    list_model->selection.clear();
    if (traits.refill) traits.refill(*list_model);
    reset_scroll();
    attach();
    run_action("LoadPosition", "FullPath");
}

// The selection is cleared before listing, because its row numbers belong to the old rows.
bool lister_control::fill_list(const std::string& path) {
    if (!ready()) return false;
    list_model->selection.clear();
    if (traits.fill) traits.fill(*list_model, path);
    reset_scroll();
    attach();
    show_own_group();
    // With digit "1" and path "/music" the option becomes "1./music".
    manager().set("Script", skin::PY_Options, "Option.LastListerPath",
                  std::string(traits.last_path_digit) + "." + path);
    return true;
}

bool lister_control::select_by_press(base::event& e) {
    auto& click = base::as<base::mousedownevent>(e);
    if (!over_view(click.x, click.y)) return false;
    view->mouse_select(click);
    set("Status", "changed");
    return true;
}

std::string lister_control::show_selected_row() {
    std::string sel = view_selected();
    if (sel.empty()) return sel;
    list_model->go_to_text(sel);
    attach();
    redraw();
    return sel;
}

// Up from Ystart 2 by a step of 4 gives 0, not -2; down with Yend 20, Ytotal 30 and a step of 4
// adds 4, but with Yend 28 it sets Ystart to 30, past the last page.
void lister_control::scroll_rows(std::int32_t delta, std::int32_t step) {
    const std::int32_t s = view_number("Ystart");
    // The ListView clamps a start past its last page when it draws.
    if (delta > 0) {
        set_view_number("Ystart", s > step ? s - step : 0);
        redraw();
    } else if (delta < 0) {
        const std::int32_t n = view_number("Yend"), t = view_number("Ytotal");
        set_view_number("Ystart", n < t - step ? s + step : t);
        redraw();
    }
}

// The selection is cleared first, so afterwards only this row is selected.
void lister_control::select_only(std::int32_t row) {
    list_model->selection.clear();
    list_model->selection.insert(row);
    list_model->go_to(static_cast<std::uint32_t>(row));
}

// The entry's value is the prefix here: a value "ab" matches the saved key "abc", and an empty
// value matches any saved key.
bool lister_control::matches_saved(const std::string& value) const { return starts_with(saved_key, value); }

// "Count" answers the number of rows; any other query is split into a property name and a row
// text, the cursor moves to that row and the answer is the property there, e.g. "Name.3" reads
// "Name" of row 3.
std::string lister_control::model_answer(const std::string& query) {
    if (query == "Count") return std::to_string(list_model->count());
    std::string key = query, index;
    split_name_rest(query, key, index);
    list_model->go_to_text(index);
    return list_model->get(key);
}

// --- the selection update -------------------------------------------------------------------

bool lister_control::announce_selection() {
    const std::string sel = view_selected();
    if (sel.empty() || !list_model) return false;
    list_model->go_to_text(sel);
    const std::string update = get("Update");
    if (!update.empty()) send(update, list_model->get("Name"));
    // True when the first selected row is the view's last row, e.g. row 29 of a "Ytotal" of 30.
    const bool at_end = list_model->selection.nth(0) == view_number("Ytotal") - 1;
    set("AtEnd", at_end ? "true" : "false");
    return true;
}

// Nothing is attached or redrawn when the ListView names no selected row.
void lister_control::selection_changed() {
    if (!announce_selection()) return;
    attach();
    redraw();
}

// --- actions --------------------------------------------------------------------------------

bool lister_control::Engine(const std::string&, const std::string& value) {
    if (value == "new") {
        // The view's pointer is cleared before the old model is freed, so the view never draws
        // through a freed model; a view that points at another model keeps it.
        if (view && view->model == list_model.get()) view->model = nullptr;
        list_model = traits.make_model();
        // Anything but a ListView leaves the lister without rows: it then does nothing.
        view = ListView::serve(*this, list_model.get(), view_typ, view_name);
    } else if (value == "delete") {
        if (view && view->model == list_model.get()) view->model = nullptr;
        list_model.reset();
    }
    return true;
}

// "enable" is served before the readiness check, so it works before "Engine" = "new" has run.
bool lister_control::Visible(const std::string&, const std::string& value) {
    if (value == "enable") {
        if (traits.button_state) set_if_declared("Button", skin::B_MusicFiles, "State", traits.button_state);
        return true;
    }
    if (!ready()) return true;
    if (value == "true") {
        manager().set(view_typ, view_name, "Visible", "true");
    } else if (value == "screenupdate") {
        redraw();
    } else if (value == "reload.0") {
        reload_in_place();
    } else if (starts_with(value, "Model") && value.find('.') != std::string::npos) {
        set_int("ViewValue", list_model->count());
    }
    return true;
}

bool lister_control::Fill(const std::string&, const std::string& value) {
    // When not ready, "WorkingDirectory" keeps its old value and nothing is drawn.
    if (!fill_list(value)) return true;
    set("WorkingDirectory", value);
    redraw();
    return true;
}

bool lister_control::SavePosition(const std::string&, const std::string& value) {
    // Both keys are cleared first, so a save that fails leaves nothing remembered and the next
    // LoadPosition goes to the top.
    saved_key.clear();
    passed_top_key.clear();
    if (!ready()) return false;
    const std::string top = view->get("Ystart");
    if (top.empty()) return false;
    std::int32_t r = decimal_value(top);
    // The selected entry may be the one that goes away.
    if (list_model->selection.count() > 0 && r == list_model->selection.nth(0)) {
        if (r >= 0 && r < list_model->count() && list_model->go_to(static_cast<std::uint32_t>(r)))
            passed_top_key = list_model->get(value);
        ++r;
    }
    if (r < 0 || r >= list_model->count()) return false;
    list_model->go_to(static_cast<std::uint32_t>(r));
    saved_key = list_model->get(value);
    saved_occurrence = 0;
    if (saved_key.empty()) return false;
    list_model->first();
    // Counts the rows above r whose value matches, so that among equal values LoadPosition can
    // find the same occurrence again.
    for (std::int32_t i = 0; i < r && !list_model->at_end(); ++i, list_model->next())
        if (matches_saved(list_model->get(value))) ++saved_occurrence;
    return true;
}

bool lister_control::LoadPosition(const std::string&, const std::string& value) {
    if (!ready()) return true;
    // Nothing remembered: the view starts at the top.
    std::int32_t found = -1;
    if (!saved_key.empty()) {
        std::int32_t i = 0;
        // Stops at the match numbered saved_occurrence, counting from 0; with fewer matches, found
        // keeps the last one. The walk uses up saved_occurrence.
        for (list_model->first(); !list_model->at_end(); list_model->next(), ++i) {
            if (!matches_saved(list_model->get(value))) continue;
            found = i;
            if (saved_occurrence == 0) break;
            --saved_occurrence;
        }
    }
    // The selected top entry did not go: it stays the top row (a save, a move, an open).
    if (found > 0 && !passed_top_key.empty() && list_model->go_to(static_cast<std::uint32_t>(found - 1)) &&
        list_model->get(value) == passed_top_key)
        --found;
    // No match sets the top to row 0.
    set_view_number("Ystart", found < 0 ? 0 : found);
    return true;
}

// The first row whose "FullPath" equals the value, ignoring case, goes to the top and becomes the
// only selected row; with no such row nothing changes. Nothing is redrawn here.
bool lister_control::Goto(const std::string&, const std::string& value) {
    if (!ready()) return true;
    const std::string wanted = lower_case(value);
    std::int32_t i = 0;
    for (list_model->first(); !list_model->at_end(); list_model->next(), ++i) {
        if (lower_case(list_model->get("FullPath")) != wanted) continue;
        set_view_number("Ystart", i);
        list_model->selection.clear();
        list_model->selection.insert(i);
        return true;
    }
    return true;
}

bool lister_control::NextSong(const std::string&, const std::string&) {
    // With nothing selected there is no entry to compare, so nothing restarts.
    if (list_model && list_model->selection.count() > 0) {
        list_model->go_to(static_cast<std::uint32_t>(list_model->selection.nth(0)));
        const std::string path = lower_case(list_model->get("FullPath"));
        if (!path.empty() && path == now_playing().current_song_path) {
            list_model->selection.clear();
            list_model->selection.insert(0);
            send_player("Play", name);
        }
    }
    set("NextSong", "true");
    return true;
}

// Without a model the property keeps its old value.
bool lister_control::Model(const std::string& property, const std::string& value) {
    if (!list_model) return true;
    set(property, model_answer(value));
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool lister_control::on_mousedown(base::event& e) {
    if (!select_by_press(e)) return true;
    // A double-click plays.
    const std::string action = view_action();
    // A non-empty "Action" marks a double-click: the pressed row becomes the one that plays, then
    // the class's selection update runs.
    if (!action.empty()) {
        choose_action_row(action);
        send_player("PlaySong", "true");
        run_selection_update();
        return true;
    }
    // A single click only shows the new selection.
    show_selected_row();
    return true;
}

bool lister_control::on_mousewheel(base::event& e) {
    const auto& w = base::as<base::mousewheelevent>(e);
    // More than two notches in one message scroll faster.
    if (!over_view(w.x, w.y)) return true;
    // A positive delta scrolls up, a negative one down, and a zero delta changes nothing; a delta
    // of 360 moves four rows, one of 120 moves one.
    scroll_rows(w.delta, std::abs(w.delta) > 240 ? 4 : 1);
    return true;
}

bool lister_control::take_focus(base::event& e) {
    // The model's focus flag is updated even while the control is disabled; only the redraw
    // depends on enabled and view.
    if (!list_model) return false;
    const auto& f = base::as<base::fokusevent>(e);
    list_model->focused = f.gained == 1;
    if (!enabled || !view) return false;
    return !(f.gained == 1 && (f.cause == base::fokus_set || f.cause == base::fokus_mouse));
}

bool lister_control::on_fokus(base::event& e) {
    if (!take_focus(e)) return true;
    // The selection's highlight shows or goes.
    if (list_model->selection.count() == 0 && view_number("Ytotal") > 0) list_model->selection.insert(0);
    redraw();
    return true;
}

bool lister_control::wants_ticks() const {
    // False for a class without timer memory, when not ready, when nothing plays, when disabled,
    // or when the playing path is the one already seen.
    return traits.timer_song && ready() && now_playing().song_playing && enabled &&
           now_playing().current_song_path != *traits.timer_song;
}

bool lister_control::on_command(base::event& e) {
    const auto& c = base::as<base::commandevent>(e);
    if (c.command != "timer" || !traits.timer_song || !ready()) return true;
    // Redraw only when the playing song changed, not on every tick.
    if (!now_playing().song_playing || !enabled) return true;
    // The path is stored before layout and redraw, so the next tick of the same song returns
    // early.
    if (now_playing().current_song_path == *traits.timer_song) return true;
    *traits.timer_song = now_playing().current_song_path;
    layout();
    redraw();
    return true;
}

}  // namespace orvix
