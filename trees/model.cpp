/*
 * Holds the shared half of every model. read_decimal turns text into a number. The model base
 * class walks the flat `addresses` list with `cursor` and reads or writes properties of the node
 * at the cursor. Navigation goes through the virtual first(), at_end() and next(), so go_to and
 * go_to_address start over with first() and then step forward. get, set and level reach the
 * data_node tree through resolve().
 */
#include "trees/model.h"

#include <cctype>
#include <climits>

namespace orvix {

std::int32_t read_decimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap of INT32_MAX + 1 stops long digit runs from overflowing and still lets
        // "-2147483648" come out exactly after negation; "99999999999" reads INT32_MAX.
        if (value > std::int64_t{INT32_MAX} + 1) value = std::int64_t{INT32_MAX} + 1;  // saturate
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<std::int32_t>(value);
}

model::model(std::string root_name) : root(std::make_unique<data_node>(std::move(root_name))) {
    selection.init(this);
}

model::~model() = default;

bool model::at_end() { return cursor >= addresses.size(); }

void model::next() {
    if (!at_end()) ++cursor;
}

bool model::go_to(std::uint32_t index) {
    // Example with 3 entries: go_to(3) passes this check, steps to the end and returns false;
    // go_to(4) returns false at once with the cursor unmoved.
    if (index > static_cast<std::uint32_t>(count())) return false;
    first();
    for (std::uint32_t i = 0; i < index && !at_end(); ++i) next();
    return !at_end();
}

std::int32_t model::count() { return static_cast<std::int32_t>(addresses.size()); }

std::int32_t model::level() { return read_decimal(get("Level")); }

void model::set(const std::string& property, const std::string& value) {
    if (data_node* node = current_node()) node->set_child(property, value);
}

std::string model::get(const std::string& property) {
    // "Current" is answered from the field, even when the cursor is past the end.
    if (property == "Current") return current;
    const data_node* node = current_node();
    if (!node) return {};
    const data_node* child = node->child(property);
    return child ? child->value : std::string();
}

bool model::go_to_text(const std::string& index_text) {
    return go_to(static_cast<std::uint32_t>(read_decimal(index_text)));
}

std::int32_t model::current_index() const {
    return static_cast<std::int32_t>(cursor < addresses.size() ? cursor : addresses.size());
}

bool model::go_to_address(const std::string& address) {
    first();
    while (!at_end() && addresses[cursor] != address) next();
    return !at_end();
}

data_node* model::resolve(const std::string& address) const {
    const std::size_t dot = address.find('.');
    data_node* top = root->child(address.substr(0, dot));
    if (!top || dot == std::string::npos) return top;
    const std::string rest = address.substr(dot + 1);
    return rest.empty() ? top : top->find(rest);
}

data_node* model::current_node() const {
    if (cursor >= addresses.size()) return nullptr;
    return resolve(addresses[cursor]);
}

}  // namespace orvix
