#pragma once
// The control database: one data_node tree holding everything the database text files say,
// with one lookup scope shared by all its users.
#include <memory>
#include <string>
#include <string_view>

#include "core/data_node.h"

namespace orvix {

// Put in front of every database and image file name; empty, so files are found in the
// working directory (the program folder).
extern const std::string data_folder;

class entry_cursor {
public:
    entry_cursor() = default;
    entry_cursor(std::string key, data_node* node);

    bool at_end() const;
    void next();

    const std::string& key() const { return child_key_; }
    const std::string& name() const { return child_name_; }
    const std::string& value() const { return child_value_; }
    data_node* node() const { return node_; }

private:
    void refresh();

    std::string key_;
    data_node* node_ = nullptr;
    std::size_t position_ = 0;
    std::string child_key_, child_name_, child_value_;
};

class control_database {
public:
    explicit control_database(std::string name = "mp3player.db");

    control_database& self() { return *this; }
    const std::string& name() const { return name_; }
    data_node* root() const { return root_.get(); }

    std::string qualified_key(std::string_view name) const;
    std::string plain_key(std::string_view name) const { return std::string(name); }

    // Stores a value under a key (through qualified_key and plain_key), creating the
    // missing nodes; returns the node.
    data_node* set_value(std::string_view key, std::string_view value);
    // Reads one database text file into this database: database_reader(file).parse(*this).
    // Ends the program when the file cannot be read or a "=" is missing; throws
    // database_format_error (core/database_reader.h) when a value is missing.
    void load_file(const std::string& file_name);

    void set_scope(std::string_view path);
    const std::string& scope() const { return scope_; }
    std::string lookup(std::string_view name) const;
    entry_cursor find_entry(std::string_view name) const;

private:
    std::string name_;
    std::string key_prefix_;
    std::unique_ptr<data_node> root_;
    std::string scope_;
};

// The value at a dotted key, or "" when a component is missing.
std::string get_database_value(const control_database& db, std::string_view key);
// The node at a dotted key, or null when the key is empty or a component is missing.
data_node* find_database_node(const control_database& db, std::string_view key);

}  // namespace orvix
