#pragma once
// Writing decoded sound: 16-bit PCM WAV files and MP3 files (libmp3lame). Files appear whole:
// they are written beside the target and renamed into place at the end. A song's tags go
// with it: ID3v1/ID3v2 in an MP3 file, a LIST/INFO chunk in a WAV file.
#include <cstdint>
#include <memory>
#include <string>

#include "audio/mp3_format.h"

namespace technik {

// What a song file says about itself, as UTF-8.
struct song_tags {
    std::string title, artist, album, year, comment, genre, track;
    // The source's whole ID3v2 tag as it was in the file (every frame, pictures included):
    // an MP3 file gets it back unchanged, a WAV file keeps it as its "id3 " chunk.
    std::string id3v2;
    bool empty() const {
        return title.empty() && artist.empty() && album.empty() && year.empty() && comment.empty() && genre.empty() &&
               track.empty() && id3v2.empty();
    }
};

// The LIST/INFO chunk (and "id3 " chunk) of a WAV file, else the ID3v2 (or ID3v1) tag of an
// MP3 file; empty when the file has none or cannot be read.
song_tags read_song_tags(const std::string& native_path);

struct mp3_settings {
    int bitrate = 128;    // kbit/s; with an average bit rate, the one aimed at
    bool fast = false;    // the encoder's quick mode instead of its default quality
    // "stereo", "joint", "dual" or "mono"; empty: the encoder chooses.
    std::string mode;
    // The file's sample rate; 0: the encoder chooses one for the bit rate. With a rate the
    // bit rate becomes the lowest one its MPEG version has that is no lower.
    int rate = 0;
    mp3_rate_kind kind = mp3_rate_kind::constant;
    int vbr_quality = 4;  // 0 (best) to 9, for a variable bit rate
};

// Settings that encode a new version of a song as the song was: its sample rate and channel
// mode, and its kind of bit rate at a rate or quality no lower.
mp3_settings mp3_settings_like(const mp3_format& song, bool fast);

class audio_writer {
public:
    virtual ~audio_writer() = default;
    virtual bool write(const std::int16_t* samples, std::size_t frames) = 0;
    // Finishes the file and puts it in place; false (and no file) when anything failed.
    virtual bool finish() = 0;
};

// For a native target path; null when the file cannot be created. A writer dropped without
// finish() leaves nothing behind.
// The MP3 writer puts the encoder's delay and padding into the file's LAME tag, so a decoder
// that honours it gives back exactly the frames written.
std::unique_ptr<audio_writer> make_wave_writer(const std::string& native_path, int rate, int channels,
                                               const song_tags& tags = {});
std::unique_ptr<audio_writer> make_mp3_writer(const std::string& native_path, int rate, int channels,
                                              const mp3_settings& settings, const song_tags& tags = {});

}  // namespace technik
