#pragma once
// WAV files: the 44-byte header written in front of rendered songs, the header check before a
// load, and the reader that fills a pool sample. The readers take every WAV form libsndfile
// decodes, mono or stereo, and give what the editor keeps: 16-bit samples at 44100 Hz
// (other rates are resampled).
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace orvix {

struct wave_sample;

constexpr int wav_header_size = 44;
using wav_header = std::array<std::uint8_t, wav_header_size>;

// Fills the 44 header bytes (little-endian).
void build_wav_header(wav_header& header, std::uint32_t data_size, int channels, int sample_rate,
                      int bits_per_sample);
// True, with the file's frame count at 44100 Hz, when the header check passes; frames is -1
// otherwise.
bool read_wav_header(const std::string& path, std::int32_t& frames);

// What the header check found: a song the editor takes, or why it takes none. A WAV file of
// more channels, or of a compressed form libsndfile does not decode, is told apart from a
// file that is no WAV file at all.
struct wav_check {
    enum class verdict { taken, unreadable, channels, compressed };
    verdict result = verdict::unreadable;
    std::int32_t frames = -1;  // at 44100 Hz, when taken
    int channels = 0;          // the file's (channels)
    int format = 0;            // the format code of its "fmt " chunk (compressed)
};
wav_check check_wav_file(const std::string& path);
// The format code of a WAV file's "fmt " chunk when its sound is stored compressed (ADPCM,
// GSM...); 0 for PCM or float samples, or no WAV file.
int compressed_wav_format(const std::string& path);
// Fills channels, size, seconds, frames and data from the file; on failure the sample holds
// no data.
bool read_wav_data(wave_sample& sample, const std::string& path);
// The chunks of a WAV file that say what the song is (LIST and "id3 "), as they are in the
// file, padding included; the editor changes none of them. Empty when there are none.
std::string read_kept_chunks(const std::string& path);
// Little-endian fields of a RIFF file.
std::uint32_t get16(const std::uint8_t* at);
std::uint32_t get32(const std::uint8_t* at);
// Hands each chunk of the RIFF WAVE file on `fd` to visit(header, body_at, size), the header
// being its 8 bytes (id and size), until visit returns false or the file ends; false for a
// file that is no RIFF WAVE file.
using chunk_visit = std::function<bool(const std::uint8_t* header, std::int64_t body_at, std::uint32_t size)>;
bool walk_chunks(int fd, const chunk_visit& visit);
// The 44-byte header of a file whose samples are followed by `extra` bytes of other chunks.
void add_riff_extra(wav_header& header, std::uint32_t extra);

}  // namespace orvix
