#pragma once
// A file's bytes mapped read-only (platform::file_view, so a file another program shortens
// reads as zeros rather than ending the engine): the system reads them as they are used, and
// drop() gives back those a pass has gone by, so that a pass over a long song holds little of
// it at once.
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "platform/file_view.h"

namespace technik {

class mapped_file {
public:
    // False when the file cannot be opened or mapped (an empty one is mapped as no bytes).
    bool open(const std::string& native_path);
    std::span<const unsigned char> bytes() const {
        return view_ ? std::span<const unsigned char>(view_->data(), view_->size()) : std::span<const unsigned char>();
    }
    // Gives back the pages that lie wholly within bytes [from, to).
    void drop(std::size_t from, std::size_t to) const {
        if (view_) view_->release(from, to);
    }

private:
    std::shared_ptr<const platform::file_view> view_;
};

// Calls `use` with bytes [from, to) of `file` a block at a time, each dropped once used;
// stops when it returns false (and returns false then).
template <class Use>
bool each_block(const mapped_file& file, std::size_t from, std::size_t to, Use use) {
    constexpr std::size_t block = 1 << 20;
    for (std::size_t at = from; at < to; at += block) {
        const std::size_t end = at + block < to ? at + block : to;
        if (!use(file.bytes().subspan(at, end - at))) return false;
        file.drop(at, end);
    }
    return true;
}

}  // namespace technik
