#pragma once
// The control class "ActiveX": a host window in its skin window for a component named by
// "ActiveXClass", driven by name. Every property written to the control (but "Engine")
// reaches "ActiveXCall", which calls the component's method "on" + property with the value.
//
// Linux has no ActiveX: components come from an in-process registry that the program leaves
// empty, so every class is reported as one that cannot be created, and the control keeps
// its properties and answers its calls as for a missing component. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "framework/control.h"
#include "platform/types.h"

namespace orvix {

// A hosted component: members found by name, methods and properties taking one text.
class activex_component {
public:
    virtual ~activex_component() = default;
    // Its dispatch side, or null when it has none.
    virtual activex_component* dispatch() { return this; }
    // The member's id, or -1 when it has no member of that name.
    virtual int find_member(const std::string& name) = 0;
    // False when the call failed.
    virtual bool call_method(int member, const std::string& argument) = 0;
    virtual bool put_property(int member, const std::string& value) = 0;
};

// Makes a component inside its host window; null when it cannot.
using activex_factory = std::function<std::unique_ptr<activex_component>(platform::window_handle host)>;

// Adds (or, with an empty factory, removes) the component of a class text.
void register_activex_component(const std::string& class_name, activex_factory factory);

class ActiveX : public control {
public:
    ActiveX();

    // Actions.
    bool Engine(const std::string& property, const std::string& value);
    bool ActiveXCall(const std::string& property, const std::string& value);

    // Events.
    bool on_resize(base::event& e);

    // Sets a property of the component; false when it has none of that name or the put failed.
    bool put_property(const std::string& property, const std::string& value);

    std::unique_ptr<activex_component> component;
    activex_component* dispatch_interface = nullptr;  // null until creation succeeded
    bool created = false;
    platform::window_handle host_window = 0;

private:
    bool create_component(const std::string& value);
    bool create_host_window(const std::string& class_name);
};

}  // namespace orvix
