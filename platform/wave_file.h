#pragma once
// WAV files in every form Linux tools write (RIFF, RIFF with the extensible header, RF64;
// 8 to 32-bit integer or 32/64-bit float samples), read through libsndfile straight from the
// file. The engine's decoder, the sound service, SoundDuration and the wave editor read WAV
// only through this.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace platform {

struct wave_source;

// True when the first bytes are those of a WAV file: "RIFF", "RIFX", "RF64" or "BW64", then
// "WAVE" at byte 8.
bool is_wave_head(const unsigned char* head, std::size_t size);

class wave_file {
public:
    wave_file();
    ~wave_file();
    wave_file(const wave_file&) = delete;
    wave_file& operator=(const wave_file&) = delete;

    // False for anything that is no WAV file, or a WAV form libsndfile cannot decode.
    bool open(const std::string& native_path);
    // The same for a file open for reading, which is the wave file's from here on: closed
    // with it, or at once when it is refused.
    bool open(int fd);
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // Frames in the file; a data chunk longer than the file counts only what is there.
    std::int64_t frames() const { return frames_; }

    // Up to `frames` interleaved frames; fewer only at the end of the file or on a read error.
    // Float samples lie in -1..1; 16-bit ones are rounded from them and clipped, so that
    // 16-bit data comes back unchanged and loud float data does not wrap around.
    std::size_t read(float* out, std::size_t frames);
    std::size_t read(std::int16_t* out, std::size_t frames);
    // False when the frame lies outside the file or the file cannot seek.
    bool seek(std::int64_t frame);

private:
    void close();

    std::unique_ptr<wave_source> source_;
    sf_private_tag* file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    std::int64_t frames_ = 0;
    bool whole_16_bit_ = false;  // 8 or 16-bit integer samples
    std::vector<float> buffer_;  // for 16-bit reads
};

// One float sample (-1..1) as 16 bits: rounded, clipped, NaN as silence.
std::int16_t to_16_bit(float sample);

}  // namespace platform
