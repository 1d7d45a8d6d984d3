// The built-in script module "enginec": scripts read and write controls by text. Each
// function is a thin adapter over one operation of the control manager or a live control.
// Writes answer "true" whatever happened.
#include <string>
#include <vector>

#include "app/python_interpreter.h"
#include "framework/control.h"
#include "framework/control_manager.h"

namespace orvix {

namespace {

using args = std::vector<std::string>;

control_manager& manager() { return control_manager::instance(); }
control* live(const std::string& name) { return manager().find_control(name); }

// Live control names in ascending byte order, empty names left out; all of them, or those
// of one Typ.
std::vector<std::string> live_names(const std::string* typ) {
    std::vector<std::string> names;
    for (const control* c : manager().live_controls())
        if (!c->name.empty() && (!typ || c->typ == *typ)) names.push_back(c->name);
    return names;
}

// "Typ" and "Name" read the record's own fields; anything else the entry.
std::string read_direct(const control& c, const std::string& property, bool path) {
    if (property == "Typ") return c.typ;
    if (property == "Name") return c.name;
    return path ? c.get_path(property) : c.get(property);
}

script_value get(const args& a) {
    if (a[0].empty() || a[1].empty() || a[2].empty()) return std::string();
    return manager().get(a[0], a[1], a[2]);
}

script_value set(const args& a) {
    manager().set(a[0], a[1], a[2], a[3]);
    return std::string("true");
}

script_value cget(const args& a, bool path) {
    const control* c = live(a[0]);
    return c ? read_direct(*c, a[1], path) : std::string();
}

control& live_or_raise(const std::string& name) {
    control* c = live(name);
    if (!c) throw script_error{"no live control named " + name};
    return *c;
}

}  // namespace

std::vector<script_function> enginec_table() {
    const std::string yes = "true";
    return {
        {"controls", 0, [](const args&) -> script_value { return live_names(nullptr); }, {}},
        {"controlsbytyp", 1, [](const args& a) -> script_value { return live_names(&a[0]); },
         script_value(std::vector<std::string>())},
        {"get", 3, get, {}},
        {"set", 4, set, {}},
        {"get_db", 3, get, {}},
        {"set_db", 4, set, {}},
        {"cget", 2, [](const args& a) { return cget(a, false); }, {}},
        {"cget_sub", 2, [](const args& a) { return cget(a, true); }, {}},
        {"cget_map", 2, [](const args& a) -> script_value { return live_or_raise(a[0]).get_map(a[1]); }, {}},
        {"cget_list", 2, [](const args& a) -> script_value { return live_or_raise(a[0]).get_list(a[1]); }, {}},
        {"cset", 3,
         [yes](const args& a) -> script_value {
             if (control* c = live(a[0])) c->set(a[1], a[2]);
             return yes;
         },
         {}},
        {"cset_sub", 3,
         [yes](const args& a) -> script_value {
             if (control* c = live(a[0])) c->set_path(a[1], a[2]);
             return yes;
         },
         {}},
        {"call", 3,
         [yes](const args& a) -> script_value {
             if (control* c = live(a[0])) c->activate(a[1], a[2]);
             return yes;
         },
         {}},
        {"ret", 3, [](const args& a) -> script_value { return manager().call(a[0], a[1], a[2]); }, {}},
    };
}

}  // namespace orvix
