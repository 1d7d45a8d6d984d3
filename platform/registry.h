#pragma once
// The registry: a file-backed store of keys and typed values, kept under the user's config
// folder ($XDG_CONFIG_HOME/orvix/, else ~/.config/orvix/; ORVIX_CONFIG_HOME or
// set_registry_folder override it). Values keep their type and their bytes exactly.
//
// Keys are paths of names separated by "\" below a root; key and value names compare
// without regard to ASCII case, and keep the case they were first written with. The empty
// value name is the key's default value.
//
// Every change reads the file, applies the change and writes the whole store to a
// temporary file that is renamed into place, under a lock file, so concurrent writers
// (threads or processes) never lose each other's changes or leave a half-written store.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class registry_root { classes_root, current_user };

// Value types; a read returns whatever type was written.
constexpr std::uint32_t reg_sz = 1;
constexpr std::uint32_t reg_expand_sz = 2;
constexpr std::uint32_t reg_binary = 3;
constexpr std::uint32_t reg_dword = 4;

struct registry_data {
    std::uint32_t type = 0;
    std::string bytes;  // raw bytes; texts include their closing NUL

    bool operator==(const registry_data&) const = default;
};

// A text value: the text with its NUL, type reg_sz (reg_expand_sz when expandable).
registry_data registry_text(std::string_view text, bool expandable = false);

// The folder holding the store. "" restores the default (environment, then XDG).
void set_registry_folder(std::string folder);
std::string registry_folder();

// True when the key exists (written to, or created, and not removed).
bool registry_open_key(registry_root root, std::string_view subkey);
// Creates the key (and the keys above it); true when it exists afterwards.
bool registry_create_key(registry_root root, std::string_view subkey);

// The value, or nothing when the key or the value does not exist or the store is unreadable.
std::optional<registry_data> registry_read(registry_root root, std::string_view subkey,
                                           std::string_view name);
// Writes the value, creating the key when needed; false when the store cannot be written.
bool registry_write(registry_root root, std::string_view subkey, std::string_view name,
                    const registry_data& data);
// Deletes one value; false when it did not exist.
bool registry_remove_value(registry_root root, std::string_view subkey, std::string_view name);
// Deletes the key with every key and value below it; false when it did not exist.
bool registry_remove_key(registry_root root, std::string_view subkey);

// The names of the keys directly below the key, in the order they were created.
std::vector<std::string> registry_subkeys(registry_root root, std::string_view subkey);

}  // namespace platform
