/*
 * Lays out a ButtonBar's selector buttons and drives the pages they open. `Engine` with "new"
 * reads "Count" and "Active" and takes the first selector's height as the height of every
 * selector. `update` stacks selectors 0 to `active` from the top and the rest so that the last one
 * ends at the bar's bottom; it disables the hosts of every other page and enables only the active
 * page's hosts. Writes to hosts and buttons go through `control_command` objects, and each write
 * is followed by `store_geometry`. A resize first scales the controls tied to the bar, with the
 * bar's own scale mode switched off, and then re-stacks quietly.
 */
#include "graphics/button_bar_control.h"

#include "core/process_values.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/window_scaler.h"
#include "gfx/gc.h"

namespace orvix {

namespace {

using bar_action = bool (ButtonBar::*)(const std::string&, const std::string&);

const std::pair<const char*, bar_action> bar_actions[] = {
    {"Visible", &ButtonBar::Visible},
    {"Engine", &ButtonBar::Engine},
    {"Active", &ButtonBar::Active},
};

// The live control of that name, else the one of "Typ.Name" from the database; null when
// neither gives one.
control* named_control(const std::string& text) {
    control_manager& manager = control_manager::instance();
    if (control* live = manager.find_control(text)) return live;
    std::string class_name, control_name;
    if (!split_name_property(text, class_name, control_name)) return nullptr;
    return manager.get_control(class_name, control_name);
}

std::string selector_property(std::int32_t n) { return std::to_string(n) + ".Selector"; }
std::string host_property(std::int32_t n) { return std::to_string(n) + ".Host"; }

// While the bar's own resize is distributed, the bar takes no part in it: its scale mode
// is 0 ("Child" = "true") for the duration, and what was stored comes back afterwards.
class scale_mode_off {
public:
    explicit scale_mode_off(data_node* entry) : entry_(entry) {
        if (!entry_) return;
        node_ = entry_->child("Child");
        had_node_ = node_ != nullptr;
        // A "Child" node that was missing is created here and removed again in the destructor, so
        // the entry ends exactly as it was found.
        if (!node_) node_ = entry_->append_child("Child");
        old_value_ = node_->value;
        node_->value = "true";
    }
    ~scale_mode_off() {
        if (!entry_) return;
        if (had_node_)
            node_->value = old_value_;
        else
            entry_->remove_child(node_);
    }
    scale_mode_off(const scale_mode_off&) = delete;
    scale_mode_off& operator=(const scale_mode_off&) = delete;

private:
    data_node* entry_;
    data_node* node_ = nullptr;
    bool had_node_ = false;
    std::string old_value_;
};

}  // namespace

// --- commands -------------------------------------------------------------------------------

void control_command::store_geometry(control& target) {
    target.set_int("X", target.x);
    target.set_int("Y", target.y);
    target.set_int("Width", target.width);
    target.set_int("Height", target.height);
    target.layout();
}

void activate_command::apply(control& target) const { target.activate(property, value); }

void set_command::apply(control& target) const { target.set(property, value); }

void for_each_named_control(const std::vector<std::string>& names, const control_command& command) {
    for (const std::string& name : names) {
        control* target = named_control(name);
        if (!target) continue;
        command.apply(*target);
        // The geometry is stored after the command has run, so it holds whatever the command left
        // in the fields.
        control_command::store_geometry(*target);
    }
}

void for_each_group_member(const control_group& group, const control_command& command) {
    for (control* member : group) {
        command.apply(*member);
        control_command::store_geometry(*member);
    }
}

// --- the bar --------------------------------------------------------------------------------

ButtonBar::ButtonBar() {
    for (const auto& [property, handler] : bar_actions) bind(property, handler);
    set_handler(base::type_of<base::mouseupevent>(), &control::accept_event);
    set_handler(base::type_of<base::mousedownevent>(), &control::mark_mouse_hit);
    set_handler(base::type_of<base::mousemoveevent>(), &control::mark_mouse_hit);
    set_handler(base::type_of<base::resizeevent>(), &ButtonBar::on_resize);
}

bool ButtonBar::Engine(const std::string&, const std::string& value) {
    if (value != "new") return true;
    count = decimal_value(get("Count"));
    debug_report(count <= 0, "\"Count\" property missing or invalid");
    active = decimal_value(get("Active"));
    // The first selector's height stands for all of them.
    control_manager& manager = control_manager::instance();
    std::string class_name, control_name;
    // Selector 0 stands for all of them: it is hidden, and its height times "Count" is kept in
    // `selector_total`; for example, 4 selectors of height 30 give 120.
    split_name_rest(get_path(selector_property(0)), class_name, control_name);
    manager.set(class_name, control_name, "Visible", "false");
    selector_total = count * decimal_value(manager.get(class_name, control_name, "Height"));
    // The size and place at set-up are the base that the first resize is measured from.
    last_width = width;
    last_height = height;
    origin_x = x;
    origin_y = y;
    return true;
}

bool ButtonBar::Visible(const std::string&, const std::string& value) {
    if (value == "true") {
        active = 0;
        update(false);
    }
    return true;
}

bool ButtonBar::Active(const std::string&, const std::string& value) {
    const std::int32_t n = decimal_value(value);
    if (n != active) {
        active = n;
        update(false);
    }
    return true;
}

void ButtonBar::update(bool quiet) {
    // No half-stacked bar reaches the screen.
    screen_updates_off = true;
    debug_report(active > count, "active number out of range");
    buttons.clear();
    // Every page's hosts are disabled first, so after the next steps only the active page's hosts
    // are enabled.
    command_hosts(0, count - 1, "Visible", "disable");
    // Buttons up to the active one stack from the top, the rest from the bottom.
    const std::int32_t y1 = stack_buttons(0, active, x, y, false);
    command_hosts(active, active, "Window", get("Window"));
    command_hosts(active, active, "Visible", "enable");
    // With `quiet`, as after a resize, the active page is enabled but not made visible.
    if (!quiet) command_hosts(active, active, "Visible", "true");
    // The last button ends at the bar's bottom edge.
    command_hosts(active + 1, count - 1, "Visible", "disable");
    // Count 4, selectors 30 high, bar 300 high, active 1: selectors 0 and 1 fill y to y+60, the
    // rest start at y+60+300-120 = y+240, and selector 3 ends at y+300.
    stack_buttons(active + 1, count - 1, x, y1 + height - selector_total, true);
    // All stacked selectors get the bar's window and go to "Passiv"; the active one is then set to
    // "Aktiv" through the control manager.
    for_each_group_member(buttons, set_command("Window", get("Window")));
    for_each_group_member(buttons, activate_command("State", "Passiv"));
    std::string class_name, control_name;
    split_name_rest(get_path(selector_property(active)), class_name, control_name);
    control_manager::instance().set(class_name, control_name, "State", "Aktiv");
    screen_updates_off = false;
    if (gc* window = get_window()) window->invalidate();
}

std::int32_t ButtonBar::stack_buttons(std::int32_t first, std::int32_t last, std::int32_t at_x,
                                      std::int32_t at_y, bool down) {
    for (std::int32_t n = first; n <= last; ++n) {
        // A selector that names no control leaves its place empty.
        std::string class_name, control_name;
        // Selector n's name comes from the bar's "n.Selector" path.
        split_name_rest(get_path(selector_property(n)), class_name, control_name);
        control* button = control_manager::instance().get_control(class_name, control_name);
        if (!button) continue;
        button->y = at_y;
        button->x = at_x;
        button->set_int("Y", at_y);
        button->set_int("X", at_x);
        button->layout();
        at_y += button->height;
        // A Button reads "Prefix" to find its state pictures, so selectors below the gap use the
        // "State.Down" set and the others the "State.Up" set.
        button->set("Prefix", down ? "State.Down" : "State.Up");
        buttons.add(button);
    }
    return at_y;
}

void ButtonBar::command_hosts(std::int32_t first, std::int32_t last, const std::string& property,
                              const std::string& value) {
    const activate_command command(property, value);
    // Each button's hosts are the list in its "n.Host" property; a range with first > last does
    // nothing.
    for (std::int32_t n = first; n <= last; ++n) for_each_named_control(get_list(host_property(n)), command);
}

bool ButtonBar::on_resize(base::event& e) {
    const auto& r = base::as<base::resizeevent>(e);
    // Resize events whose `flag_b` is 3 or 4 are passed over untouched.
    if (r.flag_b == 3 || r.flag_b == 4) return true;
    {
        scale_mode_off guard(entry);
        // The controls driven by the bar are those whose "ScaleControl" names it.
        window_scaler scaler(width - last_width, height - last_height);
        scaler.set_source(name);
        scaler.set_area(origin_x, origin_y, origin_x + last_width, origin_y + last_height);
        // With `flag_b` 0 the scaler is given flag 0, and the bar does not re-stack afterwards.
        if (r.flag_b == 0) scaler.set_flag(0);
        scaler.scale();
        last_width = width;
        last_height = height;
    }
    // The guard has restored the scale mode before the re-stack, which runs quietly and only while
    // the bar is enabled.
    if (enabled && r.flag_b != 0) update(true);
    return true;
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("ButtonBar", orvix::ButtonBar);
