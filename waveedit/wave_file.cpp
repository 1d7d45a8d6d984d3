#include "waveedit/wave_file.h"

#include <samplerate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_view.h"
#include "platform/paths.h"
#include "platform/resampler.h"
#include "platform/wave_file.h"
#include "waveedit/edit_model.h"

namespace orvix {
namespace {

void put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* at, std::uint32_t v) {
    put16(at, v);
    put16(at + 2, v >> 16);
}

constexpr int editor_rate = 44100;

// A WAV file in a form the editor takes, with its length at the editor's rate.
struct editor_source {
    platform::wave_file file;
    double ratio = 1.0;       // editor rate / file rate
    std::int64_t frames = 0;  // at the editor's rate
    // A file of 16-bit samples at the editor's rate, mapped: its samples are read in place.
    std::shared_ptr<const platform::file_view> view;
    std::size_t data_offset = 0;
};

// Where a RIFF file of 16-bit PCM samples at the editor's rate keeps them; 0 for every other
// form, which is converted as it is read.
std::size_t plain_data_offset(int fd, int channels) {
    bool plain_format = false;
    std::size_t offset = 0;
    int walked = 0;
    walk_chunks(fd, [&](const std::uint8_t* header, std::int64_t body, std::uint32_t size) {
        if (std::memcmp(header, "fmt ", 4) == 0) {
            std::uint8_t fmt[16];
            plain_format = size >= 16 && platform::read_at(fd, fmt, 16, body) == 16 && get16(fmt) == 1 &&
                           static_cast<int>(get16(fmt + 2)) == channels && get32(fmt + 4) == editor_rate &&
                           get16(fmt + 12) == 2u * channels && get16(fmt + 14) == 16;
        } else if (std::memcmp(header, "data", 4) == 0) {
            // An odd place would leave the samples unaligned.
            if (plain_format && body % 2 == 0) offset = static_cast<std::size_t>(body);
            return false;
        }
        // The samples follow a few chunks at most; a file of endless tiny ones is read the usual way.
        return ++walked < 64;
    });
    return offset;
}

// The format code of a RIFF WAVE file's "fmt " chunk; 0 when it has none.
int format_code(const std::string& path) {
    const int fd = platform::open_regular_file(platform::to_native(path));
    if (fd < 0) return 0;
    int code = 0;
    walk_chunks(fd, [&](const std::uint8_t* header, std::int64_t body, std::uint32_t size) {
        if (std::memcmp(header, "fmt ", 4) != 0) return true;
        std::uint8_t fmt[2];
        if (size >= 16 && platform::read_at(fd, fmt, 2, body) == 2) code = static_cast<int>(get16(fmt));
        return false;
    });
    ::close(fd);
    return code;
}

}  // namespace

int compressed_wav_format(const std::string& path) {
    constexpr int pcm = 1, ieee_float = 3, extensible = 0xFFFE;
    const int code = format_code(path);
    return code == pcm || code == ieee_float || code == extensible ? 0 : code;
}

namespace {

// A form libsndfile refused: a WAV file whose samples are stored compressed in a form it does
// not decode, or no WAV file the editor can tell anything of.
void tell_refused_form(const std::string& path, wav_check& check) {
    const int code = compressed_wav_format(path);
    if (code != 0) {
        check.result = wav_check::verdict::compressed;
        check.format = code;
    }
}

bool open_for_editor(const std::string& path, editor_source& source, bool read_in_place, wav_check* check = nullptr) {
    const int fd = platform::open_regular_file(platform::to_native(path));
    if (fd < 0) return false;
    // Fewer bytes than the smallest WAV header hold no complete file (libsndfile would call
    // them empty).
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < wav_header_size) {
        ::close(fd);
        return false;
    }
    if (!source.file.open(fd)) {  // the descriptor is the wave file's from here
        if (check) tell_refused_form(path, *check);
        return false;
    }
    const int channels = source.file.channels();
    if (channels != 1 && channels != 2) {
        if (check) {
            check->result = wav_check::verdict::channels;
            check->channels = channels;
        }
        return false;
    }
    source.ratio = static_cast<double>(editor_rate) / source.file.rate();
    if (!src_is_valid_ratio(source.ratio)) return false;
    source.frames = std::llround(static_cast<double>(source.file.frames()) * source.ratio);
    // The sample counts its bytes in 32 bits.
    if (source.frames > 0x7fffffff / 2 / channels) return false;
    const std::size_t offset = read_in_place ? plain_data_offset(fd, channels) : 0;
    const auto data_bytes = static_cast<std::uint64_t>(source.frames) * 2u * static_cast<std::uint64_t>(channels);
    if (offset != 0 && source.frames > 0 && offset + data_bytes <= static_cast<std::uint64_t>(st.st_size)) {
        source.view = platform::file_view::map(fd, offset + data_bytes);
        source.data_offset = offset;
    }
    return true;
}

// Every frame of a file at the editor's rate, read straight into the sample's storage.
bool read_as_is(editor_source& source, sample_values& data) {
    const auto frames = static_cast<std::size_t>(source.frames);
    data.clear();
    data.resize(frames * static_cast<std::size_t>(source.file.channels()));
    return source.file.read(data.data(), frames) == frames;
}

// Every frame of a file at another rate, resampled block by block; exactly source.frames.
bool read_resampled(editor_source& source, sample_values& data) {
    const platform::resampling r{source.file.channels(), source.ratio, source.file.frames(), source.frames};
    data.clear();
    data.reserve(static_cast<std::size_t>(source.frames) * static_cast<std::size_t>(r.channels));
    return platform::resample(
        r, [&](float* out, std::size_t frames) { return source.file.read(out, frames); },
        [&](const std::int16_t* values, std::size_t count) { data.insert(data.end(), values, values + count); });
}

// Tags with a cover picture stay well below this; a larger "tag" is a broken file's size.
constexpr std::uint32_t max_kept_chunk = 16 << 20;

}  // namespace

std::uint32_t get16(const std::uint8_t* at) { return at[0] | (at[1] << 8); }
std::uint32_t get32(const std::uint8_t* at) { return get16(at) | (get16(at + 2) << 16); }

bool walk_chunks(int fd, const chunk_visit& visit) {
    std::uint8_t head[12];
    if (platform::read_at(fd, head, 12, 0) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    for (std::int64_t at = 12;;) {
        std::uint8_t header[8];
        if (platform::read_at(fd, header, 8, at) != 8) return true;
        const std::uint32_t size = get32(header + 4);
        if (!visit(static_cast<const std::uint8_t*>(header), at + 8, size)) return true;
        at += 8 + std::int64_t{size} + (size & 1);
    }
}

std::string read_kept_chunks(const std::string& path) {
    std::string kept;
    const int fd = platform::open_regular_file(platform::to_native(path));
    if (fd < 0) return kept;
    walk_chunks(fd, [&](const std::uint8_t* header, std::int64_t body, std::uint32_t size) {
        const std::uint64_t padded = size + (size & 1ull);
        const bool keep = std::memcmp(header, "LIST", 4) == 0 || std::memcmp(header, "id3 ", 4) == 0;
        if (!keep || padded > max_kept_chunk) return true;
        std::string chunk(reinterpret_cast<const char*>(header), 8);
        chunk.resize(8 + padded);
        // A chunk cut short by the end of the file is not kept.
        if (platform::read_at(fd, chunk.data() + 8, padded, body) != static_cast<std::int64_t>(padded)) return false;
        kept += chunk;
        return true;
    });
    ::close(fd);
    return kept;
}

void add_riff_extra(wav_header& header, std::uint32_t extra) {
    put32(header.data() + 4, get32(header.data() + 4) + extra);
}

void build_wav_header(wav_header& header, std::uint32_t data_size, int channels, int sample_rate,
                      int bits_per_sample) {
    const std::uint32_t block_align = channels * (bits_per_sample / 8);
    std::uint8_t* h = header.data();
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, data_size + 36);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, channels);
    put32(h + 24, sample_rate);
    put32(h + 28, sample_rate * block_align);
    put16(h + 32, block_align);
    put16(h + 34, bits_per_sample);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_size);
}

bool read_wav_header(const std::string& path, std::int32_t& frames) {
    const wav_check check = check_wav_file(path);
    frames = check.frames;
    return check.result == wav_check::verdict::taken;
}

wav_check check_wav_file(const std::string& path) {
    wav_check check;
    editor_source source;
    if (!open_for_editor(path, source, false, &check)) return check;
    check.result = wav_check::verdict::taken;
    check.frames = static_cast<std::int32_t>(source.frames);
    check.channels = source.file.channels();
    return check;
}

bool read_wav_data(wave_sample& sample, const std::string& path) {
    editor_source source;
    sample_values data;
    bool read = false;
    try {
        read = open_for_editor(path, source, true) &&
               (source.view || (source.ratio == 1.0 ? read_as_is(source, data) : read_resampled(source, data)));
    } catch (const std::bad_alloc&) {
        // A song too long for the memory left is refused like a file that cannot be read.
    }
    sample.file.reset();
    if (!read) {
        sample.data.clear();
        return false;
    }
    const int channels = source.file.channels();
    const auto size = static_cast<std::uint32_t>(source.frames * 2 * channels);
    sample.channels = channels;
    sample.size = static_cast<std::int32_t>(size);
    sample.seconds = static_cast<float>(static_cast<double>(size) / 88200.0 / channels);
    sample.frames = static_cast<std::int32_t>(source.frames);
    sample.data = std::move(data);
    sample.file = std::move(source.view);
    sample.file_offset = source.data_offset;
    return true;
}

}  // namespace orvix
