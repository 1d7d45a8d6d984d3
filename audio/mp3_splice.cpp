#include "audio/mp3_splice.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "audio/audio_source.h"
#include "audio/carried_words.h"
#include "audio/edit_edges.h"
#include "audio/held_sound.h"
#include "audio/id3v2_length.h"
#include "audio/mapped_file.h"
#include "audio/mp3_crc.h"
#include "audio/mp3_encoder.h"
#include "audio/mp3_frame_places.h"
#include "audio/mp3_frames.h"
#include "audio/mp3_info_tag.h"
#include "audio/mp3_reservoir.h"
#include "audio/mp3_run_splice.h"
#include "audio/mp3_vbri.h"
#include "audio/song_form.h"
#include "platform/file_system.h"
#include "platform/wave_file.h"

namespace technik {
namespace {

using orvix::plain;
using orvix::words;
using samples = std::vector<std::int16_t>;

// Frames next to each edge of an edit that a splice may encode anew without telling.
constexpr std::int64_t next_frames = 2;

// The stretches of a song that an edit left as they were (aligned with the song from its start
// or from its end), of at least `least` samples: one between two changes too close together
// to be spliced one by one is encoded anew with them, as the splice takes one span from the
// first change to the last.
class kept_stretches {
public:
    explicit kept_stretches(std::int64_t least) : least_(least) {}
    void add(std::int64_t at, bool kept) {
        if (kept && begin_ < 0) begin_ = at;
        if (kept || begin_ < 0) return;
        if (at - begin_ >= least_) found_.emplace_back(begin_, at);
        begin_ = -1;
    }
    // The longest that lies after the change at `first` and before the one at `last`.
    std::int64_t longest_between(std::int64_t first, std::int64_t last) const {
        std::int64_t longest = 0;
        for (const auto& [begin, end] : found_)
            if (begin > first && end <= last) longest = std::max(longest, end - begin);
        return longest;
    }

private:
    std::int64_t least_, begin_ = -1;
    std::vector<std::pair<std::int64_t, std::int64_t>> found_;
};
// A Layer III decoder's own delay: a frame's sound comes out this many samples late.
constexpr std::int64_t decoder_delay = 529;
// The most encoder delay LAME's tag can say (12 bits).
constexpr std::int64_t most_delay = 4095;
// Frames a fresh encoder makes before its frames stand for the sound as a running one's do.
constexpr std::int64_t lead_in = 3;
// Frames of sound the encoder is given after the last frame taken from it.
constexpr std::int64_t look_ahead = 3;
// How far into the copied frames a new frame is still heard: its last granule overlaps the
// next frame's first, and the synthesis filter remembers 512 samples.
constexpr std::int64_t join_reach = 1152;
// The previous version's decoded start kept to place the decoder's delay (frames).
constexpr std::int64_t head_frames = 16384;
// Frames encoded past the last change at most, looking for the place where the copied
// frames' borrowed bytes fit: the distance that splice_frames_after states.
constexpr std::int64_t most_extra_frames = splice_frames_after - 4;
// The sound near the joins, encoded anew, differs from the edited sound by noise below this
// part of its level (plus an allowance for quiet passages); a splice that went wrong differs
// by as much as the sound.
constexpr double join_noise = 0.5;
constexpr double quiet_noise = 100;

using lame_handle = std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)>;

// Samples [from, to) of a song as `source` gives them from its start.
samples decoded_span(std::unique_ptr<audio_source> source, int rate, int channels, std::int64_t from,
                     std::int64_t to) {
    samples out;
    if (!source || source->rate() != rate || source->channels() != channels) return out;
    // Read from the start, a block at a time: only the span is kept.
    const auto width = static_cast<std::ptrdiff_t>(channels);
    samples block(4096 * static_cast<std::size_t>(width));
    for (std::int64_t at = 0; at < to;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(4096, to - at));
        const auto n = static_cast<std::int64_t>(source->read(block.data(), want));
        if (n == 0) break;
        const std::int64_t first = std::clamp<std::int64_t>(from - at, 0, n);
        out.insert(out.end(), block.begin() + first * width, block.begin() + n * width);
        at += n;
    }
    return out;
}

bool within_a_step(std::int16_t a, std::int16_t b) { return std::abs(a - b) <= 1; }

using spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The first of `noisy` that holds a frame, looked up again only where a span begins or ends.
class span_finder {
public:
    explicit span_finder(const spans& noisy) : noisy_(noisy) {}
    // The span that holds `frame` (frames asked for in order); noisy.size() when none does.
    std::size_t of(std::int64_t frame) {
        if (frame < until_) return span_;
        span_ = 0;
        while (span_ < noisy_.size() && (frame < noisy_[span_].first || frame >= noisy_[span_].second)) ++span_;
        until_ = INT64_MAX;
        for (const auto& [from, to] : noisy_) {
            if (from > frame) until_ = std::min(until_, from);
            if (to > frame) until_ = std::min(until_, to);
        }
        return span_;
    }

private:
    const spans& noisy_;
    std::size_t span_ = 0;
    std::int64_t until_ = -1;
};

// Why `after` does not decode as `expected` (`length` frames, read from its start): in `noisy`
// by more noise than an encoding leaves, elsewhere by more than a rounding step (with `moved`)
// or at all; empty when it does. Its length as its decoder says it counts only with
// `length_said`.
std::string checked(audio_source* after, audio_source* expected, std::int64_t length, const spans& noisy, bool moved,
                    bool length_said, const std::function<bool(int)>& going) {
    if (!after || !expected || after->channels() != expected->channels() ||
        (length_said && after->length_frames() != length))
        return words("SpliceWhyOtherLength");
    const auto ch = static_cast<std::size_t>(expected->channels());
    const int step = moved ? 1 : 0;
    std::vector<double> noise(noisy.size()), level(noisy.size());
    std::vector<std::int64_t> compared(noisy.size());
    span_finder spans_of(noisy);
    std::int64_t at = 0;
    samples block(4096 * ch), wanted(4096 * ch);
    for (std::size_t n; (n = after->read(block.data(), 4096)) > 0;) {
        if (at + static_cast<std::int64_t>(n) > length) return words("SpliceWhyLonger");
        for (std::size_t got = 0, more; got < n; got += more)
            if ((more = expected->read(wanted.data() + got * ch, n - got)) == 0) return words("SpliceWhyLonger");
        for (std::size_t k = 0; k < n * ch; ++k) {
            const std::int64_t frame = at + static_cast<std::int64_t>(k / ch);
            const int want = wanted[k];
            const int got = block[k];
            const std::size_t span = spans_of.of(frame);
            if (span < noisy.size()) {
                noise[span] += static_cast<double>(got - want) * (got - want);
                level[span] += static_cast<double>(want) * want;
                ++compared[span];
            } else if (std::abs(got - want) > step) {
                return words("SpliceWhyCopiedDiffer");
            }
        }
        at += static_cast<std::int64_t>(n);
        if (!going(static_cast<int>(1000 * at / std::max<std::int64_t>(length, 1)))) return "";
    }
    if (at != length) return words("SpliceWhyShorter");
    for (std::size_t span = 0; span < noisy.size(); ++span) {
        const double count = static_cast<double>(std::max<std::int64_t>(compared[span], 1));
        if (std::sqrt(noise[span] / count) > join_noise * std::sqrt(level[span] / count) + quiet_noise)
            return words("SpliceWhyNewDiffer");
    }
    return "";
}

// A new version as it is written: its head (the tags and the tag's frame) and the frames
// around the new ones in memory, the copied frames between them and after them (with the tags
// after the frames) as they lie in the previous version.
struct new_version {
    byte_string head;
    std::span<const unsigned char> middle;
    byte_string around;  // the last copied frames before the new ones, which lend them room, and the new frames
    std::span<const unsigned char> tail;
};

class splicer {
public:
    // `told_from`: seconds before the edited sound's start in the song as saved (an earlier
    // part of a larger edit saved later), for the places the box names.
    // `song`: the song as it decodes, when it was decoded already.
    // `near`: the song's frames outside which the edit keeps its sound, when known.
    // `kept_within`: the longest stretch the edit kept between changes, when the search for
    // its runs found one that neither the song's start nor its end aligns.
    splicer(const std::function<bool(int)>& going, double told_from, const held_sound* song = nullptr,
            std::optional<frame_span> near = std::nullopt, std::int64_t kept_within = 0)
        : going_(going), told_from_(told_from), song_(song), near_(near), kept_between_(kept_within) {}
    // A step of a larger edit (`step`) gives its sound in memory, takes back what the new
    // version is to decode and is not checked here: else `edited` names a WAV file.
    splice_result run(const std::string& previous, const std::string& edited, splice_step* step,
                      const std::string& target, bool fast);
    const std::string& why() const { return why_; }

private:
    bool load(const std::string& previous, const std::string& edited, splice_step* step);
    void new_spans(std::int64_t& from, std::int64_t& to, bool& moved) const;
    void hand_back(splice_step& step);
    struct differences {
        std::int64_t first = -1, last = -1, at = 0;
        kept_stretches kept;
    };
    bool differ(audio_source& before, std::int64_t from, std::int64_t expected, differences& d);
    bool compare(audio_source& before, std::int64_t said);
    bool compare_near(const held_sound& version, std::int64_t said, std::int64_t from, std::int64_t to);
    bool compared(const differences& d, std::int64_t expected);
    bool place_delay();
    bool place_end();
    std::string time_of(std::int64_t at) const;
    std::string between_both_ends() const;
    std::string beyond_neighbours() const;
    bool place_in_run();
    bool regular() const { return !places_ || places_->regular(); }
    std::span<const unsigned char> head_bytes() const;
    std::uint16_t crc_of(std::span<const unsigned char> bytes, std::uint16_t crc) const;
    std::optional<std::int64_t> frames_in_tag() const;
    bool in_the_run();
    mp3_stream_change stream_change(const std::vector<std::span<const unsigned char>>& audio,
                                    const std::vector<std::size_t>& offsets) const;
    bool plan_between();
    bool plan_after(std::int64_t shift);
    bool plan_from_start(int extra);
    bool plan_to_end();
    bool new_frames(bool fast);
    bool room_at_start(bool fast);
    bool fitted(bool fast);
    bool encode(bool fast, bool reservoir);
    bool fit();
    bool fits_to_last();
    bool blocks_join(const mp3_frame& first, const mp3_frame& last) const;
    byte_string new_areas() const;
    void put_new_frames(byte_string& out, const byte_string& areas, std::vector<std::size_t>& offsets,
                        std::ptrdiff_t from_audio) const;
    std::size_t standard_info(byte_string& out) const;
    int tag_delay() const;
    new_version assemble() const;
    new_version with_new_length(new_version v) const;
    bool verify(const std::string& path);
    splice_result write(const std::string& target, const std::vector<std::span<const unsigned char>>& parts,
                        bool check);

    bool unsuited(const std::string& why) {
        why_ = why;
        return false;
    }
    bool go(int thousandths) {
        if (!going_(thousandths)) stopped_ = true;
        return !stopped_;
    }
    splice_result not_written() const { return stopped_ ? splice_result::stopped : splice_result::unsuited; }
    // The frame that holds sample `at` of the edited sound.
    std::int64_t frame_of(std::int64_t at) const { return (new_delay_ + at) / spf_; }
    std::int64_t length() const { return edited_.frames(); }
    std::int64_t old_frames() const { return static_cast<std::int64_t>(old_->audio.size()); }
    // The first previous frame copied after the new ones.
    std::size_t copied_from() const { return static_cast<std::size_t>(last_ + 1 - shift_); }
    std::int64_t to_end_from() const { return std::max<std::int64_t>(0, (delay_ + first_) / spf_ - 1); }
    void raw_sound(std::int64_t from, std::int64_t frames, samples& out, frame_cursor& edit,
                   std::int64_t edit_from) const;

    const std::function<bool(int)>& going_;
    double told_from_ = 0;
    const held_sound* song_ = nullptr;
    std::optional<frame_span> near_;
    std::string why_;
    bool stopped_ = false;
    bool delay_placed_ = false;
    std::int64_t kept_between_ = 0;  // the longest stretch kept between two changes
    std::string previous_;
    // The previous version's bytes, mapped: only those a step reads are in memory, a while.
    mapped_file song_bytes_;
    std::span<const unsigned char> bytes_;
    std::optional<mp3_frames> old_;
    std::optional<mp3_info_tag> tag_;
    std::optional<mp3_vbri_tag> vbri_;
    // Where each frame sounds, learnt only of a song whose frames may sound elsewhere.
    std::optional<mp3_frame_places> places_;
    mp3_rate bit_rate_;
    mp3_rate new_rate_;  // the new frames': the song's, or that of a joined song's part
    std::int64_t spf_ = 1152;
    int rate_ = 0, channels_ = 0;
    held_sound edited_;
    samples head_;    // the previous version's first frames, decoded as the editor did
    samples raw_;     // the same before its delay was left out
    std::int64_t old_length_ = 0;
    // The edit: [first_, end_) of the edited sound; after it the previous version's sound.
    std::int64_t first_ = 0, end_ = 0;
    // Where the decoder puts the edited sound's first sample, in the previous version and in
    // the new one (elsewhere when all frames before the edit are encoded anew).
    std::int64_t delay_ = 0, new_delay_ = 0;
    bool gapless_ = false;
    // In a song whose frames do not all sound where its start's delay puts them, delay_ is
    // that of the frames around the edit, `skew_` samples more.
    bool irregular_ = false;
    std::int64_t skew_ = 0;
    // The decoder counted the previous version's length right (junk may end its count).
    bool length_said_ = true;
    // Frames from_ to last_ of the new version are encoded anew; the previous frames after
    // them follow `shift_` frames later (or, to_end_, none).
    std::int64_t from_ = 0, last_ = 0, last_low_ = 0, last_high_ = 0, shift_ = 0;
    bool to_end_ = false;
    std::int64_t frames_ = 0;
    int padding_ = 0;
    std::optional<mp3_frames> new_;  // the encoder's frames, its lead-in first
    bool long_blocks_ = false;       // the encoder makes no short blocks
    std::vector<byte_string> new_data_;
    std::vector<std::int64_t> starts_;
    std::vector<mp3_frame> placed_;  // the new frames put in, some at a higher rate
    byte_string kept_;
    // The unused end of the copied frames' areas before the new ones, which these may fill.
    pieces lead_;
    std::int64_t lead_bytes_ = 0;
};

splice_result splicer::run(const std::string& previous, const std::string& edited, splice_step* step,
                           const std::string& target, bool fast) {
    if (!load(previous, edited, step)) return not_written();
    // Saved without a change: the song as it was.
    if (first_ == old_length_ && first_ == length()) {
        if (step) hand_back(*step);
        return write(target, {bytes_}, false);
    }
    if (!delay_placed_ || !place_in_run() || !new_frames(fast)) return not_written();
    why_ = beyond_neighbours();
    const new_version v = with_new_length(assemble());
    const splice_result result = write(target, {v.head, v.middle, v.around, v.tail}, step == nullptr);
    if (step) {
        new_spans(step->new_from, step->new_to, step->moved);
        hand_back(*step);
    }
    return result == splice_result::written && !why_.empty() ? splice_result::written_wider : result;
}

// The step's sound as the new version is to decode, in the song's form.
void splicer::hand_back(splice_step& step) {
    step.edited = std::move(edited_);
    step.rate = rate_;
    step.channels = channels_;
    step.length_said = length_said_;
}

bool splicer::load(const std::string& previous, const std::string& edited, splice_step* step) {
    previous_ = previous;
    old_ = map_mp3_frames(previous, song_bytes_);
    if (!old_) return unsuited(words("SpliceWhyNoFrames"));
    bytes_ = song_bytes_.bytes();
    if (!old_->uniform) return unsuited(words("SpliceWhyMixedFrames"));
    if (old_->info) {
        const mp3_frame& info = *old_->info;
        const auto frame = bytes_.subspan(info.offset, static_cast<std::size_t>(info.size()));
        tag_ = read_mp3_info_tag(frame, info);
        if (!tag_) vbri_ = read_mp3_vbri_tag(frame);
        if (!tag_ && !vbri_) return unsuited(words("SpliceWhyVbrTag"));
    }
    bit_rate_ = mp3_rate_of(*old_, tag_);
    spf_ = old_->samples_per_frame();
    // Decoded from the bytes just read, as the editor decoded the file: a file with a WAV
    // head it took as a WAV file.
    if (platform::is_wave_head(bytes_.data(), bytes_.size())) return unsuited(words("SpliceWhyWaveFile"));
    auto changed = step ? nullptr : open_audio(edited);
    // Decoded from the file (not its mapping, which would hold it all).
    auto before = open_audio(previous);
    if ((!step && !changed) || !before) return unsuited(words("SpliceWhyNotDecoded"));
    if (mp3_frames_may_move(*old_, frames_in_tag(), vbri_.has_value()))
    {
        places_.emplace(*old_, mp3_frame_sounds(bytes_.subspan(old_->begin)));
        song_bytes_.drop(0, bytes_.size());
    }
    rate_ = before->rate();
    channels_ = before->channels();
    old_length_ = before->length_frames();
    // The decoder's delay places the song's frames, which an edit in the editor's form needs.
    head_ = decoded_span(open_audio(previous), rate_, channels_, 0, head_frames);
    delay_placed_ = place_delay();
    // The decoder's count of the song's length, and the sound the edit is compared with: the
    // song decoded already, a step's version, else the decoder.
    std::int64_t said = before->length_frames();
    if (step) before = step->version.reader(rate_);
    else if (song_) before = song_->reader(rate_);
    if (!before) return unsuited(words("SpliceWhyNotDecoded"));
    // A step's version is as long as its pieces.
    if (step) said = before->length_frames();
    const bool song_form = step ? step->rate == rate_ && step->channels == channels_
                                : changed->rate() == rate_ && changed->channels() == channels_;
    if (song_form) {
        // The edit is read from its file as it is needed (a step's from its pieces).
        if (step) edited_ = std::move(step->edited);
        else if (!edited_.open(edited)) return unsuited(words("SpliceWhyNotDecoded"));
        if (!go(100)) return false;
        // Where the runs were looked for, only the frames near the run are compared.
        if (step && step->near) return compare_near(step->version, said, step->near->first, step->near->second);
        if (!step && song_ && near_) return compare_near(*song_, said, near_->first, near_->second);
        return compare(*before, said);
    }
    // The editor's own form: the edit goes back to the song's, in memory.
    const sound edit = step ? sound{step->edited.values(), step->rate, step->channels}
                            : sound{read_all(*changed), changed->rate(), changed->channels()};
    std::optional<sound> back;
    if (step) {
        back = edit_in_song_form(edit, {step->version.values(), rate_, channels_}, {spf_, delay_});
    } else if (song_) {
        back = edit_in_song_form(edit, {song_->values(), rate_, channels_}, {spf_, delay_});
    } else if (auto song = open_audio(previous)) {
        back = edit_in_song_form(edit, {read_all(*song), rate_, channels_}, {spf_, delay_});
    }
    if (!back) return unsuited(words("SpliceWhyForm"));
    edited_ = held_sound(std::move(back->values), channels_);
    return go(100) && compare(*before, said);
}

// Where the version's frames from `from` on, as `before` gives them, differ from the edit:
// the first that differs from the start on, the last one aligned at the end, the stretches
// kept between them; `at` ends after the last frame read. False when `going` said stop.
bool splicer::differ(audio_source& before, std::int64_t from, std::int64_t expected, differences& d) {
    const std::int64_t change = length() - expected, edit_length = length();
    const auto ch = static_cast<std::size_t>(channels_);
    // The edit read forward twice: aligned with the song's start and with its end.
    const std::int64_t end_from = std::clamp<std::int64_t>(from + change, 0, edit_length);
    frame_cursor aligned_start(edited_.part(from, edit_length).reader(rate_)),
        aligned_end(edited_.part(end_from, edit_length).reader(rate_));
    auto same = [&](const std::int16_t* sample, frame_cursor& edit, std::int64_t at, std::int64_t base) {
        if (at < base || at >= edit_length) return false;
        const std::int16_t* other = edit.at(at - base);
        if (!other) return false;
        for (std::size_t c = 0; c < ch; ++c)
            if (sample[c] != other[c]) return false;
        return true;
    };
    d.at = from;
    samples block(4096 * ch);
    for (std::size_t n; (n = before.read(block.data(), 4096)) > 0;) {
        for (std::size_t k = 0; k < n; ++k, ++d.at) {
            const std::int16_t* sample = block.data() + k * ch;
            const bool from_start = same(sample, aligned_start, d.at, from),
                       from_end = same(sample, aligned_end, d.at + change, end_from);
            if (d.first < 0 && !from_start) d.first = d.at;
            if (!from_end) d.last = d.at;
            d.kept.add(d.at, d.first >= 0 && (from_start || from_end));
        }
        if (!go(static_cast<int>(100 + 500 * d.at / std::max<std::int64_t>(expected, 1)))) return false;
    }
    return true;
}

bool splicer::compare(audio_source& before, std::int64_t said) {
    // What the decoder gives: its own count ends at junk between frames that it counts by.
    const std::int64_t expected = places_ ? places_->length() : said;
    length_said_ = said == expected;
    differences d{-1, -1, 0, kept_stretches(2 * (next_frames + 1) * spf_)};
    if (!differ(before, 0, expected, d)) return false;
    if (d.at != expected) return unsuited(words("SpliceWhyLength"));
    return compared(d, expected);
}

// A version whose frames outside [near_first, near_end) the edit keeps (before them from the
// start on, after them aligned at the end) is compared only near them; else whole.
bool splicer::compare_near(const held_sound& version, std::int64_t said, std::int64_t near_first,
                           std::int64_t near_end) {
    const std::int64_t expected = places_ ? places_->length() : said;
    if (version.frames() == expected) {
        length_said_ = said == expected;
        const std::int64_t from = std::max<std::int64_t>(0, near_first - 2 * spf_);
        const std::int64_t to = std::min(expected, near_end + 2 * spf_);
        differences d{-1, -1, 0, kept_stretches(2 * (next_frames + 1) * spf_)};
        const auto near = version.part(from, to).reader(rate_);
        if (!near) return unsuited(words("SpliceWhyNotDecoded"));
        if (!differ(*near, from, expected, d)) return false;
        // Both ends of the change lie near them: the rest is the edit's as it was. Silence
        // matches in any alignment, so the frames' own edges place the change, not a match.
        if (d.last >= from) {
            d.first = d.first < 0 ? near_first : std::min(d.first, near_first);
            d.last = std::max(d.last, near_end - 1);
            return compared(d, expected);
        }
    }
    const auto whole = version.reader(rate_);
    return whole ? compare(*whole, said) : unsuited(words("SpliceWhyNotDecoded"));
}

bool splicer::compared(const differences& d, std::int64_t expected) {
    const std::int64_t change = length() - expected;
    old_length_ = expected;
    first_ = d.first < 0 ? std::min(expected, length()) : d.first;
    end_ = std::max(first_, d.last + 1 + change);
    // Sound inserted into sound like it (silence into silence, the song's own sound) matches
    // on from the start past where it matches from the end: it may lie anywhere between, and
    // is taken where it first differs.
    if (end_ - change < first_) end_ = first_ + change;
    if (d.first >= 0) kept_between_ = std::max(kept_between_, d.kept.longest_between(d.first, d.last));
    return true;
}

bool splicer::place_delay() {
    const std::int64_t whole = old_frames() * spf_;
    // With LAME's tag the decoder leaves out the encoder's delay and its own, and the padding
    // at the end; without it nothing.
    struct way {
        std::int64_t delay, length;
        bool gapless;
    };
    std::vector<way> ways;
    if (tag_ && tag_->lame_at >= 0)
        ways.push_back({tag_->delay + decoder_delay, whole - tag_->delay - tag_->padding, true});
    ways.push_back({0, whole, false});
    raw_ = decoded_span(open_mp3_in_memory(head_bytes(), false), rate_, channels_, 0,
                        head_frames + 4096 + decoder_delay);
    const auto ch = static_cast<std::size_t>(channels_);
    // A decoder may skip the first frames that are all delay without decoding them, and
    // then lacks the bytes that the next ones borrow: the sound of those is its own, and
    // after them its synthesis filter sums in another order (a rounding step apart). The
    // comparison begins two frames after the reservoir's reach.
    std::size_t frames = 0;
    for (std::int64_t reach = 0; frames < old_->audio.size() && reach <= most_main_data_begin(old_->mpeg1()); ++frames)
        reach += old_->audio[frames].area();
    const std::size_t skip = std::min(head_.size(), (frames + 2) * static_cast<std::size_t>(spf_) * ch);
    for (const way& w : ways) {
        if (w.length != old_length_ && regular()) continue;
        const std::size_t from = static_cast<std::size_t>(w.delay) * ch + skip;
        const std::size_t count = std::min(head_.size(), raw_.size() - std::min(raw_.size(), from - skip));
        if (count < skip || count < std::min(head_.size(), static_cast<std::size_t>(3 * spf_) * ch) ||
            !std::equal(head_.begin() + static_cast<std::ptrdiff_t>(skip),
                        head_.begin() + static_cast<std::ptrdiff_t>(count),
                        raw_.begin() + static_cast<std::ptrdiff_t>(from), within_a_step))
            continue;
        delay_ = w.delay;
        gapless_ = w.gapless;
        return true;
    }
    return unsuited(words("SpliceWhyDelay"));
}

// An edit that changes the length by part of a frame, its end placed on the song's frames so
// that the frames after it are copied too (audio/edit_edges.h).
bool splicer::place_end() {
    const edit_span edit{first_, end_ - (length() - old_length_), end_};
    // Fewer frames after it than the join takes are encoded anew with it anyway.
    const auto placed = placed_on_frames(edit, spf_, old_length_, next_frames * spf_);
    if (!placed) return false;
    samples song;
    if (placed->old_end < edit.old_end) {
        song = song_ ? song_->part(placed->old_end, edit.old_end).values()
                     : decoded_span(open_audio(previous_), rate_, channels_, placed->old_end, edit.old_end);
        if (std::ssize(song) != (edit.old_end - placed->old_end) * channels_) return false;
    }
    // The frames it moves held, counted from the first one held.
    const std::int64_t reach = std::max(edit.new_end, placed->new_end) + std::abs(placed->old_end - edit.old_end);
    if (!edited_.hold(edit.first, reach)) return false;
    const std::int64_t held = edited_.held_from();
    const auto in_held = [&](edit_span e) { return edit_span{e.first - held, e.old_end - held, e.new_end - held}; };
    move_edit_end(edited_.held(), channels_, in_held(edit), in_held(*placed), song);
    end_ = placed->new_end;
    return true;
}

// `samples` at `rate` as the box tells them: tenths of a second, at least one, the decimal
// mark the interface's language's.
std::string seconds_of(std::int64_t samples, int rate) {
    const std::int64_t tenths = std::max<std::int64_t>(1, std::llround(10.0 * static_cast<double>(samples) / rate));
    return words("AnewSeconds", {std::to_string(tenths / 10), std::to_string(tenths % 10)});
}

// Where sample `at` of the edited sound lies in the song as saved, as a player shows it.
std::string splicer::time_of(std::int64_t at) const {
    const auto seconds = std::max<std::int64_t>(0, std::llround(static_cast<double>(at) / rate_ + told_from_));
    char time[32];
    std::snprintf(time, sizeof time, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return plain(time);
}

// An edit the splice sees as the whole song that changed the song's length (a trim with
// another change, changes at both ends) moved the sound it kept, which was then encoded anew
// with the rest: how much beyond the frames next to the song's ends; empty when nothing was.
std::string splicer::between_both_ends() const {
    if (first_ != 0 || end_ != length() || length() == old_length_) return "";
    const std::int64_t last = to_end_ ? frames_ - 1 : last_;
    const std::int64_t inner =
        std::min(last, frame_of(length() - 1) - next_frames - 1) - std::max(from_, frame_of(0) + next_frames + 1) + 1;
    if (inner <= 0) return "";
    return words("AnewBothEnds", {seconds_of(inner * spf_, rate_)});
}

// How much of the song before and after the edit was encoded anew beyond the frames next to
// each of its edges, and why, in the words of the box; empty when nothing was.
std::string splicer::beyond_neighbours() const {
    if (std::string moved = between_both_ends(); !moved.empty()) return moved;
    const std::int64_t before = (delay_ + first_) / spf_ - next_frames - from_;
    const std::int64_t after = (to_end_ ? frames_ - 1 : last_) - frame_of(end_ - 1) - next_frames;
    const auto seconds = [&](std::int64_t frames) { return seconds_of(frames * spf_, rate_); };
    const std::string sides = before > 0 && after > 0 ? words("AnewBeforeAndAfter", {seconds(before), seconds(after)})
                              : before > 0            ? words("AnewBefore", {seconds(before)})
                              : after > 0             ? words("AnewAfter", {seconds(after)})
                                                      : "";
    std::string told = sides.empty() ? "" : words("AnewAround", {sides, time_of(first_)});
    // Sound left as it was between two changes too close to be saved each on its own.
    if (const std::int64_t between = kept_between_ - 2 * next_frames * spf_; between > spf_)
        told += words("AnewBetween",
                      {seconds_of(between, rate_), words("AnewChangesAt", {time_of(first_), time_of(end_)})});
    return told;
}

// Junk between frames that the decoder turned into sound (or lost frames at), a tag's frame
// it plays, or a joined song's padding in its middle moves the frames after it: the frames
// around the edit are placed by where they sound. The junk stays where it is, between copied
// frames, and its sound in the edited song is the song as loaded: no new frame holds it.
bool splicer::place_in_run() {
    if (regular()) return true;
    const auto delay = places_->delay_at(std::min(first_, old_length_ - 1));
    if (!delay) return unsuited(words("SpliceWhyJunk"));
    irregular_ = true;
    skew_ = *delay - delay_;
    delay_ = *delay;
    return true;
}

// The song's first frames from its sound's start, as many as the decoder's delay and the
// start compared with it need: decoded with the encoder's delay and padding (a decoder that
// leaves them out needs the whole song, which tells it where the padding lies).
std::span<const unsigned char> splicer::head_bytes() const {
    const mp3_frames& o = *old_;
    const auto count = static_cast<std::size_t>((head_frames + 4096 + most_delay + 2 * decoder_delay) / spf_ + 32);
    const std::size_t end = count < o.audio.size() ? o.audio[count].offset : bytes_.size();
    return bytes_.subspan(o.begin, end - o.begin);
}

// LAME's CRC of `bytes` on from `crc`: a part of the previous version read a block at a time.
std::uint16_t splicer::crc_of(std::span<const unsigned char> bytes, std::uint16_t crc) const {
    const bool mapped = !bytes.empty() && bytes.data() >= bytes_.data() && bytes.data() < bytes_.data() + bytes_.size();
    if (!mapped) return lame_crc16(bytes, crc);
    const auto from = static_cast<std::size_t>(bytes.data() - bytes_.data());
    each_block(song_bytes_, from, from + bytes.size(), [&](std::span<const unsigned char> block) {
        crc = lame_crc16(block, crc);
        return true;
    });
    return crc;
}

// The frame count of the Xing or Info tag.
std::optional<std::int64_t> splicer::frames_in_tag() const {
    if (!tag_ || tag_->frames_at < 0) return std::nullopt;
    return get_be(bytes_.subspan(old_->info->offset), tag_->frames_at, 4);
}

// Whether the frames encoded anew, those whose sound they are encoded from and their
// neighbours all sound one after the other where delay_ puts them: the new frames then end
// within that run.
bool splicer::in_the_run() {
    if (!irregular_) return true;
    const std::int64_t end = new_delay_ == delay_ ? places_->run_end(from_ - lead_in - 1, delay_) : -1;
    if (to_end_ ? end == old_frames() - 1 : end >= last_low_ + look_ahead + 1) {
        last_high_ = std::min(last_high_, end - look_ahead - 1);
        return true;
    }
    return unsuited(words("SpliceWhyJunkOrMoved"));
}

bool splicer::plan_between() {
    // Frames on both sides of the edit are copied when those after it move by whole frames.
    const std::int64_t change = length() - old_length_;
    to_end_ = false;
    new_delay_ = delay_;
    padding_ = tag_ ? tag_->padding : 0;
    from_ = to_end_from();
    return change % spf_ == 0 && plan_after(change / spf_);
}

bool splicer::plan_after(std::int64_t shift) {
    shift_ = shift;
    frames_ = old_frames() + shift_;
    // The copied frames begin at least one frame after the last change, and with a frame of
    // the previous version before them.
    last_low_ = std::max({from_, (new_delay_ + end_ - 1) / spf_ + 1, shift_});
    last_high_ = std::min(last_low_ + most_extra_frames, frames_ - 2);
    return last_low_ <= last_high_;
}

bool splicer::plan_from_start(int extra) {
    // A new encoder delay puts the edited sound after the edit where the copied frames
    // sound: less than a frame more than the decoder's own, and `extra` frames more, whose
    // room the new frames may take.
    const std::int64_t change = length() - old_length_;
    to_end_ = false;
    new_delay_ = decoder_delay + ((delay_ - change - decoder_delay) % spf_ + spf_) % spf_ + extra * spf_;
    padding_ = tag_ ? tag_->padding : 0;
    from_ = 0;
    return gapless_ && new_delay_ - decoder_delay <= most_delay && plan_after((new_delay_ - delay_ + change) / spf_);
}

bool splicer::plan_to_end() {
    to_end_ = true;
    new_delay_ = delay_;
    shift_ = 0;
    from_ = to_end_from();
    frames_ = (delay_ + length() + spf_ - 1) / spf_;
    last_low_ = last_high_ = frames_ - 1;
    if (gapless_) {
        padding_ = static_cast<int>(frames_ * spf_ - (delay_ - decoder_delay) - length());
        return true;
    }
    // Without the tag the sound is every frame's.
    return frames_ * spf_ == length() ||
           unsuited(tag_ && tag_->lame_at >= 0 ? words("SpliceWhyLameTag") : words("SpliceWhyNeedsLameTag"));
}

// The encoder's sound [from, from + frames): the edit's as `edit` reads it from its frame
// `edit_from` on (asked for in order).
void splicer::raw_sound(std::int64_t from, std::int64_t frames, samples& out, frame_cursor& edit,
                        std::int64_t edit_from) const {
    out.assign(static_cast<std::size_t>(frames * channels_), 0);
    const auto raw_frames = static_cast<std::int64_t>(raw_.size()) / channels_;
    const std::int64_t edit_length = length();
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::int64_t r = from + i;
        const std::int16_t* sample = nullptr;
        // Before the sound, the previous version's start where it stays.
        if (r >= 0 && r < new_delay_ && r < raw_frames && new_delay_ == delay_)
            sample = raw_.data() + r * channels_;
        else if (r >= new_delay_ && r - new_delay_ < edit_length)
            sample = edit.at(r - new_delay_ - edit_from);
        if (sample) std::copy(sample, sample + channels_, out.begin() + i * channels_);
    }
}

bool splicer::encode(bool fast, bool reservoir) {
    lame_handle lame(lame_init(), lame_close);
    if (!lame) return unsuited(words("SpliceWhyNoEncoder"));
    // A joined song's new frames take the mode of those they replace.
    const mp3_header& header = old_->audio[static_cast<std::size_t>(from_)].header;
    lame_set_in_samplerate(lame.get(), rate_);
    lame_set_out_samplerate(lame.get(), rate_);
    // A joined song's stereo part decoded in mono, as its first part is, goes in on both sides.
    lame_set_num_channels(lame.get(), std::max(channels_, header.channels()));
    lame_set_mode(lame.get(), lame_mode(header.mode, header.channels()));
    new_rate_ = mp3_rate_in_mode(*old_, bit_rate_, header.mode);
    set_lame_rate(lame.get(), new_rate_);
    lame_set_quality(lame.get(), fast ? 7 : 3);
    lame_set_disable_reservoir(lame.get(), reservoir ? 0 : 1);
    lame_set_no_short_blocks(lame.get(), long_blocks_ ? 1 : 0);
    // No tags: the frames go between others.
    lame_set_bWriteVbrTag(lame.get(), 0);
    lame_set_write_id3tag_automatic(lame.get(), 0);
    lame_set_error_protection(lame.get(), header.crc ? 1 : 0);
    if (lame_init_params(lame.get()) < 0) return unsuited(words("SpliceWhyEncoderRefuses"));
    // A fresh encoder's frame n sounds where the input's sample n * spf - delay lies.
    const std::int64_t begin = spf_ * (from_ - lead_in) + lame_get_encoder_delay(lame.get()) + decoder_delay;
    const std::int64_t count = spf_ * (last_high_ - from_ + 1 + lead_in + look_ahead);
    // The edit read as the encoder takes it: a change of the whole song is not held whole.
    const std::int64_t edit_from = std::clamp<std::int64_t>(begin - new_delay_, 0, length());
    frame_cursor edit(edited_.part(edit_from, length()).reader(rate_));
    byte_string out;
    samples block;
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = std::min<std::int64_t>(4096, count - done);
        raw_sound(begin + done, n, block, edit, edit_from);
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(n * 5 / 4 + 7200));
        const int room = static_cast<int>(out.size() - at);
        const int made =
            channels_ == 1
                ? lame_encode_buffer(lame.get(), block.data(), block.data(), static_cast<int>(n), out.data() + at, room)
                : lame_encode_buffer_interleaved(lame.get(), block.data(), static_cast<int>(n), out.data() + at, room);
        if (made < 0) return unsuited(words("SpliceWhyEncoderFailed"));
        out.resize(at + static_cast<std::size_t>(made));
        done += n;
    }
    const std::size_t at = out.size();
    out.resize(at + 7200);
    const int made = lame_encode_flush(lame.get(), out.data() + at, 7200);
    out.resize(at + static_cast<std::size_t>(std::max(made, 0)));
    new_ = parse_mp3_frames(std::move(out), 0);
    if (!new_ || static_cast<std::int64_t>(new_->audio.size()) < lead_in + last_high_ - from_ + 1)
        return unsuited(words("SpliceWhyTooFewFrames"));
    // Free format is encoded at a standard rate.
    const bool constant = new_rate_.kind == mp3_rate_kind::constant && !header.free_format;
    for (std::size_t j = lead_in; j < new_->audio.size(); ++j)
        if (constant ? new_->audio[j].header.coding() != header.coding()
                     : new_->audio[j].header.format() != header.format())
            return unsuited(words("SpliceWhyUnlikeFrames"));
    auto data = main_data_of(*new_);
    if (!data) return unsuited(words("SpliceWhyBrokenFrames"));
    new_data_ = std::move(*data);
    return go(650);
}

// A change of length at the very start of a song with LAME's tag (a cut there, a trim's first
// edge) has no copied frames before it whose unused room the new frames may fill: whole frames
// of silence before the sound, which the tag's new delay leaves out, give that room instead of
// frames after the edit encoded anew.
bool splicer::room_at_start(bool fast) {
    // Free format's new frames take a standard rate, those of silence a low one.
    if (first_ != 0 || length() == old_length_ || !gapless_ || old_->audio.front().header.free_format) return false;
    // As many as LAME's tag can say the delay of.
    for (int extra = 1; !stopped_; ++extra) {
        if (!plan_from_start(extra)) return false;
        last_high_ = std::min(last_high_, frame_of(end_ - 1) + next_frames);
        if (last_low_ <= last_high_ && fitted(fast)) return true;
    }
    return false;
}

bool splicer::new_frames(bool fast) {
    // At the very start, room before the edit; copying the frames on both sides, the edit's
    // end placed on the frames where it changes the length by part of one; else encoding the
    // side before the edit anew (with up to three frames more at the start for room, which
    // the decoder leaves out), when it is shorter; else the side after it.
    if (room_at_start(fast)) return true;
    if (!stopped_ && plan_between() && fitted(fast)) return true;
    if (!stopped_ && place_end() && plan_between() && fitted(fast)) return true;
    const std::int64_t to_end = (delay_ + length()) / spf_ + 1 - to_end_from();
    const std::int64_t from_start = (end_ + decoder_delay + spf_) / spf_ + 4;
    for (int extra = 0; extra < 4 && from_start < to_end && !stopped_; ++extra)
        if (plan_from_start(extra) && fitted(fast)) return true;
    return !stopped_ && plan_to_end() && fitted(fast);
}

bool splicer::fitted(bool fast) {
    if (!in_the_run()) return false;
    // Frames without the bit reservoir each fit their own area and mostly leave room for what
    // the copied frames after them borrow; frames with it may leave room where those do not.
    // Where the new frames' blocks do not follow on from the copied ones', an encoder of long
    // blocks only may make frames that do.
    for (const bool long_blocks : {false, true}) {
        long_blocks_ = long_blocks;
        for (const bool reservoir : {false, true})
            if ((encode(fast, reservoir) && fit()) || stopped_) return !stopped_;
    }
    return false;
}

bool splicer::fit() {
    // The frames before the new ones are copied only when those begin after the first.
    lead_bytes_ = unused_before(*old_, static_cast<std::size_t>(from_));
    const auto lead = areas_before(*old_, static_cast<std::size_t>(from_), lead_bytes_);
    lead_ = lead.value_or(pieces{});
    if (!lead) lead_bytes_ = 0;
    for (last_ = last_low_; last_ <= last_high_; ++last_)
        if (fits_to_last()) return true;
    return unsuited(words("SpliceWhyNoFit"));
}

bool splicer::fits_to_last() {
    const auto count = static_cast<std::size_t>(last_ - from_ + 1);
    const std::int64_t keep = to_end_ ? 0 : borrowed_before(*old_, copied_from());
    const auto where = areas_before(*old_, copied_from(), keep);
    if (!where) return false;
    const auto first = new_->audio.begin() + lead_in;
    std::vector<mp3_frame> frames(first, first + static_cast<std::ptrdiff_t>(count));
    if (!blocks_join(frames.front(), frames.back())) return false;
    const auto data = std::span(new_data_).subspan(lead_in, count);
    // At a variable rate a frame may take a higher one to make room.
    const bool variable = new_rate_.kind != mp3_rate_kind::constant;
    for (;;) {
        auto starts = pack(frames, data, lead_bytes_, keep, most_main_data_begin(old_->mpeg1()));
        if (starts) {
            starts_ = std::move(*starts);
            placed_ = std::move(frames);
            kept_ = gather(bytes_, *where);
            return true;
        }
        if (!variable || !grow_a_frame(frames)) return false;
    }
}

// Whether the new frames `first` to `last` join the copied ones before and after them: a
// decoder overlaps each granule with the next by the window its block type says, and one that
// heeds the sequence hears another sound where a short block follows a long one.
bool splicer::blocks_join(const mp3_frame& first, const mp3_frame& last) const {
    const auto blocks = [](std::span<const unsigned char> bytes, const mp3_frame& f) {
        return mp3_block_types(bytes.data() + f.offset, f.header);
    };
    const std::span<const unsigned char> made(new_->bytes);
    if (from_ > 0 &&
        !mp3_blocks_join(blocks(bytes_, old_->audio[static_cast<std::size_t>(from_ - 1)]), blocks(made, first)))
        return false;
    return to_end_ || copied_from() >= old_->audio.size() ||
           mp3_blocks_join(blocks(made, last), blocks(bytes_, old_->audio[copied_from()]));
}

// The new frames' areas as one stream after the unused end of the copied ones before, each
// frame's data where pack() put it and the bytes the copied frames after them borrow at its
// end.
byte_string splicer::new_areas() const {
    byte_string areas = gather(bytes_, lead_);
    for (const mp3_frame& f : placed_) areas.resize(areas.size() + static_cast<std::size_t>(f.area()));
    std::copy(kept_.begin(), kept_.end(), areas.end() - static_cast<std::ptrdiff_t>(kept_.size()));
    for (std::size_t j = 0; j < starts_.size(); ++j) {
        const byte_string& data = new_data_[lead_in + j];
        std::copy(data.begin(), data.end(), areas.begin() + lead_bytes_ + starts_[j]);
    }
    return areas;
}

// Appends the new frames, each one's side information the encoder's with its place of data.
void splicer::put_new_frames(byte_string& out, const byte_string& areas, std::vector<std::size_t>& offsets,
                             std::ptrdiff_t from_audio) const {
    auto area_at = static_cast<std::size_t>(lead_bytes_);
    for (std::size_t j = 0; j < starts_.size(); ++j) {
        const mp3_frame& f = placed_[j];
        const auto frame = new_->bytes.begin() + static_cast<std::ptrdiff_t>(f.offset);
        const std::size_t header_at = out.size();
        offsets.push_back(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(header_at) + from_audio));
        out.insert(out.end(), frame, frame + f.main_at);
        put_mp3_header(f.header, out.data() + header_at);
        set_main_data_begin(out.data() + header_at, f.header,
                            static_cast<int>(static_cast<std::int64_t>(area_at) - lead_bytes_ - starts_[j]));
        put_mp3_frame_crc(out.data() + header_at, f);
        const auto area = areas.begin() + static_cast<std::ptrdiff_t>(area_at);
        out.insert(out.end(), area, area + f.area());
        area_at += static_cast<std::size_t>(f.area());
    }
}

// A free-format song whose first frames are new: its Info frame (at the end of `out`) takes
// their standard rate, so that a decoder that sizes a free-format frame by the next one
// finds that next one of its kind. The frame's new size.
std::size_t splicer::standard_info(byte_string& out) const {
    const mp3_frame& info = *old_->info;
    if (from_ != 0 || !info.header.free_format) return static_cast<std::size_t>(info.size());
    std::optional<mp3_header> header;
    for (int index = 1; index <= 14 && (!header || header->kbps != bit_rate_.kbps); ++index)
        header = with_bit_rate_index(info.header, index);
    mp3_frame frame = info;
    frame.header = *header;
    out.resize(info.offset + static_cast<std::size_t>(frame.size()), 0);
    put_mp3_header(frame.header, out.data() + info.offset);
    put_mp3_frame_crc(out.data() + info.offset, frame);
    return static_cast<std::size_t>(frame.size());
}

// The encoder delay LAME's tag says: the new one where the decoder heeds the tag, else as it
// was (a decoder that found the song shorter than the tag says heeded none of it).
int splicer::tag_delay() const { return gapless_ ? static_cast<int>(new_delay_ - skew_ - decoder_delay) : tag_->delay; }

new_version splicer::assemble() const {
    const mp3_frames& o = *old_;
    const auto at = [&](std::size_t offset) { return bytes_.begin() + static_cast<std::ptrdiff_t>(offset); };
    const std::size_t after = to_end_ ? o.end : o.audio[copied_from()].offset;
    const std::size_t old_begin = o.audio.front().offset, edit_at = o.audio[static_cast<std::size_t>(from_)].offset;
    const std::size_t head_end = o.info ? o.info->offset + static_cast<std::size_t>(o.info->size()) : old_begin;
    // The copied frames before the new ones whose unused room these fill, in memory.
    std::size_t local = edit_at;
    for (const auto& piece : lead_) local = std::min(local, piece.first);
    local = std::max(local, head_end);
    new_version v;
    v.head.assign(bytes_.begin(), at(head_end));
    v.middle = bytes_.subspan(head_end, local - head_end);
    v.around.assign(at(local), at(edit_at));
    const byte_string areas = new_areas();
    pieces lead = lead_;
    for (auto& piece : lead) piece.first -= local;
    scatter(v.around, lead, byte_string(areas.begin(), areas.begin() + lead_bytes_));
    const std::size_t info_size = o.info ? standard_info(v.head) : 0;
    // A free-format Info frame made anew ends the head (as the first frames are new).
    if (o.info && info_size != static_cast<std::size_t>(o.info->size())) v.middle = {};
    const std::size_t audio_begin = o.info ? o.info->offset + info_size : old_begin;
    std::vector<std::size_t> offsets;  // of the audio frames, from the first one
    for (std::size_t k = 0; k < static_cast<std::size_t>(from_); ++k) offsets.push_back(o.audio[k].offset - old_begin);
    const auto around_at = static_cast<std::ptrdiff_t>(v.head.size() + v.middle.size());
    put_new_frames(v.around, areas, offsets, around_at - static_cast<std::ptrdiff_t>(audio_begin));
    const std::size_t copied_at = v.head.size() + v.middle.size() + v.around.size();
    for (std::size_t k = to_end_ ? o.audio.size() : copied_from(); k < o.audio.size(); ++k)
        offsets.push_back(o.audio[k].offset - after + copied_at - audio_begin);
    v.tail = bytes_.subspan(after);
    if (!o.info) return v;
    // The new audio frames: all after the head, but the tags after the last one.
    const std::size_t tags_after = bytes_.size() - o.end;
    const std::vector<std::span<const unsigned char>> audio{v.middle, v.around,
                                                            v.tail.first(v.tail.size() - tags_after)};
    const auto frame = std::span(v.head).subspan(o.info->offset, info_size);
    if (tag_) update_mp3_info_tag(frame, *tag_, stream_change(audio, offsets));
    if (vbri_) update_mp3_vbri_tag(frame, *vbri_, stream_change(audio, offsets));
    return v;
}

// `v` with its ID3v2 tags saying the new length, when the edit changed it.
new_version splicer::with_new_length(new_version v) const {
    if (length() == old_length_) return v;
    byte_string& head = v.head;
    const std::size_t end = id3v2_tags_end(head);
    if (end == 0) return v;
    const std::string tags = with_song_length(
        std::string(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(end)), length() * 1000 / rate_);
    head.erase(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(end));
    head.insert(head.begin(), tags.begin(), tags.end());
    return v;
}

// How the audio frames after the tag's frame changed, for the tag.
mp3_stream_change splicer::stream_change(const std::vector<std::span<const unsigned char>>& audio,
                                         const std::vector<std::size_t>& offsets) const {
    const mp3_frames& o = *old_;
    const std::size_t old_begin = o.audio.front().offset;
    // The music CRCs, when the tag has them, counted here a block at a time.
    std::optional<std::uint16_t> crc_before, crc_after;
    if (tag_ && tag_->lame_at >= 0) {
        crc_before = crc_of(bytes_.subspan(old_begin, o.end - old_begin), 0);
        crc_after = 0;
        for (const auto& part : audio) crc_after = crc_of(part, *crc_after);
    }
    return {bytes_.subspan(old_begin, o.end - old_begin),
            audio,
            offsets,
            bytes_.subspan(o.info->offset, static_cast<std::size_t>(o.info->size())),
            frames_ - old_frames(),
            tag_ ? tag_delay() : 0,
            tag_ ? (gapless_ ? padding_ : tag_->padding) : 0,
            crc_before,
            crc_after};
}

// The spans of the new version that may sound otherwise than the edited sound, and whether the
// rest may by a rounding step.
void splicer::new_spans(std::int64_t& from, std::int64_t& to, bool& moved) const {
    from = spf_ * from_ - new_delay_;
    to = to_end_ ? length() : spf_ * (last_ + 1) + join_reach - new_delay_;
    // Copied frames moved by a number of granule slots that the synthesis filter's ring of 16
    // does not divide sum in another order: a rounding step apart.
    moved = !to_end_ && (shift_ * spf_ / 32 % 16 != 0 || new_delay_ != delay_);
}

bool splicer::verify(const std::string& path) {
    std::int64_t from = 0, to = 0;
    bool moved = false;
    new_spans(from, to, moved);
    auto after = open_audio(path);
    const auto expected = edited_.reader(rate_);
    const std::string why = checked(after.get(), expected.get(), length(), {{from, to}}, moved, length_said_,
                                    [&](int done) { return go(700 + 290 * done / 1000); });
    return !stopped_ && (why.empty() || unsuited(why));
}
splice_result splicer::write(const std::string& target, const std::vector<std::span<const unsigned char>>& parts,
                             bool check) {
    platform::pending_file file;
    if (!file.open(target)) return splice_result::failed;
    for (const auto& part : parts) {
        // A part of the previous version a block at a time, each given back once written.
        const bool mapped = !part.empty() && part.data() >= bytes_.data() && part.data() < bytes_.data() + bytes_.size();
        const std::size_t from = mapped ? static_cast<std::size_t>(part.data() - bytes_.data()) : 0;
        const auto put = [&](std::span<const unsigned char> block) {
            return file.write({reinterpret_cast<const char*>(block.data()), block.size()});
        };
        if (mapped ? !each_block(song_bytes_, from, from + part.size(), put) : !put(part)) return splice_result::failed;
    }
    if (check && !verify(file.temporary())) return not_written();
    return file.commit() ? splice_result::written : splice_result::failed;
}

}  // namespace

std::string decodes_as(const std::string& path, const held_sound& expected, int rate, const spans& noisy, bool moved,
                       bool length_said, const std::function<bool(int)>& going) {
    auto after = open_audio(path);
    if (after && after->rate() != rate) return words("SpliceWhyOtherLength");
    const auto reader = expected.reader(rate);
    return checked(after.get(), reader.get(), expected.frames(), noisy, moved, length_said, going);
}

splice_result splice_mp3(const std::string& previous, const std::string& edited, const std::string& target, bool fast,
                         const std::function<bool(int)>& going, std::string* why) {
    const auto step = [fast](const std::string& from, splice_step& sound, const std::string& to,
                             const std::function<bool(int)>& on, std::string* because, double told_from) {
        splicer splice(on, told_from, nullptr, std::nullopt, sound.kept_within);
        const splice_result result = splice.run(from, "", &sound, to, fast);
        if (because) *because = splice.why();
        return result;
    };
    const auto whole = [&](const held_sound* song, std::optional<frame_span> near, std::int64_t kept_within) {
        splicer splice(going, 0, song, near, kept_within);
        const splice_result result = splice.run(previous, edited, nullptr, target, fast);
        if (why) *why = splice.why();
        return result;
    };
    // Each run of changed sound a splice of its own; a song saved unchanged as it was.
    return splice_runs(previous, edited, target, going, why, step, whole);
}

}  // namespace technik
