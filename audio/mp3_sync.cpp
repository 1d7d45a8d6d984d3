#include "audio/mp3_sync.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_system.h"

namespace technik {
namespace {

// A free-format frame is no smaller than a header with its side information, and no
// encoder writes one larger than this.
constexpr std::size_t free_format_min = 21;
constexpr std::size_t free_format_max = 4096;

// Size of a free-format frame: the distance to the next header of the same stream.
mp3_run free_format_size(std::span<const unsigned char> bytes, std::size_t at, const mp3_header& first, bool whole,
                         int& size) {
    for (std::size_t next = at + free_format_min; next <= at + free_format_max; ++next) {
        if (next + 4 > bytes.size()) return whole ? mp3_run::no : mp3_run::more_bytes;
        const auto h = parse_mp3_header(bytes.data() + next);
        if (h && h->free_format && h->stream() == first.stream()) {
            size = static_cast<int>(next - at) - (first.padded ? first.slot : 0);
            return mp3_run::yes;
        }
    }
    return mp3_run::no;
}

bool id3v1_tag_at(std::span<const unsigned char> bytes, std::size_t at) {
    return at + 128 == bytes.size() && std::memcmp(bytes.data() + at, "TAG", 3) == 0;
}

}  // namespace

std::optional<int> mp3_free_format_size(std::span<const unsigned char> bytes, std::size_t at) {
    const auto h = at + 4 <= bytes.size() ? parse_mp3_header(bytes.data() + at) : std::nullopt;
    int size = 0;
    if (!h || !h->free_format || free_format_size(bytes, at, *h, true, size) != mp3_run::yes) return std::nullopt;
    return size;
}

mp3_run mp3_frames_at(std::span<const unsigned char> bytes, std::size_t at, bool whole) {
    std::optional<mp3_header> first;
    int free_size = 0;
    for (int count = 0;;) {
        if (at + 4 > bytes.size()) {
            if (!whole) return mp3_run::more_bytes;
            return at == bytes.size() && count >= 2 ? mp3_run::yes : mp3_run::no;
        }
        if (whole && count >= 2 && id3v1_tag_at(bytes, at)) return mp3_run::yes;
        const auto h = parse_mp3_header(bytes.data() + at);
        if (!h || (first && h->stream() != first->stream())) return mp3_run::no;
        if (!first) first = h;
        // A free-format stream may hold frames at a standard bit rate, and the other way round.
        if (h->free_format && free_size == 0) {
            const mp3_run found = free_format_size(bytes, at, *h, whole, free_size);
            if (found != mp3_run::yes) return found;
        }
        if (++count == mp3_run_frames) return mp3_run::yes;
        at += static_cast<std::size_t>(h->free_format ? free_size + (h->padded ? h->slot : 0) : h->size);
    }
}

std::optional<std::int64_t> find_mp3_frames(int fd, std::int64_t from, std::int64_t search) {
    struct stat st {};
    if (fd < 0 || from < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    const std::int64_t file_size = st.st_size;
    // Enough for the search and the longest run that may start at its end.
    const std::int64_t most = std::min(file_size - from, search + (mp3_run_frames + 1) * std::int64_t{free_format_max});
    std::vector<unsigned char> bytes;
    std::size_t at = 0;
    for (std::int64_t want = std::min<std::int64_t>(most, 64 * 1024); want > 0; want = std::min(most, want * 2)) {
        // Read what the window lacks, then look on from where the last look stopped.
        const std::size_t had = bytes.size();
        bytes.resize(static_cast<std::size_t>(want));
        const std::int64_t got =
            platform::read_at(fd, bytes.data() + had, bytes.size() - had, from + static_cast<std::int64_t>(had));
        bytes.resize(had + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        const bool whole = from + static_cast<std::int64_t>(bytes.size()) >= file_size;
        const bool last = whole || want >= most || bytes.size() < static_cast<std::size_t>(want);
        for (; at < bytes.size() && static_cast<std::int64_t>(at) < search; ++at) {
            if (bytes[at] != 0xFF) continue;
            const mp3_run run = mp3_frames_at(bytes, at, whole);
            if (run == mp3_run::yes) return from + static_cast<std::int64_t>(at);
            if (run == mp3_run::more_bytes && !last) break;
        }
        if (last || static_cast<std::int64_t>(at) >= search) break;
    }
    return std::nullopt;
}

}  // namespace technik
