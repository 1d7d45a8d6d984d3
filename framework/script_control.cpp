/*
 * Makes "ScriptControl" controls, whose only bound property, "Engine", goes to
 * control::accept_action.
 */
#include "framework/script_control.h"

#include <new>

#include "framework/control.h"

namespace orvix {

namespace {

class script_control : public control {
public:
    script_control() { bind("Engine", &control::accept_action); }
};

}  // namespace

// Null when memory runs out.
control* make_script_control() { return new (std::nothrow) script_control(); }

}  // namespace orvix
