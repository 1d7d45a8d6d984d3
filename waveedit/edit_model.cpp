/*
 * Keeps the wave editor's model: conversions between frames, seconds and bars, the sample,
 * segment, line, track and song records, the sample pool, and the one editor state that
 * wave_editor() returns. A load resets the song, reads the file into the pool, lays one segment
 * over it, then marks the song saved and takes its source file and sample. wave_rest_on_file puts
 * a new sound under the loaded song and restores the song as it was when the file cannot be read.
 * forget_samples decides which pooled samples stay: it keeps those named by the current song, an
 * extra song, the segment clipboard and the undo slots, and re-reads any the current song plays.
 * Revision numbers come from last_revision; wave_mark_saved records the current song's number, and
 * wave_song_changed compares the two.
 */
#include "waveedit/edit_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/random_generator.h"
#include "waveedit/wave_file.h"
#include "waveedit/wave_splice.h"
#include "waveedit/work_files.h"

namespace orvix {

// ---- time units ---------------------------------------------------------------------------

double frames_to_seconds(std::int64_t frames) { return static_cast<double>(frames) / frames_per_second; }

// The int32 result holds values up to about 48,695 seconds. For example, 1.5 s gives 66150 frames.
std::int32_t seconds_to_frames(double seconds) {
    return static_cast<std::int32_t>(std::round(seconds * frames_per_second));
}

// A bar is 4 beats, so at 140 bpm it lasts 240/140, about 1.714 s. One second is therefore about
// 0.583 bars.
double seconds_to_bars(double seconds) { return seconds * wave_tempo / 240.0; }
double bars_to_seconds(double bars) { return bars * 240.0 / wave_tempo; }
double frames_to_bars(std::int64_t frames) { return seconds_to_bars(frames_to_seconds(frames)); }
std::int32_t bars_to_frames(double bars) { return seconds_to_frames(bars_to_seconds(bars)); }
// Rounds to a whole frame and back. For example, 1 bar is exactly 75600 frames and stays 1, while
// 0.00001 bars (0.756 frames) becomes 1 frame, about 0.0000132 bars.
double snap_bars(double bars) { return frames_to_bars(bars_to_frames(bars)); }
double snap_seconds(double seconds) { return frames_to_seconds(seconds_to_frames(seconds)); }

// ---- records ------------------------------------------------------------------------------

std::span<const std::int16_t> wave_sample::values() const {
    // With no file, the values come from the sample's own buffer. Otherwise frames × channels
    // 16-bit values are read straight from the file's bytes, starting at file_offset.
    if (!file) return {data.data(), data.size()};
    const auto count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    return {reinterpret_cast<const std::int16_t*>(file->data() + file_offset), count};
}

const std::int16_t* wave_sample::frame_pointer(std::int64_t frame) const {
    if (frame < 0 || frame >= frames) return nullptr;
    const std::size_t at = static_cast<std::size_t>(frame) * channels;
    const std::span<const std::int16_t> all = values();
    // The frame's whole group of channel values must lie inside values(). With 2 channels, frame 3
    // starts at value 6 and needs at least 8 values, else the result is null.
    return at + channels <= all.size() ? all.data() + at : nullptr;
}

// start comes out in bars, while length, offset and rest come out in seconds.
void wave_segment::derive_times() {
    start = frames_to_bars(start_frame);
    length = frames_to_seconds(length_frames);
    offset = frames_to_seconds(offset_frames);
    rest = frames_to_seconds(rest_frames);
}

wave_line wave_line::make(float initial) {
    wave_line line;
    // The ends at -1000 and 10000 bars lie outside the song's times, so the line has a level
    // before and after every point put between them.
    line.points = {{first_time, initial}, {last_time, initial}};
    return line;
}

// The sort is stable, so points with equal times keep the order they were added in. Two points at
// one time make a jump in the level.
void wave_line::add_point(wave_line_point p) {
    points.push_back(p);
    sort();
}

// The caller must call sort() after a batch of appends.
void wave_line::append_point(wave_line_point p) { points.push_back(p); }

void wave_line::sort() {
    std::stable_sort(points.begin(), points.end(),
                     [](const wave_line_point& a, const wave_line_point& b) { return a.time < b.time; });
}

// An index out of range does nothing; the same holds for erase_segment and erase_track.
void wave_line::erase_point(int index) {
    if (index >= 0 && index < point_count()) points.erase(points.begin() + index);
}

wave_track wave_track::make() {
    wave_track track;
    track.lines = {wave_line::make(volume_initial), wave_line::make(pan_initial)};
    return track;
}

void wave_track::erase_segment(int index) {
    if (index >= 0 && index < segment_count()) segments.erase(segments.begin() + index);
}

void wave_track::add_segment(const wave_segment& s) {
    segments.push_back(s);
    sort_segments();
}

// Sorts by the derived start in bars, not by start_frame. Segments that start together keep their
// order.
void wave_track::sort_segments() {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const wave_segment& a, const wave_segment& b) { return a.start < b.start; });
}

std::unique_ptr<wave_song> wave_song::make_new() {
    auto song = make_empty();
    song->add_track();
    return song;
}

std::unique_ptr<wave_song> wave_song::make_empty() { return std::make_unique<wave_song>(); }

void wave_song::add_track() { tracks.push_back(wave_track::make()); }

void wave_song::erase_track(int index) {
    if (index >= 0 && index < track_count()) tracks.erase(tracks.begin() + index);
}

void wave_song::clear_tracks() { tracks.clear(); }

// Only adds default tracks, never removes any.
void wave_song::ensure_tracks(int n) {
    while (track_count() < n) add_track();
}

// ---- the sample pool ----------------------------------------------------------------------

wave_sample* wave_sample_pool::find(const std::string& name) {
    // A linear search with exact comparison, which returns the first match.
    for (auto& s : samples_) {
        if (s->name == name) return s.get();
    }
    return nullptr;
}

wave_sample* wave_sample_pool::find_or_load(const std::string& name) {
    if (wave_sample* s = find(name)) return s;
    return load(name);
}

// channels is set to 1 before read_wav_data. When the read fails, the pool is left unchanged.
wave_sample* wave_sample_pool::load(const std::string& path) {
    wave_sample sample;
    sample.channels = 1;
    if (!read_wav_data(sample, path)) return nullptr;
    sample.name = path;
    // The name takes the first free number from 2 upward. For example, with "a.wav" and "a.wav #2"
    // pooled, the new sample is named "a.wav #3".
    for (int n = 2; find(sample.name); ++n) sample.name = path + " #" + std::to_string(n);
    return add(std::move(sample));
}

// Each sample lives in its own unique_ptr, so the returned pointer stays valid until retain or
// clear releases it.
wave_sample* wave_sample_pool::add(wave_sample sample) {
    samples_.push_back(std::make_unique<wave_sample>(std::move(sample)));
    return samples_.back().get();
}

void wave_sample_pool::clear() { samples_.clear(); }

void wave_sample_pool::retain(const std::vector<std::string>& kept) {
    std::erase_if(samples_, [&](const std::unique_ptr<wave_sample>& s) {
        return std::find(kept.begin(), kept.end(), s->name) == kept.end();
    });
}

// ---- the editor state ----------------------------------------------------------------------

namespace {

std::int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void forget_samples(const std::unique_ptr<wave_song>& also);

}  // namespace

// A function-local static, built on the first call and shared by every caller.
wave_editor_state& wave_editor() {
    static wave_editor_state state;
    return state;
}

// Counts from clock_start_ms, which wave_state_reset sets.
std::int64_t wave_clock_ms() { return steady_ms() - wave_editor().clock_start_ms; }

// The program's generator: the editor's patterns were made with its sequence.
int wave_rand() { return program_random().next(); }

void wave_srand(unsigned seed) { program_random().seed(seed); }

// For example, r = 16384 and n = 10 give 5.0002, truncated to 5.
int random_upto_value(int r, int n) { return static_cast<int>(static_cast<double>(r) / 32767.0 * n); }

int random_upto(int n) { return random_upto_value(wave_rand(), n); }

// ---- model builders -----------------------------------------------------------------------

void wave_make_silences() {
    auto& pool = wave_editor().pool;
    for (int channels : {1, 2}) {
        wave_sample s;
        s.name = channels == 1 ? "silence_mono" : "silence_stereo";
        // Kept through a reset when a copy or an undo step plays them.
        if (pool.find(s.name)) continue;
        s.channels = channels;
        // This is one second at 2 bytes per value. Stereo gets 176400 bytes, which is 88200 zero
        // values or 44100 frames.
        s.size = 88200 * channels;
        s.data.assign(s.size / 2, 0);
        s.seconds = 1.0f;
        s.frames = frames_per_second;
        pool.add(std::move(s));
    }
}

bool wave_is_silence(const std::string& sample_name) {
    return sample_name == "silence_mono" || sample_name == "silence_stereo";
}

bool wave_add_sample_segment(const std::string& name, int track) {
    auto& ed = wave_editor();
    // The sample, found or read.
    wave_sample* sample = ed.pool.find_or_load(name);
    // Without a sample or a song, nothing changes.
    if (!sample || !ed.current_song) return false;
    // A segment over the whole sample at bar 0.
    wave_segment seg;
    seg.sample_name = name;
    // snap_bars(0.0) is 0, so the segment starts at frame 0 with no offset or rest and covers all
    // of the sample's frames.
    seg.start_frame = bars_to_frames(snap_bars(0.0));
    seg.length_frames = sample->frames;
    seg.derive_times();
    // Into the track, sorted.
    ed.current_song->ensure_tracks(track + 1);
    ed.current_song->track(track).add_segment(seg);
    return true;
}

bool wave_load_file(const std::string& given) {
    auto& ed = wave_editor();
    // The reset runs before the read, so the old song's samples are released before the new one is
    // loaded.
    wave_reset_song(0);
    ed.kept_chunks.clear();
    const std::string path = wave_take_work_file(given);
    // Read afresh: a sample kept under this name holds what the file held when it was read.
    const wave_sample* sample = ed.pool.load(path);
    // On failure the fresh sample is named by no current song, so the cleanup releases it unless
    // the clipboard or an undo step names it.
    if (!sample || !wave_add_sample_segment(sample->name, 0)) {
        ed.loaded = false;
        wave_forget_unused_samples();
        return false;
    }
    // This must come before wave_update_length, which returns early while loaded is false.
    ed.loaded = true;
    wave_mark_saved();
    ed.kept_chunks = read_kept_chunks(path);
    ed.current_song->source_sample = sample->name;
    ed.current_song->source_file = wave_source_file::open(path);
    wave_take_song_source();
    wave_update_length();
    ed.mark.clear_marks();
    wave_set_play_position(0.0, true);
    if (ed.view.redraw_view_from_start) ed.view.redraw_view_from_start();
    return true;
}

bool wave_rest_on_file(const std::string& given) {
    auto& ed = wave_editor();
    if (!ed.loaded || !ed.current_song) return false;
    // The view's peaks point into the sample the song leaves.
    if (ed.view.clear_peak_cache) ed.view.clear_peak_cache();
    wave_song& song = *ed.current_song;
    // The sound the song leaves goes before the new one is read, when only the undo steps or
    // the clipboard play it and its file is kept: two long songs converted at once would
    // need twice the memory.
    const auto edited = std::make_unique<wave_song>(song);
    song.clear_tracks();
    song.source_sample.clear();
    forget_samples(edited);
    const std::string path = wave_take_work_file(given);
    // Read afresh, under a name of its own while the song's sample is kept under this one.
    const wave_sample* sample = ed.pool.load(path);
    if (!sample || sample->frames <= 0) {
        // The old song is restored, and the cleanup reads back any of its samples that were
        // released.
        song = *edited;
        wave_forget_unused_samples();
        return false;
    }
    const std::string name = sample->name;
    // Cannot fail here: the sample was just pooled and the song exists.
    wave_add_sample_segment(name, 0);
    song.source_sample = name;
    song.source_file = wave_source_file::open(path);
    wave_take_song_source();
    ed.kept_chunks = read_kept_chunks(path);
    wave_forget_unused_samples();
    // The saved version may be a little shorter than the edited song (an MP3's frames).
    wave_update_length();
    // Clamps the mark and cursor to the new length. For example, with a length of 9.98 bars, a
    // mark end of 10.0 becomes 9.98.
    ed.mark.start = std::min(ed.mark.start, ed.song_length_bars);
    ed.mark.end = std::min(ed.mark.end, ed.song_length_bars);
    ed.cursor.position = std::min(ed.cursor.position, ed.song_length_bars);
    wave_mark_saved();
    return true;
}

void wave_take_song_source() {
    auto& ed = wave_editor();
    // With no source sample, the previous song_file and song_sample stay.
    if (!ed.current_song || ed.current_song->source_sample.empty()) return;
    ed.song_file = ed.current_song->source_file;
    ed.song_sample = ed.current_song->source_sample;
}

void wave_reset_song(int track) {
    auto& ed = wave_editor();
    // The view's peaks point into the samples.
    if (ed.view.clear_peak_cache) ed.view.clear_peak_cache();
    // The song's samples go, but for those a copy or an undo step still plays.
    ed.current_song.reset();
    ed.song_file.reset();
    ed.song_sample.clear();
    wave_forget_unused_samples();
    // A new song.
    ed.current_song = wave_song::make_new();
}

namespace {

// The samples the song plays, and the one a save copies from.
void add_sample_names(const std::unique_ptr<wave_song>& song, std::vector<std::string>& names) {
    // Names are pushed once per segment; distinct removes the repeats.
    if (!song) return;
    for (const auto& track : song->tracks)
        for (const auto& segment : track.segments) names.push_back(segment.sample_name);
    if (!song->source_sample.empty()) names.push_back(song->source_sample);
}

// wave_forget_unused_samples, the files of `also` kept as well.
// Each name once, sorted: the songs name a sample per segment.
void distinct(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

void forget_samples(const std::unique_ptr<wave_song>& also) {
    auto& ed = wave_editor();
    std::vector<std::string> played;
    add_sample_names(ed.current_song, played);
    std::vector<std::string> used = played;
    add_sample_names(also, used);
    add_sample_names(ed.work_song, used);
    for (const auto& slot : ed.undo_slots) add_sample_names(slot, used);
    // Both lists must be sorted: the binary_search below relies on it.
    distinct(played);
    distinct(used);
    // A sound in a file the editor keeps is read again when it is played: until then only the
    // song's own is held, so that a long song converted from another form is held once.
    std::vector<std::string> held;
    for (const std::string& name : used) {
        // A sample is held when it does not lie in a taken file or when the current song plays it.
        if (!wave_took_file(name) || std::binary_search(played.begin(), played.end(), name)) held.push_back(name);
    }
    ed.pool.retain(held);
    // Remakes the silences if retain dropped them.
    wave_make_silences();
    // Re-reads played samples that an earlier cleanup released.
    for (const std::string& name : played) ed.pool.find_or_load(name);
    wave_remove_taken_files(used);
}

}  // namespace

void wave_forget_unused_samples() { forget_samples(nullptr); }

void wave_mark_saved() {
    auto& ed = wave_editor();
    // With no song, the saved revision is 0.
    ed.saved_revision = ed.current_song ? ed.current_song->revision : 0;
}

void wave_mark_changed() {
    auto& ed = wave_editor();
    // Each change takes a number never handed out before. For example, saved at 4, a change gives
    // 5, and an Undo puts back the copy holding 4, so wave_song_changed is false again.
    if (ed.current_song) ed.current_song->revision = ++ed.last_revision;
}

bool wave_song_changed() {
    const auto& ed = wave_editor();
    return ed.loaded && ed.current_song && ed.current_song->revision != ed.saved_revision;
}

std::unique_ptr<wave_song> wave_remix(std::unique_ptr<wave_song> song) {
    if (song) song->clear_tracks();
    song.reset();
    // Reseeds from a draw between 0 and 32000, then returns a fresh one-track song.
    wave_srand(static_cast<unsigned>(random_upto(32000)));
    return wave_song::make_new();
}

std::int32_t wave_song_extent(const wave_song& song) {
    bool any = false;
    std::int32_t first = 0, last = 0;
    // For each track, the span runs from its first segment's start to its last segment's end, and
    // the result measures from the earliest start. For example, segments from frame 1000 to frame
    // 5000 give 4000.
    for (const auto& t : song.tracks) {
        if (t.segments.empty()) continue;
        const std::int32_t s = t.segments.front().start_frame;
        const std::int32_t e = t.segments.back().end_frame();
        first = any ? std::min(first, s) : s;
        last = any ? std::max(last, e) : e;
        any = true;
    }
    return any ? last - first : 0;
}

void wave_update_length() {
    auto& ed = wave_editor();
    if (!ed.loaded || !ed.current_song) return;
    ed.song_length_frames = wave_song_extent(*ed.current_song);
    ed.song_length_bars = frames_to_bars(ed.song_length_frames);
    // Stereo is assumed unless track 0's first segment names a sample, which may be read here,
    // that has one channel.
    ed.stereo = true;
    if (ed.current_song->track_count() > 0 && ed.current_song->track(0).segment_count() > 0) {
        const wave_sample* s = ed.pool.find_or_load(ed.current_song->track(0).segment(0).sample_name);
        ed.stereo = s ? s->channels > 1 : true;
    }
    if (ed.view.set_song_length_bars) ed.view.set_song_length_bars(ed.song_length_bars);
}

void wave_randomize_switches() {
    for (auto& track : wave_editor().track_switches) {
        for (auto& row : track) {
            // Each switch takes the low bit of one draw, 100 × 5 × 5 = 2500 draws in a fixed
            // order.
            for (auto& b : row) b = (wave_rand() & 1) ? 1 : 0;
        }
    }
}

void wave_state_reset() {
    auto& ed = wave_editor();
    if (ed.view.reset_row_layout) ed.view.reset_row_layout(selected_line_entries);
    ed.selected_line.fill(0);
    ed.mark.first_line = -1.0f;
    wave_randomize_switches();
    // wave_clock_ms restarts from 0 here.
    ed.clock_start_ms = steady_ms();
}

void wave_setup_songs() {
    auto& ed = wave_editor();
    ed.work_song = wave_song::make_empty();
    ed.clipboard_song = wave_song::make_empty();
    // Each of the 11 slots holds an empty song rather than null.
    for (auto& slot : ed.undo_slots) slot = wave_song::make_empty();
}

bool wave_check_tiling() {
    const auto& ed = wave_editor();
    if (!ed.current_song || ed.current_song->track_count() == 0) return true;
    bool ok = true;
    std::int32_t expected = 0;
    // Only track 0 is checked: the first segment must start at frame 0 and each next one where the
    // previous ended. For example, 0–100 and 100–250 pass, but a segment at 260 prints the
    // message. The loop goes on, so every break is printed.
    for (const auto& seg : ed.current_song->track(0).segments) {
        if (seg.start_frame != expected) {
            std::fputs("fehler!!!!!!!\n", stdout);
            std::fflush(stdout);
            ok = false;
        }
        expected = seg.end_frame();
    }
    return ok;
}

void wave_set_play_position(double bars, bool shown) {
    auto& ed = wave_editor();
    ed.cursor.position = bars;
    ed.cursor.shown = shown;
    // The view forgets its drawn column, so the next draw does not erase a cursor at the old
    // place.
    if (ed.view.forget_drawn_cursor) ed.view.forget_drawn_cursor();
}

void wave_draw_text(int x, int y, const std::string& text) {
    if (const auto& f = wave_editor().view.draw_text) f(x, y, text);
}

void wave_blit(int x, int y, int width, int height) {
    // For example, (10, 20, 300, 200) becomes (-140, -20, 450, 240).
    if (const auto& f = wave_editor().view.blit) f(x - header_width, y - ruler_height, width + header_width, height + ruler_height);
}

}  // namespace orvix
