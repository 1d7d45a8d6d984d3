#include "audio/mp3_frames.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "audio/audio_source.h"
#include "audio/mp3_sync.h"
#include "platform/file_system.h"

namespace technik {
namespace {

// A song file larger than this is no MP3 a save copies frame by frame.
constexpr std::int64_t most_file_bytes = 1LL << 30;

int side_info_at(const mp3_header& h) { return h.crc ? 6 : 4; }

int side_info_bytes(const mp3_header& h) {
    const bool mono = h.channels() == 1;
    return h.mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
}

int bits_at(const unsigned char* p, int bit, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i, ++bit) value = value << 1 | (p[bit >> 3] >> (7 - (bit & 7)) & 1);
    return value;
}

// Where each granule and channel's fields begin in the side information, and their length.
int first_block_bit(const mp3_header& h) {
    return h.mpeg1 ? 9 + (h.channels() == 1 ? 5 : 3) + 4 * h.channels() : 8 + h.channels();
}
int block_bits(const mp3_header& h) { return h.mpeg1 ? 59 : 63; }

// The main-data fields of the side information: where the data begins and how long it is
// (the part2_3_length of each granule and channel).
void read_side_info(const unsigned char* frame, mp3_frame& f) {
    const bool mpeg1 = f.header.mpeg1;
    const int channels = f.header.channels();
    const unsigned char* side = frame + side_info_at(f.header);
    f.main_at = side_info_at(f.header) + side_info_bytes(f.header);
    f.main_data_begin = bits_at(side, 0, mpeg1 ? 9 : 8);
    // After main_data_begin: the private bits and, in MPEG-1, the scale factor selection.
    int bit = first_block_bit(f.header);
    const int blocks = (mpeg1 ? 2 : 1) * channels;
    f.main_bits = 0;
    for (int i = 0; i < blocks; ++i, bit += block_bits(f.header)) f.main_bits += bits_at(side, bit, 12);
}

bool id_at(const unsigned char* frame, const mp3_frame& f, int at, const char* id) {
    return at >= 0 && at + 4 <= f.size() && std::memcmp(frame + at, id, 4) == 0;
}

// The tags encoders write into a first frame of silence: "Xing" or "Info" where the main data
// would begin, "VBRI" 32 bytes after the header.
bool holds_no_sound(const unsigned char* frame, const mp3_frame& f) {
    return mp3_xing_at(frame, f) >= 0 || id_at(frame, f, 36, "VBRI");
}

// A free-format frame's size: each one's without padding is the first one's.
bool sized_free_format(std::span<const unsigned char> bytes, std::size_t at, int& free_size, mp3_header& h) {
    if (free_size == 0) free_size = mp3_free_format_size(bytes, at).value_or(0);
    h.size = free_size + (h.padded ? h.slot : 0);
    return free_size > 0;
}

// The Layer III frame of the stream at `at`, its size known; none when there is none.
std::optional<mp3_frame> frame_at(std::span<const unsigned char> bytes, std::size_t at,
                                  const std::optional<mp3_header>& stream, int& free_size) {
    auto h = parse_mp3_header(bytes.data() + at);
    if (!h || h->layer != 3 || (stream && h->stream() != stream->stream())) return std::nullopt;
    if (h->free_format && !sized_free_format(bytes, at, free_size, *h)) return std::nullopt;
    mp3_frame f;
    f.offset = at;
    f.header = *h;
    if (f.size() < side_info_at(*h) + side_info_bytes(*h)) return std::nullopt;
    if (at + static_cast<std::size_t>(f.size()) <= bytes.size()) read_side_info(bytes.data() + at, f);
    return f;
}

// Where the stream's frames go on after something else between them (an ID3v2 tag, junk);
// none when they do not.
std::optional<std::size_t> next_run(std::span<const unsigned char> bytes, std::size_t from,
                                    const std::optional<mp3_header>& stream) {
    if (!stream) return std::nullopt;
    for (std::size_t at = from; at + 4 <= bytes.size(); ++at) {
        if (bytes[at] != 0xFF) continue;
        const auto h = parse_mp3_header(bytes.data() + at);
        if (h && h->stream() == stream->stream() && mp3_frames_at(bytes, at, true) == mp3_run::yes) return at;
    }
    return std::nullopt;
}

}  // namespace

int mp3_xing_at(const unsigned char* frame, const mp3_frame& f) {
    // LAME puts it there as if the frame had no CRC, also when it has one.
    for (const int at : {f.main_at, f.header.crc ? f.main_at - 2 : -1})
        if (id_at(frame, f, at, "Xing") || id_at(frame, f, at, "Info")) return at;
    return -1;
}

std::optional<mp3_frames> index_mp3_frames(std::span<const unsigned char> bytes, std::size_t first,
                                           const std::function<void(std::size_t)>& passed) {
    mp3_frames out;
    std::optional<mp3_header> stream;
    int free_size = 0;
    std::size_t end = first;
    for (std::size_t at = first; at + 4 <= bytes.size();) {
        if (passed) passed(at);
        auto f = frame_at(bytes, at, stream, free_size);
        // Past a frame cut short by the end of the file no frame follows.
        if (f && at + static_cast<std::size_t>(f->size()) > bytes.size()) break;
        if (!f) {
            const auto next = next_run(bytes, at + 1, stream);
            if (!next) break;
            at = *next;
            continue;
        }
        if (!stream && holds_no_sound(bytes.data() + at, *f)) {
            out.info = f;
        } else {
            // Room for as many frames as the rest holds at the first one's size: a long song's
            // index is not grown twice its size.
            if (out.audio.empty()) out.audio.reserve((bytes.size() - at) / static_cast<std::size_t>(f->size()) + 64);
            out.audio.push_back(*f);
        }
        stream = f->header;
        at = end = at + static_cast<std::size_t>(f->size());
    }
    if (out.audio.empty()) return std::nullopt;
    out.begin = first;
    out.end = end;
    // Songs joined into one may change the channel mode from frame to frame.
    const auto but_mode = [](std::uint32_t word) { return word & ~mp3_mode_bits; };
    const mp3_header& head = out.audio.front().header;
    for (const mp3_frame& f : out.audio) {
        if (but_mode(f.header.format()) != but_mode(head.format())) out.uniform = false;
        if (but_mode(f.header.coding()) != but_mode(head.coding())) out.constant = false;
        if (f.header.mode != head.mode) out.one_mode = false;
    }
    return out;
}

std::optional<mp3_frames> parse_mp3_frames(std::vector<unsigned char> bytes, std::size_t first) {
    auto out = index_mp3_frames(bytes, first);
    if (out) out->bytes = std::move(bytes);
    return out;
}

std::optional<mp3_frames> map_mp3_frames(const std::string& native_path, mapped_file& bytes) {
    const int fd = platform::open_regular_file(native_path);
    if (fd < 0) return std::nullopt;
    const auto first = mp3_sound_start(fd);
    ::close(fd);
    if (!first || !bytes.open(native_path) || bytes.bytes().size() > static_cast<std::size_t>(most_file_bytes))
        return std::nullopt;
    // The pages the parse has gone by given back a megabyte at a time.
    std::size_t dropped = 0;
    auto out = index_mp3_frames(bytes.bytes(), static_cast<std::size_t>(*first), [&](std::size_t at) {
        if (at < dropped + (2 << 20)) return;
        bytes.drop(dropped, at - (1 << 20));
        dropped = at - (1 << 20);
    });
    bytes.drop(0, bytes.bytes().size());
    return out;
}

std::optional<mp3_frames> read_mp3_frames(const std::string& native_path) {
    // One descriptor for the size, the bytes and where the sound begins.
    const int fd = platform::open_regular_file(native_path);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::int64_t> first;
    std::vector<unsigned char> bytes;
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= most_file_bytes) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        if (platform::read_at(fd, bytes.data(), bytes.size(), 0) == st.st_size) first = mp3_sound_start(fd);
    }
    ::close(fd);
    if (!first) return std::nullopt;
    return parse_mp3_frames(std::move(bytes), static_cast<std::size_t>(*first));
}

void set_main_data_begin(unsigned char* frame, const mp3_header& header, int value) {
    unsigned char* side = frame + side_info_at(header);
    if (header.mpeg1) {
        side[0] = static_cast<unsigned char>(value >> 1);
        side[1] = static_cast<unsigned char>((side[1] & 0x7F) | (value & 1) << 7);
    } else {
        side[0] = static_cast<unsigned char>(value);
    }
}

mp3_blocks mp3_block_types(const unsigned char* frame, const mp3_header& header) {
    mp3_blocks out;
    out.granules = header.mpeg1 ? 2 : 1;
    out.channels = header.channels();
    const unsigned char* side = frame + side_info_at(header);
    // After part2_3_length, big_values, global_gain and scalefac_compress: the window
    // switching flag, and with it the block type.
    const int flag_at = header.mpeg1 ? 33 : 38;
    int bit = first_block_bit(header);
    for (int g = 0; g < out.granules; ++g)
        for (int c = 0; c < out.channels; ++c, bit += block_bits(header))
            out.types[g][c] = bits_at(side, bit + flag_at, 1) != 0 ? bits_at(side, bit + flag_at + 1, 2) : 0;
    return out;
}

bool mp3_blocks_join(const mp3_blocks& before, const mp3_blocks& after) {
    if (before.channels != after.channels) return true;
    for (int c = 0; c < before.channels; ++c) {
        const int last = before.types[before.granules - 1][c], first = after.types[0][c];
        // A start or short block ends short; a short or stop block begins short.
        if ((last == 1 || last == 2) != (first == 2 || first == 3)) return false;
    }
    return true;
}

}  // namespace technik
