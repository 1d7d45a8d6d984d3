#pragma once
// The editor's link to the engine: it mixes the song into the shared-memory ring
// "ZUN_EDIT_MEMORY" that the engine plays, refills exactly the bytes the engine reports taken,
// moves the play cursor after the engine, and sends the editor's jobs.
//
// Everything here runs on the main thread. The engine reads the ring concurrently; the program
// writes only bytes the engine has taken, so at most one ring is ahead of it. No lock is taken.
#include <cstdint>
#include <string>

namespace orvix {

constexpr const char* edit_memory_name = "ZUN_EDIT_MEMORY";
constexpr std::int32_t edit_memory_size = 282240;  // 70560 stereo frames, 1.6 s

struct editor_link_state {
    std::uint8_t* ring = nullptr;  // null while no ring is mapped
    std::int32_t write_offset = 0;
    std::int32_t engine_width = 0;  // bytes of the engine's buffer
    std::int32_t wraps = 0;
    std::int32_t last_position = 0;
    std::int32_t last_consumed = 0;
    bool busy = false;
    std::int32_t base_frame = 0;  // the cursor frame playback started from
    double saved_cursor = 0.0;    // bars; where playback last started from the cursor
    bool effects = false;
    bool play_requested = false;
    std::int64_t last_view_update_ms = 0;
};

editor_link_state& editor_link();

// 0 on success, 1 when the ring can be neither created nor opened.
int edit_memory_open();
// Mixes n / 4 frames into the ring at the write offset, wrapping at its end.
void edit_memory_write(std::int32_t n);
void edit_ring_start(bool loop);
// One timer step while playing or draining.
void edit_ring_refill();
void edit_play_cursor(std::int64_t frames_played);
// True when the view should skip an update.
bool edit_view_throttle();
// Once, at the editor's first view update.
void editor_init();

void wave_play();
void wave_play_loop();
void wave_stop();
void wave_toggle_effects();

// The mixer's playing or draining flag.
bool editor_playing();
bool editor_play_requested();
bool editor_effects_on();

// The editor's jobs: "command", verb, "dummy", "dummy"; the audio job puts "audio" before the
// verb; the file job puts the path in place of the first "dummy".
void send_editor_job(const std::string& verb);
void send_editor_audio_job(const std::string& verb);
void send_editor_file_job(const std::string& verb, const std::string& path);

// The engine's two words before its buffer (from KomGetPointer).
struct engine_counters {
    std::int32_t position = 0;  // bytes into the engine's buffer
    std::int32_t consumed = 0;  // bytes taken from the ring since playback started
};
bool read_engine_counters(engine_counters& out);

}  // namespace orvix
