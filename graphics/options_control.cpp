/*
 * Keeps a set of options in its entry under "Option.<name>", each with a "Typ", a "Value" and a
 * group of choices, and stores the values in the text file named by "File". "Engine" "new"
 * collects the current values and the defaults before loading the file over them. Each later
 * "Load" reads the file back into the entry, or writes it first when it cannot be read. When
 * `adjust` is on, setting or loading an option pushes its value to the controls its entry
 * addresses, through "Control.Call", "Control.Set" and "Control.Reset". `values`, `defaults` and
 * `adjust` are shared by all these paths.
 */
#include "graphics/options_control.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "core/skin_names.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/message_texts.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/settings_trouble.h"

namespace orvix {

namespace {

using options_action = bool (Options::*)(const std::string&, const std::string&);

// Binding order of the class.
const std::pair<const char*, options_action> options_actions[] = {
    {"Engine", &Options::Engine},         {"Load", &Options::Load},   {"Set", &Options::Set},
    {"SetDefault", &Options::SetDefault}, {"Value", &Options::Value}, {"List", &Options::List},
    {"Save", &Options::Save},             {"Adjust", &Options::Adjust},
};

// A missing child reads as the empty string.
std::string child_value(const data_node& node, const std::string& name) {
    const data_node* c = node.child(name);
    return c ? c->value : std::string();
}

// "Class.Name.Property" to the control manager's set; nothing when the address has fewer parts.
void set_address(const std::string& address, const std::string& value) {
    std::string typ, name, property;
    if (!split_typ_name_property(address, typ, name, property)) return;
    control_manager::instance().set(typ, name, property, value);
}

// The file opened for reading, or false.
bool open_for_reading(const std::string& file, std::ifstream& in) {
    const std::string native = platform::to_native(file);
    std::error_code ignored;
    // An empty path or a directory counts as unreadable. The error code keeps the filesystem check
    // from throwing.
    if (native.empty() || std::filesystem::is_directory(native, ignored)) return false;
    in.open(native, std::ios::binary);
    return in.is_open();
}

// A line as write_file writes it: "Option.<name>.Value=<value>", the name without dots.
bool is_option_line(const std::string& line) {
    // "Option.Volume.Value=80" passes. "Option.A.B.Value=1" fails because the first dot after the
    // head is not at ".Value=", and "Option..Value=" fails because the name is empty.
    constexpr std::string_view head = "Option.", tail = ".Value=";
    const auto end = line.find(tail);
    return line.starts_with(head) && end != std::string::npos && end > head.size() &&
           line.find('.', head.size()) == end;
}

}  // namespace

Options::Options() {
    // "Visible" is accepted without any drawing.
    bind("Visible", &control::accept_action);
    for (const auto& [property, handler] : options_actions) bind(property, handler);
}

// --- actions --------------------------------------------------------------------------------

bool Options::Engine(const std::string&, const std::string& value) {
    if (value != "new") return true;
    // The defaults are the database's values, from before any options file.
    values = collect(false);
    defaults = collect(true);
    Load("Load", "");
    return true;
}

bool Options::Load(const std::string&, const std::string& value) {
    // Options with "NoDefault" keep their current values.
    if (value == "Defaults") {
        values = collect(false);
        for (const auto& [option, fallback] : defaults) values[option] = fallback;
        write_file(values);
    }
    // A missing file is made from the values last collected.
    if (!read_file()) {
        write_file(values);
        // A second failure means the file cannot be read at all.
        if (!read_file()) return false;
    }
    // Applies every option to its controls once the file has been read.
    if (adjust) Adjust("Adjust", "true");
    return true;
}

bool Options::Save(const std::string&, const std::string&) {
    values = collect(false);
    write_file(values);
    return true;
}

bool Options::Set(const std::string&, const std::string& value) {
    // The split is at the first dot: "Volume.80" gives "Volume" and "80", and "Theme.dark.blue"
    // gives "Theme" and "dark.blue".
    const auto dot = value.find('.');
    if (dot == std::string::npos) return false;
    const std::string option_name = value.substr(0, dot);
    const std::string new_value = value.substr(dot + 1);
    // A lookup that creates nothing; an empty name is no option.
    const data_node* all = entry ? entry->child("Option") : nullptr;
    const data_node* option = all && !option_name.empty() ? all->child(option_name) : nullptr;
    if (!option || !option->child("Typ")) return false;
    // A switch toggles, whatever value is given.
    const std::string path = "Option." + option_name + ".Value";
    // An "OnOff" option goes from "On" to "Off"; any other current value becomes "On".
    if (child_value(*option, "Typ") == "OnOff")
        set_path(path, child_value(*option, "Value") == "On" ? "Off" : "On");
    else
        set_path(path, new_value);
    // The write may have run a trigger: look the option up again.
    if (adjust) {
        // `entry` was non-null above, because the option was found in it.
        all = entry->child("Option");
        option = all ? all->child(option_name) : nullptr;
        if (option) apply_option(*option);
    }
    return true;
}

bool Options::Value(const std::string& property, const std::string& value) {
    // "Value" sets an option without applying it to controls, then restores the previous `adjust`.
    const bool held = adjust;
    adjust = false;
    Set(property, value);
    adjust = held;
    return true;
}

bool Options::SetDefault(const std::string& property, const std::string& value) {
    // The value is the option name: "Volume" with a stored default of "50" runs Set with
    // "Volume.50". An "OnOff" option still toggles.
    const auto it = defaults.find(value);
    if (it != defaults.end()) Set(property, value + "." + it->second);
    return true;
}

bool Options::List(const std::string&, const std::string& value) {
    // The split is at the last dot: "Lang.3" copies "Option.Lang.List.3" into "List".
    const auto dot = value.rfind('.');
    if (dot == std::string::npos) return false;
    set("List", get_path("Option." + value.substr(0, dot) + ".List." + value.substr(dot + 1)));
    return true;
}

bool Options::Adjust(const std::string&, const std::string& value) {
    // "false" turns applying off; any text other than "true" or "false" changes nothing.
    if (value == "false") adjust = false;
    if (value != "true") return true;
    adjust = true;
    const data_node* all = entry ? entry->child("Option") : nullptr;
    if (!all) return true;
    // By index: a bound control may add options while they are applied.
    for (std::size_t i = 0; i < all->children().size(); ++i) apply_option(*all->children()[i]);
    return true;
}

// --- the options file -----------------------------------------------------------------------

std::map<std::string, std::string> Options::collect(bool skip_no_default) const {
    // Options without a "Value" child are left out of the map.
    std::map<std::string, std::string> out;
    const data_node* all = entry ? entry->child("Option") : nullptr;
    if (!all) return out;
    for (const auto& option : all->children()) {
        if (skip_no_default && option->child("NoDefault")) continue;
        if (const data_node* v = option->child("Value")) out[option->name] = v->value;
    }
    return out;
}

void Options::write_file(const std::map<std::string, std::string>& map) const {
    std::string text;
    // The map gives the lines in name order, each ending in CRLF.
    for (const auto& [option, value] : map) text += "Option." + option + ".Value=" + value + "\r\n";
    platform::write_file(get("File"), text);
}

bool Options::read_file() {
    std::ifstream in;
    if (!open_for_reading(get("File"), in)) return false;
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Each option line is split at its first "="; a damaged file is kept aside, its option
    // lines written in its place. The file holds every option, so one of 0 bytes was cut off.
    bool damaged = false;
    std::string good;
    // setting_lines keeps only the lines that pass is_option_line and reports whether the content
    // was damaged.
    for (const std::string& line : platform::setting_lines(content, is_option_line, damaged)) {
        const auto equals = line.find('=');
        // Each line is written as a path in the entry through set_path, so triggers on the option
        // may run.
        set_path(line.substr(0, equals), line.substr(equals + 1));
        good += line + "\r\n";
    }
    if (damaged || (content.empty() && !values.empty()))
        platform::mend_damaged_settings(platform::to_native(get("File")), good);
    return true;
}

// --- bound controls -------------------------------------------------------------------------

void Options::apply_option(const data_node& option) {
    // An option needs both a "Typ" and a "Value" to be applied.
    const data_node* typ = option.child("Typ");
    const data_node* current = option.child("Value");
    if (!typ || !current) return;
    const std::string t = typ->value, v = current->value;
    // The choices sit under a child named after the type, e.g. "OnOff".
    const data_node* choices = option.find(t);
    if (!choices) return;
    if (t == "OnOff") {
        // The child named by the current value ("On" or "Off") holds a "Class.Name.Property"
        // address. "Control.<value>" gives the text to set there, and "Control.Call" receives the
        // value itself.
        const data_node* target = choices->child(v);
        if (!target) return;
        std::string cls, name, property;
        if (!split_typ_name_property(target->value, cls, name, property)) return;
        const data_node* shown = option.find("Control." + v);
        if (!shown) return;
        control_manager::instance().set(cls, name, property, shown->value);
        if (const data_node* call = option.find("Control.Call")) set_address(call->value, v);
        return;
    }
    // Copies of the texts: a bound control may change this entry while it runs.
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& c : choices->children()) list.emplace_back(c->name, c->value);
    // Each choice calls its "Control.Call" first; the chosen one then gets "Control.Set" and every
    // other one "Control.Reset".
    for (const auto& [choice, head] : list) {
        apply_control(option, head, "Control.Call");
        apply_control(option, head, choice == v ? "Control.Set" : "Control.Reset");
    }
}

void Options::apply_control(const data_node& option, const std::string& head, const std::string& entry_path) {
    // A choice whose head is "false" drives no control.
    if (head == "false") return;
    const data_node* tail = option.find(entry_path);
    if (!tail) return;
    // Head "Button.Ok" with tail "Visible.true" gives address "Button.Ok.Visible" and value
    // "true".
    const std::string full = head + "." + tail->value;
    const auto dot = full.rfind('.');
    const std::string address = full.substr(0, dot);
    std::string value = full.substr(dot + 1);
    const data_node* current = option.child("Value");
    // A value of "Value" becomes the option's current value. A value like "TextFoo" becomes the
    // message text "Foo", filled in with the current value.
    if (value == "Value") {
        value = current ? current->value : std::string();
    } else if (value.size() > 4 && value.compare(0, 4, "Text") == 0 && current) {
        value = texte::text(skin::T_Texte, value.substr(4), {current->value});
    }
    set_address(address, value);
}

}  // namespace orvix

// Registers the class name so skins can create "Options" controls.
ORVIX_REGISTER_CONTROL_CLASS("Options", orvix::Options);
