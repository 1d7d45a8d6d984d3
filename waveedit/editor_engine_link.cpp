#include "waveedit/editor_engine_link.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "platform/shared_memory.h"
#include "waveedit/edit_model.h"
#include "waveedit/mixdown.h"

namespace orvix {
namespace {

// The ring's mapping lives as long as the process.
platform::shared_memory& ring_block() {
    static platform::shared_memory block;
    return block;
}

std::int32_t load_word(std::uint8_t* at) {
    return std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(at)).load(std::memory_order_acquire);
}

// Mixes `bytes` / 4 frames and copies them into the ring at `offset`.
void mix_into_ring(std::int32_t offset, std::int32_t bytes) {
    const std::int32_t frames = bytes / 4;
    if (frames <= 0) return;
    static std::vector<std::int16_t> scratch;
    scratch.resize(2 * static_cast<std::size_t>(frames));
    mix_frames(scratch.data(), frames);
    // Copied bytewise: a consumed count that is no multiple of 4 leaves the offset unaligned.
    if (std::uint8_t* ring = editor_link().ring) std::memcpy(ring + offset, scratch.data(), frames * 4);
}

}  // namespace

editor_link_state& editor_link() {
    static editor_link_state state;
    return state;
}

int edit_memory_open() {
    auto& l = editor_link();
    platform::shared_memory& block = ring_block();
    block.release();
    l.ring = nullptr;
    // Create it, else open the one that is there.
    try {
        block = platform::shared_memory::create(edit_memory_name, edit_memory_size);
    } catch (const std::exception&) {
        try {
            block = platform::shared_memory::open(edit_memory_name, edit_memory_size);
        } catch (const std::exception&) {
            return 1;
        }
    }
    // A block smaller than the ring is no use.
    if (!block || block.size() < static_cast<std::size_t>(edit_memory_size)) {
        block.release();
        return 1;
    }
    l.ring = static_cast<std::uint8_t*>(block.data());
    return 0;
}

void edit_memory_write(std::int32_t n) {
    auto& l = editor_link();
    if (n <= 0) return;
    // The engine can never have taken more than the whole ring.
    n = std::min(n, edit_memory_size);
    const std::int32_t first = std::min(n, edit_memory_size - l.write_offset);
    mix_into_ring(l.write_offset, first);
    mix_into_ring(0, n - first);
    l.write_offset = (l.write_offset + n) % edit_memory_size;
}

void edit_ring_start(bool loop) {
    auto& ed = wave_editor();
    auto& l = editor_link();
    const std::int32_t length = ed.song_length_frames;
    // The marked range.
    if (ed.mark.range_marked()) {
        mix_start(bars_to_frames(ed.mark.start), bars_to_frames(ed.mark.end), loop, true);
    } else {
        // From the cursor when it lies in the song, else from the start.
        const std::int32_t c = ed.cursor.position < 0.0 ? -1 : bars_to_frames(ed.cursor.position);
        if (c >= 0 && c < length) {
            l.saved_cursor = ed.cursor.position;
            l.base_frame = c;
            mix_start(c, length, loop, false);
        } else {
            l.base_frame = 0;
            mix_start(0, length, loop, false);
        }
    }
    // The whole ring before the engine starts.
    l.write_offset = 0;
    edit_memory_write(edit_memory_size);
    l.wraps = 0;
    l.last_position = 0;
    l.last_consumed = 0;
    l.engine_width = KomGetBreite();
}

bool read_engine_counters(engine_counters& out) {
    auto* buffer = static_cast<std::uint8_t*>(KomGetPointer());
    if (!buffer) return false;
    out.position = load_word(buffer - 4);
    out.consumed = load_word(buffer - 8);
    return true;
}

void edit_ring_refill() {
    auto& l = editor_link();
    engine_counters e;
    if (!read_engine_counters(e)) return;
    l.busy = true;
    // Bytes played since the start.
    if (e.position < l.last_position) ++l.wraps;
    const std::int64_t played = static_cast<std::int64_t>(l.engine_width) * l.wraps + e.position;
    // Every byte taken is replaced (the count may wrap past 2^31 on a long playback).
    const auto taken = static_cast<std::int32_t>(static_cast<std::uint32_t>(e.consumed) -
                                                 static_cast<std::uint32_t>(l.last_consumed));
    if (taken > 0) edit_memory_write(taken);
    l.last_consumed = e.consumed;
    l.last_position = e.position;
    edit_play_cursor(played / 4);
    l.busy = false;
}

void edit_play_cursor(std::int64_t frames_played) {
    auto& ed = wave_editor();
    const auto& l = editor_link();
    const mixer_state& m = wave_mixer();
    if (!m.loop && frames_played >= m.range_length) return;
    std::int64_t frame = 0;
    if (m.from_mark) {
        frame = m.start_frame + (m.range_length > 0 ? frames_played % m.range_length : 0);
    } else if (ed.song_length_frames > 0) {
        frame = (l.base_frame + frames_played) % ed.song_length_frames;
    }
    // Redrawn only when it moves to another column.
    const double bars = frames_to_bars(frame);
    const auto& view = ed.view;
    if (!view.cursor_column_of || view.cursor_column_of(bars) == view.cursor_column_of(ed.cursor.position)) {
        ed.cursor.position = bars;
        return;
    }
    ed.cursor.shown = true;
    const int erased = view.erase_play_cursor ? view.erase_play_cursor() : -1;
    ed.cursor.position = bars;
    const int drawn = view.draw_play_cursor ? view.draw_play_cursor() : -1;
    if (view.show_column) {
        if (erased >= 0) view.show_column(erased);
        if (drawn >= 0) view.show_column(drawn);
    }
}

bool edit_view_throttle() {
    auto& l = editor_link();
    if (!editor_playing()) return false;
    if (l.busy) return true;
    const std::int64_t now = wave_clock_ms();
    if (now - l.last_view_update_ms < 200) return true;
    l.last_view_update_ms = now;
    return false;
}

void editor_init() {
    auto& ed = wave_editor();
    edit_memory_open();
    wave_make_silences();
    KomGetBreite();
    KomGetPointer();
    editor_link().last_view_update_ms = wave_clock_ms() - 10000;
    ed.mark.clear_marks();
    wave_set_play_position(0.0, true);
    ed.loaded = false;
}

namespace {

void start_playing(bool loop) {
    auto& ed = wave_editor();
    if (!ed.loaded) return;
    // After Remix the song has no segment: there is nothing to play.
    if (!ed.current_song || ed.current_song->track_count() == 0 || ed.current_song->track(0).segment_count() == 0)
        return;
    if (editor_playing()) wave_stop();
    edit_ring_start(loop);
    send_editor_job(editor_link().effects ? "play_editor_fx" : "play_editor");
    editor_link().play_requested = true;
}

}  // namespace

void wave_play() { start_playing(false); }
void wave_play_loop() { start_playing(true); }

void wave_stop() {
    auto& ed = wave_editor();
    auto& l = editor_link();
    mixer_state& m = wave_mixer();
    send_editor_job("stop");
    // Back to the mark's start, or to where playback began from the cursor.
    if (ed.view.erase_play_cursor_shown) ed.view.erase_play_cursor_shown(true);
    if (m.from_mark) {
        wave_set_play_position(ed.mark.start, false);
    } else {
        ed.cursor.position = l.saved_cursor;
        if (ed.view.draw_play_cursor_shown) ed.view.draw_play_cursor_shown(true);
    }
    m.draining = false;
    m.playing = false;
    l.play_requested = false;
}

void wave_toggle_effects() {
    auto& l = editor_link();
    l.effects = !l.effects;
    send_editor_audio_job(l.effects ? "editor_fx_on" : "editor_fx_off");
}

bool editor_playing() {
    const mixer_state& m = wave_mixer();
    return m.playing || m.draining;
}

bool editor_play_requested() { return editor_link().play_requested; }
bool editor_effects_on() { return editor_link().effects; }

void send_editor_job(const std::string& verb) {
    send_engine_job(engine_job(verb).line("dummy").line("dummy"));
}

void send_editor_audio_job(const std::string& verb) {
    send_engine_job(engine_job("audio").line(verb).line("dummy"));
}

void send_editor_file_job(const std::string& verb, const std::string& path) {
    // A path holding a line break would add job lines: such a job is refused, not sent.
    send_engine_job(engine_job(verb).line(path).line("dummy"));
}

}  // namespace orvix
