#pragma once
// The base record of every control. A control class is a set of bindings: its factory
// constructs the class (which starts with this record), binds its actions by property name
// with `bind` and its event handlers by event class with `set_handler`; the control
// manager then runs `create`, which fills the record from the database entry "Typ.Name".
//
// Property writes reach a control through `activate` only: it stores the value, fires the
// property's trigger and runs the bound handler.
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/control_database.h"
#include "core/data_node.h"
#include "framework/control_group.h"
#include "framework/event.h"
#include "framework/framework_links.h"

namespace orvix {

class control;

// An action handler: (property, value) -> success.
using action_handler = bool (control::*)(const std::string& property, const std::string& value);

// Action name to handler, plus the two flags that change how `activate` stores and chooses.
// Every write looks its property up here: the bindings sit in one sorted array, shared by
// the controls that have the same ones, so that the lookup stays in the cache.
class property_table {
public:
    using binding = std::pair<std::string, action_handler>;
    using binding_list = std::vector<binding>;

    explicit property_table(control* owner) : owner(owner), actions_(std::make_shared<binding_list>()) {}

    // Inserts or replaces the binding of `name`; a shared list is copied first.
    void bind(const std::string& name, action_handler handler);
    // The handler bound to `name`, or null.
    action_handler find(std::string_view name) const;
    // In name order.
    const binding_list& actions() const { return *actions_; }
    // Takes the list of an earlier table with the same bindings, if there is one.
    void share();

    control* owner;
    bool no_store = false;  // set around control::call: the written value is not stored
    bool activex = false;   // properties go to the "ActiveXCall" handler

private:
    std::shared_ptr<binding_list> actions_;
};

class control : public event_receiver<control> {
public:
    using event_handler = event_receiver<control>::handler;

    control();
    // Virtual so that the manager can delete a control of any class through this base.
    virtual ~control();
    control(const control&) = delete;
    control& operator=(const control&) = delete;

    // --- construction ------------------------------------------------------------------
    void bind(const std::string& name, action_handler handler) { properties->bind(name, handler); }
    // Binds a member of a derived class.
    template <class Derived>
    void bind(const std::string& name,
              bool (Derived::*handler)(const std::string&, const std::string&)) {
        properties->bind(name, static_cast<action_handler>(handler));
    }
    // Fills the record from the entry "Typ.Name". False when the entry is missing (the
    // control is then unusable and the manager drops it).
    bool create(control_database& db, const std::string& typ, const std::string& name);
    void load_triggers();
    void setup_script();

    // --- shared handlers ---------------------------------------------------------------
    bool accept_action(const std::string& property, const std::string& value);
    bool LoadTriggers(const std::string& property, const std::string& value);
    bool Hittest(const std::string& property, const std::string& value);
    bool accept_event(base::event& e);
    // Hit test at the event's point (mouse records only); always true.
    bool mark_mouse_hit(base::event& e);
    bool on_debug(base::event& e);
    bool on_menu(base::event& e);
    bool on_quicktip(base::event& e);

    // --- property reads ----------------------------------------------------------------
    std::string get(const std::string& property) const;
    std::string get_path(const std::string& path) const;
    std::vector<std::string> get_list(const std::string& path) const;
    std::map<std::string, std::string> get_map(const std::string& path) const;
    entry_cursor list_cursor(const std::string& path) const;
    void layout();

    // --- property writes ---------------------------------------------------------------
    std::string set(const std::string& property, const std::string& value);
    std::string set_path(const std::string& path, const std::string& value);
    template <class T>
    std::string set(const std::string& property, const T& value) {
        return set(property, to_text(value));
    }
    template <class T>
    std::string set_path(const std::string& path, const T& value) {
        return set_path(path, to_text(value));
    }
    void set_int(const std::string& property, int value);
    void set_path_int(const std::string& path, int value);
    void activate(const std::string& property, const std::string& value);
    bool call_function();

    // --- window ------------------------------------------------------------------------
    // The Window control named by "Window", created when needed; null when it cannot be had.
    control* get_gc();
    // The drawing context of that window; null when there is none.
    gc* get_window();

    // --- calls between controls ---------------------------------------------------------
    bool send(const std::string& address, const std::string& value);
    std::string call(const std::string& typ, const std::string& name, const std::string& property,
                     const std::string& value);
    std::string call_own_typ(const std::string& name, const std::string& property,
                             const std::string& value);
    // The two ends of a drag, or of a command that another control drives.
    struct drag_ends {
        std::string source_typ, source_name, target_typ, target_name;
    };
    // The ends of the drag or command named by `source` (a DragDrop control names both ends;
    // else the source is "Typ.Name", a live control, or the "Caller"). Changes nothing.
    drag_ends find_drag_ends(const std::string& source) const;
    // Whether "DragDrop.<kind>.Allow" admits a source of that name. Changes nothing.
    bool admits_drag(const std::string& kind, const std::string& source_name) const;
    // Keeps the ends of `source` in drag_source_*/drag_target_*, where the command that
    // follows reads them, and answers `admits_drag` for its source.
    bool drop_allowed(const std::string& source, const std::string& kind);
    std::vector<std::string> drag_attributes(const std::string& source, const std::string& kind);
    void invalidate();
    void debug_report(bool failed, const std::string& detail);
    template <class C, class A>
    void for_each_child(const std::string& path, void (C::*function)(data_node*, A), A argument) {
        data_node* node = entry ? entry->find(path) : nullptr;
        if (!node) return;
        for (const auto& child : node->children()) (static_cast<C*>(this)->*function)(child.get(), argument);
    }
    void set_children(const std::string& path, const std::string& key, const std::string& value);

    // --- typed readers -----------------------------------------------------------------
    bool get_bool(const std::string& property, bool fallback) const;
    std::string get_or(const std::string& property, const std::string& fallback) const;
    int get_int(const std::string& property, int fallback) const;
    float get_float(const std::string& property, float fallback) const;
    int get_path_int(const std::string& path, int fallback) const;
    std::uint32_t get_path_hex(const std::string& path, std::uint32_t fallback) const;
    int get_decimal(const std::string& property) const;
    // The leading decimal number of a text, 0 when there is none; never throws.
    static int decimal_value(const std::string& text);

    // --- event delivery ----------------------------------------------------------------
    void subscribe_events();
    bool hit_test(int px, int py);
    bool track_hover(int px, int py);
    bool capture_mouse();
    bool release_mouse();
    // Runs the entries of a list property as property writes on other controls.
    bool execute_list(const std::string& list);
    // Whether a later "timer" tick of the window may find work for this control that no
    // message brings first (time passing, another process moving). A class without a
    // `tick_need` always wants the ticks.
    using tick_query = bool (control::*)() const;
    bool wants_ticks() const { return !tick_need || (this->*tick_need)(); }
    // The tick_need of a class whose "timer" command does nothing.
    bool no_tick_work() const { return false; }

    // --- the record --------------------------------------------------------------------
    std::unique_ptr<property_table> properties;
    bool subscribed = false;
    data_node* entry = nullptr;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::string typ;
    std::string name;
    control_database* database = nullptr;
    control_group group;
    bool enabled = true;
    bool hover_left = false;
    bool hover_outside = true;
    bool hover_entered = false;
    bool hover_inside = false;
    bool mouse_inside = false;
    bool switched_on = true;
    bool synchronized = false;
    tick_query tick_need = nullptr;
    std::string drag_source_typ, drag_source_name, drag_target_typ, drag_target_name;
    script_object_handle script_object = nullptr;
    bool has_script = false;
    std::string script_instance;

private:
    template <class T>
    static std::string to_text(const T& value) {
        if constexpr (std::is_convertible_v<const T&, std::string>) {
            return std::string(value);
        } else {
            std::ostringstream out;
            out << value;
            return out.str();
        }
    }
    data_node* find_node(const std::string& path) const;
    // A child of the entry as last found, and its place there.
    struct remembered_child {
        data_node* node = nullptr;
        std::size_t at = 0;
    };
    // set_path's store, with the remembered first part of the path to try first.
    void store_path(const std::string& path, const std::string& value, remembered_child& first_part);
    // The store, synchronisation and trigger steps shared by set and set_path.
    void after_store(data_node* node, const std::string& property, const std::string& value);
    void fire_trigger(const data_node& node, const std::string& property, const std::string& value);
    // A trigger's target as last found, valid while no control has come or gone since.
    struct trigger_target {
        std::string text;      // the trigger text it was found for
        std::string property;  // the target property
        control* target = nullptr;
        std::uint64_t live_version = 0;
    };
    static constexpr std::size_t max_trigger_targets = 32;
    // The target of a trigger text, found again when the live controls changed; null when
    // the text names no property.
    const trigger_target* trigger_target_of(const std::string& text);
    // What set off a trigger, in "OnTrigger.Typ", ".Name", ".Property" and ".Value", each
    // stored as set_path stores it.
    void note_trigger(const std::string& source_typ, const std::string& source_name, const std::string& property,
                      const std::string& value);
    void visible_dimmed(bool to_screen);
    // The entry's first child named `child_name`, appended when missing (entry must be set).
    // A remembered child is taken again while the entry holds it at the same place: children
    // are only appended or removed, so the nodes before it are the ones that were searched.
    // That check reads the entry's child array and none of the nodes, which on a control
    // not touched for a while each cost a cache miss.
    data_node* entry_child(std::string_view child_name, remembered_child& remembered);

    std::vector<trigger_target> trigger_targets_;
    remembered_child last_written_;  // the first part of the last path written
    remembered_child on_trigger_;    // "OnTrigger", written on every trigger that reaches it
};

// "Typ.Name.Property": true when both dots were found (typ and name are set anyway).
bool split_typ_name_property(const std::string& text, std::string& typ, std::string& name,
                             std::string& property);
// At the first dot; true when both parts are non-empty.
bool split_name_property(const std::string& text, std::string& first, std::string& second);
// At the first dot; true when a dot was found (second is set only then).
bool split_name_rest(const std::string& text, std::string& first, std::string& second);

}  // namespace orvix
