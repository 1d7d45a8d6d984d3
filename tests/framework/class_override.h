#pragma once
// Stands a test's class in for a registered control class.
#include <string>
#include <utility>

#include "framework/class_registry.h"

namespace orvix::test {

// Registers a class for one test and puts back what was registered before.
class class_override {
public:
    class_override(std::string name, control_factory factory)
        : name_(std::move(name)), old_(class_registry::instance().find(name_)) {
        class_registry::instance().add(name_, factory);
    }
    ~class_override() { class_registry::instance().add(name_, old_); }

private:
    std::string name_;
    control_factory old_;
};

}  // namespace orvix::test
