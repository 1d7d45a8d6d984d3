/*
 * Keeps the values a control lists under "Persistent" in its own file. Saving joins the non-empty
 * values into one CRLF text and writes it, or removes the file when none remain. Loading passes
 * each readable line through read_pcd to a callback and applies only the properties still listed.
 * At start-up, load_all_pcd_files sends every line of each found file straight to the control
 * manager by its full key.
 */
#include "framework/persistent_values.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

#include "core/path_utils.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/settings_trouble.h"

namespace orvix {

namespace {

// The path is relative and made native here; a control named "Player" gets "config/Player.pcd".
std::string pcd_file(const control& c) { return platform::to_native("config/" + c.name + ".pcd"); }

struct pcd_line {
    std::string typ, name, property, value;
};

// A line of the form Typ.Name.Property=value.
bool split_pcd_line(const std::string& line, pcd_line& out) {
    // The split is at the first '=', so a value may hold '=', and the property is all after the
    // second dot, so it may hold dots: "Button.Ok.Pos.X=5" gives "Button", "Ok", "Pos.X", "5".
    const auto equals = line.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = line.substr(0, equals);
    const auto first = key.find('.');
    if (first == std::string::npos) return false;
    const auto second = key.find('.', first + 1);
    if (second == std::string::npos) return false;
    out = {key.substr(0, first), key.substr(first + 1, second - first - 1), key.substr(second + 1),
           line.substr(equals + 1)};
    return true;
}

// The test of a good line that is handed to platform::setting_lines.
bool is_pcd_line(const std::string& line) {
    pcd_line ignored;
    return split_pcd_line(line, ignored);
}

// Reads Typ.Name.Property=value lines. A damaged file (platform::setting_lines) is kept aside
// and the lines that could be read are written in its place, so a later save cannot write
// over it unseen.
void read_pcd(const std::string& native_path, const std::function<void(const pcd_line&)>& use) {
    std::ifstream in(native_path, std::ios::binary);
    if (!in) return;
    // Binary mode leaves the "\r\n" bytes as they are for setting_lines to split.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    bool damaged = false;
    std::string good;
    for (const std::string& line : platform::setting_lines(content, is_pcd_line, damaged)) {
        pcd_line parsed;
        split_pcd_line(line, parsed);
        use(parsed);
        // The readable lines joined again with CRLF, the text written in place of a damaged file.
        good += line + "\r\n";
    }
    // A file of 0 bytes is what earlier versions wrote for a control with nothing to keep.
    if (damaged) platform::mend_damaged_settings(native_path, good);
}

// A CR or LF inside a value would split it into several lines when the file is read back.
bool has_line_end(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

void save_persistent(property_table& table) {
    control& c = *table.owner;
    // Without a Persistent list nothing is written and any existing file stays as it is.
    if (c.get("Persistent").empty()) return;
    std::error_code ignored;
    const std::filesystem::path folder = platform::to_native("config");
    if (!std::filesystem::exists(folder, ignored)) std::filesystem::create_directory(folder, ignored);
    std::string text;
    for (const std::string& property : c.get_list("Persistent")) {
        const std::string value = c.get_path(property);
        // Empty values are not written, so on load such a property keeps the value it already has.
        if (value.empty()) continue;
        if (has_line_end(value)) {
            std::cout << "persistent value with a line end not saved : " << c.typ << "." << c.name << "." << property
                      << std::endl;
            continue;
        }
        // A volume slider might give "Slider.Volume.Pos=40\r\n".
        text += c.typ + "." + c.name + "." + property + "=" + value + "\r\n";
    }
    const std::string file = pcd_file(c);
    if (!text.empty()) {
        platform::write_file(file, text);
        return;
    }
    // No file rather than one of 0 bytes: nothing is kept either way.
    std::error_code failed;
    // Removing a file that does not exist is no error here, so only a real failure is noted.
    std::filesystem::remove(file, failed);
    if (failed) platform::note_failed_write(file, failed.value());
}

void load_persistent(property_table& table) {
    control& c = *table.owner;
    if (c.get("Persistent").empty()) return;
    // A line whose property is no longer in this list is skipped.
    const std::vector<std::string> names = c.get_list("Persistent");
    read_pcd(pcd_file(c), [&](const pcd_line& line) {
        if (std::find(names.begin(), names.end(), line.property) != names.end())
            c.set_path(line.property, line.value);
    });
}

void load_all_pcd_files() {
    std::vector<std::string> paths;
    find_files("config", 0, "(pcd)", paths, nullptr);
    for (const std::string& path : paths) load_pcd_file(path);
}

void load_pcd_file(const std::string& path) {
    control_manager& manager = control_manager::instance();
    read_pcd(platform::to_native(path), [&](const pcd_line& line) {
        // The full key is rebuilt from the three parsed parts.
        manager.set_value(line.typ + "." + line.name + "." + line.property, line.value);
    });
}

}  // namespace orvix
