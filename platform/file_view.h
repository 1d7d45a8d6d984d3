#pragma once
// A read-only view of a file's bytes, mapped from the page cache: a long song is read where
// it lies instead of being copied into memory of the program's own, which on a first touch
// costs more than the read. Renaming or deleting the file leaves the view as it was. Should
// another program shorten the file, or its disk fail, the bytes that are gone read as zeros
// instead of ending the program with SIGBUS.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class file_view {
public:
    // The first `bytes` of the regular file open on `fd` (the descriptor stays the caller's);
    // null when it cannot be mapped, or when too many views are open: read the file instead.
    // `populated`: every page mapped at once; else each as it is first read (a pass over a
    // long file that gives its pages back as it goes).
    static std::shared_ptr<const file_view> map(int fd, std::size_t bytes, bool populated = true);
    ~file_view();
    file_view(const file_view&) = delete;
    file_view& operator=(const file_view&) = delete;

    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    // Gives back the pages that lie wholly within bytes [from, to); read again, they come
    // from the file.
    void release(std::size_t from, std::size_t to) const noexcept;

private:
    file_view(const std::uint8_t* data, std::size_t size, int slot) noexcept : data_(data), size_(size), slot_(slot) {}

    const std::uint8_t* data_;
    std::size_t size_;
    int slot_;  // its place among the guarded ranges
};

}  // namespace platform
