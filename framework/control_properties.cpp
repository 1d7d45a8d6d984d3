// Property reads and writes of a control, triggers, and activate: the one entry through
// which a property write reaches a live control.
#include <algorithm>
#include <iostream>
#include <iterator>

#include "core/process_values.h"
#include "framework/control.h"
#include "framework/control_manager.h"

namespace orvix {

namespace {

// Extra trace lines of activate, chosen at build time: -1 off, 0 "failed", 1 "activate".
constexpr int activate_trace = -1;

// The leading decimal number of a text (after blanks, with a sign); 0 when there is none.
// Saturates instead of overflowing.
int leading_decimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > 2147483648LL) n = 2147483648LL;
    }
    if (negative) n = -n;
    if (n > 2147483647LL) n = 2147483647LL;
    return static_cast<int>(n);
}

}  // namespace

int control::decimal_value(const std::string& text) { return leading_decimal(text); }

// --- reads --------------------------------------------------------------------------------

std::string control::get(const std::string& property) const {
    if (!entry) return {};
    const data_node* node = entry->child(property);
    return node ? node->value : std::string();
}

std::string control::get_path(const std::string& path) const {
    const data_node* node = find_node(path);
    return node ? node->value : std::string();
}

std::vector<std::string> control::get_list(const std::string& path) const {
    std::vector<std::string> out;
    if (const data_node* node = find_node(path))
        for (const auto& child : node->children()) out.push_back(child->value);
    return out;
}

std::map<std::string, std::string> control::get_map(const std::string& path) const {
    std::map<std::string, std::string> out;
    if (const data_node* node = find_node(path))
        for (const auto& child : node->children()) out[child->name] = child->value;
    return out;
}

entry_cursor control::list_cursor(const std::string& path) const {
    if (!database) return {};
    database->set_scope(typ + "." + name);
    return database->find_entry(path);
}

void control::layout() {
    if (!entry) return;
    x = leading_decimal(get("X"));
    y = leading_decimal(get("Y"));
    width = leading_decimal(get("Width"));
    height = leading_decimal(get("Height"));
}

// --- writes -------------------------------------------------------------------------------

std::string control::set(const std::string& property, const std::string& value) {
    if (debug_flag) std::cout << name << " -> control::set ( " << property << " , " << value << " )" << std::endl;
    if (!entry) return {};
    data_node* node = entry->child(property);
    if (!node) node = entry->append_child(property);
    node->value = value;
    after_store(node, property, value);
    return {};
}

std::string control::set_path(const std::string& path, const std::string& value) {
    store_path(path, value, last_written_);
    return {};
}

void control::store_path(const std::string& path, const std::string& value, remembered_child& first_part) {
    if (debug_flag) std::cout << name << " -> control::set ( " << path << " , " << value << " )" << std::endl;
    if (!entry) return;
    const auto dot = path.find('.');
    data_node* first = entry_child(std::string_view(path).substr(0, dot), first_part);
    data_node* leaf = first;
    if (dot == std::string::npos)
        first->value = value;
    else
        leaf = first->set_value(std::string_view(path).substr(dot + 1), value);
    after_store(leaf, path, value);
}

void control::set_int(const std::string& property, int value) { set(property, std::to_string(value)); }

void control::set_path_int(const std::string& path, int value) { set_path(path, std::to_string(value)); }

void control::after_store(data_node* node, const std::string& property, const std::string& value) {
    if (synchronized) control_manager::instance().synchronize(typ, name, property, value);
    if (node->has_trigger) fire_trigger(*node, property, value);
}

void control::fire_trigger(const data_node& node, const std::string& property, const std::string& value) {
    const trigger_target* found = trigger_target_of(node.trigger);
    if (!found) return;
    control* target = found->target;
    if (!target) return;
    // A copy: a write further down the chain may add to the table that holds it.
    const std::string target_property = found->property;
    control_manager::chain_guard guard(typ, name, property);
    if (!guard.allowed()) return;
    target->note_trigger(typ, name, property, value);
    // "Typ.Name.Property.Value", built in this depth's own buffer so that a chain allocates
    // nothing once its buffers have grown.
    std::string& text = guard.text();
    text.assign(typ).append(1, '.').append(name).append(1, '.').append(property).append(1, '.').append(value);
    target->activate(target_property, text);
}

const control::trigger_target* control::trigger_target_of(const std::string& text) {
    // The trigger text is "TargetName.TargetProperty"; further parts are ignored.
    const auto dot = text.find('.');
    if (dot == std::string::npos) return nullptr;
    control_manager& manager = control_manager::instance();
    auto known = std::find_if(trigger_targets_.begin(), trigger_targets_.end(),
                              [&](const trigger_target& t) { return t.text == text; });
    if (known == trigger_targets_.end()) {
        // Texts that were rewritten since do not pile up.
        if (trigger_targets_.size() >= max_trigger_targets) trigger_targets_.clear();
        const auto end = text.find('.', dot + 1);
        trigger_target made;
        made.text = text;
        made.property = text.substr(dot + 1, end == std::string::npos ? end : end - dot - 1);
        trigger_targets_.push_back(std::move(made));
        known = std::prev(trigger_targets_.end());
    } else if (known->live_version == manager.live_version()) {
        return &*known;
    }
    // Looked up again whenever a control came or went since.
    known->target = manager.find_control(text.substr(0, dot));
    known->live_version = manager.live_version();
    return &*known;
}

void control::note_trigger(const std::string& source_typ, const std::string& source_name,
                           const std::string& property, const std::string& value) {
    // Made once: a path built from its literal on every trigger costs an allocation each.
    static const std::string typ_path = "OnTrigger.Typ", name_path = "OnTrigger.Name",
                             property_path = "OnTrigger.Property", value_path = "OnTrigger.Value";
    // Its own remembered node: between two triggers the target writes other properties.
    store_path(typ_path, source_typ, on_trigger_);
    store_path(name_path, source_name, on_trigger_);
    store_path(property_path, property, on_trigger_);
    store_path(value_path, value, on_trigger_);
}

data_node* control::entry_child(std::string_view child_name, remembered_child& remembered) {
    const auto& children = entry->children();
    if (remembered.at < children.size() && children[remembered.at].get() == remembered.node &&
        remembered.node->name == child_name)
        return remembered.node;
    data_node* found = entry->child(child_name);
    if (!found) found = entry->append_child(std::string(child_name));
    const auto at = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == found; });
    remembered = {found, static_cast<std::size_t>(at - children.begin())};
    return found;
}

// --- activate -----------------------------------------------------------------------------

void control::activate(const std::string& property, const std::string& value) {
    if (property == "CallFunction") {
        if (get("Calling") == "list")
            execute_list("Functions");
        else
            call_function();
    }
    // "Detach" has no effect of its own.
    if (property == "Attach") group.add_by_name(value);
    // Visibility flags; a disabled control takes no "true" or "screenupdate".
    if (property == "Visible") {
        if (value == "true" || value == "screenupdate") {
            if (!switched_on) visible_dimmed(value == "screenupdate");
            if (!enabled) return;
        } else if (value == "off") {
            switched_on = enabled = false;
        } else if (value == "on") {
            switched_on = enabled = true;
        } else if (value == "disable") {
            enabled = false;
        } else if (value == "enable") {
            enabled = true;
        }
    }
    // The script object hears the write first.
    if (has_script) {
        const script_link& link = script_links();
        if (link.has_event && link.has_event(script_object, property)) {
            layout();
            if (link.call_event) link.call_event(script_instance, property, value);
        }
    }
    const bool to_activex = properties->activex && property != "Engine" && !commander_busy;
    const action_handler handler = properties->find(to_activex ? std::string_view("ActiveXCall") : property);
    // Stored (synchronised, triggered) before the handler runs.
    if (!properties->no_store) set_path(property, value);
    if (!handler) return;
    layout();
    const bool ok = (this->*handler)(property, value);
    if constexpr (activate_trace == 0 || activate_trace == 1) {
        if (!ok)
            std::cout << "DEBUG(" << (activate_trace == 0 ? "failed" : "activate") << ") : " << typ << "."
                      << name << "." << property << "." << value << " -> FAILED" << std::endl;
    }
    if (!subscribed) subscribe_events();
}

bool control::call_function() { return send(get("Function"), get("Functionvalue")); }

// --- window -------------------------------------------------------------------------------

control* control::get_gc() {
    // A control of a scene never opened (set from elsewhere, as a radio's label by a stream
    // start) is in no window yet: there is nothing to draw on, and nothing went wrong.
    const std::string window = get("Window");
    if (window.empty()) return nullptr;
    control* w = control_manager::instance().get_control("Window", window);
    if (!w || w->name.empty()) std::cout << "FATAL : get_gc -> window not found for" << name << std::endl;
    return w;
}

gc* control::get_window() {
    control* w = get_gc();
    const window_link& link = window_links();
    return w && link.window_gc ? link.window_gc(*w) : nullptr;
}

void control::visible_dimmed(bool to_screen) {
    layout();
    const action_handler visible = properties->find("Visible");
    if (!visible) return;
    (this->*visible)("Visible", "true");
    gc* window = get_window();
    const window_link& link = window_links();
    if (window && link.dim_rect) link.dim_rect(*window, x, y, width, height, to_screen);
}

}  // namespace orvix
