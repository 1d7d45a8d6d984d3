/*
 * Keeps the one control manager, which owns the control database and a map of live controls by
 * name. Start-up runs the script links, reads the main and further database files, and marks the
 * synchronised controls. get_control makes a control on first use through the class registry,
 * makes it live before its create runs, then sends it "Engine" = "new". set goes through
 * get_control and activate, and writes of synchronised controls go on to synchronize. chain_guard
 * counts nested writes in the manager's chain_depth_ against max_chain_depth, and live_version_
 * rises whenever the live map gains or loses a control.
 */
#include "framework/control_manager.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "core/database_reader.h"
#include "core/fatal_error.h"
#include "framework/class_registry.h"
#include "framework/control.h"
#include "framework/persistent_values.h"
#include "platform/paths.h"

namespace orvix {

// A function-local static, built on the first call and destroyed at process exit by the destructor
// below.
control_manager& control_manager::instance() {
    static control_manager manager;
    return manager;
}

// The database exists from construction, so database() and get work before load_databases has read
// anything.
control_manager::control_manager() : database_(std::make_unique<control_database>("mp3player.db")) {
    fill_event_names();
}

// At process exit the controls are left to the operating system: shutdown has run
// delete_controls already, and destroying controls after other statics (windows, fonts) are
// gone could crash the exit.
control_manager::~control_manager() {
    // release() gives up ownership without deleting, so neither container's destruction deletes a
    // control.
    for (auto& [name, c] : live_) static_cast<void>(c.release());
    for (auto& c : retired_) static_cast<void>(c.release());
}

// Unlike the destructor, this deletes the live and the retired controls. The version rises so
// every cached trigger target searches for its control again.
void control_manager::reset() {
    live_.clear();
    retired_.clear();
    ++live_version_;
    database_ = std::make_unique<control_database>("mp3player.db");
    synchronize_root_ = nullptr;
    fill_event_names();
    chain_depth_ = 0;
}

// --- loading ------------------------------------------------------------------------------

void control_manager::load_databases() {
    // The interpreter and the commander run before any database is read.
    if (const auto& start = script_links().start_interpreter) start();
    if (const auto& start = commander_links().start) start();
    load_main_database();
    fill_event_names();
    load_synchronize();
    // The file names are copied first because each load_database parses into this same database
    // and may change the Load node being walked.
    if (data_node* node = find_database_node(*database_, "Database.Database")) {
        if (data_node* load = node->child("Load")) {
            std::vector<std::string> files;
            for (const auto& child : load->children()) files.push_back(child->value);
            for (const std::string& file : files) load_database(file);
        }
    }
}

void control_manager::load_main_database() {
    try {
        // A fresh database replaces the old one, and synchronize_root_ pointed into the old one,
        // so it is cleared until load_synchronize runs.
        database_ = std::make_unique<control_database>("mp3player.db");
        synchronize_root_ = nullptr;
        database_reader("zundb.txt").parse(*database_);
        load_all_pcd_files();
    } catch (const std::exception&) {
        // Any std::exception from parsing or from the ".pcd" files ends in fatal_box.
        fatal_box("cannot load main database", "FATAL ERROR");
    }
}

// Returns false for an empty name or a path that is not a regular file. The error_code keeps the
// check from throwing. Otherwise it returns true, even after a parse threw.
bool control_manager::load_database(const std::string& file) {
    if (file.empty()) return false;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(platform::to_native(file), ignored)) {
        std::cout << "cannot load database" << file << std::endl;
        return false;
    }
    try {
        database_reader(file).parse(*database_);
        // A further file may add synchronisation entries, so the table is read again after each
        // one.
        load_synchronize();
    } catch (const std::exception&) {
        fatal_box("cannot load database" + file, "FATAL ERROR");
    }
    return true;
}

// Each child of "Synchronize.Synchronize" except "Typ" names a type, and each grandchild a control
// name. For a grandchild "Play" under "Button", the node "Button.Play" gets Synchronize.Enable =
// "true", and a live "Play" is flagged at once. Without the root, synchronize_root_ stays null and
// synchronize does nothing.
void control_manager::load_synchronize() {
    synchronize_root_ = find_database_node(*database_, "Synchronize.Synchronize");
    if (!synchronize_root_) return;
    for (const auto& type_node : synchronize_root_->children()) {
        if (type_node->name == "Typ") continue;
        for (const auto& name_node : type_node->children()) {
            if (data_node* entry = find_database_node(*database_, type_node->name + "." + name_node->name))
                entry->set_value("Synchronize.Enable", "true");
            if (control* live = find_control(name_node->name)) live->synchronized = true;
        }
    }
}

void control_manager::fill_event_names() {
    using namespace base;
    event_names_ = {
        {"Command", type_of<commandevent>()},     {"MouseUp", type_of<mouseupevent>()},
        {"MouseWheel", type_of<mousewheelevent>()}, {"MouseDown", type_of<mousedownevent>()},
        {"KeyUp", type_of<keyupevent>()},         {"KeyDown", type_of<keydownevent>()},
        {"MouseMove", type_of<mousemoveevent>()}, {"Drag", type_of<dragevent>()},
        {"Drop", type_of<dropevent>()},           {"QuickTip", type_of<quicktipevent>()},
        {"Fokus", type_of<fokusevent>()},         {"Timer", type_of<timerevent>()},
        {"Update", type_of<updateevent>()},       {"Move", type_of<moveevent>()},
        {"Resize", type_of<resizeevent>()},       {"Menu", type_of<menuevent>()},
        {"Debug", type_of<debugevent>()},         {"DropExtern", type_of<dropexternevent>()},
    };
}

base::event_type control_manager::event_type(const std::string& event_name) const {
    auto it = event_names_.find(event_name);
    return it == event_names_.end() ? nullptr : it->second;
}

// --- controls -----------------------------------------------------------------------------

control* control_manager::find_control(const std::string& name) const {
    auto it = live_.find(name);
    return it == live_.end() ? nullptr : it->second.get();
}

control* control_manager::get_control(const std::string& typ, const std::string& name) {
    // An empty type or name addresses no control.
    if (typ.empty() || name.empty()) return nullptr;
    // A live control is found by name alone, so a request with another typ still returns it.
    if (control* live = find_control(name)) return live;
    // A SubTyp of "ScriptControl" takes the registry's "ScriptControl" factory instead of the
    // type's. A missing factory for it fails silently.
    const bool script = get(typ, name, "SubTyp") == "ScriptControl";
    const control_factory factory = class_registry::instance().find(script ? "ScriptControl" : typ);
    std::unique_ptr<control> made(factory ? factory() : nullptr);
    if (!made) {
        if (!script) std::cout << "control typ : " << typ << " missing" << std::endl;
        return nullptr;
    }
    // A scene's own database file is read the first time it is addressed.
    if (typ == "Szene") {
        // For a scene "Main" this reads the key "Database.Database.Szene.Main".
        const std::string file = get("Database", "Database", "Szene." + name);
        if (!file.empty()) load_database(file);
    }
    // Live before it is set up, so that what the set-up sets off finds it.
    control* c = made.get();
    c->name = name;  // found by it from now on
    live_[name] = std::move(made);
    ++live_version_;
    // Without an entry the control cannot work: it is dropped and the write does nothing.
    if (!c->create(*database_, typ, name)) {
        auto it = live_.find(name);
        // The map must still hold this same object before erasing, because the create may have
        // replaced the entry under that name. Erasing deletes the control.
        if (it != live_.end() && it->second.get() == c) {
            live_.erase(it);
            ++live_version_;
        }
        return nullptr;
    }
    // "Engine" = "new" is sent only after create succeeded.
    c->activate("Engine", "new");
    return c;
}

void control_manager::set(const std::string& typ, const std::string& name, const std::string& property,
                          const std::string& value) {
    // An empty argument of any kind, the value included, makes the write do nothing.
    if (typ.empty() || name.empty() || property.empty() || value.empty()) return;
    control* c = get_control(typ, name);
    if (!c) return;
    c->activate(property, value);
    if (c->synchronized) synchronize(typ, name, property, value);
}

std::string control_manager::get(const std::string& typ, const std::string& name,
                                 const std::string& property) {
    if (typ.empty() || name.empty() || property.empty()) return {};
    // The scope is cleared because list_cursor leaves one set, and the lookup below needs the full
    // key.
    database_->set_scope("");
    // A live control of that type holds the node "Typ.Name" already: no search of its siblings.
    if (control* c = find_control(name); c && c->entry && c->typ == typ) {
        const data_node* node = c->entry->find(property);
        return node ? node->value : std::string();
    }
    return database_->lookup(typ + "." + name + "." + property);
}

void control_manager::set_value(const std::string& key, const std::string& value) {
    // A key holding "=" is cut at its first "=", the rest going in front of the value.
    const std::string joined = key + "=" + value;
    const auto equals = joined.find('=');
    // With key "A.B=c" and value "d", joined is "A.B=c=d", stored as key "A.B" with value "c=d".
    // Key "A.B" with value "5" stores "5".
    database_->set_value(joined.substr(0, equals), joined.substr(equals + 1));
}

std::string control_manager::get_value(const std::string& key) const {
    return get_database_value(*database_, key);
}

std::string control_manager::call(const std::string& name, const std::string& property,
                                  const std::string& value) {
    // Only a live control is addressed; none is created. The result is the property's stored value
    // after the activate, or "" when there is none.
    if (name.empty() || property.empty()) return {};
    control* c = find_control(name);
    if (!c) return {};
    c->activate(property, value);
    return c->get(property);
}

void control_manager::synchronize(const std::string& typ, const std::string& name, const std::string& property,
                                  const std::string& value) {
    if (!synchronize_root_) return;
    // The node for a write Button.Play.Visible=true is "Button.Play.Visible.true", and each of its
    // children holds one target text.
    const data_node* node = synchronize_root_->find(typ + "." + name + "." + property + "." + value);
    if (!node || node->children().empty()) return;
    chain_guard guard(typ, name, property);
    if (!guard.allowed()) return;
    // The targets are copied first: a write may change the table.
    std::vector<std::string> targets;
    for (const auto& child : node->children()) targets.push_back(child->value);
    for (const std::string& target : targets) {
        std::string first, rest;
        split_name_rest(target, first, rest);
        // A first part longer than six characters that starts with "Script" hands the whole target
        // to the script function, and the remaining targets are not visited.
        if (first.size() > 6 && first.compare(0, 6, "Script") == 0) {
            if (const auto& run = script_links().run_script_function) run("Synchronize", "Synchronize", target, "");
            return;
        }
        // A first part naming a live control is followed by property and value. Otherwise it is a
        // type, the next part the name, and the control is made if needed.
        control* c = find_control(first);
        if (!c) {
            std::string second, after;
            split_name_rest(rest, second, after);
            c = get_control(first, second);
            // A target that cannot be made ends the whole loop.
            if (!c) return;
            rest = after;
        }
        std::string target_property, target_value;
        split_name_rest(rest, target_property, target_value);
        // Directly, so no synchronisation of its own starts here.
        c->activate(target_property, target_value);
    }
}

std::vector<control*> control_manager::live_controls() const {
    std::vector<control*> out;
    for (const auto& [name, c] : live_) out.push_back(c.get());
    // Sorted by name because the unordered map's order is not fixed.
    std::sort(out.begin(), out.end(), [](const control* a, const control* b) { return a->name < b->name; });
    return out;
}

void control_manager::delete_controls() {
    // Every control saves its persistent values before it goes.
    for (control* c : live_controls()) {
        save_persistent(*c->properties);
        c->activate("Engine", "delete");
    }
    // The objects stay allocated until the manager goes.
    for (auto& [name, c] : live_) retired_.push_back(std::move(c));
    live_.clear();
    ++live_version_;
}

// --- chain depth --------------------------------------------------------------------------

control_manager::chain_guard::chain_guard(const std::string& typ, const std::string& name,
                                          const std::string& property) {
    // The depth is shared through the manager. An allowed guard holds a depth from 1 to 64, so
    // text() indexes chain_texts_ 0 to 63. A refused guard keeps depth_ 0 and must not call
    // text().
    int& depth = instance().chain_depth_;
    allowed_ = depth < max_chain_depth;
    if (allowed_)
        depth_ = ++depth;
    else
        std::cout << "trigger chain too deep, stopped at " << typ << "." << name << "." << property << std::endl;
}

std::string& control_manager::chain_guard::text() { return instance().chain_texts_[depth_ - 1]; }

control_manager::chain_guard::~chain_guard() {
    // Only allowed guards raised the depth, so only they lower it, keeping the count balanced.
    if (allowed_) --instance().chain_depth_;
}

}  // namespace orvix
