/*
 * Holds at most one mapped shared-memory block through a raw pointer. create makes a named block
 * (mode "c") or opens one, and takes ownership only after the mapping succeeds. getPointer hands
 * out the mapped address and release frees the block. The destructor frees nothing, so each
 * successful create needs a matching release.
 */
#include "core/shared_pointer.h"

#include <stdexcept>

#include "platform/shared_memory.h"

namespace orvix {

shared_pointer::shared_pointer() = default;

void shared_pointer::create(const std::string& name, std::uint32_t size, const std::string& mode) {
    // Any block held before is freed first, so a failing create leaves the object empty rather
    // than still holding the old block.
    release();
    // The new block stays in a unique_ptr until it is known to be mapped, so each throw below
    // frees it.
    auto block = std::make_unique<platform::shared_memory>();
    try {
        *block = mode == "c" ? platform::shared_memory::create(name, size) : platform::shared_memory::open(name, size);
    } catch (const std::runtime_error&) {
        throw std::runtime_error(mode == "c" ? "shared_pointer( CreateFileMapping ) : create failed"
                                             : "shared_pointer( OpenFileMapping ) : create failed");
    }
    if (!block->data()) throw std::runtime_error("shared_pointer( MapViewOfFile ) : map failed ");
    // Ownership passes to the raw pointer only on success, and size_ changes only then.
    block_ = block.release();
    size_ = size;
}

void* shared_pointer::getPointer() const {
    if (!block_ || !block_->data()) throw std::runtime_error("shared_pointer( getPointer ) : no shared");
    return block_->data();
}

void shared_pointer::release() {
    delete block_;
    block_ = nullptr;
}

}  // namespace orvix
