#pragma once
// A WAV song's RIFF layout as the editor loaded it: its chunks in order, where the samples lie,
// their form (libsndfile's sample format, rate, channels) and any bytes after the RIFF body
// (an ID3v1 tag appended to the file). The file stays open, so that a later save copies the
// song's samples from it even when an earlier save has put a new file at its path.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvix {

class wave_source_file {
public:
    struct chunk {
        char id[4];
        std::int64_t body = 0;
        std::uint32_t size = 0;  // of the data chunk: what the file holds of it
        bool is(const char* name) const;
    };
    struct layout {
        int fd = -1;
        std::vector<chunk> chunks;  // in the file's order, the data chunk among them
        std::int64_t data_at = 0;
        std::int64_t frames = 0;
        int rate = 0, channels = 0, block_align = 0;
        int subtype = 0;         // libsndfile's sample format
        bool plain_pcm = false;  // format tag 1, not the extensible header
        // The song's sound decoded into 16-bit PCM at its rate and channels: its own
        // (compressed) form is one a save cannot keep.
        bool decoded = false;
        // Bytes [tail_at, file_length) follow the last chunk.
        std::int64_t tail_at = 0, file_length = 0;

        layout() = default;
        layout(const layout&) = delete;
        layout& operator=(const layout&) = delete;
        ~layout();
        bool is_data(const chunk& c) const { return c.body == data_at && c.is("data"); }
        // The same sample form: a file's samples can stand for the other's byte for byte.
        bool same_form(const layout& other) const;
    };

    // Null for a file whose form a save cannot keep (RF64, compressed samples, more than two
    // channels...): that song is saved in the editor's form.
    static std::shared_ptr<const wave_source_file> open(const std::string& path);
    // The same of a file open for reading, whose descriptor is the result's from here on (also
    // when it is refused); `decoded` as in the layout.
    static std::shared_ptr<const wave_source_file> open(int fd, bool decoded = false);
    ~wave_source_file();
    wave_source_file(const wave_source_file&) = delete;
    wave_source_file& operator=(const wave_source_file&) = delete;

    const layout& form() const { return *form_; }

private:
    explicit wave_source_file(std::unique_ptr<layout> form);
    std::unique_ptr<layout> form_;
};

// Bytes [at, at + count) of the file; false when fewer could be read.
bool read_song_bytes(const wave_source_file::layout& f, std::int64_t at, void* to, std::size_t count);
// The body of a chunk; none when the file cannot be read.
bool read_chunk_body(const wave_source_file::layout& f, const wave_source_file::chunk& c, std::string& body);

}  // namespace orvix
