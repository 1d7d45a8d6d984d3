#pragma once
// A set of controls that receive one property write together: the controls attached to a
// control (scroll bars of a list view) and the buttons of a button bar.
#include <set>
#include <string>

namespace orvix {

class control;

class control_group {
public:
    // The live control of that Name joins; nothing happens when none lives.
    void add_by_name(const std::string& name);
    // A null control is ignored; a member joins once.
    void add(control* member);
    void clear();
    void set_command(const std::string& property, const std::string& value);
    // Performs the command on every member; without a command, "Visible" = "true".
    void send();

    std::set<control*>::const_iterator begin() const { return members_.begin(); }
    std::set<control*>::const_iterator end() const { return members_.end(); }
    std::size_t size() const { return members_.size(); }
    bool contains(const control* c) const { return members_.count(const_cast<control*>(c)) != 0; }

    std::string property;
    std::string value;

private:
    std::set<control*> members_;
};

}  // namespace orvix
