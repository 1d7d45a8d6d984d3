#pragma once
// Decoded sound for the engine: WAV (every form libsndfile reads) and MP3 files as 16-bit
// interleaved samples at the file's own rate and channel count.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/mp3_format.h"
#include "audio/mp3_header.h"

struct mpg123_handle_struct;

namespace technik {

class audio_source {
public:
    virtual ~audio_source() = default;

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // Frames in the whole file; 0 when unknown.
    std::int64_t length_frames() const { return length_; }
    std::int64_t length_ms() const { return rate_ > 0 ? length_ * 1000 / rate_ : 0; }

    // Up to `frames` frames into `out` (frames * channels samples); 0 at the end.
    virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
    // Moves to a frame; false when the source cannot seek there.
    virtual bool seek(std::int64_t frame) = 0;
    // Ends a read that waits for data (another thread stops the song).
    virtual void interrupt() {}
    // Why the source gave its last frame before its sound ended ("stalled": a stream that
    // stopped coming; "closed", "closed:<cause>": one whose server closed or dropped the
    // connection); "" when it ended as it should or has not ended.
    virtual std::string end_failure() const { return {}; }
    // True for a source that puts what it reads into the companion library's sample ring
    // itself (the wave editor's ring, whose counters must count each byte once).
    virtual bool fills_sample_ring() const { return false; }

protected:
    // Takes the MP3 decoder's format as this source's and fixes it to 16-bit samples, so a
    // stream cannot change it mid-way. False when the decoder has no usable format yet.
    bool take_mp3_format(mpg123_handle_struct* handle);

    int rate_ = 0;
    int channels_ = 0;
    std::int64_t length_ = 0;
};

// Every frame a source gives from where it is, interleaved.
std::vector<std::int16_t> read_all(audio_source& source);

// Why a file gave no decoder. missing: no such file; unreadable: it is there but cannot be
// read (permission, I/O error, a folder, a FIFO or a device); not_audio: read, but neither a WAV form we decode
// nor MP3 (an empty file, random bytes).
enum class open_failure { none, missing, unreadable, not_audio };

// The decoder for a native path, chosen by the file's content (a WAV header, else MP3); null
// when the file cannot be opened or decoded, with the reason in `why` when given.
std::unique_ptr<audio_source> open_audio(const std::string& native_path, open_failure* why = nullptr);

// The decoder of an MP3 file held in memory, given from where mp3_sound_start finds its sound
// (the bytes must outlast the decoder): trimmed as open_audio decodes the file, or playing
// the encoder's delay and padding that a LAME tag names; null when it cannot be decoded.
std::unique_ptr<audio_source> open_mp3_in_memory(std::span<const unsigned char> sound, bool trimmed);

// Where a frame's sound lies in what open_mp3_in_memory(sound, true) gives: the frame's offset
// in `sound`, and its first sample and count of samples there.
struct mp3_frame_sound {
    std::size_t offset = 0;
    std::int64_t first = 0, count = 0;
};

// Every frame the decoder gives sound of, in order: also what it finds in junk between
// frames, a tag's frame it does not know and the frames it trims (in part).
std::vector<mp3_frame_sound> mp3_frame_sounds(std::span<const unsigned char> sound);

// Length in milliseconds of a WAV or MP3 file; 0 when it cannot be read.
int audio_length_ms(const std::string& native_path);

// Where the sound of an open MP3 file begins, as the decoder takes it: the first run of
// frames after its ID3v2 tags, zeros and junk; none when there is no run.
std::optional<std::int64_t> mp3_sound_start(int fd);

// The ID3v2 tags at the start of an MP3 file, byte for byte (headers and footers included);
// empty when it has none or cannot be read.
std::string read_id3v2_tag(const std::string& native_path);

}  // namespace technik
