#include "audio/mp3_save_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/carried_words.h"
#include "audio/mp3_splice.h"

namespace technik {
namespace {

using orvix::plain;
using orvix::words;

// The most encoder delay LAME's tag can say (12 bits).
constexpr std::int64_t most_delay = 4095;
// Frames encoded past the last change at most, looking for the place where the copied
// frames' borrowed bytes fit: the distance that splice_frames_after states.
constexpr std::int64_t most_extra_frames = splice_frames_after - 4;
// How far into the copied frames a new frame is still heard: its last granule overlaps the
// next frame's first, and the synthesis filter remembers 512 samples.
constexpr std::int64_t join_reach = 1152;

mp3_save_plan plan_of(const mp3_splice_facts& facts, mp3_layout layout) {
    mp3_save_plan plan;
    plan.facts = facts;
    plan.layout = layout;
    plan.new_delay = facts.delay;
    plan.padding = facts.tag_padding.value_or(0);
    return plan;
}

// The previous frames after the edit follow `shift` frames later: the new frames end at least
// one frame after the last change, and with a frame of the previous version after them.
bool shifted(mp3_save_plan& plan, std::int64_t shift) {
    const mp3_splice_facts& f = plan.facts;
    plan.shift = shift;
    plan.frames = f.old_frames + shift;
    plan.last_low = std::max({plan.from, (plan.new_delay + f.end - 1) / f.spf + 1, shift});
    plan.last_high = std::min(plan.last_low + most_extra_frames, plan.frames - 2);
    return plan.last_low <= plan.last_high;
}

// `samples` at `rate` as the box tells them: tenths of a second, at least one, the decimal
// mark the interface's language's.
std::string seconds_of(std::int64_t samples, int rate) {
    const std::int64_t tenths = std::max<std::int64_t>(1, std::llround(10.0 * static_cast<double>(samples) / rate));
    return words("AnewSeconds", {std::to_string(tenths / 10), std::to_string(tenths % 10)});
}

// Where sample `at` of the edited sound lies in the song as saved, as a player shows it.
std::string time_of(const mp3_splice_facts& f, std::int64_t at) {
    const auto seconds = std::max<std::int64_t>(0, std::llround(static_cast<double>(at) / f.rate + f.told_from));
    char time[32];
    std::snprintf(time, sizeof time, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return plain(time);
}

// An edit the splice sees as the whole song that changed the song's length (a trim with
// another change, changes at both ends) moved the sound it kept, which was then encoded anew
// with the rest: those frames beyond the ones next to the song's ends.
std::optional<anew_frames> moved_between_ends(const mp3_save_plan& plan) {
    const mp3_splice_facts& f = plan.facts;
    if (f.first != 0 || f.end != f.length || f.length == f.old_length) return std::nullopt;
    const std::int64_t first = std::max(plan.from, plan.frame_of(0) + next_frames + 1);
    const std::int64_t end = std::min(plan.last_new(), plan.frame_of(f.length - 1) - next_frames - 1) + 1;
    if (end <= first) return std::nullopt;
    return anew_frames{first, end, anew_reason::moved_both_ends};
}

// The frames encoded anew, in order: beyond those next to each edge of the edit, the start
// before it, the room the bytes borrowed after it take or the end.
std::vector<anew_frames> anew_of(const mp3_save_plan& plan) {
    const mp3_splice_facts& f = plan.facts;
    const std::int64_t from = plan.from, end = plan.last_new() + 1;
    if (const auto moved = moved_between_ends(plan))
        return {{from, moved->first, anew_reason::change}, *moved, {moved->end, end, anew_reason::change}};
    std::vector<anew_frames> out;
    const auto add = [&](std::int64_t first, std::int64_t count, anew_reason why) {
        if (count > 0) out.push_back({first, first + count, why});
    };
    const std::int64_t room = plan.room_frames;
    const std::int64_t before = std::max<std::int64_t>(0, (f.delay + f.first) / f.spf - next_frames - from);
    const std::int64_t after = std::max<std::int64_t>(0, plan.last_new() - plan.frame_of(f.end - 1) - next_frames);
    add(from, room, anew_reason::encoder_delay);
    add(from + room, before, anew_reason::start);
    const std::int64_t middle = from + room + before;
    add(middle, std::max<std::int64_t>(0, end - after - middle), anew_reason::change);
    add(end - after, after, plan.to_end() ? anew_reason::end : anew_reason::bit_reservoir);
    return out;
}

// The change's frames with the kept sound between two changes, beyond the frames next to
// each, carved out where its place is known.
std::vector<anew_frames> with_kept_between(const mp3_save_plan& plan, std::vector<anew_frames> runs) {
    const mp3_splice_facts& f = plan.facts;
    if (plan.kept_between <= 0 || f.kept_first < 0 || f.kept_end <= f.kept_first) return runs;
    const std::int64_t first = plan.frame_of(f.kept_first - 1) + next_frames + 1;
    const std::int64_t end = plan.frame_of(f.kept_end) - next_frames;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const anew_frames run = runs[k];
        if (run.why != anew_reason::change || first <= run.first || end >= run.end || first >= end) continue;
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k));
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(k), {{run.first, first, anew_reason::change},
                                                                    {first, end, anew_reason::kept_between},
                                                                    {end, run.end, anew_reason::change}});
        break;
    }
    return runs;
}

std::int64_t frames_for(const mp3_save_plan& plan, std::initializer_list<anew_reason> reasons) {
    std::int64_t count = 0;
    for (const anew_frames& a : plan.anew)
        if (std::find(reasons.begin(), reasons.end(), a.why) != reasons.end()) count += a.count();
    return count;
}

}  // namespace

std::int64_t to_end_from(const mp3_splice_facts& f) {
    return std::max<std::int64_t>(0, (f.delay + f.first) / f.spf - 1);
}

std::optional<mp3_save_plan> plan_between(const mp3_splice_facts& facts) {
    mp3_save_plan plan = plan_of(facts, mp3_layout::between);
    plan.from = to_end_from(facts);
    const std::int64_t change = facts.change();
    if (change % facts.spf != 0 || !shifted(plan, change / facts.spf)) return std::nullopt;
    return plan;
}

// A new encoder delay puts the edited sound after the edit where the copied frames sound:
// less than a frame more than the decoder's own, and `extra` frames more, whose room the new
// frames may take.
std::optional<mp3_save_plan> plan_from_start(const mp3_splice_facts& facts, int extra) {
    mp3_save_plan plan = plan_of(facts, mp3_layout::from_start);
    const std::int64_t spf = facts.spf, change = facts.change();
    plan.new_delay = decoder_delay + ((facts.delay - change - decoder_delay) % spf + spf) % spf + extra * spf;
    plan.room_frames = extra;
    plan.from = 0;
    if (!facts.gapless || plan.new_delay - decoder_delay > most_delay ||
        !shifted(plan, (plan.new_delay - facts.delay + change) / spf))
        return std::nullopt;
    return plan;
}

std::optional<mp3_save_plan> plan_to_end(const mp3_splice_facts& facts, std::string* why, int earlier) {
    mp3_save_plan plan = plan_of(facts, mp3_layout::to_end);
    plan.from = std::max<std::int64_t>(0, to_end_from(facts) - earlier);
    plan.frames = (facts.delay + facts.length + facts.spf - 1) / facts.spf;
    plan.last_low = plan.last_high = plan.frames - 1;
    if (facts.gapless) {
        plan.padding = static_cast<int>(plan.frames * facts.spf - (facts.delay - decoder_delay) - facts.length);
        return plan;
    }
    // Without the tag the sound is every frame's.
    if (plan.frames * facts.spf == facts.length) return plan;
    if (why) *why = facts.lame_tag ? words("SpliceWhyLameTag") : words("SpliceWhyNeedsLameTag");
    return std::nullopt;
}

std::optional<mp3_save_plan> plan_cut_to_end(const mp3_splice_facts& facts) {
    // The frames before the cut sound as they did: a frame borrows bytes only from those
    // before it, and its sound overlaps only the next frame's.
    if (facts.first <= 0 || facts.first != facts.end || facts.end != facts.length || facts.length >= facts.old_length)
        return std::nullopt;
    auto plan = plan_to_end(facts, nullptr);
    if (!plan || plan->frames > facts.old_frames) return std::nullopt;
    plan->from = plan->frames;
    return plan;
}

mp3_save_plan settled(mp3_save_plan plan, std::int64_t last) {
    plan.last = last;
    plan.copied.clear();
    if (plan.from > 0) plan.copied.push_back({0, 0, plan.from});
    if (!plan.to_end() && plan.copied_from() < plan.facts.old_frames)
        plan.copied.push_back({plan.copied_from(), last + 1, plan.facts.old_frames - plan.copied_from()});
    // Sound left as it was between two changes too close to be saved each on its own, told
    // where it is more than a frame beyond those next to each.
    const std::int64_t between = plan.facts.kept_between - 2 * next_frames * plan.facts.spf;
    plan.kept_between = between > plan.facts.spf && !moved_between_ends(plan) ? between : 0;
    plan.anew = with_kept_between(plan, anew_of(plan));
    return plan;
}

std::string anew_words(const mp3_save_plan& plan) {
    const mp3_splice_facts& f = plan.facts;
    const auto seconds = [&](std::int64_t frames) { return seconds_of(frames * f.spf, f.rate); };
    if (const std::int64_t moved = frames_for(plan, {anew_reason::moved_both_ends}); moved > 0)
        return words("AnewBothEnds", {seconds(moved)});
    const std::int64_t before = frames_for(plan, {anew_reason::start});
    const std::int64_t after = frames_for(plan, {anew_reason::bit_reservoir, anew_reason::end});
    const std::string sides = before > 0 && after > 0 ? words("AnewBeforeAndAfter", {seconds(before), seconds(after)})
                              : before > 0            ? words("AnewBefore", {seconds(before)})
                              : after > 0             ? words("AnewAfter", {seconds(after)})
                                                      : "";
    std::string told = sides.empty() ? "" : words("AnewAround", {sides, time_of(f, f.first)});
    if (plan.kept_between > 0)
        told += words("AnewBetween", {seconds_of(plan.kept_between, f.rate),
                                      words("AnewChangesAt", {time_of(f, f.first), time_of(f, f.end)})});
    return told;
}

noisy_span noisy_of(const mp3_save_plan& plan) {
    const mp3_splice_facts& f = plan.facts;
    noisy_span out;
    out.from = f.spf * plan.from - plan.new_delay;
    out.to = plan.to_end() ? f.length : f.spf * (plan.last + 1) + join_reach - plan.new_delay;
    // Copied frames moved by a number of granule slots that the synthesis filter's ring of 16
    // does not divide sum in another order: a rounding step apart.
    out.moved = !plan.to_end() && (plan.shift * f.spf / 32 % 16 != 0 || plan.new_delay != f.delay);
    return out;
}

}  // namespace technik
