#pragma once
// The mixer: track 0 of the current song as 16-bit stereo frames at 44100 Hz. Each sample
// frame is scaled by the volume envelope (its initial value is unity) and the segment's gain,
// panned by the pan envelope and saturated to 16 bits. One process-wide mixer feeds the
// engine's ring and renders WAV files in turn.
#include <cstdint>
#include <string>

namespace orvix {

// The state of one envelope line at the mixer's position.
struct mix_cursor {
    std::int32_t before_index = 0;
    float before_value = 0.0f;
    float before_time = 0.0f;  // bars
    std::int32_t before_frame = 0;
    std::int32_t after_index = 0;
    float after_value = 0.0f;
    float after_time = 0.0f;  // bars
    std::int32_t after_frame = -1;
    std::int32_t track = 0;
    std::int32_t line = 0;  // 0 volume, 1 pan
    float slope = 0.0f;     // per frame
};

struct mix_segment_cursor {
    std::int32_t index = 0;     // segment of track 0
    std::int32_t position = 0;  // song frame of the next output frame
};

struct mixer_state {
    mix_segment_cursor segment;
    mix_cursor volume;
    mix_cursor pan;
    mix_segment_cursor saved_segment;
    mix_cursor saved_volume;
    mix_cursor saved_pan;
    std::int32_t start_frame = 0;
    std::int32_t end_frame = 0;
    std::int32_t range_length = 0;
    bool loop = false;
    bool from_mark = false;
    bool playing = false;
    bool draining = false;
    std::int32_t drained_frames = 0;
};

constexpr std::int32_t drain_limit_frames = 105840;  // 2.4 s of silence after the end
constexpr std::int32_t render_block_frames = 10000;

mixer_state& wave_mixer();

// Envelope value of a line at a song frame, moving the cursor on when the frame passed its
// next point.
float mix_cursor_value(mix_cursor& cursor, std::int32_t frame);

void mix_start(std::int32_t start_frame, std::int32_t end_frame, bool loop, bool from_mark);
// Writes n stereo frames (2 × n samples) into buffer; returns 0.
int mix_frames(std::int16_t* buffer, std::int32_t n);
void mix_restart(bool from_mark);
// Writes a WAV file of count frames from first_frame, the raw `chunks` after the samples;
// false when the file could not be made, with the cause in errno.
bool render_wav(const std::string& path, std::int32_t first_frame, std::int32_t count,
                const std::string& chunks = "");
// Renders the whole song or the marked range; with the engine's effects on, asks the engine
// to apply them to the file. 0, or the errno of a file that could not be written (ENOMEM when
// memory ran out); the file is then as it was.
// A whole save of a WAV song in its own form (wave_splice.h) with the effects on goes in two
// steps: this renders the mix into a work file beside the song and asks the engine to apply
// them there; once the engine is done, wave_finish_save writes the song from it.
int wave_save(const std::string& path, bool whole);
// 0 when no save waits for the engine, else as wave_save; the work file goes either way.
int wave_finish_save();
// The waiting save given up: its work file removed, the song's file as it was.
void wave_drop_save();

}  // namespace orvix
