#include "waveedit/sample_values.h"

#include <sys/mman.h>

namespace orvix {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

// Whole huge pages: the storage's last one is not shared with anything else.
std::size_t huge_size(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

}  // namespace

void* allocate_sample_storage(std::size_t bytes) {
    if (bytes < huge_page) return ::operator new(bytes);
    const std::size_t size = huge_size(bytes);
    void* storage = ::operator new(size, std::align_val_t{huge_page});
    // Only advice: without huge pages the storage works the same.
    madvise(storage, size, MADV_HUGEPAGE);
    return storage;
}

void free_sample_storage(void* storage, std::size_t bytes) noexcept {
    if (bytes < huge_page)
        ::operator delete(storage);
    else
        ::operator delete(storage, std::align_val_t{huge_page});
}

}  // namespace orvix
