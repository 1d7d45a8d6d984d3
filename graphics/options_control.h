#pragma once
// The control class "Options": named options kept below "Option" in the control's own entry,
// saved to and read from its options file ("File": one "Option.<name>.Value=<value>" line per
// option), reset to the values the database gave at start-up, and shown on the controls bound
// to them while adjust mode is on. Other controls read an option with the control manager's
// get of "Option.<name>.Value" and change it through "Set", "Value" and "SetDefault".
// Main thread only.
#include <map>
#include <string>

#include "framework/control.h"

namespace orvix {

class Options : public control {
public:
    Options();

    // Actions.
    bool Engine(const std::string& property, const std::string& value);
    bool Load(const std::string& property, const std::string& value);
    bool Save(const std::string& property, const std::string& value);
    bool Set(const std::string& property, const std::string& value);
    bool Value(const std::string& property, const std::string& value);
    bool SetDefault(const std::string& property, const std::string& value);
    bool List(const std::string& property, const std::string& value);
    bool Adjust(const std::string& property, const std::string& value);

    // The "Value" of every option below "Option" (those with "NoDefault" left out when asked).
    std::map<std::string, std::string> collect(bool skip_no_default) const;
    // Replaces the options file with one line per entry; a failed write keeps the old file.
    void write_file(const std::map<std::string, std::string>& map) const;
    // Shows one option on the controls bound to it.
    void apply_option(const data_node& option);
    void apply_control(const data_node& option, const std::string& head, const std::string& entry);

    std::map<std::string, std::string> values;
    std::map<std::string, std::string> defaults;
    bool adjust = false;

private:
    // Reads the options file into the own entry; false when it cannot be opened.
    bool read_file();
};

}  // namespace orvix
