// The song read and the edit found in it: where the decoder puts the song's sound, which of
// the edited sound's samples changed, and what the edit kept between its changes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "audio/audio_source.h"
#include "audio/carried_words.h"
#include "audio/edit_edges.h"
#include "audio/mp3_encoder.h"
#include "audio/mp3_reservoir.h"
#include "audio/mp3_splice_check.h"
#include "audio/mp3_splicer.h"
#include "audio/song_form.h"
#include "platform/wave_file.h"

namespace technik {
namespace {

using orvix::words;
using samples = std::vector<std::int16_t>;

// The most encoder delay LAME's tag can say (12 bits).
constexpr std::int64_t most_delay = 4095;
// The previous version's decoded start kept to place the decoder's delay (frames).
constexpr std::int64_t head_frames = 16384;

bool within_a_step(std::int16_t a, std::int16_t b) { return std::abs(a - b) <= 1; }

}  // namespace

void kept_stretches::add(std::int64_t at, bool kept, std::int64_t moved) {
    if (kept && now_.begin < 0) now_ = {at, -1, moved};
    if (kept || now_.begin < 0) return;
    if (at - now_.begin >= least_) found_.push_back({now_.begin, at, now_.moved});
    now_.begin = -1;
}

kept_stretches::stretch kept_stretches::longest_between(std::int64_t first, std::int64_t last) const {
    stretch longest;
    for (const stretch& s : found_)
        if (s.begin > first && s.end <= last && s.end - s.begin > longest.end - longest.begin)
            longest = {s.begin + s.moved, s.end + s.moved, 0};
    return longest;
}

// The previous version's frames and tags, mapped.
bool splicer::read_frames(const std::string& previous) {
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
    facts_.spf = old_->samples_per_frame();
    facts_.old_frames = old_frames();
    if (tag_) facts_.tag_padding = tag_->padding;
    facts_.lame_tag = tag_ && tag_->lame_at >= 0;
    // Decoded from the bytes just read, as the editor decoded the file: a file with a WAV
    // head it took as a WAV file.
    if (platform::is_wave_head(bytes_.data(), bytes_.size())) return unsuited(words("SpliceWhyWaveFile"));
    return true;
}

bool splicer::load(const std::string& previous, const std::string& edited, splice_step* step) {
    if (!read_frames(previous)) return false;
    repeats_ = step && step->repeats;
    auto changed = step ? nullptr : open_audio(edited);
    // Decoded from the file (not its mapping, which would hold it all).
    auto before = open_audio(previous);
    if ((!step && !changed) || !before) return unsuited(words("SpliceWhyNotDecoded"));
    if (mp3_frames_may_move(*old_, frames_in_tag(), vbri_.has_value())) {
        places_.emplace(*old_, mp3_frame_sounds(bytes_.subspan(old_->begin)));
        song_bytes_.drop(0, bytes_.size());
    }
    facts_.rate = before->rate();
    channels_ = before->channels();
    facts_.old_length = before->length_frames();
    // The decoder's delay places the song's frames, which an edit in the editor's form needs.
    head_ = decoded_span(open_audio(previous), facts_.rate, channels_, 0, head_frames);
    delay_placed_ = place_delay();
    // The decoder's count of the song's length, and the sound the edit is compared with: the
    // song decoded already, a step's version, else the decoder.
    std::int64_t said = before->length_frames();
    if (step)
        before = step->version.reader(facts_.rate);
    else if (song_)
        before = song_->reader(facts_.rate);
    if (!before) return unsuited(words("SpliceWhyNotDecoded"));
    // A step's version is as long as its pieces.
    if (step) said = before->length_frames();
    return load_edit(edited, step, std::move(changed), *before, said);
}

// The edited sound in the song's form, compared with the version it changes.
bool splicer::load_edit(const std::string& edited, splice_step* step, std::unique_ptr<audio_source> changed,
                        audio_source& before, std::int64_t said) {
    const int rate = facts_.rate;
    const bool song_form = step ? step->rate == rate && step->channels == channels_
                                : changed->rate() == rate && changed->channels() == channels_;
    if (song_form) {
        // The edit is read from its file as it is needed (a step's from its pieces).
        if (step)
            edited_ = std::move(step->edited);
        else if (!edited_.open(edited))
            return unsuited(words("SpliceWhyNotDecoded"));
        if (!go(100)) return false;
        // Where the runs were looked for, only the frames near the run are compared.
        if (step && step->near) return compare_near(step->version, said, step->near->first, step->near->second);
        if (!step && song_ && near_) return compare_near(*song_, said, near_->first, near_->second);
        return compare(before, said);
    }
    // The editor's own form: the edit goes back to the song's, in memory.
    const sound edit = step ? sound{step->edited.values(), step->rate, step->channels}
                            : sound{read_all(*changed), changed->rate(), changed->channels()};
    const frame_grid frames{facts_.spf, facts_.delay};
    std::optional<sound> back;
    if (step) {
        back = edit_in_song_form(edit, {step->version.values(), rate, channels_}, frames);
    } else if (song_) {
        back = edit_in_song_form(edit, {song_->values(), rate, channels_}, frames);
    } else if (auto song = open_audio(previous_)) {
        back = edit_in_song_form(edit, {read_all(*song), rate, channels_}, frames);
    }
    if (!back) return unsuited(words("SpliceWhyForm"));
    edited_ = held_sound(std::move(back->values), channels_);
    return go(100) && compare(before, said);
}

// Where the version's frames from `from` on, as `before` gives them, differ from the edit:
// the first that differs from the start on, the last one aligned at the end, the stretches
// kept between them; `at` ends after the last frame read. False when `going` said stop.
bool splicer::differ(audio_source& before, std::int64_t from, std::int64_t expected, differences& d) {
    const std::int64_t change = length() - expected, edit_length = length();
    const auto ch = static_cast<std::size_t>(channels_);
    const int rate = facts_.rate;
    // The edit read forward twice: aligned with the song's start and with its end.
    const std::int64_t end_from = std::clamp<std::int64_t>(from + change, 0, edit_length);
    frame_cursor aligned_start(edited_.part(from, edit_length).reader(rate)),
        aligned_end(edited_.part(end_from, edit_length).reader(rate));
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
            d.kept.add(d.at, d.first >= 0 && (from_start || from_end), from_start ? 0 : change);
        }
        if (!go(static_cast<int>(100 + 500 * d.at / std::max<std::int64_t>(expected, 1)))) return false;
    }
    return true;
}

bool splicer::compare(audio_source& before, std::int64_t said) {
    // What the decoder gives: its own count ends at junk between frames that it counts by.
    const std::int64_t expected = places_ ? places_->length() : said;
    length_said_ = said == expected;
    differences d{-1, -1, 0, kept_stretches(2 * (next_frames + 1) * facts_.spf)};
    if (!differ(before, 0, expected, d)) return false;
    if (d.at != expected) return unsuited(words("SpliceWhyLength"));
    return compared(d, expected);
}

// A version whose frames outside [near_first, near_end) the edit keeps (before them from the
// start on, after them aligned at the end) is compared only near them; else whole.
bool splicer::compare_near(const held_sound& version, std::int64_t said, std::int64_t near_first,
                           std::int64_t near_end) {
    const std::int64_t expected = places_ ? places_->length() : said;
    const std::int64_t spf = facts_.spf;
    if (version.frames() == expected) {
        length_said_ = said == expected;
        const std::int64_t from = std::max<std::int64_t>(0, near_first - 2 * spf);
        const std::int64_t to = std::min(expected, near_end + 2 * spf);
        differences d{-1, -1, 0, kept_stretches(2 * (next_frames + 1) * spf)};
        const auto near = version.part(from, to).reader(facts_.rate);
        if (!near) return unsuited(words("SpliceWhyNotDecoded"));
        if (!differ(*near, from, expected, d)) return false;
        // Both ends of the change lie near them: the rest is the edit's as it was. Silence
        // matches in any alignment, so the frames' own edges place the change, not a match.
        // At the song's start no sound before the change shows its end: what the edit put
        // there (a paste of the song's own start) starts the change, however like it it is.
        if (d.last >= from || near_first == 0) {
            d.first = d.first < 0 ? near_first : std::min(d.first, near_first);
            d.last = std::max(d.last, near_end - 1);
            return compared(d, expected);
        }
    }
    const auto whole = version.reader(facts_.rate);
    return whole ? compare(*whole, said) : unsuited(words("SpliceWhyNotDecoded"));
}

bool splicer::compared(const differences& d, std::int64_t expected) {
    const std::int64_t change = length() - expected;
    facts_.old_length = expected;
    facts_.length = length();
    facts_.first = d.first < 0 ? std::min(expected, length()) : d.first;
    facts_.end = std::max(facts_.first, d.last + 1 + change);
    // Sound inserted into sound like it (silence into silence, the song's own sound) matches
    // on from the start past where it matches from the end: it may lie anywhere between, and
    // is taken where it first differs.
    // A step that repeats the version's sound copies the repeat's frames after the change.
    if (facts_.end - change < facts_.first && !repeats_) facts_.end = facts_.first + change;
    if (d.first < 0 || repeats_) return true;
    const auto kept = d.kept.longest_between(d.first, d.last);
    if (kept.end - kept.begin > facts_.kept_between) {
        facts_.kept_between = kept.end - kept.begin;
        facts_.kept_first = kept.begin;
        facts_.kept_end = kept.end;
    }
    return true;
}

bool splicer::place_delay() {
    const std::int64_t spf = facts_.spf, whole = old_frames() * spf;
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
    raw_ = decoded_span(open_mp3_in_memory(head_bytes(), false), facts_.rate, channels_, 0,
                        head_frames + 4096 + decoder_delay);
    const auto ch = static_cast<std::size_t>(channels_);
    // A decoder may skip the first frames that are all delay without decoding them, and
    // then lacks the bytes that the next ones borrow: the sound of those is its own, and
    // after them its synthesis filter sums in another order (a rounding step apart). The
    // comparison begins two frames after the reservoir's reach.
    std::size_t frames = 0;
    for (std::int64_t reach = 0; frames < old_->audio.size() && reach <= most_main_data_begin(old_->mpeg1()); ++frames)
        reach += old_->audio[frames].area();
    const std::size_t skip = std::min(head_.size(), (frames + 2) * static_cast<std::size_t>(spf) * ch);
    for (const way& w : ways) {
        if (w.length != facts_.old_length && regular()) continue;
        const std::size_t from = static_cast<std::size_t>(w.delay) * ch + skip;
        const std::size_t count = std::min(head_.size(), raw_.size() - std::min(raw_.size(), from - skip));
        if (count < skip || count < std::min(head_.size(), static_cast<std::size_t>(3 * spf) * ch) ||
            !std::equal(head_.begin() + static_cast<std::ptrdiff_t>(skip),
                        head_.begin() + static_cast<std::ptrdiff_t>(count),
                        raw_.begin() + static_cast<std::ptrdiff_t>(from), within_a_step))
            continue;
        facts_.delay = w.delay;
        facts_.gapless = w.gapless;
        return true;
    }
    return unsuited(words("SpliceWhyDelay"));
}

// An edit that changes the length by part of a frame, its end placed on the song's frames so
// that the frames after it are copied too (audio/edit_edges.h).
bool splicer::place_end() {
    mp3_splice_facts& f = facts_;
    const edit_span edit{f.first, f.end - (length() - f.old_length), f.end};
    // Fewer frames after it than the join takes are encoded anew with it anyway.
    const auto placed = placed_on_frames(edit, f.spf, f.old_length, next_frames * f.spf);
    if (!placed) return false;
    samples song;
    if (placed->old_end < edit.old_end) {
        song = song_ ? song_->part(placed->old_end, edit.old_end).values()
                     : decoded_span(open_audio(previous_), f.rate, channels_, placed->old_end, edit.old_end);
        if (std::ssize(song) != (edit.old_end - placed->old_end) * channels_) return false;
    }
    // The frames it moves held, counted from the first one held.
    const std::int64_t reach = std::max(edit.new_end, placed->new_end) + std::abs(placed->old_end - edit.old_end);
    if (!edited_.hold(edit.first, reach)) return false;
    const std::int64_t held = edited_.held_from();
    const auto in_held = [&](edit_span e) { return edit_span{e.first - held, e.old_end - held, e.new_end - held}; };
    move_edit_end(edited_.held(), channels_, in_held(edit), in_held(*placed), song);
    f.end = placed->new_end;
    f.length = length();
    return true;
}

// Junk between frames that the decoder turned into sound (or lost frames at), a tag's frame
// it plays, or a joined song's padding in its middle moves the frames after it: the frames
// around the edit are placed by where they sound. The junk stays where it is, between copied
// frames, and its sound in the edited song is the song as loaded: no new frame holds it.
bool splicer::place_in_run() {
    if (regular()) return true;
    const auto delay = places_->delay_at(std::min(facts_.first, facts_.old_length - 1));
    if (!delay) return unsuited(words("SpliceWhyJunk"));
    irregular_ = true;
    facts_.skew = *delay - facts_.delay;
    facts_.delay = *delay;
    return true;
}

// The song's first frames from its sound's start, as many as the decoder's delay and the
// start compared with it need: decoded with the encoder's delay and padding (a decoder that
// leaves them out needs the whole song, which tells it where the padding lies).
std::span<const unsigned char> splicer::head_bytes() const {
    const mp3_frames& o = *old_;
    const auto count =
        static_cast<std::size_t>((head_frames + 4096 + most_delay + 2 * decoder_delay) / facts_.spf + 32);
    const std::size_t end = count < o.audio.size() ? o.audio[count].offset : bytes_.size();
    return bytes_.subspan(o.begin, end - o.begin);
}

// The frame count of the Xing or Info tag.
std::optional<std::int64_t> splicer::frames_in_tag() const {
    if (!tag_ || tag_->frames_at < 0) return std::nullopt;
    return get_be(bytes_.subspan(old_->info->offset), tag_->frames_at, 4);
}

}  // namespace technik
