#pragma once
// The one interface through which list and tree views read and update their entries: a
// flat list of entries in display order and a cursor that walks it.
//
// Tree-style models keep their entries as data_node trees below `root`; the list
// `addresses` holds the dotted address of every listed entry ("3.1.0": entry 0 below entry
// 1 below entry 3). The shared operations here serve all of them; a concrete model adds
// text, icon, first and its own building. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/data_node.h"
#include "models/selection.h"

namespace orvix {

class model {
public:
    explicit model(std::string root_name = {});
    virtual ~model();
    model(const model&) = delete;
    model& operator=(const model&) = delete;

    // --- the ten operations, in slot order ---
    virtual std::string text() = 0;
    virtual std::string icon() = 0;
    virtual void first() = 0;
    virtual bool at_end();
    virtual void next();
    // False (cursor unmoved) when index > count(); else first() and up to index next().
    virtual bool go_to(std::uint32_t index);
    virtual std::int32_t count();
    virtual std::int32_t level();
    virtual void set(const std::string& property, const std::string& value);
    virtual std::string get(const std::string& property);

    // --- shared functions ---
    // go_to of the text read as a decimal number ("x" and "" mean 0, "-1" a huge index).
    bool go_to_text(const std::string& index_text);
    // The number of entries before the cursor; count() at the end.
    std::int32_t current_index() const;
    // first(), then next() until the entry with exactly this address; false at the end.
    bool go_to_address(const std::string& address);

    // The icon of the current entry by the open/closed rule: "IconOpen" while "ShowStatus" is
    // "ShowOpen" and "IconOpen" is set; otherwise "Icon".
    std::string open_closed_icon();

    // The node of an address below root, or null (never creates).
    data_node* resolve(const std::string& address) const;
    // The node of the entry at the cursor, or null.
    data_node* current_node() const;

    // --- shared steps of the models that build entries and open them in place ---
    // The start of every build below parent: with clear, parent's children go, the list
    // empties and position becomes 0. Returns the prefix of the new entries' addresses:
    // parent's "Address" and ".", or "" below the root.
    std::string begin_build(data_node& parent, std::size_t& position, bool clear);
    // Inserts the addresses at position (clamped to the end); the cursor stands on the first
    // inserted one, or at position when there is none.
    void insert_entries(std::size_t position, std::vector<std::string> list);
    // The index of the current entry, found by walking from first(); the cursor ends on it.
    std::int32_t find_current_index();
    // Opens the current entry: "TreeNodeStatus" "Minus" and the minus icon, then its children
    // built by `build_children`(node, position after the entry); selected indices after the
    // entry move down by the number added. The cursor ends where the build left it.
    void open_current(const std::string& minus_icon,
                      const std::function<void(data_node&, std::size_t)>& build_children);
    // Closes the current entry: its descendants leave the list (their nodes stay),
    // "TreeNodeStatus" "Plus" and the plus icon; a selected descendant becomes the entry,
    // later indices move up. The cursor stays on the entry.
    void close_current(const std::string& plus_icon);
    // Every listed entry "ShowClosed", then the selected ones "ShowOpen".
    void show_selected_open();
    // Closes and remembers the outermost open entries, rebuilds through `reread`, then opens
    // the remembered addresses that are still listed through `open`.
    void reopen_after(const std::function<void()>& close, const std::function<void()>& reread,
                      const std::function<void()>& open);

    bool focused = false;
    orvix::selection selection;
    std::unique_ptr<data_node> root;
    std::vector<std::string> addresses;
    std::size_t cursor = 0;  // index into addresses; addresses.size() is the end
    std::string current;

protected:
    // The number of listed entries: one per address, unless a model lists entries without
    // keeping their addresses.
    virtual std::size_t listed() const { return addresses.size(); }
};

// An entry node of a build: parent's child named by the ordinal, reused or appended, with
// the value.
data_node& entry_node(data_node& parent, int ordinal, const std::string& value);
// The "Level" text of an address: the number of "." in it.
std::string level_of(const std::string& address);

// Decimal reading like atoi: blanks, an optional sign, digits; 0 without digits.
std::int32_t read_decimal(const std::string& text);

}  // namespace orvix
