#pragma once
// The wave editor's model: the sample pool, the song of tracks, segments and envelope lines,
// and the one process-wide editor state around them.
//
// All audio is 16-bit signed PCM at 44100 frames per second, one or two channels. Positions
// are held in frames (1/44100 s), seconds or bars (4 beats at a fixed 140 beats per minute).
// Frame fields of a segment are authoritative; its floating fields follow them.
//
// Everything here runs on the main thread.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/file_view.h"
#include "waveedit/sample_values.h"

namespace orvix {

// ---- time units ---------------------------------------------------------------------------

constexpr int frames_per_second = 44100;
constexpr double wave_tempo = 140.0;  // beats per minute; nothing changes it

double frames_to_seconds(std::int64_t frames);
// Rounded half away from zero.
std::int32_t seconds_to_frames(double seconds);
double seconds_to_bars(double seconds);
double bars_to_seconds(double bars);
double frames_to_bars(std::int64_t frames);
std::int32_t bars_to_frames(double bars);
// A bar or second value moved onto the nearest frame.
double snap_bars(double bars);
double snap_seconds(double seconds);

// ---- records ------------------------------------------------------------------------------

class wave_source_file;

struct wave_sample {
    std::string name;                 // the WAV file's path, or a built-in's name; the pool's key
    sample_values data;               // channels interleaved, when the sample holds them itself
    // Else the file they lie in, from byte file_offset: a plain WAV file is read in place.
    std::shared_ptr<const platform::file_view> file;
    std::size_t file_offset = 0;
    std::int32_t size = 0;            // bytes of data
    float seconds = 0.0f;             // size / 88200 / channels
    std::int32_t channels = 1;        // 1 or 2
    std::int32_t frames = 0;          // size / 2 / channels

    // Every value, channels interleaved, wherever they lie.
    std::span<const std::int16_t> values() const;
    // The samples of frame `frame` (channels values), or null outside the data.
    const std::int16_t* frame_pointer(std::int64_t frame) const;
};

struct wave_segment {
    static constexpr std::uint32_t marked_bit = 1u << 0;
    static constexpr std::uint32_t redraw_bit = 1u << 3;
    // Put there by a paste (splits keep it): a change whatever sound it plays, until a save
    // makes the saved song the one the edits rest on.
    static constexpr std::uint32_t pasted_bit = 1u << 4;

    std::string sample_name;
    double start = 0.0;   // bars, from start_frame
    double length = 0.0;  // seconds, from length_frames
    double offset = 0.0;  // seconds, from offset_frames
    double rest = 0.0;    // seconds, from rest_frames
    std::int32_t length_frames = 0;
    std::int32_t offset_frames = 0;
    std::int32_t rest_frames = 0;
    std::int32_t start_frame = 0;
    std::uint32_t flags = 0;
    std::int32_t parity = 0;  // background colour A or B; written by the view
    float gain = 1.0f;

    // Derives start, length, offset and rest from the frame fields; call after changing them.
    void derive_times();
    std::int32_t end_frame() const { return start_frame + length_frames; }

    void set_marked() { flags |= marked_bit; }
    bool is_marked() const { return (flags & marked_bit) != 0; }
    void clear_marked() { flags &= ~marked_bit; }
    void set_redraw() { flags |= redraw_bit; }
    bool needs_redraw() const { return (flags & redraw_bit) != 0; }
    void clear_redraw() { flags &= ~redraw_bit; }
    bool is_pasted() const { return (flags & pasted_bit) != 0; }
};

struct wave_line_point {
    float time = 0.0f;   // bars
    float value = 0.0f;  // 0 to 1
};

struct wave_line {
    static constexpr float first_time = -1000.0f;
    static constexpr float last_time = 10000.0f;

    std::vector<wave_line_point> points;  // sorted by time

    // A line with its two end points at `initial`.
    static wave_line make(float initial);
    void add_point(wave_line_point p);     // append, then sort
    void append_point(wave_line_point p);  // no sort
    void sort();
    void erase_point(int index);
    int point_count() const { return static_cast<int>(points.size()); }
};

constexpr int volume_line = 0;
constexpr int pan_line = 1;
constexpr int lines_per_track = 2;
constexpr float volume_initial = 0.66f;
constexpr float pan_initial = 0.5f;

struct wave_track {
    std::vector<wave_segment> segments;  // sorted by start
    std::vector<wave_line> lines;        // volume, pan

    // A track with its two default lines and no segment.
    static wave_track make();
    wave_segment& segment(int index) { return segments.at(index); }
    const wave_segment& segment(int index) const { return segments.at(index); }
    int segment_count() const { return static_cast<int>(segments.size()); }
    void erase_segment(int index);
    // Appends a copy and sorts by start.
    void add_segment(const wave_segment& s);
    void sort_segments();
    wave_line& line(int index) { return lines.at(index); }
    const wave_line& line(int index) const { return lines.at(index); }
};

struct wave_song {
    std::vector<wave_track> tracks;
    // Which state of the edits this is: every change gives the song a new number, and a copy
    // (an undo step) keeps it, so an Undo puts the earlier number back with the earlier song.
    std::uint64_t revision = 0;
    // The file whose sound the song rests on, and the sample that holds that sound: a whole
    // save copies from it what the edits left alone. An undo step keeps its song's.
    std::shared_ptr<const wave_source_file> source_file;
    std::string source_sample;

    // One default track.
    static std::unique_ptr<wave_song> make_new();
    // No track (clipboards and undo slots).
    static std::unique_ptr<wave_song> make_empty();
    wave_track& track(int index) { return tracks.at(index); }
    const wave_track& track(int index) const { return tracks.at(index); }
    int track_count() const { return static_cast<int>(tracks.size()); }
    void add_track();
    void erase_track(int index);
    void clear_tracks();
    void ensure_tracks(int n);
};

// ---- the sample pool ----------------------------------------------------------------------

class wave_sample_pool {
public:
    // The sample of that name (exact, case-sensitive); else reads the WAV file of that name.
    // Null when there is none and it cannot be read.
    wave_sample* find_or_load(const std::string& name);
    wave_sample* find(const std::string& name);
    // Reads the WAV file as it is now into a new sample, named by the path or, when a kept
    // sample already has that name, by the path and a number: a copy or an undo step keeps
    // the sound it was taken from when another file takes that name (a save, the next
    // decode into the work file). Null when the file cannot be read.
    wave_sample* load(const std::string& path);
    // Takes over the sample's buffer; returns the pooled sample.
    wave_sample* add(wave_sample sample);
    void clear();
    // Releases every sample whose name is not among `kept`.
    void retain(const std::vector<std::string>& kept);
    int size() const { return static_cast<int>(samples_.size()); }
    const wave_sample& at(int index) const { return *samples_.at(index); }

private:
    std::vector<std::unique_ptr<wave_sample>> samples_;  // stable addresses
};

// ---- the marked range and the cursor ------------------------------------------------------

struct wave_mark {
    double start = 0.0;        // bars
    double end = 0.0;          // bars
    std::int32_t line_track = 0;
    float first_line = -1.0f;  // -1: no line mark
    std::int32_t line_count = 0;
    std::int32_t first_track = 0;
    std::int32_t last_track = -1;  // -1: no track mark
    std::uint8_t scroll_left = 0;
    std::uint8_t scroll_right = 0;

    // A line mark or a track mark exists.
    bool range_marked() const { return first_line >= 0.0f || last_track >= 0; }
    bool tracks_marked() const { return last_track >= 0; }
    // No track and no line mark; the span stays.
    void clear_marks() {
        first_track = 0;
        last_track = -1;
        first_line = -1.0f;
    }
};

struct wave_cursor {
    double position = -1.0;  // bars; -1: none
    bool shown = false;
};

// ---- what the model asks of the view and the control ----------------------------------------
// The view and the control fill these in; an empty hook does nothing.
struct wave_view_hooks {
    std::function<void()> clear_peak_cache;
    std::function<void()> redraw_view_from_start;
    std::function<void(double bars)> set_song_length_bars;  // the view's copy of the length
    std::function<void(int tracks)> reset_row_layout;        // one extra row per track
    // The play cursor is drawn at `wave_editor().cursor` (position in bars, shown = enabled).
    // Each returns the pixel column it touched, or -1.
    std::function<int()> erase_play_cursor;
    std::function<int()> draw_play_cursor;
    std::function<int(bool show)> erase_play_cursor_shown;
    std::function<int(bool show)> draw_play_cursor_shown;
    std::function<int(double bars)> cursor_column_of;  // pixel column of a time
    std::function<void()> forget_drawn_cursor;         // the cursor was moved without drawing
    // Copies one pixel column of the wave area to the screen, when it lies inside the area.
    std::function<void(int x)> show_column;
    // Forwarders to the WaveEdit control.
    std::function<void(int x, int y, const std::string& text)> draw_text;
    std::function<void(int x, int y, int width, int height)> blit;  // window back buffer to screen
};

// ---- the editor state ----------------------------------------------------------------------

constexpr int undo_slot_count = 11;
constexpr int max_tracks = 100;
constexpr int selected_line_entries = 1024;
constexpr int header_width = 150;
constexpr int ruler_height = 40;

using track_switch_table = std::array<std::array<std::array<std::uint8_t, 5>, 5>, max_tracks>;

struct wave_editor_state {
    std::unique_ptr<wave_song> current_song;
    std::unique_ptr<wave_song> work_song;       // segment clipboard
    std::int32_t work_base_frame = 0;           // earliest start of the copied segments
    std::unique_ptr<wave_song> clipboard_song;  // envelope clipboard
    double clipboard_bars = 0.0;                // length of the last copied line range
    std::array<std::unique_ptr<wave_song>, undo_slot_count> undo_slots;
    bool loaded = false;
    std::uint64_t last_revision = 0;   // the newest number a change gave a song
    std::uint64_t saved_revision = 0;  // the song's number when its file was last read or written
    std::string kept_chunks;  // the loaded file's tag chunks, written back by a whole save
    // The last whole save's file sounds otherwise than the song: the engine's effects changed it.
    bool saved_sound_shaped = false;
    // The loaded file, kept open when a whole save keeps its own form (another rate, width or
    // channel count), and the name of its sample in the pool.
    std::shared_ptr<const wave_source_file> song_file;
    std::string song_sample;
    std::int32_t song_length_frames = 0;
    double song_length_bars = 0.0;
    bool stereo = true;
    std::array<int, selected_line_entries> selected_line{};
    track_switch_table track_switches{};
    wave_mark mark;
    wave_cursor cursor;
    std::int64_t clock_start_ms = 0;  // the editor's millisecond clock
    bool initialised = false;         // the view's first update ran the start-up
    wave_sample_pool pool;
    wave_view_hooks view;
};

wave_editor_state& wave_editor();
// Milliseconds since the editor's clock was restarted.
std::int64_t wave_clock_ms();

// ---- the editor's random generator (15-bit values, 0 to 32767) ----------------------------
int wave_rand();
void wave_srand(unsigned seed);
// trunc(r / 32767 × n): 0 to n, n only when r is 32767.
int random_upto(int n);
// The same from a given generator value (r in 0 to 32767).
int random_upto_value(int r, int n);

// ---- model builders -----------------------------------------------------------------------

// The two one-second silences "silence_mono" and "silence_stereo".
void wave_make_silences();
// True for the name of one of them.
bool wave_is_silence(const std::string& sample_name);
bool wave_add_sample_segment(const std::string& name, int track);
// The player's work file is taken over first (work_files.h): the sample is named by the
// editor's own name for it.
bool wave_load_file(const std::string& path);
// The loaded song rests from now on on the sound of the WAV file at `path`, the song's file as
// a save left it, read back (an MP3 song's saved version, decoded): one segment over it with
// flat envelope lines, as a load makes it, and saved. The view, the mark and the cursor stay;
// the undo steps and the clipboard keep the sound they were taken from. False, and the song as
// it was, when the file cannot be read, or when the last save's sound was changed by the
// engine's effects (resting on it, the next save would apply them once more). The work file
// is taken over, as by a load.
bool wave_rest_on_file(const std::string& path);
// After an Undo: the file and sample a save copies from are those of the song put back.
void wave_take_song_source();
void wave_reset_song(int track);
// Releases the pooled samples that no song refers to: neither the current song, the segment
// clipboard nor an undo slot; and those that lie in a file the editor took over
// (work_files.h) and the current song does not play, which are read again when it does. The
// samples the current song plays are read when they are missing, the built-in silences made,
// and the taken files no song refers to removed.
void wave_forget_unused_samples();
// The song's file holds it now (a load or a whole save).
void wave_mark_saved();
// The song was changed: every change counts, with an undo step or without one.
void wave_mark_changed();
// The loaded song has edits its file does not hold.
bool wave_song_changed();
std::unique_ptr<wave_song> wave_remix(std::unique_ptr<wave_song> song);
std::int32_t wave_song_extent(const wave_song& song);
void wave_update_length();
void wave_randomize_switches();
void wave_state_reset();
void wave_setup_songs();
// Reports a gap or overlap in track 0 with "fehler!!!!!!!"; false when there is one.
bool wave_check_tiling();

// Moves the play cursor without drawing it (the view forgets its drawn column).
void wave_set_play_position(double bars, bool shown);

// Forwarders to the WaveEdit control.
void wave_draw_text(int x, int y, const std::string& text);
// Copies a view rectangle to the screen, widened by the header and the ruler.
void wave_blit(int x, int y, int width, int height);

}  // namespace orvix
