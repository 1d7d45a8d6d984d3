#include "framework/class_registry.h"

#include "framework/script_control.h"

namespace orvix {

// Function-local, so it exists before the first registration whatever the order of
// static initialisation.
class_registry& class_registry::instance() {
    static class_registry registry = [] {
        class_registry r;
        r.add("ScriptControl", &make_script_control);
        return r;
    }();
    return registry;
}

void class_registry::add(const std::string& name, control_factory factory) {
    factories_[name] = factory;
}

control_factory class_registry::find(const std::string& name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second;
}

std::vector<std::string> class_registry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, factory] : factories_) out.push_back(name);
    return out;
}

}  // namespace orvix
