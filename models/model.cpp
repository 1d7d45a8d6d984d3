/*
 * Shared behaviour of the list and tree models: a cursor walking `addresses`, property reads and
 * writes on the data_node each address resolves to below `root`, and the open/close steps of tree
 * models. Opening splices the new child addresses in after the entry, closing takes its
 * descendants out, and each time the selection's indices are remapped so they still point at the
 * same rows. reopen_after chains close, a rebuild and open so a reread keeps the open branches
 * open.
 */
#include "models/model.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace orvix {

// Values are gathered in 64 bits and clamped at the end, so any digit string gives a defined
// result: "  -42x" gives -42, "99999999999" gives INT32_MAX, and "-99999999999" gives INT32_MIN.
std::int32_t read_decimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2^31 stops the 64-bit value from overflowing on long digit runs, and still
        // lets "-2147483648" reach INT32_MIN after the negation.
        if (value > std::int64_t{INT32_MAX} + 1) value = std::int64_t{INT32_MAX} + 1;  // saturate
    }
    if (negative) value = -value;
    // Only the positive side needs the clamp: after the cap, a negative value is at least -2^31,
    // which fits.
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<std::int32_t>(value);
}

model::model(std::string root_name) : root(std::make_unique<data_node>(std::move(root_name))) {
    selection.init(this);
}

model::~model() = default;

bool model::at_end() { return cursor >= listed(); }

void model::next() {
    // At the end this does nothing, so walks that call next() until at_end() always stop.
    if (!at_end()) ++cursor;
}

bool model::go_to(std::uint32_t index) {
    // index == count() passes this test: the walk then reaches the end and returns false, with the
    // cursor moved to the end.
    if (index > static_cast<std::uint32_t>(count())) return false;
    first();
    for (std::uint32_t i = 0; i < index && !at_end(); ++i) next();
    return !at_end();
}

std::int32_t model::count() { return static_cast<std::int32_t>(listed()); }

std::int32_t model::level() { return read_decimal(get("Level")); }

void model::set(const std::string& property, const std::string& value) {
    if (data_node* node = current_node()) node->set_child(property, value);
}

std::string model::get(const std::string& property) {
    // "Current" comes from the model's own field, not from a node, so it reads the same even when
    // the cursor is at the end.
    if (property == "Current") return current;
    const data_node* node = current_node();
    if (!node) return {};
    const data_node* child = node->child(property);
    return child ? child->value : std::string();
}

bool model::go_to_text(const std::string& index_text) {
    return go_to(static_cast<std::uint32_t>(read_decimal(index_text)));
}

// The cursor may lie past listed() when a model lists fewer entries than it keeps addresses, so it
// is clamped to count().
std::int32_t model::current_index() const { return static_cast<std::int32_t>(std::min(cursor, listed())); }

bool model::go_to_address(const std::string& address) {
    first();
    while (cursor < addresses.size() && addresses[cursor] != address) next();
    return cursor < addresses.size();
}

std::string model::open_closed_icon() {
    if (get("ShowStatus") == "ShowOpen") {
        std::string open = get("IconOpen");
        if (!open.empty()) return open;
    }
    return get("Icon");
}

// Only the first segment is looked up among root's children; the rest is passed to that child's
// find. For "3.1.0" that is child "3" and then "1.0"; "3" or "3." gives child "3" itself.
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

// With parent "Address" "3.1" the prefix is "3.1.", so new entries become "3.1.0", "3.1.1" and so
// on. Clearing resets position but leaves the cursor where it was.
std::string model::begin_build(data_node& parent, std::size_t& position, bool clear) {
    if (clear) {
        parent.clear();
        addresses.clear();
        position = 0;
    }
    const data_node* address = parent.child("Address");
    return address && !address->value.empty() ? address->value + "." : std::string();
}

// Naming children by the ordinal's decimal text lets a rebuild reuse the existing node instead of
// adding a duplicate.
data_node& entry_node(data_node& parent, int ordinal, const std::string& value) {
    const std::string name = int_to_string(ordinal);
    data_node* entry = parent.child(name);
    if (!entry) entry = parent.append_child(name);
    entry->value = value;
    return *entry;
}

std::string level_of(const std::string& address) {
    // "3.1.0" holds two dots and gives "2"; a top-level address gives "0".
    return int_to_string(static_cast<int>(std::count(address.begin(), address.end(), '.')));
}

void model::insert_entries(std::size_t position, std::vector<std::string> list) {
    position = std::min(position, addresses.size());
    if (addresses.empty())
        addresses = std::move(list);
    else
        addresses.insert(addresses.begin() + static_cast<std::ptrdiff_t>(position),
                         std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    // After the insert the first new address sits at the clamped position, so the cursor stands on
    // it, or at the old entry there when the list was empty.
    cursor = position;
}

std::int32_t model::find_current_index() {
    // Without addresses the entries are one flat list: the cursor is the index.
    if (at_end() || cursor >= addresses.size()) return current_index();
    const std::string address = addresses[cursor];
    std::int32_t index = 0;
    // Only addresses are compared, so with a repeated address this stops on its first occurrence.
    for (first(); !at_end() && addresses[cursor] != address; next()) ++index;
    return index;
}

namespace {

// The selection emptied and refilled with each index mapped.
void remap_selection(orvix::selection& selection, const std::function<std::int32_t(std::int32_t)>& map) {
    // The copy is needed because clear() empties `indices`. Mapping can send several indices to
    // one, and the set keeps just one of them.
    const std::set<std::int32_t> old = selection.indices;
    selection.clear();
    for (std::int32_t index : old) selection.insert(map(index));
}

}  // namespace

void model::open_current(const std::string& minus_icon,
                         const std::function<void(data_node&, std::size_t)>& build_children) {
    data_node* node = current_node();
    if (!node) return;
    set("TreeNodeStatus", "Minus");
    set("TreeNodeIcon", minus_icon);
    // Index and count are taken before the build so the shift can be measured. At 2 with 3
    // children added, a selected 4 becomes 7 and a selected 2 stays.
    const std::int32_t at = find_current_index();
    const std::int32_t before = count();
    build_children(*node, static_cast<std::size_t>(at) + 1);
    const std::int32_t added = count() - before;
    if (added != 0)
        remap_selection(selection, [&](std::int32_t s) { return s > at ? s + added : s; });
}

void model::close_current(const std::string& plus_icon) {
    if (at_end()) return;
    const std::string address = addresses[cursor];
    // Matching on the address plus "." removes "3.1.0" when closing "3.1", but not "3.10".
    const std::string prefix = address + ".";
    const std::int32_t at = find_current_index();
    const auto removed_from = std::remove_if(addresses.begin(), addresses.end(), [&](const std::string& a) {
        return a.compare(0, prefix.size(), prefix) == 0;
    });
    const auto removed = static_cast<std::int32_t>(addresses.end() - removed_from);
    addresses.erase(removed_from, addresses.end());
    // Descendants follow their entry, so removing them leaves the entry at its old index; the
    // set() calls below rely on this.
    cursor = static_cast<std::size_t>(at);
    set("TreeNodeStatus", "Plus");
    set("TreeNodeIcon", plus_icon);
    if (removed > 0)
        remap_selection(selection, [&](std::int32_t s) {
            if (s <= at) return s;
            // At 2 with 3 removed, selected 3 to 5 collapse onto the entry at 2, and 6 becomes 3.
            return s <= at + removed ? at : s - removed;
        });
}

void model::show_selected_open() {
    if (at_end()) return;
    // Nothing happens while the cursor is at the end. The reset goes through resolve, not the
    // cursor; the go_to loop then leaves the cursor on the last selected entry.
    for (const std::string& address : addresses)
        if (data_node* node = resolve(address)) node->set_child("ShowStatus", "ShowClosed");
    for (std::int32_t k = 0; k < selection.count(); ++k)
        if (go_to(static_cast<std::uint32_t>(selection.nth(static_cast<std::uint32_t>(k)))))
            set("ShowStatus", "ShowOpen");
}

void model::reopen_after(const std::function<void()>& close, const std::function<void()>& reread,
                         const std::function<void()>& open) {
    // Closing an entry unlists its descendants before the walk reaches them, so only the
    // outermost open entries are remembered.
    std::vector<std::string> reopen;
    for (first(); !at_end(); next()) {
        // The address is saved before close() so it can be found again after the rebuild; close()
        // keeps the cursor on the entry, so next() goes on past its removed children.
        if (get("TreeNodeStatus") != "Minus") continue;
        reopen.push_back(addresses[cursor]);
        close();
    }
    // The cursor is put back at the start before the rebuild.
    go_to(0);
    reread();
    for (const std::string& address : reopen) {
        go_to_address(address);
        open();
    }
}

}  // namespace orvix
