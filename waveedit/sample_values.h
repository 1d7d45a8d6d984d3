#pragma once
// The storage of a sample's values. A value made without one is left unset, so a load writes
// each value once instead of zero-filling the sample first: resize() only to overwrite the
// new part whole. Storage of 2 MB or more comes in whole huge pages: faulted in 4 KB at a
// time, a 10-minute sample costs more than its read.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace orvix {

void* allocate_sample_storage(std::size_t bytes);
void free_sample_storage(void* storage, std::size_t bytes) noexcept;

template <class T>
struct sample_allocator {
    using value_type = T;

    sample_allocator() = default;
    template <class U>
    sample_allocator(const sample_allocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(allocate_sample_storage(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { free_sample_storage(p, n * sizeof(T)); }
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
