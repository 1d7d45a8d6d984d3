// The file-backed registry store.
//
// File format ("registry" in the store folder), one line each:
//   [HKEY_CURRENT_USER\Software\Key]     a key, by its full path
//   name=3:00000100                       a value of the key above: name, type, bytes in hex
// Names escape control bytes, "%", "=", "[" and "]" as %XX. Keys are listed in creation
// order, values in writing order.
#include "platform/registry.h"
#include "platform/file_system.h"
#include "platform/settings_trouble.h"
#include "platform/user_folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

namespace platform {
namespace {

struct stored_value {
    std::string name;
    registry_data data;
};

struct stored_key {
    std::string path;  // root name, "\", then the subkey path
    std::vector<stored_value> values;
};

using store = std::vector<stored_key>;

std::mutex folder_mutex;
std::string folder_override;

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        return lower(x) == lower(y);
    });
}

const char* root_name(registry_root root) {
    return root == registry_root::classes_root ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER";
}

// The full key path with empty components dropped ("a\\b\" is "a\b").
std::string key_path(registry_root root, std::string_view subkey) {
    std::string path = root_name(root);
    std::size_t start = 0;
    while (start <= subkey.size()) {
        std::size_t end = subkey.find('\\', start);
        if (end == std::string_view::npos) end = subkey.size();
        if (end > start) path += '\\', path += subkey.substr(start, end - start);
        start = end + 1;
    }
    return path;
}

std::string parent_path(const std::string& path) {
    std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool is_below(std::string_view path, std::string_view key) {
    return path.size() > key.size() && path[key.size()] == '\\' &&
           same_name(path.substr(0, key.size()), key);
}

stored_key* find_key(store& keys, std::string_view path) {
    for (auto& key : keys)
        if (same_name(key.path, path)) return &key;
    return nullptr;
}

stored_value* find_value(stored_key& key, std::string_view name) {
    for (auto& value : key.values)
        if (same_name(value.name, name)) return &value;
    return nullptr;
}

// Creates the key and every missing key above it (but never a bare root).
stored_key& create_key(store& keys, const std::string& path) {
    if (stored_key* key = find_key(keys, path)) return *key;
    std::string parent = parent_path(path);
    if (parent.find('\\') != std::string::npos) create_key(keys, parent);
    keys.push_back({path, {}});
    return keys.back();
}

// --- text form ---------------------------------------------------------------------------

const char hex_digits[] = "0123456789abcdef";

std::string escape(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '%' || c == '=' || c == '[' || c == ']') {
            out += '%';
            out += hex_digits[c >> 4];
            out += hex_digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unhex_pair(std::string_view text, std::size_t at, char& out) {
    if (at + 1 >= text.size()) return false;
    int high = hex_value(text[at]), low = hex_value(text[at + 1]);
    if (high < 0 || low < 0) return false;
    out = static_cast<char>(high * 16 + low);
    return true;
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        char c;
        if (!unhex_pair(text, i + 1, c)) return false;
        out += c;
        i += 2;
    }
    return true;
}

std::string to_hex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += hex_digits[c >> 4];
        out += hex_digits[c & 15];
    }
    return out;
}

bool from_hex(std::string_view text, std::string& out) {
    if (text.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char c;
        if (!unhex_pair(text, i, c)) return false;
        out += c;
    }
    return true;
}

bool parse_value_line(std::string_view line, stored_value& value) {
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    std::size_t colon = line.find(':', equals);
    if (colon == std::string_view::npos || colon == equals + 1) return false;
    std::uint32_t type = 0;
    for (char c : line.substr(equals + 1, colon - equals - 1)) {
        if (c < '0' || c > '9' || type > 0xFFFFFFFFu / 10) return false;
        type = type * 10 + static_cast<std::uint32_t>(c - '0');
    }
    value.data.type = type;
    return unescape(line.substr(0, equals), value.name) &&
           from_hex(line.substr(colon + 1), value.data.bytes);
}

// A raw control byte has no place in a line: the format escapes them.
bool has_raw_control(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Reads what can be read; false when a line is not of the format (a key line not closed, a
// value before any key or not of the value form, raw control bytes). The values of a key
// whose line is damaged are left out with it.
bool parse_store(std::istream& in, store& keys) {
    std::string line;
    stored_key* current = nullptr;
    bool whole = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (has_raw_control(line)) {
            whole = false;
            continue;
        }
        if (line.front() == '[') {
            std::string path;
            const bool good = line.back() == ']' && line.size() >= 2 &&
                              unescape(std::string_view(line).substr(1, line.size() - 2), path);
            current = good ? &create_key(keys, path) : nullptr;
            whole = whole && good;
            continue;
        }
        stored_value value;
        if (!current || !parse_value_line(line, value)) {
            whole = false;
            continue;
        }
        if (stored_value* old = find_value(*current, value.name))
            *old = std::move(value);
        else
            current->values.push_back(std::move(value));
    }
    return whole;
}

std::string format_store(const store& keys) {
    std::string out;
    for (const auto& key : keys) {
        out += '[' + escape(key.path) + "]\n";
        for (const auto& value : key.values)
            out += escape(value.name) + '=' + std::to_string(value.data.type) + ':' +
                   to_hex(value.data.bytes) + '\n';
    }
    return out;
}

// --- the file --------------------------------------------------------------------------

std::string default_folder() {
    if (const char* env = std::getenv("ORVIX_CONFIG_HOME"); env && *env) return env;
    return find_user_folders("").config;
}

std::string store_file(const std::string& folder) { return folder + "/registry"; }

bool save_store(const std::string& folder, const store& keys) {
    if (write_file(store_file(folder), format_store(keys), {.private_to_user = true})) return true;
    note_unwritable_settings(folder, errno);
    return false;
}

// Reads the store as it is; false when the file cannot be read. `whole` is false for a
// damaged file, of which `keys` holds what could be read. A missing file is an empty store.
bool read_store(const std::string& folder, store& keys, bool& whole) {
    keys.clear();
    whole = true;
    std::error_code error;
    if (!std::filesystem::exists(store_file(folder), error)) return !error;
    std::ifstream in(store_file(folder), std::ios::binary);
    if (!in) return false;
    whole = parse_store(in, keys);
    return true;
}

// Holds the store's lock file for one read-change-write.
class store_lock {
public:
    explicit store_lock(const std::string& folder) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        ::chmod(folder.c_str(), 0700);
        fd_ = ::open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~store_lock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A damaged store is kept aside and what could be read of it is written in its place, under
// the lock, so that no later change writes over the damaged file unseen.
void mend_damaged(const std::string& folder, store& keys) {
    bool whole = true;
    if (!read_store(folder, keys, whole) || whole) return;  // another process mended it first
    if (keep_damaged_aside(store_file(folder)).empty()) return;
    save_store(folder, keys);
}

// Reads the store; false when it cannot be read. One found damaged is mended first (under the
// lock when `locked` is false).
bool load_store(const std::string& folder, store& keys, bool locked = false) {
    bool whole = true;
    if (!read_store(folder, keys, whole)) return false;
    if (whole) return true;
    if (locked) {
        mend_damaged(folder, keys);
    } else {
        store_lock lock(folder);
        if (lock.held()) mend_damaged(folder, keys);
    }
    return true;
}

// Runs one change on the store; the store is written only when `change` reports a change.
template <typename Change>
bool modify(Change change) {
    std::string folder = registry_folder();
    store_lock lock(folder);
    if (!lock.held()) {
        note_unwritable_settings(folder, errno);
        return false;
    }
    store keys;
    if (!load_store(folder, keys, true)) return false;
    if (!change(keys)) return false;
    return save_store(folder, keys);
}

}  // namespace

registry_data registry_text(std::string_view text, bool expandable) {
    registry_data data{expandable ? reg_expand_sz : reg_sz, std::string(text)};
    data.bytes += '\0';
    return data;
}

void set_registry_folder(std::string folder) {
    std::lock_guard lock(folder_mutex);
    folder_override = std::move(folder);
}

std::string registry_folder() {
    std::lock_guard lock(folder_mutex);
    return folder_override.empty() ? default_folder() : folder_override;
}

bool registry_open_key(registry_root root, std::string_view subkey) {
    store keys;
    return load_store(registry_folder(), keys) && find_key(keys, key_path(root, subkey));
}

bool registry_create_key(registry_root root, std::string_view subkey) {
    std::string path = key_path(root, subkey);
    if (path.find('\\') == std::string::npos) return true;  // a root always exists
    return modify([&](store& keys) {
        if (find_key(keys, path)) return false;
        create_key(keys, path);
        return true;
    }) || registry_open_key(root, subkey);
}

std::optional<registry_data> registry_read(registry_root root, std::string_view subkey,
                                           std::string_view name) {
    store keys;
    if (!load_store(registry_folder(), keys)) return std::nullopt;
    stored_key* key = find_key(keys, key_path(root, subkey));
    stored_value* value = key ? find_value(*key, name) : nullptr;
    if (!value) return std::nullopt;
    return value->data;
}

bool registry_write(registry_root root, std::string_view subkey, std::string_view name,
                    const registry_data& data) {
    // Start-up writes the same values on every run: the file is rewritten only for a change.
    if (auto stored = registry_read(root, subkey, name); stored && *stored == data) return true;
    std::string path = key_path(root, subkey);
    return modify([&](store& keys) {
        stored_key& key = create_key(keys, path);
        if (stored_value* old = find_value(key, name))
            old->data = data;
        else
            key.values.push_back({std::string(name), data});
        return true;
    });
}

bool registry_remove_value(registry_root root, std::string_view subkey, std::string_view name) {
    std::string path = key_path(root, subkey);
    return modify([&](store& keys) {
        stored_key* key = find_key(keys, path);
        if (!key) return false;
        auto gone = std::remove_if(key->values.begin(), key->values.end(),
                                   [&](const stored_value& v) { return same_name(v.name, name); });
        if (gone == key->values.end()) return false;
        key->values.erase(gone, key->values.end());
        return true;
    });
}

bool registry_remove_key(registry_root root, std::string_view subkey) {
    std::string path = key_path(root, subkey);
    if (path.find('\\') == std::string::npos) return false;  // roots are never removed
    return modify([&](store& keys) {
        if (!find_key(keys, path)) return false;
        std::erase_if(keys, [&](const stored_key& key) {
            return same_name(key.path, path) || is_below(key.path, path);
        });
        return true;
    });
}

std::vector<std::string> registry_subkeys(registry_root root, std::string_view subkey) {
    std::vector<std::string> names;
    store keys;
    if (!load_store(registry_folder(), keys)) return names;
    std::string path = key_path(root, subkey);
    for (const auto& key : keys)
        if (same_name(parent_path(key.path), path)) names.push_back(key.path.substr(path.size() + 1));
    return names;
}

}  // namespace platform
