#pragma once
// Registry keys and value buffers over the file-backed registry store (platform/registry.h).
// One key object works below one root; values keep their type and bytes exactly.
#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace orvix {

// The buffer of one value: its bytes (texts with their NUL) and its registry type.
class registry_value {
public:
    // The text with its NUL; REG_EXPAND_SZ when expandable, else REG_SZ.
    void set_string(const std::string& text, bool expandable = false);
    // The bytes as REG_BINARY.
    void set_binary(const void* bytes, std::uint32_t n);
    void set_type(std::uint32_t type) { data_.type = type; }
    // n zero bytes in place of the old data.
    void allocate(std::uint32_t n);
    void release();

    const platform::registry_data& data() const { return data_; }
    platform::registry_data& data() { return data_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(data_.bytes.size()); }
    std::uint32_t type() const { return data_.type; }
    // The text of a string value, without its closing NUL.
    std::string text() const;

private:
    platform::registry_data data_;
};

class registry_key {
public:
    explicit registry_key(platform::registry_root root) : root_(root) {}

    // Reads value `name` of root\subkey into value; false when key or value is absent.
    bool read(const std::string& subkey, const std::string& name, registry_value& value) const;
    // Writes value with its type, creating the key when needed.
    bool write(const std::string& subkey, const std::string& name, const registry_value& value) const;
    bool write_string(const std::string& subkey, const std::string& name, const std::string& text) const;
    // Deletes value `name`; with an empty name, the key with everything below it.
    bool remove(const std::string& subkey, const std::string& name = "") const;

private:
    platform::registry_root root_;
};

}  // namespace orvix
