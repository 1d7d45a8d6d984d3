#pragma once
// Writes an AVI film: uncompressed 24-bit frames, optionally 16-bit PCM sound interleaved
// with them, the song's title in an INFO list, and the index. The file is written under a
// temporary name and renamed into place when it is complete.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace animation {

struct avi_format {
    int width = 320;
    int height = 200;
    int frames_per_second = 25;
    bool sound = false;
    int rate = 44100;
    int channels = 2;
    std::string title;
};

class avi_writer {
public:
    avi_writer() = default;
    avi_writer(const avi_writer&) = delete;
    avi_writer& operator=(const avi_writer&) = delete;
    ~avi_writer();

    // False when the size is unusable or the file cannot be made.
    bool open(const std::string& native_path, const avi_format& format);
    // One frame: rows of 24-bit pixels (blue, green, red) top row first, `stride` bytes apart.
    bool add_frame(const std::uint8_t* pixels, int stride);
    // Interleaved 16-bit samples of the format's channels.
    bool add_sound(const std::int16_t* samples, std::size_t frames);
    // Writes the index and the final sizes and puts the file in place; false on any error
    // (the partial file is then removed).
    bool close();
    // Stops without a file.
    void discard();

    int frames() const { return frames_; }

private:
    struct index_entry {
        char id[4];
        std::uint32_t offset, size;
    };
    void chunk(const char id[4], const void* data, std::uint32_t size);
    void write_headers();

    platform::pending_file place_;
    std::ofstream file_;
    avi_format format_;
    std::vector<index_entry> index_;
    std::streamoff movi_at_ = 0;  // position of the "movi" fourcc
    int frames_ = 0;
    std::uint64_t sound_frames_ = 0;
    std::uint32_t largest_chunk_ = 0;
    bool open_ = false;
};

}  // namespace animation
