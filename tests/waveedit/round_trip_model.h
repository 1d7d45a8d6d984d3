#pragma once
// What a song should be after the wave editor's operations, worked out from their
// definitions: the song's samples at its own rate and channels as a list of pieces, each
// naming where its sound comes from (the loaded song, the version a save left, another song,
// or silence) and the gain a fade put on it. The editor's frames are 1/44100 s; every mark
// and cursor a user sets is taken to the song's samples by `song_sample`.
#include <cmath>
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

// The song's sample at editor frame `frame`: the one rule that ties the editor's marks to a
// song of any rate.
inline std::int64_t song_sample(std::int64_t frame, int rate) {
    return std::llround(static_cast<double>(frame) * rate / 44100.0);
}

struct sound_piece {
    sound_ref source;  // none: silence
    std::int64_t first = 0, length = 0;
    // The gain of its i-th sample is gain + slope × i.
    double gain = 1.0, slope = 0.0;
    // Next to a fade's ends, where the editor puts the envelope's guard points: not compared.
    bool loose = false;
    // Where an MP3's last save encoded frames anew that the song did not take up (it did not
    // rest on the saved version): the version holds other sound here than the song.
    bool unsaved = false;

    bool unity() const { return gain == 1.0 && slope == 0.0; }
    double gain_at(std::int64_t i) const { return gain + slope * static_cast<double>(i); }
    // Samples [from, from + count) of this piece.
    sound_piece part(std::int64_t from, std::int64_t count) const {
        sound_piece p = *this;
        p.first += from;
        p.length = count;
        p.gain = gain_at(from);
        return p;
    }
};
using pieces = std::vector<sound_piece>;

class song_model {
public:
    song_model(sound_ref base) : base_(base), loaded_(base) {
        pieces_.push_back({base, 0, base->frames()});
        saved_ = pieces_;
    }

    int rate() const { return base_->rate; }
    int channels() const { return base_->channels; }
    std::int64_t length() const;
    const pieces& parts() const { return pieces_; }
    const sound_ref& base() const { return base_; }
    const sound_ref& loaded() const { return loaded_; }
    const pieces& clipboard() const { return clip_; }
    void set_clipboard(pieces clip) { clip_ = std::move(clip); }

    // The operations, marks in editor frames.
    void cut(std::int64_t a, std::int64_t b);
    void copy(std::int64_t a, std::int64_t b) { clip_ = range(at(a), at(b)); }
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
    std::int64_t at(std::int64_t editor_frame) const { return song_sample(editor_frame, rate()); }
    pieces range(std::int64_t from, std::int64_t to) const;
    void replace(std::int64_t from, std::int64_t to, const pieces& with);
    double gain_at(std::int64_t frame) const;
    void change() {
        undo_ = pieces_;
        undo_ready_ = true;
    }

    sound_ref base_, loaded_;
    pieces pieces_, clip_, saved_;
    std::optional<pieces> undo_;
    bool undo_ready_ = false;
};

}  // namespace orvix::test
