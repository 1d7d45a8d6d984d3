/*
 * Opens a regular file, maps its whole length read-only through platform::file_view, then closes
 * the descriptor. A zero-length file leaves no view and still returns true when fstat succeeds.
 */
#include "audio/mapped_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace technik {

bool mapped_file::open(const std::string& native_path) {
    view_.reset();
    const int fd = platform::open_regular_file(native_path);
    if (fd < 0) return false;
    struct stat st {};
    bool mapped = ::fstat(fd, &st) == 0;
    if (mapped && st.st_size > 0) {
        view_ = platform::file_view::map(fd, static_cast<std::size_t>(st.st_size), false);
        mapped = view_ != nullptr;
    }
    ::close(fd);
    return mapped;
}

}  // namespace technik
