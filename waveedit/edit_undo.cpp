// Undo: a ring of 11 song snapshots. Every edit pushes the song as it was before the edit;
// Undo puts the newest back once.
#include <stdexcept>

#include "waveedit/edit_operations.h"
#include "waveedit/edit_view_link.h"
#include "waveedit/marked_range.h"

namespace orvix {

wave_undo_ring& wave_undo_state() {
    static wave_undo_ring ring;
    return ring;
}

void wave_undo_reset() {
    wave_undo_state() = wave_undo_ring{};
    // The songs kept for Undo go too, and with them the samples only they still play.
    for (auto& slot : wave_editor().undo_slots) slot = wave_song::make_empty();
}

namespace {

wave_song& slot(int index) {
    auto& s = wave_editor().undo_slots[index % undo_slot_count];
    if (!s) s = wave_song::make_empty();
    return *s;
}

}  // namespace

void wave_undo_push() {
    auto& ring = wave_undo_state();
    auto& ed = wave_editor();
    // A free slot after the newest, or the oldest one when the ring is full.
    int index;
    if (ring.count < undo_slot_count) {
        index = (ring.first + ring.count) % undo_slot_count;
        ++ring.count;
    } else {
        index = ring.first;
        ++ring.first;
    }
    // The current song goes there.
    slot(index) = ed.current_song ? *ed.current_song : wave_song{};
    ring.first %= undo_slot_count;
    ring.last_was_undo = false;
}

void wave_undo_pop() {
    auto& ring = wave_undo_state();
    auto& ed = wave_editor();
    // The first undo after edits keeps the current song in the ring, uncounted.
    if (!ring.last_was_undo) {
        wave_undo_push();
        --ring.count;
    }
    // The newest snapshot becomes the song.
    if (ring.count > 0) {
        --ring.count;
        const wave_song& snapshot = slot(ring.first + ring.count);
        if (ed.current_song) *ed.current_song = snapshot;
        else ed.current_song = std::make_unique<wave_song>(snapshot);
    }
    ring.last_was_undo = true;
}

void wave_snapshot() {
    auto& ring = wave_undo_state();
    wave_undo_push();
    ring.saved_view = edit_view::range();
    ring.saved_mark = wave_editor().mark;
    ring.available = true;
    wave_mark_changed();
}

void wave_undo() {
    auto& ring = wave_undo_state();
    if (wave_editor_playing() || !ring.available) return;
    auto& ed = wave_editor();
    // The song before the last edit comes back with its revision: unchanged when its file
    // holds it.
    wave_undo_pop();
    // The sound it plays is read again when it was let go (see wave_forget_unused_samples).
    wave_forget_unused_samples();
    // A save copies from the sound that song rests on, also when a save since put another
    // under the song after it.
    wave_take_song_source();
    if (ed.current_song && ed.current_song->track_count() > 0) {
        for (auto& s : ed.current_song->track(0).segments) s.clear_marked();
    }
    wave_update_length();
    ed.mark = ring.saved_mark;
    edit_view::redraw_at(ring.saved_view, true);
    ring.available = false;
}

void wave_check_result_length(const std::string& operation) {
    if (!wave_tracks_marked()) return;
    const auto& ed = wave_editor();
    const std::int32_t length = ed.song_length_frames;
    const std::int32_t marked = bars_to_frames(ed.mark.end - ed.mark.start);
    std::int64_t result = 0;
    if (operation == "cut") {
        result = std::int64_t{length} - marked;
    } else if (operation == "trim") {
        result = marked;
    } else if (operation == "paste") {
        const std::int32_t clip = ed.work_song ? wave_song_extent(*ed.work_song) : 0;
        result = std::int64_t{length} - marked + clip;
    } else {
        return;
    }
    if (operation == "cut" && result == 0) throw wave_error_empty;
    if (result < wave_min_result_frames) throw wave_error_short;
}

}  // namespace orvix
