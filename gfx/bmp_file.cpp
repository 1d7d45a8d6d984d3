#include "gfx/bmp_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "platform/types.h"

namespace orvix {

namespace {

using byte = std::uint8_t;
using bgr = std::array<byte, 3>;

constexpr std::int64_t max_side = 1 << 16;
constexpr std::int64_t max_bytes = std::int64_t{1} << 30;

constexpr std::uint32_t bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3, bi_alphabitfields = 6;

std::uint32_t le16(const byte* p) { return p[0] | p[1] << 8; }
std::uint32_t le32(const byte* p) { return le16(p) | le16(p + 2) << 16; }

bool read_bytes(std::istream& in, byte* to, std::size_t n) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(n)));
}

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits.
class channel {
public:
    explicit channel(std::uint32_t mask = 0)
        : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), bits_(std::popcount(mask)) {}

    byte operator()(std::uint32_t pixel) const {
        if (bits_ == 0) return 0;
        const std::uint32_t v = (pixel & mask_) >> shift_;
        if (bits_ >= 8) return static_cast<byte>(v >> (bits_ - 8));
        return static_cast<byte>(v * 255 / ((1u << bits_) - 1));
    }

private:
    std::uint32_t mask_;
    int shift_;
    int bits_;
};

struct bmp_header {
    std::int64_t width = 0;
    std::int64_t rows = 0;
    bool bottom_up = true;
    int bits = 0;
    std::uint32_t compression = bi_rgb;
    std::uint32_t image_size = 0;
    std::uint64_t data_offset = 0;
    std::vector<bgr> palette;
    channel red, green, blue;
};

bool fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

// The fields of a 12-byte core header or of an info header of 40 bytes or more.
bool read_info(std::istream& in, bmp_header& h, std::uint32_t& info_size, std::uint32_t& colours_used,
               std::array<std::uint32_t, 3>& masks, std::string& error) {
    byte head[18];
    if (!read_bytes(in, head, sizeof head)) return fail(error, "truncated header");
    if (head[0] != 'B' || head[1] != 'M') return fail(error, "not a BMP file");
    h.data_offset = le32(head + 10);
    info_size = le32(head + 14);
    if (info_size != 12 && (info_size < 40 || info_size > 124))
        return fail(error, "unsupported header size " + std::to_string(info_size));
    std::array<byte, 124> info{};
    if (!read_bytes(in, info.data() + 4, info_size - 4)) return fail(error, "truncated header");
    if (info_size == 12) {
        h.width = le16(&info[4]);
        h.rows = le16(&info[6]);
        h.bits = static_cast<int>(le16(&info[10]));
        return true;
    }
    h.width = static_cast<std::int32_t>(le32(&info[4]));
    const std::int64_t height = static_cast<std::int32_t>(le32(&info[8]));
    h.bottom_up = height > 0;
    h.rows = height < 0 ? -height : height;
    h.bits = static_cast<int>(le16(&info[14]));
    h.compression = le32(&info[16]);
    h.image_size = le32(&info[20]);
    colours_used = le32(&info[32]);
    // From the version 2 header on, the bit fields are part of it.
    if (info_size >= 52) masks = {le32(&info[40]), le32(&info[44]), le32(&info[48])};
    return true;
}

// Only the forms the Windows loader knows.
bool check_form(const bmp_header& h, std::string& error) {
    const int b = h.bits;
    switch (h.compression) {
    case bi_rgb:
        if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
            return fail(error, "unsupported bit count " + std::to_string(b));
        break;
    case bi_rle8:
    case bi_rle4:
        if (b != (h.compression == bi_rle8 ? 8 : 4))
            return fail(error, "RLE" + std::to_string(h.compression == bi_rle8 ? 8 : 4) + " with " +
                                   std::to_string(b) + "-bit pixels");
        if (!h.bottom_up) return fail(error, "compressed rows stored top-down");
        break;
    case bi_bitfields:
    case bi_alphabitfields:
        if (b != 16 && b != 32) return fail(error, "bit fields with " + std::to_string(b) + "-bit pixels");
        break;
    default:
        return fail(error, "unsupported compression " + std::to_string(h.compression));
    }
    if (h.width < 1 || h.rows < 1 || h.width > max_side || h.rows > max_side ||
        static_cast<std::int64_t>(platform::row_bytes(static_cast<int>(h.width))) * h.rows > max_bytes)
        return fail(error, "bad size " + std::to_string(h.width) + " x " + std::to_string(h.rows));
    return true;
}

// The header, its bit fields and its palette; the data offset is corrected when the file's
// own points into the headers.
bool read_header(std::istream& in, bmp_header& h, std::string& error) {
    std::uint32_t info_size = 0, colours_used = 0;
    std::array<std::uint32_t, 3> masks{};
    if (!read_info(in, h, info_size, colours_used, masks, error) || !check_form(h, error)) return false;
    std::uint64_t end = 14 + info_size;
    if ((h.compression == bi_bitfields || h.compression == bi_alphabitfields) && info_size < 52) {
        byte fields[12];
        if (!read_bytes(in, fields, sizeof fields)) return fail(error, "truncated bit fields");
        masks = {le32(fields), le32(fields + 4), le32(fields + 8)};
        end += h.compression == bi_alphabitfields ? 16 : 12;
        in.seekg(static_cast<std::streamoff>(end));
    } else if (h.compression == bi_rgb && h.bits == 16) {
        masks = {0x7C00, 0x03E0, 0x001F};
    } else if (h.compression == bi_rgb && h.bits == 32) {
        masks = {0xFF0000, 0xFF00, 0xFF};
    }
    h.red = channel(masks[0]);
    h.green = channel(masks[1]);
    h.blue = channel(masks[2]);
    if (h.bits <= 8) {
        const std::uint32_t full = 1u << h.bits;
        const std::uint32_t stored = colours_used == 0 ? full : colours_used;
        const std::size_t entry = info_size == 12 ? 3 : 4;
        h.palette.resize(std::min(stored, full));
        for (bgr& c : h.palette) {
            byte e[4];
            if (!read_bytes(in, e, entry)) return fail(error, "truncated palette");
            c = {e[0], e[1], e[2]};
        }
        end += static_cast<std::uint64_t>(h.palette.size()) * entry;
    }
    if (h.data_offset < end) h.data_offset = end;
    return true;
}

std::uint64_t stream_size(std::istream& in) {
    in.clear();
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

// Colour of a palette index; one past the palette shows black.
void put_index(const bmp_header& h, byte* at, unsigned index) {
    if (index < h.palette.size()) std::copy(h.palette[index].begin(), h.palette[index].end(), at);
}

void convert_row(const bmp_header& h, const byte* in, byte* out) {
    const int w = static_cast<int>(h.width);
    for (int x = 0; x < w; ++x, out += 3) {
        switch (h.bits) {
        case 1:
        case 4:
        case 8: {
            const int bit = x * h.bits;
            const unsigned shift = 8 - h.bits - bit % 8;
            put_index(h, out, (in[bit / 8] >> shift) & ((1u << h.bits) - 1));
            break;
        }
        default: {
            const std::uint32_t v = h.bits == 16 ? le16(in + 2 * x) : le32(in + 4 * x);
            out[0] = h.blue(v);
            out[1] = h.green(v);
            out[2] = h.red(v);
        }
        }
    }
}

// The bytes of one stored row of an uncompressed picture, padded to 32 bits.
std::uint64_t plain_line_bytes(const bmp_header& h) {
    return (static_cast<std::uint64_t>(h.width) * h.bits + 31) / 32 * 4;
}

// The run-length stream: what the file holds after the data offset, no more than the header's
// image size says, and no more than even a run of one pixel per two bytes would need.
std::uint64_t rle_stream_bytes(const bmp_header& h, std::uint64_t file_size) {
    if (file_size <= h.data_offset) return 0;
    std::uint64_t length = std::min<std::uint64_t>(file_size - h.data_offset, h.rows * (2 * h.width + 4) + 2);
    if (h.image_size != 0) length = std::min<std::uint64_t>(length, h.image_size);
    return length;
}

// Whether the file can hold the pixels its header declares, asked before the picture is
// allocated: a tiny file must not cost a huge block. Plain rows must all be there; a run
// stream of n bytes produces at most 255 pixels per two bytes.
bool holds_declared_pixels(const bmp_header& h, std::uint64_t file_size, std::string& error) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.rows);
    if (h.compression == bi_rle8 || h.compression == bi_rle4) {
        const std::uint64_t stream = rle_stream_bytes(h, file_size);
        if (stream < 2 || stream / 2 * 255 < pixels) return fail(error, "truncated pixel data");
        return true;
    }
    if (file_size < h.data_offset || file_size - h.data_offset < plain_line_bytes(h) * h.rows)
        return fail(error, "truncated pixel data");
    return true;
}

// 24-bit rows are stored as they are kept, padding included: one read puts them in place,
// and the padding is cleared as a converted row leaves it.
bool read_rows_in_place(std::istream& in, const bmp_header& h, std::size_t stride, bitmap_data& out,
                        std::string& error) {
    const std::size_t rows = static_cast<std::size_t>(h.rows), used = 3 * static_cast<std::size_t>(h.width);
    if (!read_bytes(in, out.pixels.get(), stride * rows)) return fail(error, "truncated pixel data");
    if (stride > used)
        for (std::size_t r = 0; r < rows; ++r) std::fill_n(out.pixels.get() + r * stride + used, stride - used, 0);
    return true;
}

bool read_plain(std::istream& in, const bmp_header& h, bitmap_data& out, std::string& error) {
    const std::uint64_t line = plain_line_bytes(h);
    in.seekg(static_cast<std::streamoff>(h.data_offset));
    const int stride = platform::row_bytes(static_cast<int>(h.width));
    // A stored 24-bit row is padded as a kept one is.
    if (h.bits == 24) return read_rows_in_place(in, h, static_cast<std::size_t>(stride), out, error);
    std::vector<byte> data(line);
    for (std::int64_t r = 0; r < h.rows; ++r) {
        if (!read_bytes(in, data.data(), line)) return fail(error, "truncated pixel data");
        convert_row(h, data.data(), out.pixels.get() + r * stride);
    }
    return true;
}

// Runs of one index, absolute runs, line ends, jumps and the end of the picture. Pixels the
// stream skips stay black; a stream that stops early leaves the rest black too.
void decode_rle(const bmp_header& h, const std::vector<byte>& data, bitmap_data& out) {
    const bool four = h.compression == bi_rle4;
    const int stride = platform::row_bytes(static_cast<int>(h.width));
    std::int64_t x = 0, y = 0;
    auto put = [&](unsigned index) {
        if (x < h.width) put_index(h, out.pixels.get() + y * stride + 3 * x, index);
        ++x;
    };
    auto nibble = [](byte b, int k) -> unsigned { return k % 2 == 0 ? b >> 4 : b & 15; };
    std::size_t i = 0;
    while (i + 1 < data.size() && y < h.rows) {
        const byte count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k) put(four ? nibble(value, k) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (i + 1 >= data.size()) return;
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else {
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            if (data.size() - i < bytes) return;
            for (int k = 0; k < value; ++k) put(four ? nibble(data[i + k / 2], k) : data[i + k]);
            i += bytes + bytes % 2;  // absolute runs end on a 16-bit boundary
        }
    }
}

bool read_rle(std::istream& in, const bmp_header& h, std::uint64_t file_size, bitmap_data& out,
              std::string& error) {
    std::vector<byte> data(rle_stream_bytes(h, file_size));
    in.seekg(static_cast<std::streamoff>(h.data_offset));
    if (!read_bytes(in, data.data(), data.size())) return fail(error, "truncated pixel data");
    decode_rle(h, data, out);
    return true;
}

}  // namespace

bool decode_bmp(std::istream& file, bitmap_data& out, bool& bottom_up, std::string& error) {
    bmp_header h;
    if (!read_header(file, h, error)) return false;
    const std::uint64_t file_size = stream_size(file);
    if (!holds_declared_pixels(h, file_size, error)) return false;
    const std::int64_t size = static_cast<std::int64_t>(platform::row_bytes(static_cast<int>(h.width))) * h.rows;
    bitmap_data record;
    record.pixels = zeroed_pixels(static_cast<std::size_t>(size));
    const bool rle = h.compression == bi_rle8 || h.compression == bi_rle4;
    if (!(rle ? read_rle(file, h, file_size, record, error) : read_plain(file, h, record, error)))
        return false;
    record.width = static_cast<int>(h.width);
    record.height = static_cast<int>(h.rows);
    record.size = static_cast<std::uint32_t>(size);
    out = std::move(record);
    bottom_up = h.bottom_up;
    return true;
}

}  // namespace orvix
