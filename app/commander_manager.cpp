// The global commander, bound to the control manager.
#include "core/commander.h"
#include "core/log_line.h"
#include "framework/control_manager.h"

namespace orvix {
namespace {

commander::control_access manager_access() {
    return {[](const std::string& typ, const std::string& name, const std::string& property,
               const std::string& value) { control_manager::instance().set(typ, name, property, value); },
            [](const std::string& typ, const std::string& name, const std::string& property) {
                return control_manager::instance().get(typ, name, property);
            }};
}

}  // namespace

commander::commander() : access_(manager_access()) {}

commander& commander::instance() {
    static commander* global = new commander;  // its thread runs until the process ends
    return *global;
}

void commander::start() {
    log_line("commander::starting");
    instance().start_serving("orvix");
    log_line("commander::started");
}

}  // namespace orvix
