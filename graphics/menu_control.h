#pragma once
// The control class "Menu": one context menu's commands and the rules that decide which of
// them a popup offers for what its caller has selected. It draws nothing; "Selection"
// writes each command's "Status" into its own entry, and the PopUp lists the enabled ones.
// Main thread only.
#include <string>

#include "framework/control.h"

namespace orvix {

class Menu : public control {
public:
    Menu();

    // Actions.
    bool Selection(const std::string& property, const std::string& caller_name);

    // One group of the current selection mode: the "Default" group's keys.
    void apply_default_rules(data_node* group, control* caller);
    // One group of the current selection mode: the keys offered for one item's attribute.
    void apply_attribute_rules(data_node* group, const std::string* attribute);

    control* menu_caller = nullptr;  // the caller of the last "Selection"; not owned

private:
    // Enables the command `key` when the caller supports it.
    void offer(const std::string& key);
};

}  // namespace orvix
