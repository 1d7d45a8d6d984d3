#include "graphics/menu_control.h"

#include <vector>

#include "framework/class_registry.h"
#include "framework/control_manager.h"

namespace orvix {

Menu::Menu() {
    bind("Visible", &control::accept_action);
    bind("Engine", &control::accept_action);
    bind("Selection", &Menu::Selection);
}

bool Menu::Selection(const std::string&, const std::string& caller_name) {
    // Never created: a menu is only opened for a control the user sees.
    menu_caller = control_manager::instance().find_control(caller_name);
    if (!menu_caller) return false;
    // One attribute per selected item of the caller.
    std::vector<std::string> attributes = drag_attributes(caller_name, "Menu");
    // Straight into the entry: no trigger fires for the disabling.
    set_children("Commands", "Status", "disable");
    // The rules that apply depend on how many attributes the selection has.
    const std::string mode = attributes.empty() ? "Zero" : attributes.size() == 1 ? "Single" : "List";
    const std::string rules = "Selection." + mode;
    for_each_child(rules, &Menu::apply_default_rules, menu_caller);
    for (const std::string& attribute : attributes)
        for_each_child(rules, &Menu::apply_attribute_rules, &attribute);
    return true;
}

void Menu::apply_default_rules(data_node* group, control*) {
    if (group->name != "Default") return;
    // The keys are read first: an enabling may fire a trigger that changes the database.
    std::vector<std::string> keys;
    for (const auto& child : group->children()) keys.push_back(child->value);
    for (const std::string& key : keys) offer(key);
}

void Menu::apply_attribute_rules(data_node* group, const std::string* attribute) {
    if (group->name == "Default") return;
    std::vector<std::string> keys;
    for (const auto& child : group->children()) {
        if (child->name != *attribute) continue;
        if (!child->value.empty()) {
            keys.push_back(child->value);
        } else {
            for (const auto& key : child->children()) keys.push_back(key->value);
        }
    }
    for (const std::string& key : keys) offer(key);
}

void Menu::offer(const std::string& key) {
    if (!menu_caller || menu_caller->get_path("Menus." + key).empty()) return;
    // Through set_path: the node is made when missing and the trigger fires.
    set_path("Commands." + key + ".Status", "enable");
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("Menu", orvix::Menu);
