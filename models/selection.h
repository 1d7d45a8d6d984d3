#pragma once
// The set of selected entries of one model, by entry index (0 = first entry in display
// order). Only toggle_all asks the model anything: its entry count. Main thread only.
//
// `indices` is read freely; it changes only through the members below, which also keep the
// memo that makes walking the selection in order (nth(0), nth(1), ...) cheap on long lists.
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

private:
    void changed() const { memo_size = -1; }
    // The last answer of nth: its n and index, valid while the set has `memo_size` indices
    // and still holds that index. Commands ask for every selected entry in turn, and a walk
    // from the start each time would take quadratic time over a long selection.
    mutable std::int64_t memo_size = -1;
    mutable std::uint32_t memo_n = 0;
    mutable std::int32_t memo_index = 0;
};

}  // namespace orvix
