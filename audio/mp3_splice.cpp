#include "audio/mp3_splice.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "audio/audio_source.h"
#include "audio/carried_words.h"
#include "audio/mp3_splice_assembly.h"
#include "audio/mp3_splice_check.h"
#include "audio/mp3_splicer.h"
#include "platform/file_system.h"

namespace technik {

using orvix::words;

splicer::splicer(const std::function<bool(int)>& going, double told_from, const held_sound* song,
                 std::optional<frame_span> near, std::int64_t kept_within)
    : going_(going), song_(song), near_(near) {
    facts_.told_from = told_from;
    facts_.kept_between = kept_within;
}

splice_result splicer::run(const std::string& previous, const std::string& edited, splice_step* step,
                           const std::string& target, bool fast) {
    if (!load(previous, edited, step)) return not_written();
    // Saved without a change: the song as it was.
    if (unchanged()) {
        if (step) hand_back(*step);
        return write(target, {bytes_}, false);
    }
    if (!delay_placed_ || !place_in_run() || !planned(fast)) return not_written();
    why_ = anew_words(plan_);
    const new_version v = assembled({song_bytes_, bytes_, *old_, tag_, vbri_, bit_rate_}, plan_, *encoding_, *fitting_);
    const splice_result result = write(target, {v.head, v.middle, v.around, v.tail}, step == nullptr);
    if (step) {
        const noisy_span noisy = noisy_of(plan_);
        step->new_from = noisy.from;
        step->new_to = noisy.to;
        step->moved = noisy.moved;
        hand_back(*step);
    }
    return result == splice_result::written && !why_.empty() ? splice_result::written_wider : result;
}

std::optional<mp3_save_plan> splicer::plan(const std::string& previous, const std::string& edited, bool fast) {
    if (!load(previous, edited, nullptr)) return std::nullopt;
    if (unchanged()) {
        mp3_save_plan all;
        all.facts = facts_;
        all.from = all.frames = facts_.old_frames;
        all.last = all.from - 1;
        all.new_delay = facts_.delay;
        all.copied.push_back({0, 0, facts_.old_frames});
        return all;
    }
    if (!delay_placed_ || !place_in_run() || !planned(fast)) return std::nullopt;
    return plan_;
}

// The step's sound as the new version is to decode, in the song's form.
void splicer::hand_back(splice_step& step) {
    step.edited = std::move(edited_);
    step.rate = facts_.rate;
    step.channels = channels_;
    step.length_said = length_said_;
}

// The plans tried, in order: a cut to the end, copying the frames that keep sound; at the
// very start, room before the edit; copying the frames on
// both sides, the edit's end placed on the frames where it changes the length by part of one;
// else encoding the side before the edit anew (with up to three frames more at the start for
// room, which the decoder leaves out), when it is shorter; else the side after it.
bool splicer::planned(bool fast) {
    if (cut_to_end() || room_at_start(fast)) return true;
    if (!stopped_ && tried(plan_between(facts_), fast)) return true;
    if (!stopped_ && place_end() && tried(plan_between(facts_), fast)) return true;
    const mp3_splice_facts& f = facts_;
    const std::int64_t to_end = (f.delay + f.length) / f.spf + 1 - to_end_from(f);
    const std::int64_t from_start = (f.end + decoder_delay + f.spf) / f.spf + 4;
    for (int extra = 0; extra < 4 && from_start < to_end && !stopped_; ++extra)
        if (tried(plan_from_start(f, extra), fast)) return true;
    if (stopped_) return false;
    std::string why;
    // The copied frames before the new ones may end in blocks the new ones do not begin with
    // (short ones, where the song's sound ends or the edit's did): the new frames then begin
    // a frame or two earlier, still within the frames before an edit that a splice may take.
    for (int earlier = 0; earlier < splice_frames_before && !stopped_; ++earlier) {
        const auto to_end_plan = plan_to_end(f, &why, earlier);
        if (!to_end_plan) return unsuited(why);
        if (fitted(*to_end_plan, fast)) return true;
    }
    return false;
}

// A cut to the song's end keeps the frames before it as they are, whatever their blocks and
// the bytes they borrow: none is encoded anew, and the tag says the new padding. A song whose
// frames do not all sound where its start's delay says, or of free format, is left to the
// plans that encode.
bool splicer::cut_to_end() {
    if (irregular_ || old_->audio.front().header.free_format) return false;
    const auto plan = plan_cut_to_end(facts_);
    if (!plan) return false;
    plan_ = settled(*plan, plan->frames - 1);
    encoding_ = mp3_encoding{};
    fitting_ = mp3_fitting{};
    fitting_->last = plan_.last;
    return true;
}

// A change of length at the very start of a song with LAME's tag (a cut there, a trim's first
// edge) has no copied frames before it whose unused room the new frames may fill: whole frames
// of silence before the sound, which the tag's new delay leaves out, give that room instead of
// frames after the edit encoded anew or at a lower rate.
bool splicer::room_at_start(bool fast) {
    const mp3_splice_facts& f = facts_;
    // Free format's new frames take a standard rate, those of silence a low one.
    if (f.first != 0 || f.length == f.old_length || !f.gapless || old_->audio.front().header.free_format) return false;
    // As many as LAME's tag can say the delay of.
    for (int extra = 1; !stopped_; ++extra) {
        auto plan = plan_from_start(f, extra);
        if (!plan) return false;
        plan->last_high = std::min(plan->last_high, plan->frame_of(f.end - 1) + next_frames);
        if (plan->last_low <= plan->last_high && fitted(*plan, fast, false)) return true;
    }
    return false;
}

bool splicer::tried(std::optional<mp3_save_plan> plan, bool fast) { return plan && fitted(std::move(*plan), fast); }

// The plan's frames encoded and fitted, first ending in the frame after the change's: at the
// song's rate, then (a constant one) at lower rates, whose frames put at the song's leave room
// at the end of each for what the copied frames after them borrow; else as far after the
// change as the plan allows, at the song's rate. An encoder at a lower rate switches blocks
// elsewhere: its frames may begin a frame earlier, where they follow on from the copied ones.
bool splicer::fitted(mp3_save_plan plan, bool fast, bool lower_rates) {
    if (!in_the_run(plan)) return false;
    const bool earlier = plan.layout == mp3_layout::between && plan.from > 1 && !irregular_;
    const auto near_at = [&](int lower, int before) {
        mp3_save_plan near = plan;
        near.last_high = plan.last_low;
        near.from -= before;
        return fitted_at(near, fast, lower);
    };
    for (int lower = 0; lower <= (lower_rates ? most_lower_rates : 0) && !stopped_; ++lower)
        for (int before = 0; before <= (lower > 0 && earlier ? 1 : 0); ++before)
            if (near_at(lower, before)) return true;
    // At the song's rate too the new frames may begin a frame earlier: a variable rate has no
    // lower one, and its encoder may begin in blocks the copied frames before do not end in.
    if (!stopped_ && earlier && near_at(0, 1)) return true;
    if (!stopped_ && plan.last_low < plan.last_high && fitted_at(plan, fast, 0)) return true;
    // The copied frames before may end in short blocks that an encoder fresh a few frames
    // before does not make (it never heard the attack, as at the song's start): the new frames
    // then begin earlier, where its blocks follow on from the copied ones', still within the
    // frames before an edit that a splice may take.
    const std::int64_t most_before = std::min<std::int64_t>(splice_frames_before - 1, plan.from - 1);
    for (int before = 2; earlier && before <= most_before && !stopped_; ++before)
        for (int lower = 0; lower <= (lower_rates ? most_lower_rates : 0) && !stopped_; ++lower)
            if (near_at(lower, before)) return true;
    return false;
}

// Frames without the bit reservoir each fit their own area and mostly leave room for what the
// copied frames after them borrow; frames with it may leave room where those do not. Where the
// new frames' blocks do not follow on from the copied ones', an encoder of long blocks only may
// make frames that do.
bool splicer::fitted_at(const mp3_save_plan& plan, bool fast, int lower) {
    const mp3_encoder_input input{*old_, bit_rate_, facts_.rate, channels_, edited_, raw_};
    for (const bool long_blocks : {false, true}) {
        for (const bool reservoir : {false, true}) {
            auto encoding = encode_anew(input, plan, fast, {reservoir, long_blocks, lower}, why_);
            if (encoding && go(650)) {
                auto fit = fit_new_frames({bytes_, *old_}, plan, *encoding);
                if (fit) {
                    plan_ = settled(plan, fit->last);
                    encoding_ = std::move(encoding);
                    fitting_ = std::move(fit);
                    return true;
                }
                why_ = words("SpliceWhyNoFit");
            }
            if (stopped_ || (lower > 0 && !encoding)) return false;
        }
    }
    return false;
}

// Whether the frames encoded anew, those whose sound they are encoded from and their
// neighbours all sound one after the other where the facts' delay puts them: the new frames
// then end within that run.
bool splicer::in_the_run(mp3_save_plan& plan) {
    if (!irregular_) return true;
    const std::int64_t delay = facts_.delay;
    const std::int64_t end = plan.new_delay == delay ? places_->run_end(plan.from - lead_in - 1, delay) : -1;
    if (plan.to_end() ? end == old_frames() - 1 : end >= plan.last_low + look_ahead + 1) {
        plan.last_high = std::min(plan.last_high, end - look_ahead - 1);
        return true;
    }
    return unsuited(words("SpliceWhyJunkOrMoved"));
}

bool splicer::verify(const std::string& path) {
    const noisy_span noisy = noisy_of(plan_);
    auto after = open_audio(path);
    const auto expected = edited_.reader(facts_.rate);
    const std::string why =
        sounds_otherwise(after.get(), expected.get(), length(), {{noisy.from, noisy.to}}, noisy.moved, length_said_,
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

splice_result splice_mp3(const std::string& previous, const std::string& edited, const std::string& target, bool fast,
                         const std::function<bool(int)>& going, std::string* why,
                         const std::vector<std::pair<std::int64_t, std::int64_t>>& pasted) {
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
    return splice_runs(previous, edited, target, going, why, step, whole, pasted);
}

std::optional<mp3_save_plan> plan_mp3_save(const std::string& previous, const std::string& edited, bool fast,
                                           std::string* why) {
    const std::function<bool(int)> going = [](int) { return true; };
    splicer splice(going, 0);
    auto plan = splice.plan(previous, edited, fast);
    if (why) *why = splice.why();
    return plan;
}

}  // namespace technik
