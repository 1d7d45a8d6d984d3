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

std::uint32_t header_at(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool is_mpeg1(std::uint32_t header) { return (header >> 19 & 3) == 3; }
bool is_layer3(std::uint32_t header) { return (header >> 17 & 3) == 1; }
bool has_crc(std::uint32_t header) { return (header >> 16 & 1) == 0; }
int channels_of(std::uint32_t header) { return (header >> 6 & 3) == 3 ? 1 : 2; }
int side_info_at(std::uint32_t header) { return has_crc(header) ? 6 : 4; }

int side_info_bytes(std::uint32_t header) {
    const bool mono = channels_of(header) == 1;
    return is_mpeg1(header) ? (mono ? 17 : 32) : (mono ? 9 : 17);
}

int bits_at(const unsigned char* p, int bit, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i, ++bit) value = value << 1 | (p[bit >> 3] >> (7 - (bit & 7)) & 1);
    return value;
}

// The main-data fields of the side information: where the data begins and how long it is
// (the part2_3_length of each granule and channel).
void read_side_info(const unsigned char* frame, mp3_frame& f) {
    const bool mpeg1 = is_mpeg1(f.header);
    const int channels = channels_of(f.header);
    const unsigned char* side = frame + side_info_at(f.header);
    f.main_at = side_info_at(f.header) + side_info_bytes(f.header);
    f.main_data_begin = bits_at(side, 0, mpeg1 ? 9 : 8);
    // After main_data_begin: the private bits and, in MPEG-1, the scale factor selection.
    int bit = mpeg1 ? 9 + (channels == 1 ? 5 : 3) + 4 * channels : 8 + channels;
    const int blocks = (mpeg1 ? 2 : 1) * channels;
    const int block_bits = mpeg1 ? 59 : 63;
    f.main_bits = 0;
    for (int i = 0; i < blocks; ++i, bit += block_bits) f.main_bits += bits_at(side, bit, 12);
}

// The tags encoders write into a first frame of silence: "Xing" or "Info" where the main data
// would begin, "VBRI" 32 bytes after the header.
bool holds_no_sound(const unsigned char* frame, const mp3_frame& f) {
    const auto tag_at = [&](int at, const char* id) { return at + 4 <= f.size && std::memcmp(frame + at, id, 4) == 0; };
    return tag_at(f.main_at, "Xing") || tag_at(f.main_at, "Info") || tag_at(36, "VBRI");
}

}  // namespace

std::optional<mp3_frames> parse_mp3_frames(std::vector<unsigned char> bytes, std::size_t first) {
    mp3_frames out;
    std::size_t at = first;
    std::optional<mp3_header> stream;
    while (at + 4 <= bytes.size()) {
        const unsigned char* frame = bytes.data() + at;
        const auto h = parse_mp3_header(frame);
        const std::uint32_t word = header_at(frame);
        if (!h || h->free_format || !is_layer3(word) || (stream && h->stream != stream->stream)) break;
        mp3_frame f;
        f.offset = at;
        f.size = h->size;
        f.header = word;
        if (at + static_cast<std::size_t>(f.size) > bytes.size() || f.size < side_info_at(word) + side_info_bytes(word))
            break;
        read_side_info(frame, f);
        if (!stream && holds_no_sound(frame, f))
            out.info = f;
        else
            out.audio.push_back(f);
        stream = h;
        at += static_cast<std::size_t>(f.size);
    }
    if (out.audio.empty()) return std::nullopt;
    out.begin = first;
    out.end = at;
    const std::uint32_t head = out.audio.front().header;
    out.kbps = parse_mp3_header(bytes.data() + out.audio.front().offset)->kbps;
    out.mpeg1 = is_mpeg1(head);
    out.samples_per_frame = out.mpeg1 ? 1152 : 576;
    for (const mp3_frame& f : out.audio)
        if (mp3_stream_bits(f.header) != mp3_stream_bits(head) || has_crc(f.header)) out.uniform = false;
    out.bytes = std::move(bytes);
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

void set_main_data_begin(unsigned char* frame, bool mpeg1, int value) {
    unsigned char* side = frame + side_info_at(header_at(frame));
    if (mpeg1) {
        side[0] = static_cast<unsigned char>(value >> 1);
        side[1] = static_cast<unsigned char>((side[1] & 0x7F) | (value & 1) << 7);
    } else {
        side[0] = static_cast<unsigned char>(value);
    }
}

}  // namespace technik
