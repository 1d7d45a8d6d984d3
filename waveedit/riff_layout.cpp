#include "waveedit/riff_layout.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/wave_file.h"
#include "waveedit/wave_file.h"

namespace orvix {
namespace {

using layout = wave_source_file::layout;
using chunk = wave_source_file::chunk;

// More chunks than any tool writes: a file of endless tiny ones is not kept in its form.
constexpr std::size_t most_chunks = 1024;

// libsndfile's sample format of a WAV format tag and sample width; 0 for one it cannot write
// frame by frame.
int subtype_of(std::uint32_t tag, std::uint32_t bits) {
    if (tag == 1 && bits == 8) return SF_FORMAT_PCM_U8;
    if (tag == 1 && bits == 16) return SF_FORMAT_PCM_16;
    if (tag == 1 && bits == 24) return SF_FORMAT_PCM_24;
    if (tag == 1 && bits == 32) return SF_FORMAT_PCM_32;
    if (tag == 3 && bits == 32) return SF_FORMAT_FLOAT;
    if (tag == 3 && bits == 64) return SF_FORMAT_DOUBLE;
    if (tag == 6 && bits == 8) return SF_FORMAT_ALAW;
    if (tag == 7 && bits == 8) return SF_FORMAT_ULAW;
    return 0;
}

// Where the RIFF body ends as its size says; the file's end when it says nothing sound.
std::int64_t riff_end_of(int fd, std::int64_t file_length) {
    std::uint8_t head[8];
    if (platform::read_at(fd, head, 8, 0) != 8) return file_length;
    const std::int64_t end = 8 + std::int64_t{get32(head + 4)};
    return end < 12 || end > file_length ? file_length : end;
}

// A chunk id of four printable characters, as every RIFF writer gives one.
bool readable_id(const std::uint8_t* id) {
    return std::all_of(id, id + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// The chunks of the file, each whole in it but the data chunk (which counts what is there);
// false for no RIFF WAVE file. Past the end its RIFF size gives, only whole chunks of a
// readable id count (a writer that added one may have left the size as it was); what follows
// the last chunk is the file's tail (an ID3v1 tag, say).
bool read_chunks(layout& f, std::vector<std::uint8_t>& fmt) {
    bool too_many = false;
    const std::int64_t riff_end = riff_end_of(f.fd, f.file_length);
    std::int64_t walked_to = 12;
    const bool riff = walk_chunks(f.fd, [&](const std::uint8_t* header, std::int64_t body, std::uint32_t size) {
        if (body - 8 >= riff_end && !readable_id(header)) return false;
        chunk c;
        std::memcpy(c.id, header, 4);
        c.body = body;
        c.size = size;
        const bool data = c.is("data");
        const std::int64_t there = std::max<std::int64_t>(f.file_length - body, 0);
        // A chunk cut short by the end of the file is left out; the samples count as far as they go.
        if (!data && size > there) return false;
        if (data) c.size = static_cast<std::uint32_t>(std::min<std::int64_t>(size, there));
        if (c.is("fmt ") && fmt.empty()) {
            fmt.resize(std::min<std::uint32_t>(size, 40));
            if (platform::read_at(f.fd, fmt.data(), fmt.size(), body) != static_cast<std::int64_t>(fmt.size()))
                fmt.clear();
        }
        if (data && f.data_at == 0) f.data_at = body;
        f.chunks.push_back(c);
        walked_to = std::min(body + c.size + (c.size & 1), f.file_length);
        too_many = f.chunks.size() > most_chunks;
        // After samples that run to the end of the file, nothing follows.
        return !too_many && !(data && c.size < size);
    });
    f.tail_at = walked_to;
    return riff && !too_many;
}

// The format chunk's sample format, rate and channels.
bool read_format(layout& f, const std::vector<std::uint8_t>& fmt) {
    if (fmt.size() < 16) return false;
    std::uint32_t tag = get16(fmt.data());
    const bool extensible = tag == 0xFFFE;
    if (extensible && fmt.size() < 40) return false;
    if (extensible) tag = get16(fmt.data() + 24);
    f.channels = static_cast<int>(get16(fmt.data() + 2));
    f.rate = static_cast<int>(get32(fmt.data() + 4));
    f.block_align = static_cast<int>(get16(fmt.data() + 12));
    const std::uint32_t bits = get16(fmt.data() + 14);
    f.subtype = subtype_of(tag, bits);
    f.plain_pcm = !extensible && tag == 1;
    return f.subtype != 0 && (f.channels == 1 || f.channels == 2) && f.rate > 0 &&
           f.block_align == f.channels * static_cast<int>(bits / 8);
}

}  // namespace

bool wave_source_file::chunk::is(const char* name) const { return std::memcmp(id, name, 4) == 0; }

wave_source_file::layout::~layout() {
    if (fd >= 0) ::close(fd);
}

bool wave_source_file::layout::same_form(const layout& other) const {
    return rate == other.rate && channels == other.channels && subtype == other.subtype &&
           block_align == other.block_align;
}

wave_source_file::wave_source_file(std::unique_ptr<layout> form) : form_(std::move(form)) {}
wave_source_file::~wave_source_file() = default;

std::shared_ptr<const wave_source_file> wave_source_file::open(const std::string& path) {
    return open(platform::open_regular_file(platform::to_native(path)));
}

std::shared_ptr<const wave_source_file> wave_source_file::open(int fd, bool decoded) {
    auto f = std::make_unique<layout>();
    f->fd = fd;
    f->decoded = decoded;
    struct stat st {};
    if (f->fd < 0 || ::fstat(f->fd, &st) != 0) return nullptr;
    f->file_length = st.st_size;
    std::vector<std::uint8_t> fmt;
    if (!read_chunks(*f, fmt) || !read_format(*f, fmt) || f->data_at == 0) return nullptr;
    const auto data = std::find_if(f->chunks.begin(), f->chunks.end(), [&](const chunk& c) { return f->is_data(c); });
    f->frames = data->size / f->block_align;
    // The editor's samples are libsndfile's reading of the file: it must count the same frames.
    platform::wave_file check;
    const int own = ::dup(f->fd);
    if (own < 0 || !check.open(own) || check.frames() != f->frames || check.rate() != f->rate ||
        check.channels() != f->channels)
        return nullptr;
    return std::shared_ptr<const wave_source_file>(new wave_source_file(std::move(f)));
}

bool read_song_bytes(const wave_source_file::layout& f, std::int64_t at, void* to, std::size_t count) {
    return platform::read_at(f.fd, to, count, at) == static_cast<std::int64_t>(count);
}

bool read_chunk_body(const wave_source_file::layout& f, const wave_source_file::chunk& c, std::string& body) {
    body.assign(c.size, '\0');
    return read_song_bytes(f, c.body, body.data(), body.size());
}

}  // namespace orvix
