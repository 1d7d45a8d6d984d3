#pragma once
// The set of selected entries of one model, by entry index (0 = first entry in display
// order). Only toggle_all asks the model anything: its entry count. Main thread only.
#include <cstdint>
#include <set>

namespace orvix {

class model;

class selection {
public:
    void init(model* owner_model);

    bool contains(std::int32_t index) const { return indices.count(index) != 0; }
    std::int32_t count() const { return static_cast<std::int32_t>(indices.size()); }
    // The n-th smallest index; -1 when n is not below count().
    std::int32_t nth(std::uint32_t n) const;

    void insert(std::int32_t index);
    void erase(std::int32_t index);
    void toggle(std::int32_t index);
    void clear();
    // Shift-click: joins an unselected index with its neighbouring runs, or deselects the
    // whole run that holds a selected one.
    void extend_to(std::int32_t index);
    // Selects every entry of the owner, or deselects them when the last change selected all.
    void toggle_all();

    std::set<std::int32_t> indices;
    std::uint8_t all_selected = 0;
    model* owner = nullptr;
};

}  // namespace orvix
