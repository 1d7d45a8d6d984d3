// Construction of a control: the record, the create step, triggers and the script object.
#include "framework/control.h"

#include <algorithm>
#include <iostream>

#include "framework/control_manager.h"
#include "framework/persistent_values.h"

namespace orvix {

namespace {

using binding_list = property_table::binding_list;

// Binary search on the binding names, which bind keeps sorted; it gives the slot where the name is
// or would be inserted.
binding_list::const_iterator lower_bound(const binding_list& list, std::string_view name) {
    return std::lower_bound(list.begin(), list.end(), name,
                            [](const property_table::binding& b, std::string_view n) { return b.first < n; });
}

}  // namespace

// Copy-on-write: share() may hand the same list to several tables, so a change first copies the
// list when anyone else holds it. Binding the same handler again returns early and keeps the
// shared list.
void property_table::bind(const std::string& name, action_handler handler) {
    auto at = lower_bound(*actions_, name);
    const bool bound = at != actions_->end() && at->first == name;
    if (bound && at->second == handler) return;
    if (actions_.use_count() > 1) {
        // The offset carries the found slot over to the copy, since the old iterator points into
        // the shared list.
        const auto offset = at - actions_->begin();
        actions_ = std::make_shared<binding_list>(*actions_);
        at = actions_->begin() + offset;
    }
    if (bound)
        actions_->at(at - actions_->begin()).second = handler;
    else
        actions_->emplace(at, name, handler);
}

action_handler property_table::find(std::string_view name) const {
    const auto at = lower_bound(*actions_, name);
    return at != actions_->end() && at->first == name ? at->second : nullptr;
}

// Swaps this table's list for an equal one already kept, so controls with the same bindings hold
// one list; a new list is kept as it is. Since lists holds a reference to every list, a later bind
// on any table copies first.
void property_table::share() {
    // One list per set of bindings, kept for the process: there are about as many as classes.
    static std::vector<std::shared_ptr<binding_list>> lists;
    for (const auto& list : lists) {
        if (*list == *actions_) {
            actions_ = list;
            return;
        }
    }
    lists.push_back(actions_);
}

control::control() : properties(std::make_unique<property_table>(this)) {}

control::~control() = default;

data_node* control::find_node(const std::string& path) const {
    return entry ? entry->find(path) : nullptr;
}

// Sets up the control in a fixed order: the entry, layout, a scene's window, hover and drag state,
// the common bindings, then sharing, persistent values, triggers and the script. It returns false
// only for a missing entry, with typ, name and database already set.
bool control::create(control_database& db, const std::string& new_typ, const std::string& new_name) {
    enabled = true;
    switched_on = true;
    // The entry; nothing is created.
    const std::string key = db.plain_key(db.qualified_key(new_typ + "." + new_name));
    entry = key.empty() ? nullptr : db.root()->find(key);
    database = &db;
    typ = new_typ;
    name = new_name;
    // A missing entry leaves the control unusable; the manager drops it.
    if (!entry) {
        std::cout << "cannot find control database entry for " << typ << "." << name << std::endl;
        return false;
    }
    subscribed = false;
    layout();
    // A scene's window exists, and holds "Visible" = "true", before the scene is set up.
    if (typ == "Szene") control_manager::instance().set("Window", get("Window"), "Visible", "true");
    synchronized = get_path("Synchronize.Enable") == "true";
    hover_left = false;
    hover_outside = true;
    hover_entered = false;
    hover_inside = false;
    mouse_inside = false;
    drag_source_typ.clear();
    drag_source_name.clear();
    drag_target_typ.clear();
    drag_target_name.clear();
    // The bindings every control has; they replace a class's own.
    set_handler(base::type_of<base::menuevent>(), &control::on_menu);
    set_handler(base::type_of<base::debugevent>(), &control::on_debug);
    set_handler(base::type_of<base::quicktipevent>(), &control::on_quicktip);
    bind("LoadTriggers", &control::LoadTriggers);
    bind("Hittest", &control::Hittest);
    bind("Internal", &control::accept_action);
    // Runs after the last bind so that tables of one class compare equal and share a list; any
    // later bind would copy it again.
    properties->share();
    load_persistent(*properties);
    load_triggers();
    setup_script();
    if (typ == "ActiveX") properties->activex = true;
    return true;
}

void control::load_triggers() {
    if (!entry) return;
    // Each Trigger key names a node path, with underscores for dots; for example, Play_State
    // becomes Play.State. When the node is missing, the head (Play) is found or appended under the
    // entry, and the rest (State) is set on it with an empty value.
    for (const auto& [key, target] : get_map("Trigger")) {
        // Keys of the database text hold no dots: Play_State names the node Play.State.
        std::string path = key;
        for (char& c : path)
            if (c == '_') c = '.';
        data_node* node = find_node(path);
        if (!node) {
            const auto dot = path.find('.');
            const std::string head = path.substr(0, dot);
            data_node* first = entry->child(head);
            if (!first) first = entry->append_child(head);
            // A path without a dot marks the head node itself.
            node = dot == std::string::npos ? first : first->set_value(path.substr(dot + 1), "");
        }
        node->has_trigger = 1;
        node->trigger = target;
    }
}

// Resets the script fields first, so a control that is not a ScriptControl, or whose setup stops
// early, ends with no object. Class reads as module.class; "Player.Deck.Main" gives module Player
// and class Deck, and anything after a second dot is ignored.
void control::setup_script() {
    script_object = nullptr;
    has_script = false;
    script_instance.clear();
    if (get("SubTyp") != "ScriptControl") return;
    const std::string cls = get("Class");
    if (cls.empty()) return;
    const auto dot = cls.find('.');
    if (dot == std::string::npos) return;
    const std::string module = cls.substr(0, dot);
    const auto end = cls.find('.', dot + 1);
    const std::string class_name = cls.substr(dot + 1, end == std::string::npos ? end : end - dot - 1);
    if (module.empty() || class_name.empty()) return;
    const script_link& link = script_links();
    // Without an import hook, or when the import fails, setup ends before any instance name is
    // set.
    if (!link.import_module || !link.import_module(module)) return;
    std::string instance = get("Instance");
    // A control without its own Instance uses its name and stores it as Instance.
    if (instance.empty()) {
        instance = name;
        set("Instance", name);
    }
    script_instance = instance;
    // The object is made from the names, so nothing from the database is run as code.
    if (!link.create_object) return;
    script_object = link.create_object(module, class_name, name, instance);
    has_script = script_object != nullptr;
}

bool control::accept_action(const std::string&, const std::string&) { return true; }

// Reads the Trigger map again; targets from it replace those on existing nodes.
bool control::LoadTriggers(const std::string&, const std::string&) {
    load_triggers();
    return true;
}

// The common Hittest binding never reports a hit.
bool control::Hittest(const std::string&, const std::string&) { return false; }

bool control::accept_event(base::event&) { return true; }

}  // namespace orvix
