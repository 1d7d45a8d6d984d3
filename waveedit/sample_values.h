#pragma once
// The storage of a sample's values. A value made without one is left unset, so a load writes
// each value once instead of zero-filling the sample first: resize() only to overwrite the
// new part whole. The storage is the platform's large block: a long sample lies in huge pages.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "platform/large_buffer.h"

namespace orvix {

template <class T>
struct sample_allocator {
    using value_type = T;

    sample_allocator() = default;
    template <class U>
    sample_allocator(const sample_allocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(platform::allocate_large(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { platform::free_large(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const sample_allocator&, const sample_allocator&) { return true; }
};

using sample_values = std::vector<std::int16_t, sample_allocator<std::int16_t>>;

}  // namespace orvix
