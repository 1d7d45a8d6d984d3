#pragma once
// A named shared-memory block, owned by the caller (release it explicitly).
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class shared_memory;
}

namespace orvix {

class shared_pointer {
public:
    shared_pointer();
    ~shared_pointer() = default;  // releases nothing: the owner calls release
    shared_pointer(const shared_pointer&) = delete;
    shared_pointer& operator=(const shared_pointer&) = delete;

    // Mode "c" creates the block (an existing one of ours is used unchanged); any other mode
    // opens an existing block. Throws std::runtime_error with the failure text.
    void create(const std::string& name, std::uint32_t size, const std::string& mode);
    // The mapped block; throws "shared_pointer( getPointer ) : no shared" when there is none.
    void* getPointer() const;
    std::uint32_t size() const { return size_; }
    void release();

private:
    platform::shared_memory* block_ = nullptr;
    std::uint32_t size_ = 0;
};

}  // namespace orvix
