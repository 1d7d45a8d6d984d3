/*
 * Writes an uncompressed AVI film of 24-bit frames with optional 16-bit sound. open checks the
 * format, opens a temporary file through place_ and writes the headers with zero counts. add_frame
 * and add_sound append chunks to the movi list and keep an index entry for each. close appends the
 * idx1 index, rewrites the headers with the final counts, patches the RIFF and movi sizes and
 * commits the file. discard, also run by the destructor, drops the temporary file, so an
 * unfinished film leaves nothing behind.
 */
#include "animation/avi_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/types.h"

namespace animation {
namespace {

// Every index entry is flagged as a key frame; raw frames do not depend on one another.
constexpr std::uint32_t avif_has_index = 0x10, avif_is_interleaved = 0x100, aviif_keyframe = 0x10;
// RIFF sizes are 32-bit: a film stops growing well before that.
constexpr std::uint64_t size_limit = 0xF0000000u;

// The low byte is written first, as RIFF is little-endian.
void put16(std::vector<char>& b, std::uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
}
void put32(std::vector<char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}
void put_id(std::vector<char>& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A chunk with its header; odd sizes get a pad byte.
void put_chunk(std::vector<char>& b, const char* id, const std::vector<char>& data) {
    put_id(b, id);
    // The size counts the data only, not the pad byte.
    put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2) b.push_back(0);
}
void put_list(std::vector<char>& b, const char* type, const std::vector<char>& content) {
    put_id(b, "LIST");
    // The list size counts the 4-byte type plus the content, so 100 content bytes give 104.
    put32(b, static_cast<std::uint32_t>(content.size() + 4));
    put_id(b, type);
    b.insert(b.end(), content.begin(), content.end());
}

}  // namespace

// Destroying an open writer without close discards its temporary file.
avi_writer::~avi_writer() { discard(); }

bool avi_writer::open(const std::string& native_path, const avi_format& format) {
    // A film still open is dropped first. A missing path, non-positive sizes, rates or channels,
    // and sizes above 8192 are refused before any file is touched.
    discard();
    if (native_path.empty() || format.width <= 0 || format.height <= 0 || format.width > 8192 ||
        format.height > 8192 || format.frames_per_second <= 0 || format.rate <= 0 || format.channels <= 0)
        return false;
    format_ = format;
    if (!place_.open(native_path)) return false;
    // The film goes to place_'s temporary path and is kept only through place_.commit in close.
    file_.open(place_.temporary(), std::ios::binary);
    if (!file_) {
        place_.discard();
        return false;
    }
    open_ = true;
    index_.clear();
    frames_ = 0;
    sound_frames_ = 0;
    largest_chunk_ = 0;
    write_headers();
    return bool(file_);
}

// Called from open and from close with the same format, so both calls write headers of the same
// length. close relies on this to overwrite them in place without touching the movi data.
void avi_writer::write_headers() {
    const std::uint32_t frame_size = static_cast<std::uint32_t>(platform::row_bytes(format_.width)) * format_.height;
    const std::uint16_t block = static_cast<std::uint16_t>(2 * format_.channels);
    const std::uint32_t streams = format_.sound ? 2 : 1;

    std::vector<char> avih;
    // Microseconds per frame: 1000000 / 25 = 40000. The next field is the largest data rate: frame
    // bytes per second plus sound bytes per second.
    put32(avih, 1000000u / format_.frames_per_second);
    put32(avih, frame_size * format_.frames_per_second + (format_.sound ? format_.rate * block : 0));
    put32(avih, 0);
    put32(avih, avif_has_index | avif_is_interleaved);
    put32(avih, static_cast<std::uint32_t>(frames_));
    put32(avih, 0);
    put32(avih, streams);
    put32(avih, largest_chunk_);
    put32(avih, static_cast<std::uint32_t>(format_.width));
    put32(avih, static_cast<std::uint32_t>(format_.height));
    for (int i = 0; i < 4; ++i) put32(avih, 0);

    auto stream_header = [&](const char* type, std::uint32_t scale, std::uint32_t rate, std::uint32_t length,
                             std::uint32_t sample_size) {
        std::vector<char> strh;
        put_id(strh, type);
        put32(strh, 0);  // handler: none, raw data
        put32(strh, 0);
        put16(strh, 0), put16(strh, 0);
        put32(strh, 0);
        put32(strh, scale);
        put32(strh, rate);
        put32(strh, 0);
        put32(strh, length);
        put32(strh, largest_chunk_);
        put32(strh, 0xFFFFFFFFu);
        put32(strh, sample_size);
        put16(strh, 0), put16(strh, 0);
        put16(strh, static_cast<std::uint16_t>(std::strcmp(type, "vids") == 0 ? format_.width : 0));
        put16(strh, static_cast<std::uint16_t>(std::strcmp(type, "vids") == 0 ? format_.height : 0));
        return strh;
    };

    std::vector<char> video_list, strf;
    put_chunk(video_list, "strh", stream_header("vids", 1, static_cast<std::uint32_t>(format_.frames_per_second),
                                                static_cast<std::uint32_t>(frames_), 0));
    put32(strf, 40);
    put32(strf, static_cast<std::uint32_t>(format_.width));
    put32(strf, static_cast<std::uint32_t>(format_.height));  // positive: rows bottom-up
    put16(strf, 1);
    put16(strf, 24);
    put32(strf, 0);
    put32(strf, frame_size);
    for (int i = 0; i < 4; ++i) put32(strf, 0);
    put_chunk(video_list, "strf", strf);

    std::vector<char> hdrl;
    put_chunk(hdrl, "avih", avih);
    put_list(hdrl, "strl", video_list);
    if (format_.sound) {
        std::vector<char> sound_list, wave;
        // For sound, the scale is the block size and the rate is bytes per second, so the stream
        // counts sample frames. Stereo gives a block of 4, and at 44100 Hz that is 176400 bytes a
        // second.
        put_chunk(sound_list, "strh", stream_header("auds", block, static_cast<std::uint32_t>(format_.rate) * block,
                                                    static_cast<std::uint32_t>(sound_frames_), block));
        put16(wave, 1);
        put16(wave, static_cast<std::uint16_t>(format_.channels));
        put32(wave, static_cast<std::uint32_t>(format_.rate));
        put32(wave, static_cast<std::uint32_t>(format_.rate) * block);
        put16(wave, block);
        put16(wave, 16);
        put_chunk(sound_list, "strf", wave);
        put_list(hdrl, "strl", sound_list);
    }
    std::vector<char> head;
    put_list(head, "hdrl", hdrl);
    if (!format_.title.empty()) {
        // The title gets a terminating null, and put_chunk pads it to an even size.
        std::vector<char> info, name(format_.title.begin(), format_.title.end());
        name.push_back(0);
        put_chunk(info, "INAM", name);
        put_list(head, "INFO", info);
    }

    std::vector<char> start;
    put_id(start, "RIFF");
    put32(start, 0);  // patched by close
    put_id(start, "AVI ");
    start.insert(start.end(), head.begin(), head.end());
    put_id(start, "LIST");
    put32(start, 0);  // patched by close
    file_.seekp(0);
    file_.write(start.data(), static_cast<std::streamsize>(start.size()));
    // movi_at_ is the offset of the movi type. Index offsets and the movi size count from there,
    // and the list size field sits 4 bytes before it.
    movi_at_ = static_cast<std::streamoff>(start.size());
    file_.write("movi", 4);
}

void avi_writer::chunk(const char id[4], const void* data, std::uint32_t size) {
    index_entry e;
    std::memcpy(e.id, id, 4);
    // Offsets are kept relative to the movi type, and the size_limit checks in add_frame and
    // add_sound keep them within 32 bits.
    e.offset = static_cast<std::uint32_t>(static_cast<std::streamoff>(file_.tellp()) - movi_at_);
    e.size = size;
    index_.push_back(e);
    std::vector<char> header;
    put_id(header, id);
    put32(header, size);
    file_.write(header.data(), 8);
    file_.write(static_cast<const char*>(data), size);
    if (size % 2) file_.put(0);
    largest_chunk_ = std::max(largest_chunk_, size);
}

bool avi_writer::add_frame(const std::uint8_t* pixels, int stride) {
    if (!open_ || !pixels) return false;
    const int row = platform::row_bytes(format_.width);
    // A frame that would carry the file past size_limit is refused with false.
    if (static_cast<std::uint64_t>(file_.tellp()) + static_cast<std::uint64_t>(row) * format_.height > size_limit)
        return false;
    // Each row copies 3*width bytes from the caller's stride, and the padding up to row_bytes
    // stays zero. Row y lands at height-1-y, so with height 50 the top row becomes row 49.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(row) * format_.height, 0);
    for (int y = 0; y < format_.height; ++y)  // the file keeps the bottom row first
        std::memcpy(frame.data() + static_cast<std::size_t>(format_.height - 1 - y) * row,
                    pixels + static_cast<std::size_t>(y) * stride, 3 * static_cast<std::size_t>(format_.width));
    chunk("00db", frame.data(), static_cast<std::uint32_t>(frame.size()));
    ++frames_;
    return bool(file_);
}

bool avi_writer::add_sound(const std::int16_t* samples, std::size_t frames) {
    if (!open_ || !format_.sound) return false;
    // No samples counts as success and writes no chunk. The byte count is frames*channels*2.
    if (frames == 0) return true;
    const std::size_t bytes = frames * format_.channels * 2;
    if (static_cast<std::uint64_t>(file_.tellp()) + bytes > size_limit) return false;
    std::vector<char> data(bytes);
    // The file is little-endian, as the samples are in memory here.
    std::memcpy(data.data(), samples, bytes);
    chunk("01wb", data.data(), static_cast<std::uint32_t>(bytes));
    sound_frames_ += frames;
    return bool(file_);
}

bool avi_writer::close() {
    if (!open_) return false;
    std::vector<char> idx;
    // Each idx1 entry is 16 bytes: id, flags, offset and size.
    for (const auto& e : index_) {
        put_id(idx, e.id);
        put32(idx, aviif_keyframe);
        put32(idx, e.offset);
        put32(idx, e.size);
    }
    const std::streamoff movi_end = file_.tellp();
    std::vector<char> idx_chunk;
    put_id(idx_chunk, "idx1");
    put32(idx_chunk, static_cast<std::uint32_t>(index_.size() * 16));
    idx_chunk.insert(idx_chunk.end(), idx.begin(), idx.end());
    file_.write(idx_chunk.data(), static_cast<std::streamsize>(idx_chunk.size()));
    const std::streamoff end = file_.tellp();
    // Sizes and counts are known now.
    write_headers();
    auto patch = [&](std::streamoff at, std::uint32_t value) {
        std::vector<char> b;
        put32(b, value);
        file_.seekp(at);
        file_.write(b.data(), 4);
    };
    // The RIFF size leaves out its own 8-byte id and size. The movi size runs from the movi type
    // up to the start of idx1.
    patch(4, static_cast<std::uint32_t>(end - 8));
    patch(movi_at_ - 4, static_cast<std::uint32_t>(movi_end - movi_at_));
    file_.close();
    open_ = false;
    // The stream is checked after closing, so a failed write anywhere discards the file and
    // returns false.
    if (file_) return place_.commit();
    place_.discard();
    return false;
}

// Does nothing once closed, so the destructor after a close leaves the committed file alone.
void avi_writer::discard() {
    if (!open_) return;
    file_.close();
    open_ = false;
    place_.discard();
}

}  // namespace animation
