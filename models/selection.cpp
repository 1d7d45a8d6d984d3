#include "models/selection.h"

#include <iterator>

// The selection belongs to the model layer: it asks its model for the entry count.
#include "models/model.h"

namespace orvix {

void selection::init(model* owner_model) {
    owner = owner_model;
    all_selected = 0;
}

std::int32_t selection::nth(std::uint32_t n) const {
    if (n >= indices.size()) return -1;
    return *std::next(indices.begin(), static_cast<std::ptrdiff_t>(n));
}

void selection::insert(std::int32_t index) {
    indices.insert(index);
    all_selected = 0;
}

void selection::erase(std::int32_t index) {
    indices.erase(index);
    all_selected = 0;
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
}

void selection::extend_to(std::int32_t i) {
    all_selected = 0;
    if (!contains(i)) {
        // Join i with the nearest selected indices on both sides.
        const auto above = indices.upper_bound(i);
        const std::int32_t s = above == indices.end() ? i : *above;
        const auto below = indices.lower_bound(i);
        const std::int32_t p = below == indices.begin() ? i : *std::prev(below);
        indices.insert(i);
        for (std::int64_t k = std::int64_t{i} - 1; k > p; --k) indices.insert(static_cast<std::int32_t>(k));
        for (std::int64_t k = std::int64_t{i} + 1; k < s; ++k) indices.insert(static_cast<std::int32_t>(k));
        return;
    }
    // Remove the unbroken run that holds i.
    std::int64_t b = i, e = i;
    while (b > INT32_MIN && contains(static_cast<std::int32_t>(b - 1))) --b;
    while (e < INT32_MAX && contains(static_cast<std::int32_t>(e + 1))) ++e;
    indices.erase(indices.find(static_cast<std::int32_t>(b)), std::next(indices.find(static_cast<std::int32_t>(e))));
}

void selection::toggle_all() {
    const std::int32_t n = owner ? owner->count() : 0;
    const bool was_all = all_selected != 0;
    for (std::int32_t k = 0; k < n; ++k) {
        if (was_all)
            indices.erase(k);
        else
            indices.insert(k);
    }
    all_selected = was_all ? 0 : 1;
}

}  // namespace orvix
