// TreeView: bindings, "Engine", "Visible", the refresh, resize and focus.
#include "trees/tree_view_control.h"

#include <algorithm>

#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "gfx/gc.h"
#include "graphics/view_setup.h"
#include "models/node_tree.h"

namespace orvix {

namespace {

using tree_view_action = bool (TreeView::*)(const std::string&, const std::string&);
using tree_view_event = bool (TreeView::*)(base::event&);

// Writes to each of these property names are routed to the paired member by the constructor's bind
// loop; "Scroll" goes to the base class's accept_action.
const std::pair<const char*, tree_view_action> tree_view_actions[] = {
    {"Visible", &TreeView::Visible},
    {"Engine", &TreeView::Engine},
    {"Scroll", &control::accept_action},
    {"Walker", &TreeView::Walker},
    {"QuickTipFunction", &TreeView::QuickTipFunction},
    {"FillPlaylist", &TreeView::FillPlaylist},
    {"ClearAll", &TreeView::ClearAll},
};

// The constructor hands each event type to its handler through set_handler; an event type not
// listed here never reaches a TreeView handler.
const std::pair<base::event_type, tree_view_event> tree_view_events[] = {
    {base::type_of<base::resizeevent>(), &TreeView::on_resize},
    {base::type_of<base::dragevent>(), &TreeView::on_drag},
    {base::type_of<base::dropevent>(), &TreeView::on_drop},
    {base::type_of<base::mousedownevent>(), &TreeView::on_mousedown},
    {base::type_of<base::mousewheelevent>(), &TreeView::on_mousewheel},
    {base::type_of<base::keydownevent>(), &TreeView::on_keydown},
    {base::type_of<base::fokusevent>(), &TreeView::on_fokus},
    {base::type_of<base::commandevent>(), &TreeView::on_command},
};

}  // namespace

TreeView::TreeView() {
    for (const auto& [property, handler] : tree_view_actions) bind(property, handler);
    for (const auto& [type, handler] : tree_view_events) set_handler(type, handler);
    // wants_ticks is true only while there is a current node and the view is enabled, focused and
    // bound, which are the same conditions under which pulse_icon does any work.
    tick_need = static_cast<tick_query>(&TreeView::wants_ticks);
}

TreeView::~TreeView() = default;

// --- actions --------------------------------------------------------------------------------

bool TreeView::Engine(const std::string&, const std::string& value) {
    // Dropping the font also stops drawing, because draw returns early while font is null.
    if (value == "delete") {
        if (font) font->release();
        font.reset();
        return true;
    }
    // Any value other than "new" or "delete" is ignored but still reported as handled.
    if (value != "new") return true;
    // Starting above 1 makes the first pulse set the direction to -1, so the icon fades down
    // first: 2.0, then 1.9, 1.8 and so on until it reaches 0.
    pulse_alpha = 2.0f;
    reset_view_scrolling(*this);
    cut_view_background(*this, background_tile);
    font = make_view_font(*this);
    text_colour = get_path_hex("Font.Color", 0xFFFFFFFFu);
    row_gap = 2;
    // The pitch stays 1 (-1 + 2) until draw measures the font, so height / row_pitch() never
    // divides by zero.
    line_height = -1;
    work_surface.create(width, height);
    place_view_scroll_bars(*this);
    return true;
}

bool TreeView::Visible(const std::string&, const std::string& value) {
    if (value != "true" && value != "screenupdate") return true;
    // refresh only paints the back buffer; "screenupdate" additionally blits this control's
    // rectangle to the screen.
    refresh();
    invalidate();
    if (value == "screenupdate")
        if (gc* window = get_window()) window->blit(x, y, width, height);
    group.set_command("Visible", value);
    group.send();
    return true;
}

// --- refresh --------------------------------------------------------------------------------

void TreeView::refresh() {
    // An empty "Model" keeps the previous binding, but a name that cannot be found unbinds the
    // view.
    const std::string model_name = get("Model");
    if (model_name.empty()) return;
    model_control = control_manager::instance().find_control(model_name);
    if (!model_control) return;
    // current_address is set again below only when something is selected, so with no selection the
    // icon pulse stops.
    current_address.clear();
    data_node* root = model_control->entry ? model_control->entry->child("Model") : nullptr;
    if (!root) return;
    // Fixing the root's Address to "Model" makes draw_nodes address its rows as "Model.<child
    // name>", and so on downward.
    root->set_child("Address", "Model");
    root->set_child("NodeTyp", "node");
    root->set_child("NodeState", "open");
    root->set_child("Name", "Model");
    draw(*root);
    // Scrolled past the end: pull the view back to the last full page, once.
    const int yend = get_decimal("Yend"), ystart = get_decimal("Ystart");
    // This runs after draw has measured the font. For example, with height 100 and pitch 20, fit
    // is 5; if Ystart is 8 and only 2 rows were drawn (Yend 10), Ystart becomes 5 and the tree is
    // drawn again.
    const int fit = height / row_pitch();
    if (yend - ystart < fit && ystart != 0) {
        set_int("Ystart", std::max(0, yend - fit));
        draw(*root);
    }
    // The model's script learns the current node through its "Selection" property.
    if (!selected_addresses.empty()) {
        pulse_alpha = 2.0f;
        current_address = selected_addresses.front();
        model_control->activate("Selection", current_address);
    }
}

// --- events ---------------------------------------------------------------------------------

bool TreeView::on_resize(base::event& e) {
    layout();
    work_surface.create(width, height);
    // The refresh happens only when the view is enabled and the event's flag_b is set.
    if (enabled && base::as<base::resizeevent>(e).flag_b != 0) refresh();
    return true;
}

bool TreeView::on_fokus(base::event& e) {
    const auto& f = base::as<base::fokusevent>(e);
    // Focus is tracked even while the view is disabled, so the state is correct once it is enabled
    // again.
    has_focus = f.gained != 0;
    if (!enabled) return true;
    // A click repaints in its own handler; "SetFokus" leaves the picture as it is.
    if (has_focus && (f.cause == base::fokus_set || f.cause == base::fokus_mouse)) return true;
    // Selected rows are highlighted only while focused, so gaining or losing focus must repaint.
    redraw();
    return true;
}

// --- shared steps ---------------------------------------------------------------------------

data_node* TreeView::node_at(const std::string& address) const {
    if (!model_control || !model_control->entry || address.empty()) return nullptr;
    return find_node_at_address(*model_control->entry, address);
}

std::string TreeView::node_property(const std::string& address, const std::string& property) const {
    return model_control ? model_control->get_path(address + "." + property) : std::string();
}

void TreeView::set_node_property(const std::string& address, const std::string& property, const std::string& value) {
    if (model_control) model_control->set_path(address + "." + property, value);
}

// For example, with y at 130, the control at y 100 and a pitch of 15, this gives row 2.
int TreeView::row_at(int py) const { return (py - y) / row_pitch(); }

std::string TreeView::address_at(int py) const {
    auto it = row_addresses.find(row_at(py));
    return it == row_addresses.end() ? std::string() : it->second;
}

gc& TreeView::context() {
    if (gc* window = get_window()) return *window;
    // Created on first use and kept for the view's lifetime.
    if (!own_context_) own_context_ = std::make_unique<gc>();
    return *own_context_;
}

void TreeView::select_only(const std::string& address) {
    selected_addresses.clear();
    // An empty address leaves nothing selected at all.
    if (!address.empty()) selected_addresses.push_back(address);
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("TreeView", orvix::TreeView);
