/*
 * Presents the enabled children of a Menu's "Commands" node as a flat list read through an integer
 * cursor. The constructor records the child positions whose "Status" is "enable". Every read goes
 * through current_command, which maps the cursor through that list and returns null when the
 * cursor is off the list, so reads there give "". Navigation only moves the cursor, and set
 * changes nothing.
 */
#include "models/command_list_model.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace orvix {

namespace {

// The decimal number at the start of a text (blanks and a sign allowed, saturating);
// false when the text does not start with one.
bool leading_decimal(const std::string& text, std::int32_t& out) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{INT32_MAX} + 1);
    if (negative) value = -value;
    // Only the positive side needs clipping: "+99999999999" reaches INT32_MAX + 1 and ends at
    // INT32_MAX, while "-5" passes through unchanged.
    out = static_cast<std::int32_t>(std::min<std::int64_t>(value, INT32_MAX));
    return true;
}

}  // namespace

command_list_model::command_list_model(const data_node* menu_entry) {
    commands = menu_entry ? menu_entry->find("Commands") : nullptr;
    // A command without "Status" is not enabled; the comparison keeps case.
    if (commands) {
        const auto& children = commands->children();
        for (std::size_t i = 0; i < children.size(); ++i) {
            const data_node* status = children[i]->child("Status");
            // Positions are taken in child order, so the list keeps the menu's order; e.g. with
            // only children 0 and 2 enabled, enabled is {0, 2} and count() is 2.
            if (status && status->value == "enable") enabled.push_back(static_cast<std::int32_t>(i));
        }
    }
    entry_count = static_cast<std::int32_t>(enabled.size());
    cursor = 0;
}

std::string command_list_model::text() { return property_of_current("Text"); }

std::string command_list_model::icon() { return property_of_current("Icon"); }

void command_list_model::first() { cursor = 0; }

bool command_list_model::at_end() { return cursor >= entry_count; }

void command_list_model::next() { ++cursor; }

bool command_list_model::go_to(std::uint32_t index) {
    cursor = static_cast<std::int32_t>(index);
    return true;
}

std::int32_t command_list_model::count() { return entry_count; }

std::int32_t command_list_model::level() { return 0; }

void command_list_model::set(const std::string&, const std::string&) {}

std::string command_list_model::get(const std::string& property) {
    // "Name" is the command node's own key rather than a child below it, so it cannot go through
    // property_of_current.
    if (property != "Name") return property_of_current(property);
    const data_node* command = current_command();
    return command ? command->name : std::string();
}

bool command_list_model::go_to_text(const std::string& index_text) {
    std::int32_t index;
    // " 3abc" moves the cursor to 3. There is no range check, so a number outside the list makes
    // every read give "" until the cursor moves back.
    if (leading_decimal(index_text, index)) cursor = index;
    return true;
}

const data_node* command_list_model::current_command() const {
    if (!commands || cursor < 0 || cursor >= entry_count) return nullptr;
    const auto& children = commands->children();
    // The cursor check above keeps this index inside enabled; the check below returns null instead
    // of reading past a child list shorter than a recorded position.
    const auto position = static_cast<std::size_t>(enabled[static_cast<std::size_t>(cursor)]);
    return position < children.size() ? children[position].get() : nullptr;
}

std::string command_list_model::property_of_current(const std::string& property) const {
    // A dotted property reaches deeper nodes.
    const data_node* command = current_command();
    const data_node* node = command ? command->find(property) : nullptr;
    return node ? node->value : std::string();
}

}  // namespace orvix
