#pragma once
// The enabled commands of one Menu control as a flat list, for the list view that draws a
// popup menu. Built over the Menu's database entry, which it reads and never changes; the
// list of enabled commands is fixed at construction. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/data_node.h"
#include "models/model.h"

namespace orvix {

class command_list_model : public model {
public:
    // `menu_entry`: the database entry of the Menu control; it outlives the model.
    explicit command_list_model(const data_node* menu_entry);

    std::string text() override;
    std::string icon() override;
    void first() override;
    bool at_end() override;
    // Moves on without a bound check: past the end every property reads as "".
    void next() override;
    // Any index is taken (a negative one arrives as its two's complement); always true.
    bool go_to(std::uint32_t index) override;
    std::int32_t count() override;
    std::int32_t level() override;
    // Read-only: does nothing.
    void set(const std::string& property, const std::string& value) override;
    // "Name": the command's key; any other property: its value below the command.
    std::string get(const std::string& property) override;

    // The cursor to the decimal number at the start of the text (the list view's
    // "Selected"); a text without a number leaves the cursor where it was.
    bool go_to_text(const std::string& index_text);

    const data_node* commands = nullptr;  // the "Commands" node of the Menu; not owned
    std::vector<std::int32_t> enabled;    // child positions of the enabled commands
    std::int32_t entry_count = 0;
    // Index into `enabled`. Signed, unlike the tree models' cursor: it may stand before
    // the first entry.
    std::int32_t cursor = 0;

private:
    // The command node at the cursor, or null when the cursor is off the list.
    const data_node* current_command() const;
    std::string property_of_current(const std::string& property) const;
};

}  // namespace orvix
