/*
 * Turns the bytes of a Windows cursor file into cursor_frame pictures of 0xAARRGGBB pixels, top
 * row first. decode_cursor sends RIFF data to decode_animation and anything else to decode_static.
 * decode_animation gathers the chunks with for_each_chunk and read_parts, then decodes each icon
 * through decode_static. decode_static reads the directory, tries the images nearest 32 x 32
 * first, and turns each one into pixels with read_layout, colour_at and has_alpha. Each reader
 * checks an offset against the span it was given before it reads there, and returns false through
 * fail with a short reason.
 */
#include "gfx/cursor_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace orvix {

namespace {

using bytes = std::span<const std::uint8_t>;
using platform::cursor_frame;

// Little-endian fields; le32 joins two 16-bit halves.
std::uint32_t le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// Returns false so that callers can write `return fail(error, ...)`.
bool fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

std::string number(std::uint64_t n) { return std::to_string(n); }

// --- one BMP image and its AND mask ----------------------------------------------------------

struct image_layout {
    // height is half the header's value, because the header counts the colour rows and the mask
    // rows together.
    int width = 0, height = 0, bits = 0;
    std::uint64_t colours = 0;                   // palette entries
    std::uint64_t xor_at = 0, xor_stride = 0;    // the colour rows, bottom-up
    std::uint64_t and_at = 0, and_stride = 0;    // the mask rows, bottom-up
};

// Checks the info header and works out where the palette, colour rows and mask rows lie. For a 32
// x 32 1-bit image with a 40-byte header: xor_stride 4, and_stride 4, colours 2, xor_at 48, and_at
// 48 + 4 * 32 = 176, and the data must reach 176 + 128 = 304 bytes.
bool read_layout(bytes data, image_layout& l, std::string& error) {
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    if (data.size() >= 4 && std::memcmp(data.data(), png, 4) == 0) return fail(error, "PNG images are not supported");
    if (data.size() < 40) return fail(error, "truncated image header");
    const std::uint32_t header = le32(&data[0]);
    if (header < 40 || header > 124 || header > data.size())
        return fail(error, "bad image header size " + number(header));
    const std::int64_t width = static_cast<std::int32_t>(le32(&data[4]));
    const std::int64_t height = static_cast<std::int32_t>(le32(&data[8]));  // colour and mask rows
    const std::uint32_t bits = le16(&data[14]), compression = le32(&data[16]), used = le32(&data[32]);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return fail(error, "unsupported bit count " + number(bits));
    if (compression != 0) return fail(error, "compressed images are not supported");
    if (width < 1 || width > cursor_limits::side || height < 2 || height % 2 != 0 || height / 2 > cursor_limits::side)
        return fail(error, "bad image size " + std::to_string(width) + " x " + std::to_string(height));
    l.width = static_cast<int>(width);
    l.height = static_cast<int>(height / 2);
    l.bits = static_cast<int>(bits);
    if (bits <= 8) {
        // A used count of 0 means the full palette, so an 8-bit image gets 256 entries, which
        // fills the palette array exactly.
        const std::uint32_t full = 1u << bits;
        if (used > full) return fail(error, number(used) + " colours for " + number(bits) + "-bit pixels");
        l.colours = used ? used : full;
    }
    // Each row is padded to a multiple of 4 bytes.
    l.xor_stride = (static_cast<std::uint64_t>(l.width) * bits + 31) / 32 * 4;
    l.and_stride = (static_cast<std::uint64_t>(l.width) + 31) / 32 * 4;
    l.xor_at = header + l.colours * 4;
    l.and_at = l.xor_at + l.xor_stride * l.height;
    // The palette comes before the colour rows, and the colour rows come before the mask, so this
    // single end check covers all three.
    if (l.and_at + l.and_stride * l.height > data.size()) return fail(error, "truncated image data");
    return true;
}

// The colour of pixel x of a colour row, 0xRRGGBB.
std::uint32_t colour_at(const image_layout& l, const std::uint8_t* row, int x,
                        const std::array<std::uint32_t, 256>& palette) {
    // Stored colours are in blue, green, red order. Palette pixels are packed with the leftmost
    // pixel in the high bits. For 4 bits at x = 3: bit 12, byte 1, shift 8 - 4 - 4 = 0, so the
    // pixel is the low nibble. An index past the palette gives 0.
    switch (l.bits) {
    case 24: return row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
    case 32: return row[4 * x + 2] << 16 | row[4 * x + 1] << 8 | row[4 * x];
    default: {
        const int bit = x * l.bits;
        const unsigned index = (row[bit / 8] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
        return index < l.colours ? palette[index] : 0;
    }
    }
}

// 32-bit images carry their own alpha; when every alpha byte is 0 the mask decides.
bool has_alpha(bytes data, const image_layout& l) {
    // Scans the alpha byte of every pixel in the colour rows and stops at the first non-zero one.
    if (l.bits != 32) return false;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            if (data[l.xor_at + y * l.xor_stride + 4 * x + 3] != 0) return true;
    return false;
}

// Fills `out` from one image of a directory. Output row y comes from file row height - 1 - y,
// because the file stores rows bottom-up. A set mask bit (most significant bit first) marks a
// see-through pixel.
bool decode_image(bytes data, cursor_frame& out, std::string& error) {
    image_layout l;
    if (!read_layout(data, l, error)) return false;
    std::array<std::uint32_t, 256> palette{};
    // The palette lies directly before the colour rows, with 4 bytes per entry.
    const std::uint64_t palette_at = l.xor_at - l.colours * 4;
    for (std::uint64_t i = 0; i < l.colours; ++i) {
        const std::uint8_t* p = &data[palette_at + 4 * i];
        palette[i] = p[2] << 16 | p[1] << 8 | p[0];
    }
    const bool alpha = has_alpha(data, l);
    out.width = l.width;
    out.height = l.height;
    out.pixels.assign(static_cast<std::size_t>(l.width) * l.height, 0);
    for (int y = 0; y < l.height; ++y) {
        const std::uint64_t file_row = static_cast<std::uint64_t>(l.height - 1 - y);
        const std::uint8_t* colours = &data[l.xor_at + file_row * l.xor_stride];
        const std::uint8_t* mask = &data[l.and_at + file_row * l.and_stride];
        for (int x = 0; x < l.width; ++x) {
            const std::uint32_t colour = colour_at(l, colours, x, palette);
            const bool see_through = (mask[x / 8] >> (7 - x % 8)) & 1;
            std::uint32_t& pixel = out.pixels[static_cast<std::size_t>(y) * l.width + x];
            // With real alpha, the mask is ignored.
            if (alpha) pixel = static_cast<std::uint32_t>(colours[4 * x + 3]) << 24 | colour;
            // A masked pixel with a colour inverts the screen under it, which X cannot draw:
            // it is shown black, so that the shape stays whole.
            else if (see_through) pixel = colour ? 0xFF000000u : 0;
            else pixel = 0xFF000000u | colour;
        }
    }
    return true;
}

// --- a static cursor: the directory and its best image ---------------------------------------

struct directory_entry {
    int width = 0, height = 0;
    platform::point hotspot;
    // A view into the file's bytes, valid only while those bytes live.
    bytes data;
};

// The image nearest the usual 32 x 32 first.
int distance(const directory_entry& e) { return std::abs(e.width - 32) + std::abs(e.height - 32); }

// Type 1 is an icon and type 2 a cursor. The 16-byte entries start at byte 6, and a width or
// height byte of 0 stands for 256.
bool read_directory(bytes file, std::vector<directory_entry>& entries, std::string& error) {
    if (file.size() < 6) return fail(error, "truncated cursor header");
    const std::uint32_t type = le16(&file[2]), count = le16(&file[4]);
    if (le16(&file[0]) != 0 || (type != 1 && type != 2)) return fail(error, "not a cursor file");
    if (count == 0) return fail(error, "no images");
    if (count > cursor_limits::images) return fail(error, number(count) + " images");
    if (6 + 16ull * count > file.size()) return fail(error, "truncated image directory");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = &file[6 + 16 * i];
        const std::uint32_t size = le32(e + 8), offset = le32(e + 12);
        // Testing offset first keeps file.size() - offset from wrapping around.
        if (offset > file.size() || size > file.size() - offset)
            return fail(error, "image " + number(i) + " lies past the end of the file");
        directory_entry entry;
        entry.width = e[0] ? e[0] : 256;
        entry.height = e[1] ? e[1] : 256;
        // Icons have no hotspot of their own: theirs is the centre.
        entry.hotspot = type == 2 ? platform::point{static_cast<int>(le16(e + 4)), static_cast<int>(le16(e + 6))}
                                  : platform::point{entry.width / 2, entry.height / 2};
        entry.data = file.subspan(offset, size);
        entries.push_back(entry);
    }
    return true;
}

bool decode_static(bytes file, cursor_frame& out, std::string& error) {
    std::vector<directory_entry> entries;
    if (!read_directory(file, entries, error)) return false;
    // The sort is stable, so ties keep directory order. For example, 16 x 16 and 48 x 48 both
    // score 32, and whichever is listed first is tried first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return distance(a) < distance(b); });
    // On failure the reported reason is the one from the nearest image, not from the last image
    // tried.
    std::string first_error;
    for (const directory_entry& e : entries) {
        if (decode_image(e.data, out, error)) {
            // A directory hotspot may lie outside the decoded picture, so it is clamped into it.
            out.hotspot = {std::clamp(e.hotspot.x, 0, out.width - 1), std::clamp(e.hotspot.y, 0, out.height - 1)};
            out.delay_ms = 0;
            // Clears the reasons that earlier failed images wrote into error.
            error.clear();
            return true;
        }
        if (first_error.empty()) first_error = error;
    }
    error = first_error;
    return false;
}

// --- an animated cursor ----------------------------------------------------------------------

std::string printable(const std::uint8_t* id) {
    // Chunk ids go into error messages, so bytes outside printable ASCII become '?'.
    std::string out;
    for (int i = 0; i < 4; ++i) out += id[i] >= 32 && id[i] < 127 ? static_cast<char>(id[i]) : '?';
    return out;
}

// Calls f(id, data) for each chunk of `area`; stops at the first false. A chunk whose size
// runs past the area is an error.
template <class F>
bool for_each_chunk(bytes area, std::string& error, F&& f) {
    std::size_t at = 0;
    // The loop runs while a full 8-byte chunk header fits. The size test is written as a
    // subtraction so that a huge size cannot overflow.
    while (area.size() - at >= 8) {
        const std::uint8_t* head = &area[at];
        const std::uint32_t size = le32(head + 4);
        if (size > area.size() - at - 8) return fail(error, "chunk \"" + printable(head) + "\" runs past its end");
        if (!f(std::string(reinterpret_cast<const char*>(head), 4), area.subspan(at + 8, size))) return false;
        // Chunks are padded to an even length; the last one's pad byte may be missing.
        at = static_cast<std::size_t>(std::min<std::uint64_t>(at + 8ull + size + (size & 1), area.size()));
    }
    return true;
}

struct animation_parts {
    // Views into the file's bytes. A repeated chunk id overwrites the earlier one.
    std::optional<bytes> header, rate, sequence;
    std::vector<bytes> icons;
};

bool read_parts(bytes file, animation_parts& parts, std::string& error) {
    if (file.size() < 12) return fail(error, "truncated RIFF header");
    if (std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(&file[8], "ACON", 4) != 0)
        return fail(error, "not an animated cursor");
    const std::uint32_t riff = le32(&file[4]);
    // The RIFF size counts from byte 8 and includes "ACON", so the chunk area is the riff - 4
    // bytes from byte 12.
    if (riff < 4 || riff > file.size() - 8) return fail(error, "RIFF size " + number(riff) + " past the end of the file");
    return for_each_chunk(file.subspan(12, riff - 4), error, [&](const std::string& id, bytes data) {
        if (id == "anih") parts.header = data;
        else if (id == "rate") parts.rate = data;
        else if (id == "seq ") parts.sequence = data;
        else if (id == "LIST" && data.size() >= 4 && std::memcmp(data.data(), "fram", 4) == 0)
            return for_each_chunk(data.subspan(4), error, [&](const std::string& inner, bytes icon) {
                // Chunks inside the "fram" list other than "icon" are skipped.
                if (inner != "icon") return true;
                // The frame limit is enforced while collecting, before the header's frame count is
                // known.
                if (parts.icons.size() >= cursor_limits::frames)
                    return fail(error, "more than " + number(cursor_limits::frames) + " frames");
                parts.icons.push_back(icon);
                return true;
            });
        return true;
    });
}

// Rates count sixtieths of a second; a rate of 0 would spin without pause.
unsigned delay_of(std::uint32_t jiffies) {
    // Rate 10 gives 10 * 1000 / 60 = 166 ms. Rate 0 is raised to 1, giving 16 ms. The top is 3600
    // jiffies, which is 60000 ms.
    const std::uint64_t limited = std::clamp<std::uint64_t>(jiffies, 1, 60 * 60);
    return static_cast<unsigned>(limited * 1000 / 60);
}

bool decode_animation(bytes file, std::vector<cursor_frame>& out, std::string& error) {
    animation_parts parts;
    if (!read_parts(file, parts, error)) return false;
    if (!parts.header || parts.header->size() < 36) return fail(error, "no anih header");
    const std::uint8_t* h = parts.header->data();
    // The anih fields are at byte offsets 4 (frames), 8 (steps), 28 (default rate) and 32 (flags).
    // Flag bit 0 means the frames are icon data.
    const std::uint32_t frames = le32(h + 4), steps = le32(h + 8), rate = le32(h + 28), flags = le32(h + 32);
    if (!(flags & 1)) return fail(error, "frames without icon data are not supported");
    if (frames == 0 || frames > cursor_limits::frames) return fail(error, "bad frame count " + number(frames));
    if (steps == 0 || steps > cursor_limits::steps) return fail(error, "bad step count " + number(steps));
    if (parts.icons.size() < frames)
        return fail(error, number(frames) + " frames announced, " + number(parts.icons.size()) + " found");
    // The rate and seq chunks each hold one 32-bit value per step.
    if (parts.rate && parts.rate->size() < 4ull * steps) return fail(error, "truncated rate chunk");
    if (parts.sequence && parts.sequence->size() < 4ull * steps) return fail(error, "truncated seq chunk");

    // Each frame is decoded once and is later copied into every step that shows it.
    std::vector<cursor_frame> pictures(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        if (!decode_static(parts.icons[i], pictures[i], error)) return fail(error, "frame " + number(i) + ": " + error);
    std::vector<std::uint32_t> order(steps);
    std::uint64_t pixels = 0;
    for (std::uint32_t s = 0; s < steps; ++s) {
        // Without a seq chunk, the steps cycle through the frames: 5 steps over 2 frames show 0,
        // 1, 0, 1, 0.
        order[s] = parts.sequence ? le32(parts.sequence->data() + 4 * s) : s % frames;
        if (order[s] >= frames) return fail(error, "step " + number(s) + " shows frame " + number(order[s]));
        pixels += pictures[order[s]].pixels.size();
    }
    // Every step holds a full copy of its picture, so the pixel budget counts the pixels of all
    // the steps.
    if (pixels > cursor_limits::pixels) return fail(error, "animation too large");
    // Nothing is written to `out` until every check has passed, so a failure leaves the caller's
    // vector as it was.
    out.clear();
    for (std::uint32_t s = 0; s < steps; ++s) {
        out.push_back(pictures[order[s]]);
        // A step's own rate, if there is one, wins over the header's rate.
        out.back().delay_ms = delay_of(parts.rate ? le32(parts.rate->data() + 4 * s) : rate);
    }
    return true;
}

}  // namespace

bool decode_cursor(std::span<const std::uint8_t> file, std::vector<cursor_frame>& frames, std::string& error) {
    // The RIFF signature picks the animated form. All other bytes are read as a cursor or icon
    // directory.
    if (file.size() >= 4 && std::memcmp(file.data(), "RIFF", 4) == 0) return decode_animation(file, frames, error);
    cursor_frame frame;
    if (!decode_static(file, frame, error)) return false;
    // frames is replaced only after a successful decode.
    frames.clear();
    frames.push_back(std::move(frame));
    return true;
}

bool read_cursor_file(const std::string& native_path, std::vector<cursor_frame>& frames, std::string& error) {
    std::error_code ec;
    // The size is taken before opening, so an oversized file is refused without reading it.
    const std::uintmax_t size = std::filesystem::file_size(native_path, ec);
    if (ec) return fail(error, "cannot open the file");
    if (size > cursor_limits::file_bytes) return fail(error, "file too large (" + number(size) + " bytes)");
    std::ifstream in(native_path, std::ios::binary);
    // The buffer is sized from file_size. A read that returns fewer bytes fails the stream and
    // gives "cannot read the file".
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
        return fail(error, "cannot read the file");
    return decode_cursor(data, frames, error);
}

}  // namespace orvix
