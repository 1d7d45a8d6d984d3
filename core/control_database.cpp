/*
 * Stores and looks up values in a data_node tree. Keys pass through qualified_key before reaching
 * the tree, and lookup and find_entry also put the set_scope path in front, while set_value does
 * not. entry_cursor walks one node's children and keeps a copy of the current child's name, value
 * and full dotted key.
 */
#include "core/control_database.h"

#include "core/database_reader.h"

namespace orvix {

const std::string data_folder;

// --- entry_cursor ---

entry_cursor::entry_cursor(std::string key, data_node* node) : key_(std::move(key)), node_(node) {
    refresh();
}

bool entry_cursor::at_end() const { return !node_ || position_ >= node_->children().size(); }

void entry_cursor::next() {
    // Once at the end the position stays put, and refresh empties the three cached fields.
    if (!at_end()) ++position_;
    refresh();
}

void entry_cursor::refresh() {
    if (at_end()) {
        child_key_.clear();
        child_name_.clear();
        child_value_.clear();
        return;
    }
    const data_node& child = *node_->children()[position_];
    child_name_ = child.name;
    child_value_ = child.value;
    child_key_ = key_ + "." + child.name;
}

// --- control_database ---

control_database::control_database(std::string name)
    : name_(std::move(name)), root_(std::make_unique<data_node>(name_)) {}

std::string control_database::qualified_key(std::string_view name) const {
    // With prefix "p", qualified_key("x") gives "p.x" and qualified_key("") gives "p".
    if (key_prefix_.empty()) return std::string(name);
    if (name.empty()) return key_prefix_;
    return key_prefix_ + "." + std::string(name);
}

data_node* control_database::set_value(std::string_view key, std::string_view value) {
    return root_->set_value(plain_key(qualified_key(key)), value);
}

void control_database::load_file(const std::string& file_name) {
    database_reader(file_name).parse(*this);
}

void control_database::set_scope(std::string_view path) {
    // set_scope("a.b") stores "a.b.", so lookup("c") reads the key "a.b.c"; an empty path clears
    // the scope.
    scope_ = path.empty() ? std::string() : std::string(path) + ".";
}

std::string control_database::lookup(std::string_view name) const {
    return get_database_value(*this, plain_key(qualified_key(scope_ + std::string(name))));
}

entry_cursor control_database::find_entry(std::string_view name) const {
    std::string key = plain_key(qualified_key(scope_ + std::string(name)));
    return entry_cursor(key, find_database_node(*this, key));
}

// --- lookups ---

std::string get_database_value(const control_database& db, std::string_view key) {
    const data_node* node = db.root()->find(key);
    // A missing node and an empty value both come back as "".
    return node ? node->value : std::string();
}

data_node* find_database_node(const control_database& db, std::string_view key) {
    // An empty key returns null rather than a child with an empty name.
    return key.empty() ? nullptr : db.root()->find(key);
}

}  // namespace orvix
