#pragma once
// What a song should be after the wave editor's operations, worked out from their
// definitions. The operations act on the editor's timeline (frames of 1/44100 s), kept as
// stretches each naming where its sound comes from (the loaded song, the version a save left,
// another song, or silence), and on its volume line, whose points the fades put and the
// operations move, copy and delete as the editor defines it: a cut, trim or paste puts points
// where the sound's levels would otherwise change, a copy carries the levels at its ends. The
// song's samples at its own rate and channels follow by one rule, `song_sample`: a stretch
// that plays a source takes that source's samples between the images of its source's ends
// (the source's last ones whole when it reaches its end), silence the samples between the
// images of its timeline ends; each sample's gain is the line's at its own time.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvix::test {

// A song's sound: values as libsndfile reads them (1.0 full scale), channels interleaved.
struct sound {
    std::vector<double> values;
    int rate = 44100, channels = 2;
    std::int64_t frames() const { return static_cast<std::int64_t>(values.size()) / channels; }
    double at(std::int64_t frame, int channel) const {
        return values[static_cast<std::size_t>(frame * channels + channel)];
    }
};
using sound_ref = std::shared_ptr<const sound>;

// The image of editor frame `frame` at `rate`: the first sample whose time is at or after it.
// The one rule that ties the editor's frames to a song of any rate (at or after, so that each
// sample lies in the stretch of its own time).
inline std::int64_t song_sample(std::int64_t frame, int rate) {
    const std::int64_t scaled = frame * rate;
    return scaled >= 0 ? (scaled + 44099) / 44100 : -(-scaled / 44100);
}

// The frames of a sound as the editor loads it.
inline std::int64_t editor_frames(const sound& s) {
    return std::llround(static_cast<double>(s.frames()) * 44100.0 / s.rate);
}

struct sound_piece {
    sound_ref source;  // none: silence
    std::int64_t first = 0, length = 0;
    // The gain of its i-th sample is gain + slope × i.
    double gain = 1.0, slope = 0.0;
    // Where an MP3's last save encoded frames anew that the song did not take up (it did not
    // rest on the saved version): the version holds other sound here than the song.
    bool unsaved = false;
    // Pasted: a change, whatever sound it plays.
    bool pasted = false;

    bool unity() const { return gain == 1.0 && slope == 0.0; }
    double gain_at(std::int64_t i) const { return gain + slope * static_cast<double>(i); }
};
using pieces = std::vector<sound_piece>;

// A stretch of the editor's timeline: what plays there.
struct stretch {
    sound_ref source;         // none: silence
    std::int64_t from = 0;    // the source's editor frame at its start
    std::int64_t length = 0;  // editor frames
    // Sound of `was`, its frames counted so, found `shift` samples on in `source` (the version
    // an MP3 save left, where it copied the frames).
    sound_ref was;
    std::int64_t shift = 0;
    bool pasted = false;

    stretch part(std::int64_t skip, std::int64_t count) const {
        return {source, from + skip, count, was, shift, pasted};
    }
};
using stretches = std::vector<stretch>;

// A point of the volume line as the editor keeps it: its time in bars and its value (0.66 is
// the song as it is), both floats.
struct line_point {
    float time, value;
};
using volume_line = std::vector<line_point>;

class song_model {
public:
    song_model(sound_ref base) : base_(base), loaded_(base) { rest_on(base, false); }

    int rate() const { return base_->rate; }
    int channels() const { return base_->channels; }
    // Samples of the song, and editor frames of its timeline.
    std::int64_t length() const;
    std::int64_t frames() const;
    // The song's samples as pieces.
    const pieces& parts() const { return pieces_; }
    const sound_ref& base() const { return base_; }
    const sound_ref& loaded() const { return loaded_; }
    // Frames [a, b) of `other`, copied in another editor before the song is loaded.
    void copy_from(sound_ref other, std::int64_t a, std::int64_t b) {
        clip_ = {stretch{other, a, b - a, nullptr, 0}};
        clip_points_.clear();
    }

    // The operations, marks in editor frames.
    void cut(std::int64_t a, std::int64_t b);
    void copy(std::int64_t a, std::int64_t b);
    void paste_at(std::int64_t cursor);
    void paste_over(std::int64_t a, std::int64_t b);
    void insert_silence(std::int64_t a, std::int64_t b);
    void fade(bool in, std::int64_t a, std::int64_t b);
    void trim(std::int64_t a, std::int64_t b);
    // One step back after a change; nothing more until the next change.
    void undo();
    // Samples [from, to) of the song's sound lie from `at` on in a saved version (its frames
    // copied).
    struct carried {
        std::int64_t from, to, at;
    };
    // After an MP3 save: the song is the saved version's sound, whole; undo goes unless the
    // editor keeps it. The undo step's sound is the song's before, which sounds as the saved
    // version where `copied` says.
    void rest_on(sound_ref saved, bool undo_kept, const std::vector<carried>& copied = {});
    // The song as the last save wrote it (an MP3's previous version), or as loaded.
    const pieces& last_saved() const { return saved_; }
    void mark_saved() { saved_ = pieces_; }
    // Samples [from, to) sound otherwise in the saved version than in the song.
    void saved_otherwise(std::int64_t from, std::int64_t to);

    // Sample `frame`, channel `channel` as the model has it.
    double value(std::int64_t frame, int channel) const;
    // The piece that holds sample `frame` and the sample's place in it.
    std::pair<const sound_piece*, std::int64_t> piece_at(std::int64_t frame) const;
    // Where sample `frame` of the loaded song plays now (of several places, the one that moved
    // it least); none when its sound is gone.
    std::optional<std::int64_t> moved(std::int64_t frame) const;

private:
    struct state {
        stretches timeline;
        volume_line line;
    };
    stretches range(std::int64_t from, std::int64_t to) const;
    stretches pasted_clip() const;
    void replace(std::int64_t from, std::int64_t to, const stretches& with);
    // The volume line's edits, times in bars.
    double line_value(double bars) const;
    bool delete_points(double from, double to);
    void shift_points(double from, double delta);
    void copy_points(double from, double to);
    void paste_points(double from, double to);
    void add_point(double bars, double value);
    // The levels the fixed operations keep: points where the sound's level would change.
    bool shaped() const;
    void keep_levels(double at, const double* left, double right, bool erased);
    double clip_level(double bars) const;
    void keep_paste_levels(double at, double length, double left, double right, bool shapes);
    void copy_points_with_levels(double from, double to);
    void change() {
        undo_ = now_;
        undo_ready_ = true;
    }
    // The samples from the timeline and the volume line, after each change.
    void sample();
    void add_piece(sound_piece p);
    // The stretches of the base that `copied` says the saved version holds.
    stretches carry(const stretches& timeline, const sound_ref& saved, const std::vector<carried>& copied) const;

    sound_ref base_, loaded_;
    state now_;
    stretches clip_;
    std::vector<line_point> clip_points_;  // times from the copied range's start
    pieces pieces_, saved_;
    // Samples of the base that the saved version holds otherwise.
    std::vector<std::pair<std::int64_t, std::int64_t>> unsaved_;
    std::optional<state> undo_;
    bool undo_ready_ = false;
};

}  // namespace orvix::test
