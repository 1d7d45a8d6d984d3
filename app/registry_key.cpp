/*
 * Keeps registry data as bytes plus a type in registry_value and moves it through platform
 * registry calls under registry_key's root. A read fills a value, and a write sends a value's data
 * unchanged.
 */
#include "app/registry_key.h"

namespace orvix {

void registry_value::set_string(const std::string& text, bool expandable) {
    data_ = platform::registry_text(text, expandable);
}

void registry_value::set_binary(const void* bytes, std::uint32_t n) {
    data_.bytes.assign(static_cast<const char*>(bytes), n);
    data_.type = platform::reg_binary;
}

// Gives n zero bytes and leaves the stored type as it was.
void registry_value::allocate(std::uint32_t n) { data_.bytes.assign(n, '\0'); }

void registry_value::release() { data_.bytes.clear(); }

std::string registry_value::text() const {
    std::string t = data_.bytes;
    // Drops only one trailing NUL terminator, so "abc\0" gives "abc" and "abc\0\0" gives "abc\0".
    if (!t.empty() && t.back() == '\0') t.pop_back();
    return t;
}

bool registry_key::read(const std::string& subkey, const std::string& name, registry_value& value) const {
    auto found = platform::registry_read(root_, subkey, name);
    if (!found) {
        // Empties the value on a failed read, so the caller never keeps bytes from an earlier
        // read.
        value.release();
        return false;
    }
    value.data() = *found;
    return true;
}

bool registry_key::write(const std::string& subkey, const std::string& name, const registry_value& value) const {
    return platform::registry_write(root_, subkey, name, value.data());
}

bool registry_key::write_string(const std::string& subkey, const std::string& name, const std::string& text) const {
    registry_value value;
    value.set_string(text);
    return write(subkey, name, value);
}

bool registry_key::remove(const std::string& subkey, const std::string& name) const {
    // An empty value name removes the whole subkey, not one value.
    if (name.empty()) return platform::registry_remove_key(root_, subkey);
    return platform::registry_remove_value(root_, subkey, name);
}

}  // namespace orvix
