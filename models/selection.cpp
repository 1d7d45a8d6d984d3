/*
 * Keeps the selected entry indices in an ordered set and implements the click operations on it:
 * toggles, shift-click runs and select-all. Every change calls changed(), which invalidates nth's
 * memo. Most changes also reset all_selected, which only toggle_all sets. nth answers from the
 * memo when asked for the same or the next position; otherwise it steps from whichever end of the
 * set is nearer.
 */
#include "models/selection.h"

#include <iterator>

// The selection belongs to the model layer: it asks its model for the entry count.
#include "models/model.h"

namespace orvix {

void selection::init(model* owner_model) {
    owner = owner_model;
    // Only the owner and the all-selected flag change; any indices already in the set are kept.
    all_selected = 0;
}

std::int32_t selection::nth(std::uint32_t n) const {
    if (n >= indices.size()) return -1;
    std::set<std::int32_t>::const_iterator at;
    // The memo holds only while the set still has the same size and still holds the remembered
    // index.
    const bool memo_valid = memo_size == static_cast<std::int64_t>(indices.size()) && contains(memo_index);
    if (memo_valid && n == memo_n) return memo_index;
    // Asking for n right after n - 1 costs one step: upper_bound gives the next larger selected
    // index.
    if (memo_valid && n == memo_n + 1) {
        at = indices.upper_bound(memo_index);
    } else if (n < indices.size() / 2) {
        at = std::next(indices.begin(), static_cast<std::ptrdiff_t>(n));
    } else {
        // From the back: with 10 indices, n = 7 steps back 3 from end(), which lands on the
        // element at position 7.
        at = std::prev(indices.end(), static_cast<std::ptrdiff_t>(indices.size() - n));
    }
    memo_size = static_cast<std::int64_t>(indices.size());
    memo_n = n;
    memo_index = *at;
    return memo_index;
}

void selection::insert(std::int32_t index) {
    indices.insert(index);
    all_selected = 0;
    changed();
}

void selection::erase(std::int32_t index) {
    indices.erase(index);
    all_selected = 0;
    changed();
}

void selection::toggle(std::int32_t index) {
    if (contains(index))
        erase(index);
    else
        insert(index);
}

void selection::clear() {
    indices.clear();
    all_selected = 0;
    changed();
}

void selection::extend_to(std::int32_t i) {
    all_selected = 0;
    changed();
    if (!contains(i)) {
        // Join i with the nearest selected indices on both sides.
        const auto above = indices.upper_bound(i);
        // Example with {2, 8} and i = 5: s is 8 and p is 2. After inserting 5, the loops add 4 and
        // 3, then 6 and 7, so the set becomes 2..8. With no selected index on a side, that bound
        // is i itself and nothing is added there.
        const std::int32_t s = above == indices.end() ? i : *above;
        const auto below = indices.lower_bound(i);
        const std::int32_t p = below == indices.begin() ? i : *std::prev(below);
        auto at = indices.insert(i).first;
        // The bounds are 64-bit, so i - 1 and i + 1 cannot overflow at the ends of the int32
        // range.
        for (std::int64_t k = std::int64_t{i} - 1; k > p; --k) at = indices.insert(at, static_cast<std::int32_t>(k));
        at = indices.find(i);
        for (std::int64_t k = std::int64_t{i} + 1; k < s; ++k) at = indices.insert(std::next(at), static_cast<std::int32_t>(k));
        return;
    }
    // Remove the unbroken run that holds i.
    std::int64_t b = i, e = i;
    while (b > INT32_MIN && contains(static_cast<std::int32_t>(b - 1))) --b;
    while (e < INT32_MAX && contains(static_cast<std::int32_t>(e + 1))) ++e;
    // Example with {3, 4, 5, 9} and i = 4: b is 3 and e is 5, so 3..5 go and 9 stays.
    indices.erase(indices.find(static_cast<std::int32_t>(b)), std::next(indices.find(static_cast<std::int32_t>(e))));
}

void selection::toggle_all() {
    const std::int32_t n = owner ? owner->count() : 0;
    const bool was_all = all_selected != 0;
    changed();
    if (was_all) {
        // Only indices 0..n-1 are removed; any outside the owner's current range stay selected.
        indices.erase(indices.lower_bound(0), indices.lower_bound(n));
    } else {
        // Ascending, each placed right after the one before.
        auto at = indices.lower_bound(0);
        // Indices that were already selected are left in place. With no owner, n is 0 and nothing
        // is added, yet all_selected still becomes 1.
        for (std::int32_t k = 0; k < n; ++k) at = std::next(indices.insert(at, k));
    }
    all_selected = was_all ? 0 : 1;
}

}  // namespace orvix
