#pragma once
// The one interface through which list and tree views read and update their entries: a
// flat list of entries in display order and a cursor that walks it.
//
// Tree-style models keep their entries as data_node trees below `root`; the list
// `addresses` holds the dotted address of every listed entry ("3.1.0": entry 0 below entry
// 1 below entry 3). The shared operations here serve all of them; a concrete model adds
// text, icon, first and its own building. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/data_node.h"
#include "graphics/selection.h"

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

    // The node of an address below root, or null (never creates).
    data_node* resolve(const std::string& address) const;
    // The node of the entry at the cursor, or null.
    data_node* current_node() const;

    bool focused = false;
    orvix::selection selection;
    std::unique_ptr<data_node> root;
    std::vector<std::string> addresses;
    std::size_t cursor = 0;  // index into addresses; addresses.size() is the end
    std::string current;
};

// Decimal reading like atoi: blanks, an optional sign, digits; 0 without digits.
std::int32_t read_decimal(const std::string& text);

}  // namespace orvix
