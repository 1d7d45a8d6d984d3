#pragma once
// What an MP3 save writes, as a value: which frames of the previous version are copied and to
// where, which frames are encoded anew and why. It is planned from the song as it was and the
// edit as the splice found it (where the changed sound lies, where the decoder puts the song's
// sound); the encoder's frames then only settle how far after the change the new frames reach
// (where the copied frames' borrowed bytes fit). The box's words are the plan's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace technik {

// A Layer III decoder's own delay: a frame's sound comes out this many samples late.
constexpr std::int64_t decoder_delay = 529;
// Frames next to each edge of an edit that a splice may encode anew without telling.
constexpr std::int64_t next_frames = 2;

// The song and the edit as the splice found them, in samples of the song's rate.
struct mp3_splice_facts {
    std::int64_t spf = 1152;
    int rate = 0;
    std::int64_t old_frames = 0;  // audio frames of the previous version
    std::int64_t old_length = 0;  // samples of the previous version, as the decoder gives them
    std::int64_t length = 0;      // samples of the edited sound
    // Where the decoder puts the edited sound's first sample (that of the frames around the
    // edit), and whether it heeds LAME's tag (then `tag_padding` is the tag's).
    std::int64_t delay = 0;
    bool gapless = false;
    // In a song whose frames do not all sound where its start's delay puts them, the delay of
    // the frames around the edit is `skew` samples more than the start's.
    std::int64_t skew = 0;
    std::optional<int> tag_padding;
    bool lame_tag = false;
    // [first, end) of the edited sound is changed; after it the previous version's sound.
    std::int64_t first = 0, end = 0;
    // The longest stretch the edit kept as it was between two changes saved as one, and where
    // it lies in the edited sound when that is known ([kept_first, kept_end)).
    std::int64_t kept_between = 0;
    std::int64_t kept_first = -1, kept_end = -1;
    // Seconds before the edited sound's start in the song as saved, for the places told.
    double told_from = 0;

    std::int64_t change() const { return length - old_length; }
};

// Frames [from, from + count) of the previous version, copied to [to, to + count) of the new.
struct copied_frames {
    std::int64_t from = 0, to = 0, count = 0;
    bool operator==(const copied_frames&) const = default;
};

enum class anew_reason {
    change,           // frames of changed sound and those next to its edges, where the joins lie
    encoder_delay,    // silence before the sound at the start: room the tag's new delay leaves out
    start,            // the song's start, encoded anew with a new encoder delay
    bit_reservoir,    // after the change, until the bytes the copied frames borrow find room
    end,              // the song's end, encoded anew with a new padding
    moved_both_ends,  // sound moved along by changes at both ends of the song
    kept_between,     // sound kept between two changes too close to be saved each on its own
};

// Frames [first, end) of the new version, encoded anew.
struct anew_frames {
    std::int64_t first = 0, end = 0;
    anew_reason why = anew_reason::change;
    std::int64_t count() const { return end - first; }
    bool operator==(const anew_frames&) const = default;
};

enum class mp3_layout {
    between,     // frames copied on both sides of the new ones
    from_start,  // the new frames from the song's start on, with a new encoder delay
    to_end,      // the new frames to the song's end, with a new padding
};

struct mp3_save_plan {
    mp3_splice_facts facts;
    mp3_layout layout = mp3_layout::between;
    // Frames from `from` to `last` of the new version (`frames` in all) are encoded anew; the
    // previous frames after them follow `shift` frames later (or, to_end, none).
    std::int64_t from = 0, last = 0, shift = 0, frames = 0;
    // Where the fitting may end the new frames.
    std::int64_t last_low = 0, last_high = 0;
    // Where the decoder puts the edited sound's first sample in the new version, and the
    // padding its tag says.
    std::int64_t new_delay = 0;
    int padding = 0;
    int room_frames = 0;  // from_start: whole frames of silence before the sound
    // Settled: what is copied and what is encoded anew.
    std::vector<copied_frames> copied;
    std::vector<anew_frames> anew;
    // Sound kept as it was between two close changes and encoded anew with them, beyond the
    // frames next to each (samples); told.
    std::int64_t kept_between = 0;

    bool to_end() const { return layout == mp3_layout::to_end; }
    // The first previous frame copied after the new ones.
    std::int64_t copied_from() const { return last + 1 - shift; }
    // The new frame that holds sample `at` of the edited sound.
    std::int64_t frame_of(std::int64_t at) const { return (new_delay + at) / facts.spf; }
    // The last frame encoded anew.
    std::int64_t last_new() const { return to_end() ? frames - 1 : last; }
};

// The layouts a splice tries, each none where it cannot be. Copied on both sides of the edit,
// which needs a change of length by whole frames.
std::optional<mp3_save_plan> plan_between(const mp3_splice_facts& facts);
// From the song's start, with `extra` whole frames of silence before the sound.
std::optional<mp3_save_plan> plan_from_start(const mp3_splice_facts& facts, int extra);
// To the song's end; without a tag that the decoder heeds only where no padding is needed
// (`why` then says so). `earlier`: the new frames begin so many frames more before the edit.
std::optional<mp3_save_plan> plan_to_end(const mp3_splice_facts& facts, std::string* why, int earlier = 0);
// A cut to the song's end with nothing encoded anew: the frames that hold the sound left are
// copied, and the padding leaves out the rest of the last; none for any other edit, or where
// the padding that needs cannot be said.
std::optional<mp3_save_plan> plan_cut_to_end(const mp3_splice_facts& facts);
// The frame from which a plan to the end encodes anew: the one before the edit's.
std::int64_t to_end_from(const mp3_splice_facts& facts);

// `plan` with its new frames ending at `last`, and what it copies and encodes anew.
mp3_save_plan settled(mp3_save_plan plan, std::int64_t last);

// How much more than the frames next to the edit the plan encodes anew, and why, in the box's
// words; empty when nothing is.
std::string anew_words(const mp3_save_plan& plan);

// The samples [from, to) of the new version that may sound otherwise than the edited sound
// (the new frames and the reach of their joins), and whether the rest may by a rounding step.
struct noisy_span {
    std::int64_t from = 0, to = 0;
    bool moved = false;
};
noisy_span noisy_of(const mp3_save_plan& plan);

}  // namespace technik
