/*
 * Keeps a set of live controls and writes one command to each of them. `add` ignores null, so a
 * name with no live control adds nothing, and a control added twice is held once. `send` activates
 * each member with the property and value stored by `set_command`, or "Visible" = "true" when no
 * property was set.
 */
#include "framework/control_group.h"

#include "framework/control.h"
#include "framework/control_manager.h"

namespace orvix {

void control_group::add_by_name(const std::string& member_name) {
    add(control_manager::instance().find_control(member_name));
}

void control_group::add(control* member) {
    if (member) members_.insert(member);
}

void control_group::clear() { members_.clear(); }

void control_group::set_command(const std::string& new_property, const std::string& new_value) {
    property = new_property;
    value = new_value;
}

void control_group::send() {
    // A member's handler may change the group; walk a copy.
    const std::set<control*> members = members_;
    // Members are visited in the set's pointer order, not in the order they were added.
    for (control* member : members) {
        if (property.empty())
            member->activate("Visible", "true");
        else
            member->activate(property, value);
    }
}

}  // namespace orvix
