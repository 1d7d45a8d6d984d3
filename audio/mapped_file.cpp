#include "audio/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace technik {

mapped_file::~mapped_file() {
    if (data_) ::munmap(data_, size_);
}

bool mapped_file::open(const std::string& native_path) {
    const int fd = platform::open_regular_file(native_path);
    if (fd < 0) return false;
    struct stat st {};
    bool mapped = ::fstat(fd, &st) == 0;
    if (mapped && st.st_size > 0) {
        void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        mapped = at != MAP_FAILED;
        if (mapped) {
            data_ = static_cast<unsigned char*>(at);
            size_ = static_cast<std::size_t>(st.st_size);
        }
    }
    ::close(fd);
    return mapped;
}

void mapped_file::drop(std::size_t from, std::size_t to) const {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t first = (from + page - 1) / page * page, end = to < size_ ? to / page * page : size_;
    if (data_ && first < end) ::madvise(data_ + first, end - first, MADV_DONTNEED);
}

}  // namespace technik
