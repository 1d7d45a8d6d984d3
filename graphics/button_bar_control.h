#pragma once
// The control class "ButtonBar": a column of buttons inside the bar's rectangle with one of
// them active. The buttons up to the active one sit at the top, the others at the bottom,
// and the space between belongs to the active button's page: its hosts, which the bar
// enables and shows while the others stay disabled. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/control.h"
#include "framework/control_group.h"

namespace orvix {

// A property write that the bar applies alike to several controls.
class control_command {
public:
    control_command(std::string property, std::string value)
        : property(std::move(property)), value(std::move(value)) {}
    virtual ~control_command() = default;

    virtual void apply(control& target) const = 0;
    // Writes the control's geometry fields to its properties and reads them back.
    static void store_geometry(control& target);

    std::string property;
    std::string value;
};

// Performs the property on the control (built-in behaviour or bound action).
class activate_command : public control_command {
public:
    using control_command::control_command;
    void apply(control& target) const override;
};

// Only stores the value.
class set_command : public control_command {
public:
    using control_command::control_command;
    void apply(control& target) const override;
};

// Each name is a live control's name or "Typ.Name" of one made from the database; names
// that give no control are skipped.
void for_each_named_control(const std::vector<std::string>& names, const control_command& command);
void for_each_group_member(const control_group& group, const control_command& command);

class ButtonBar : public control {
public:
    ButtonBar();

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool Active(const std::string& property, const std::string& value);

    // Events.
    bool on_resize(base::event& e);

    // Re-stacks the buttons around the active one; `quiet` leaves its page unshown.
    void update(bool quiet);
    // Places buttons first..last one under another from (x, y); returns the next y.
    std::int32_t stack_buttons(std::int32_t first, std::int32_t last, std::int32_t at_x, std::int32_t at_y,
                               bool down);
    // Performs property = value on the hosts of buttons first..last.
    void command_hosts(std::int32_t first, std::int32_t last, const std::string& property,
                       const std::string& value);

    std::int32_t count = 0;
    std::int32_t active = 0;
    control_group buttons;
    std::int32_t selector_total = 0;
    std::int32_t last_width = 0, last_height = 0;
    std::int32_t origin_x = 0, origin_y = 0;
};

}  // namespace orvix
