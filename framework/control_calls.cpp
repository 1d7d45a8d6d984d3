// Control-to-control calls, address splitting and the typed property helpers.
#include "core/string_utils.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "platform/message_box.h"

namespace orvix {

// Splits at the first two dots. "Button.Ok.Text" gives "Button", "Ok" and "Text" and returns true.
// "Button.Ok" gives name "Ok" and returns false. "Button" clears name and returns false. On a
// false return, property keeps whatever the caller held. The property takes the whole rest, so
// "A.B.C.D" gives "C.D".
bool split_typ_name_property(const std::string& text, std::string& typ, std::string& name,
                             std::string& property) {
    const auto first = text.find('.');
    typ = text.substr(0, first);
    if (first == std::string::npos) {
        name.clear();
        return false;
    }
    const auto second = text.find('.', first + 1);
    // With no second dot the length is npos, so the name runs to the end of the text.
    name = text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    if (second == std::string::npos) return false;
    property = text.substr(second + 1);
    return true;
}

// "Button.Ok" gives ("Button", "Ok") and returns true. "Button" and ".Ok" return false, with
// second or first left empty.
bool split_name_property(const std::string& text, std::string& first, std::string& second) {
    const auto dot = text.find('.');
    first = text.substr(0, dot);
    second = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    return !first.empty() && !second.empty();
}

// "A.B.C" gives "A" and "B.C". Without a dot, second is not touched, so callers clear it first
// when they read it anyway.
bool split_name_rest(const std::string& text, std::string& first, std::string& second) {
    const auto dot = text.find('.');
    first = text.substr(0, dot);
    if (dot == std::string::npos) return false;
    second = text.substr(dot + 1);
    return true;
}

std::string get_property(const std::string& typ, const std::string& name, const std::string& property) {
    return control_manager::instance().get(typ, name, property);
}

// Checks the database entry for the qualified key of "Typ.Name", so a declared control counts even
// when it is not live.
bool declares(const std::string& typ, const std::string& name) {
    control_database& db = control_manager::instance().database();
    return find_database_node(db, db.qualified_key(typ + "." + name)) != nullptr;
}

void set_if_declared(const std::string& typ, const std::string& name, const std::string& property,
                     const std::string& value) {
    if (declares(typ, name)) control_manager::instance().set(typ, name, property, value);
}

// An empty address or an empty value returns false before any lookup or write.
bool control::send(const std::string& address, const std::string& value) {
    if (address.empty() || value.empty()) return false;
    control_manager& manager = control_manager::instance();
    std::string target_typ, target_name, property;
    control* receiver = nullptr;
    // "Typ.Name.Property" creates the receiver when needed.
    const bool full = split_typ_name_property(address, target_typ, target_name, property);
    if (full) {
        receiver = manager.get_control(target_typ, target_name);
    } else {
        // "Name.Property" needs a live receiver.
        property.clear();
        // The property is cleared first because split_name_rest leaves it untouched when there is
        // no dot. "Ok" alone then sends to an empty property.
        split_name_rest(address, target_name, property);
        receiver = manager.find_control(target_name);
    }
    if (!receiver) return false;
    // The receiver learns who called it.
    receiver->set_path("Caller.Typ", typ);
    receiver->set_path("Caller.Name", name);
    // The full form activates the receiver directly. The short form goes through the manager,
    // using the receiver's own typ and the name as it was given.
    if (full)
        receiver->activate(property, value);
    else
        manager.set(receiver->typ, target_name, property, value);
    // Caller is emptied again, so later reads such as find_drag_ends see the receiver as no longer
    // driven by this control.
    receiver->set_path("Caller.Typ", "");
    receiver->set_path("Caller.Name", "");
    return true;
}

std::string control::call(const std::string& target_typ, const std::string& target_name,
                          const std::string& property, const std::string& value) {
    // Any empty part, or a receiver that cannot be had, yields an empty string. That result cannot
    // be told apart from an empty answer.
    if (target_typ.empty() || target_name.empty() || property.empty()) return {};
    control* receiver = control_manager::instance().get_control(target_typ, target_name);
    if (!receiver) return {};
    receiver->set_path("Caller.Typ", typ);
    receiver->set_path("Caller.Name", name);
    // The receiver's handler answers by storing under the same property.
    const bool old_no_store = receiver->properties->no_store;
    receiver->properties->no_store = true;
    receiver->activate(property, value);
    receiver->properties->no_store = old_no_store;
    receiver->set_path("Caller.Typ", "");
    receiver->set_path("Caller.Name", "");
    // The answer is whatever the handler left stored under that property.
    return receiver->get(property);
}

std::string control::call_own_typ(const std::string& target_name, const std::string& property,
                                  const std::string& value) {
    return call(typ, target_name, property, value);
}

control::drag_ends control::find_drag_ends(const std::string& source) const {
    drag_ends ends;
    control* live = control_manager::instance().find_control(source);
    if (live && live->typ == "DragDrop") {
        // A DragDrop control names both ends.
        ends.source_name = get_property("DragDrop", source, "Source.Name");
        ends.source_typ = get_property("DragDrop", source, "Source.Typ");
        ends.target_name = get_property("DragDrop", source, "Target.Name");
        ends.target_typ = get_property("DragDrop", source, "Target.Typ");
    } else if (get_path("Caller.Typ").empty()) {
        if (!split_name_property(source, ends.source_typ, ends.source_name)) {
            ends.source_typ.clear();
            ends.source_name.clear();
            if (live) {
                ends.source_name = live->name;
                ends.source_typ = live->typ;
            }
        }
    } else {
        // Driven by another control: the caller is the source.
        ends.source_name = get_path("Caller.Name");
        ends.source_typ = get_path("Caller.Typ");
    }
    return ends;
}

bool control::admits_drag(const std::string& kind, const std::string& source_name) const {
    const std::string allow_path = "DragDrop." + kind + ".Allow";
    // For kind "Files" this reads "DragDrop.Files.Allow". The exact value "all" admits any source.
    // Otherwise the source name must equal one list item exactly.
    if (get_path(allow_path) == "all") return true;
    for (const std::string& item : get_list(allow_path))
        if (item == source_name) return true;
    return false;
}

bool control::drop_allowed(const std::string& source, const std::string& kind) {
    drag_ends ends = find_drag_ends(source);
    // The ends are stored even when the drop is refused, so drag_* always reflects the last source
    // asked about.
    drag_source_typ = std::move(ends.source_typ);
    drag_source_name = std::move(ends.source_name);
    drag_target_typ = std::move(ends.target_typ);
    drag_target_name = std::move(ends.target_name);
    return admits_drag(kind, drag_source_name);
}

std::vector<std::string> control::drag_attributes(const std::string& source, const std::string& kind) {
    std::vector<std::string> out;
    if (!drop_allowed(source, kind)) return out;
    const std::string source_name = drag_source_name;
    // The count comes from a call to the control of this control's own typ named by the source, on
    // property "DragDrop" with value "Count". An answer with no leading number gives 0 and an
    // empty list.
    const int count = decimal_value(call_own_typ(source_name, "DragDrop", "Count"));
    for (int i = 0; i < count; ++i) {
        std::string attribute = get_path("DragDrop." + kind + ".Attribute." + source_name);
        // The attribute is chosen per source name, with the Default entry as fallback. For
        // attribute "Text" and i = 0 the call below asks for "Text.0".
        if (attribute.empty()) attribute = get_path("DragDrop." + kind + ".Attribute.Default");
        std::string answer = call_own_typ(source_name, "DragDrop", attribute + "." + std::to_string(i));
        // Empty answers are skipped, so the result can be shorter than the count.
        if (!answer.empty()) out.push_back(std::move(answer));
    }
    return out;
}

void control::invalidate() {
    gc* window = get_window();
    const window_link& link = window_links();
    // Without a window or an installed link, nothing is requested.
    if (window && link.invalidate_rect) link.invalidate_rect(*window, x, y, width, height);
}

void control::debug_report(bool failed, const std::string& detail) {
    if (!failed) return;
    const std::string text = "Control Debug Message\n\nTyp     : " + typ + "\nName    : " + name + "\n\n" + detail;
    platform::message_box(0, text, "Critical Runtime Error", platform::box_buttons::ok);
}

void control::set_children(const std::string& path, const std::string& key, const std::string& value) {
    data_node* node = entry ? entry->find(path) : nullptr;
    if (!node) return;
    // Only the direct children of the node are written. A missing entry or path does nothing.
    for (const auto& child : node->children()) child->set_value(key, value);
}

// --- typed readers ------------------------------------------------------------------------

bool control::get_bool(const std::string& property, bool fallback) const {
    const std::string text = get(property);
    // Only the exact text "true" is true, so "1" or "TRUE" read as false. Only an empty value
    // gives the fallback.
    return text.empty() ? fallback : text == "true";
}

std::string control::get_or(const std::string& property, const std::string& fallback) const {
    std::string text = get(property);
    return text.empty() ? fallback : text;
}

int control::get_int(const std::string& property, int fallback) const {
    const std::string text = get(property);
    // Any non-empty text goes to parse_int_or_zero, so the fallback covers only an empty value,
    // not a malformed one.
    return text.empty() ? fallback : parse_int_or_zero(text);
}

float control::get_float(const std::string& property, float fallback) const {
    const std::string text = get(property);
    return text.empty() ? fallback : parse_float(text);
}

int control::get_path_int(const std::string& path, int fallback) const {
    const std::string text = get_path(path);
    return text.empty() ? fallback : parse_int_or_zero(text);
}

std::uint32_t control::get_path_hex(const std::string& path, std::uint32_t fallback) const {
    const std::string text = get_path(path);
    return text.empty() ? fallback : parse_hex(text);
}

// There is no fallback here: an empty or non-numeric value gives 0.
int control::get_decimal(const std::string& property) const { return decimal_value(get(property)); }

}  // namespace orvix
