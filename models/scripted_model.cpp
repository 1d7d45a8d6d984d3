/*
 * Builds the model's entries from a script control: build_nodes asks script_count how many entries
 * there are, then calls fetch_entry once per entry and copies the returned fields into a child
 * node named by the entry's ordinal. It also records each entry's dotted address in `addresses`.
 * Every action goes through run_action, which keeps the property table from storing the value
 * written. The constructor and refresh both rebuild from the root with clear set, so earlier
 * entries and addresses are dropped.
 */
#include "models/scripted_model.h"

#include <algorithm>

#include "framework/control.h"

namespace orvix {

scripted_model::scripted_model(control* script_control) : model("scripted_model"), script_control(script_control) {
    build_nodes(*root, 0, true);
}

void scripted_model::refresh() { build_nodes(*root, 0, true); }

void scripted_model::run_action(const std::string& property, const std::string& value) {
    property_table& table = *script_control->properties;
    const bool old = table.no_store;
    table.no_store = true;
    script_control->activate(property, value);
    // The earlier no_store flag is restored rather than reset to false, so a caller that had
    // already set it keeps it.
    table.no_store = old;
}

std::int32_t scripted_model::script_count() {
    if (!script_control) return 0;
    run_action("Count", "0");
    return script_control->get_int("Count", 0);
}

std::map<std::string, std::string> scripted_model::fetch_entry(std::int32_t index, const std::string& address) {
    if (!script_control) return {};
    // A plain store: runs no action.
    script_control->set("GetAddress", address);
    run_action("Get", int_to_string(index));
    return script_control->get_map("Model");
}

void scripted_model::build_nodes(data_node& parent, std::size_t position, bool clear) {
    if (clear) {
        parent.clear();
        addresses.clear();
        position = 0;
    }
    const data_node* parent_address = parent.child("Address");
    const std::string base = parent_address ? parent_address->value + "." : std::string();
    const std::int32_t n = script_count();
    std::vector<std::string> built;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::string ordinal = int_to_string(i);
        // Without clear, an existing child with the same ordinal is reused, so fields the script
        // no longer returns stay on it.
        data_node* node = parent.child(ordinal);
        if (!node) node = parent.append_child(ordinal);
        const std::string address = base + ordinal;
        node->set_child("Address", address);
        // Level is the number of dots: "0" is level 0, "2.1" is level 1.
        node->set_child("Level", int_to_string(static_cast<int>(std::count(address.begin(), address.end(), '.'))));
        const auto fields = fetch_entry(i, address);
        for (const auto& [field, value] : fields) node->set_child(field, value);
        const auto name = fields.find("Name");
        // The node's value is the entry's "Name" field, empty when the script gave none; text()
        // returns it.
        node->value = name == fields.end() ? std::string() : name->second;
        built.push_back(address);
    }
    // An out-of-range position is clamped, so the new addresses are appended; with clear it is
    // already 0.
    position = std::min(position, addresses.size());
    addresses.insert(addresses.begin() + static_cast<std::ptrdiff_t>(position), built.begin(), built.end());
    // The cursor is left one past the last address; first() moves it back to 0.
    cursor = addresses.size();
}

void scripted_model::first() {
    // Rebuilds only while no addresses are listed, for example when the script earlier reported
    // none.
    if (addresses.empty()) build_nodes(*root, 0, true);
    cursor = 0;
}

std::string scripted_model::text() {
    const data_node* node = current_node();
    return node ? node->value : std::string();
}

std::string scripted_model::icon() { return get("Icon"); }

}  // namespace orvix
