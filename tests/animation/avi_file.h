/*
 * Parses an AVI file held in memory into a flat record that the tests check. parse checks the RIFF
 * "AVI " header, then walk goes down through the nested LIST and RIFF chunks. As it meets each
 * chunk it fills the main header fields, the stream types, the title, the chunks of the movi list
 * and the idx1 entries. Every stored position is an absolute byte offset into bytes, so a test can
 * check index offsets against movi_at. A file that fails the header check gives a record with only
 * bytes filled in.
 */
#pragma once
// Reads back the parts of an AVI file that the tests check: the main header, the streams,
// the chunks of the "movi" list and the index.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvix::test {

struct avi_chunk {
    std::string id;
    std::size_t at = 0;  // offset of the chunk header in the file
    std::uint32_t size = 0;
};

struct avi_file {
    std::string bytes;
    std::uint32_t riff_size = 0;
    std::uint32_t total_frames = 0, streams = 0, width = 0, height = 0;
    std::vector<std::string> stream_types;
    std::string title;
    std::size_t movi_at = 0;  // offset of the "movi" fourcc
    std::vector<avi_chunk> movi;
    struct index_entry {
        std::string id;
        std::uint32_t flags, offset, size;
    };
    std::vector<index_entry> index;

    // Copies four bytes in host order. Past the end of the data it returns 0, so a truncated file
    // reads as zeros.
    static std::uint32_t u32(const std::string& b, std::size_t at) {
        std::uint32_t v = 0;
        if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
        return v;
    }

    // Walks a list body [from, to).
    void walk(std::size_t from, std::size_t to, const std::string& list) {
        // A chunk header needs eight bytes inside both the list and the file. A size that points
        // past either one ends the walk.
        while (from + 8 <= to && from + 8 <= bytes.size()) {
            const std::string id = bytes.substr(from, 4);
            const std::uint32_t size = u32(bytes, from + 4);
            const std::size_t body = from + 8;
            if (id == "LIST" || id == "RIFF") {
                const std::string type = bytes.substr(body, 4);
                // Index offsets count from this position, the "movi" fourcc itself, and not from
                // the list header.
                if (type == "movi") movi_at = body;
                // The list's type becomes the parent name of its children, and that name is how
                // chunks directly inside movi are recognised.
                walk(body + 4, body + size, type);
            } else if (list == "movi") {
                movi.push_back({id, from, size});
            } else if (id == "avih") {
                total_frames = u32(bytes, body + 16);
                streams = u32(bytes, body + 24);
                width = u32(bytes, body + 32);
                height = u32(bytes, body + 36);
            } else if (id == "strh") {
                stream_types.push_back(bytes.substr(body, 4));
            } else if (id == "INAM") {
                title = std::string(bytes.c_str() + body);
            } else if (id == "idx1") {
                // Each idx1 entry is 16 bytes: id, flags, offset and size. A partial entry at the
                // end is ignored.
                for (std::size_t e = body; e + 16 <= body + size; e += 16)
                    index.push_back({bytes.substr(e, 4), u32(bytes, e + 4), u32(bytes, e + 8), u32(bytes, e + 12)});
            }
            // Chunk bodies are padded to an even length. For example, a chunk at 100 with size 5
            // has its body at 108, and the next chunk starts at 108 + 5 + 1 = 114.
            from = body + size + (size % 2);
        }
    }

    static avi_file parse(const std::string& bytes) {
        avi_file f;
        f.bytes = bytes;
        if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "AVI ") != 0) return f;
        f.riff_size = u32(bytes, 4);
        // Walking starts after the 12-byte RIFF header, and its children have "AVI " as their
        // parent list.
        f.walk(12, bytes.size(), "AVI ");
        return f;
    }

    // Counts the chunks with this id among the movi chunks, for example "00db" for frames or
    // "01wb" for sound.
    int count(const std::string& id) const {
        int n = 0;
        for (const auto& c : movi) n += c.id == id;
        return n;
    }
};

}  // namespace orvix::test
