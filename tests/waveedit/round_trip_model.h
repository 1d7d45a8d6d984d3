#pragma once
// What a song should hold after the user's edits, from what each edit means and nothing of how
// the editor does it. The song is a timeline of stretches in the editor's frames (1/44100 s),
// each naming the sound it plays (the loaded song, a version a save left, another song, or
// silence) and that sound's gain, which travels with it: a cut, a paste, inserted silence or a
// trim moves sound with the level it had, and inserted silence holds the level of the sound it
// is put before; a fade sets the levels of its range in a straight line from silence to the
// level just after it (or from the level just before it down to silence). Where several rules
// would be sane (which sample of another rate a frame's edge falls on, how a fade's ends join
// the sound around them), the model says so and the checks allow each of them.
#include <cstdint>
#include <memory>
#include <optional>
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

// Frames of a fade's neighbourhood whose level may join the fade's end by a short ramp, so
// that the level never jumps within a sample.
constexpr std::int64_t fade_join = 12;

struct stretch {
    sound_ref source;         // none: silence
    std::int64_t from = 0;    // the source's editor frame at its start
    std::int64_t length = 0;  // editor frames
    double gain = 1.0;        // at its first frame
    double slope = 0.0;       // per frame
    bool pasted = false;      // put there by a paste: a change, whatever it plays
    bool loose = false;       // next to a fade's end: any level between silence and the fade's
    bool unity() const { return gain == 1.0 && slope == 0.0 && !loose; }
    double gain_at(std::int64_t i) const { return gain + slope * static_cast<double>(i); }
    stretch part(std::int64_t skip, std::int64_t count) const {
        stretch s = *this;
        s.from += skip;
        s.length = count;
        s.gain = gain_at(skip);
        return s;
    }
};
using timeline = std::vector<stretch>;

class song_model {
public:
    // The song as loaded, `frames` editor frames long as the editor reports it.
    song_model(sound_ref base, std::int64_t frames);

    int rate() const { return base_->rate; }
    int channels() const { return base_->channels; }
    const sound_ref& base() const { return base_; }
    const timeline& stretches() const { return now_; }
    std::int64_t frames() const;
    // The stretch at editor frame `f` and the frame's place in it; none past the end.
    std::pair<const stretch*, std::int64_t> at(std::int64_t f) const;

    // Frames [a, b) of `other`, copied in another song before this one was loaded.
    void copy_from(sound_ref other, std::int64_t a, std::int64_t b);

    // The edits, in the frames the editor reported for the user's marks and cursor.
    void cut(std::int64_t a, std::int64_t b);
    void copy(std::int64_t a, std::int64_t b);
    void paste_at(std::int64_t cursor);
    void paste_over(std::int64_t a, std::int64_t b);
    void insert_silence(std::int64_t a, std::int64_t b);
    void fade(bool in, std::int64_t a, std::int64_t b);
    void trim(std::int64_t a, std::int64_t b);
    // One step back after an edit; nothing more until the next one.
    void undo();

    // Where sound of one version lies in the next one: samples [from, to) of the old at `at`.
    struct carried {
        std::int64_t from, to, at;
    };
    // After an MP3 save: the song is the saved version's sound, whole, with nothing changed
    // since. An undo step kept brings back the song before it, which plays the saved
    // version where `copied` says the old sound lies there.
    void rest_on(sound_ref saved, std::int64_t frames, const std::vector<carried>& copied);

private:
    timeline range(std::int64_t a, std::int64_t b) const;
    void replace(std::int64_t a, std::int64_t b, const timeline& with);
    void edited() { undo_ = now_; }
    // The level at frame `f`, none past the ends or where it is loose.
    std::optional<double> level(std::int64_t f) const;
    timeline carry(const timeline& t, const sound_ref& saved, const std::vector<carried>& copied) const;

    sound_ref base_;
    timeline now_, clip_;
    std::optional<timeline> undo_;
};

}  // namespace orvix::test
