#pragma once
// The one owner of the live controls and of the control database. Everything reaches a
// control through it, by text: set (create on first use, then activate), get (the stored
// database value, no code runs), call, and delete_controls at shutdown.
//
// Reach it with `control_manager::instance()`. Main thread only: other threads hand their
// requests to the main thread (platform/main_thread.h) before calling it.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/control_database.h"
#include "framework/event.h"

namespace orvix {

class control;

class control_manager {
public:
    // Trigger and synchronisation chains deeper than this stop with a log line.
    static constexpr int max_chain_depth = 64;

    static control_manager& instance();

    control_manager();
    ~control_manager();
    control_manager(const control_manager&) = delete;
    control_manager& operator=(const control_manager&) = delete;

    // Start-up: interpreter, commander, "zundb.txt" (with "texte.txt"), the ".pcd" files,
    // the event names, synchronisation and the further files of Database.Database.Load.
    void load_databases();
    bool load_database(const std::string& file);
    void load_synchronize();

    control* get_control(const std::string& typ, const std::string& name);
    control* find_control(const std::string& name) const;
    // Changes whenever a control joins or leaves the live ones: a control found earlier
    // by name is still the one found while it is unchanged.
    std::uint64_t live_version() const { return live_version_; }

    void set(const std::string& typ, const std::string& name, const std::string& property,
             const std::string& value);
    std::string get(const std::string& typ, const std::string& name, const std::string& property);
    void set_value(const std::string& key, const std::string& value);
    std::string get_value(const std::string& key) const;
    std::string call(const std::string& name, const std::string& property, const std::string& value);
    void synchronize(const std::string& typ, const std::string& name, const std::string& property,
                     const std::string& value);
    // The event class of an event name of an "Events" list; null for unknown names.
    base::event_type event_type(const std::string& event_name) const;
    // Shutdown: each live control (in name order) saves its persistent values and gets
    // "Engine" = "delete"; then the live map is emptied.
    void delete_controls();

    control_database& database() { return *database_; }
    data_node* synchronize_root() const { return synchronize_root_; }
    // Live controls in ascending name order.
    std::vector<control*> live_controls() const;

    // Throws away every control and the database, as at process start (tests, restart).
    void reset();

    // Depth of nested trigger and synchronisation writes; the guard used by control::set.
    class chain_guard {
    public:
        // The write to typ.name.property; named only in the message of a refusal.
        chain_guard(const std::string& typ, const std::string& name, const std::string& property);
        ~chain_guard();
        chain_guard(const chain_guard&) = delete;
        chain_guard& operator=(const chain_guard&) = delete;
        // False when the chain is too deep; the caller then skips its write.
        bool allowed() const { return allowed_; }
        // A text buffer of this depth, kept from one chain to the next (allowed guards only).
        std::string& text();

    private:
        bool allowed_;
        int depth_ = 0;  // the depth this guard holds, from 1
    };

private:
    void fill_event_names();
    void load_main_database();

    std::map<std::string, base::event_type> event_names_;
    std::unique_ptr<control_database> database_;
    std::unordered_map<std::string, std::unique_ptr<control>> live_;
    // Controls taken out of the live map stay allocated until the manager goes, so a
    // group or a running handler never holds a dangling pointer.
    std::vector<std::unique_ptr<control>> retired_;
    data_node* synchronize_root_ = nullptr;
    std::uint64_t live_version_ = 0;
    int chain_depth_ = 0;
    std::array<std::string, max_chain_depth> chain_texts_;
};

// set_property: control_manager::set on the one manager; get_property: its get.
template <class T>
void set_property(const std::string& typ, const std::string& name, const std::string& property,
                  const T& value);
std::string get_property(const std::string& typ, const std::string& name, const std::string& property);
// True when the database has an entry for the control. The commands that serve a browsing area
// with optional parts (button bar, archive or playlist page) address only the parts a skin has.
bool declares(const std::string& typ, const std::string& name);
// control_manager::set when the database declares the control; else nothing.
void set_if_declared(const std::string& typ, const std::string& name, const std::string& property,
                     const std::string& value);

}  // namespace orvix

#include <sstream>
#include <type_traits>

template <class T>
void orvix::set_property(const std::string& typ, const std::string& name,
                         const std::string& property, const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string>) {
        control_manager::instance().set(typ, name, property, std::string(value));
    } else {
        std::ostringstream out;
        out << value;
        control_manager::instance().set(typ, name, property, out.str());
    }
}
