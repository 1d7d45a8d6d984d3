#include "audio/sound_runs.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <span>
#include <unordered_map>
#include <utility>

#include "audio/held_sound.h"
#include "audio/sound_within.h"

namespace technik {
namespace {

constexpr std::size_t block_frames = 4096;

// Up to `frames` frames of `source` into `out`; fewer only at its end.
std::size_t read_all_of(audio_source& source, std::int16_t* out, std::size_t frames) {
    std::size_t got = 0;
    const auto width = static_cast<std::size_t>(source.channels());
    for (std::size_t n; got < frames && (n = source.read(out + got * width, frames - got)) > 0;) got += n;
    return got;
}

// The edit's frames a paste put there, sorted and apart: a change whatever they hold.
class pasted_frames {
public:
    pasted_frames(std::vector<std::pair<std::int64_t, std::int64_t>> spans, std::int64_t length) {
        std::sort(spans.begin(), spans.end());
        for (auto [first, end] : spans) {
            first = std::max<std::int64_t>(first, 0);
            end = std::min(end, length);
            if (first >= end) continue;
            if (!spans_.empty() && first <= spans_.back().second)
                spans_.back().second = std::max(spans_.back().second, end);
            else
                spans_.emplace_back(first, end);
        }
    }
    bool empty() const { return spans_.empty(); }
    // Whether frame `at` lies in one; `next` is the caller's, for frames that only go forward.
    bool holds(std::int64_t at, std::size_t& next) const {
        while (next < spans_.size() && spans_[next].second <= at) ++next;
        return next < spans_.size() && spans_[next].first <= at;
    }
    // Whether any of [first, end) lies in one.
    bool meets(std::int64_t first, std::int64_t end) const {
        const auto after = std::upper_bound(spans_.begin(), spans_.end(), first,
                                            [](std::int64_t at, const auto& span) { return at < span.second; });
        return after != spans_.end() && after->first < end;
    }

private:
    std::vector<std::pair<std::int64_t, std::int64_t>> spans_;
};

// A stretch of the song kept in the edit: song samples [first, end) are the edit's from
// first + offset on.
struct kept {
    std::int64_t first = 0, end = 0, offset = 0;
    bool to_the_end = false;  // kept however short, as at the song's start
    bool silent = false;      // one frame throughout: it matches at any alignment
};

// The edit's first `block_frames` frames from the first one that differs from its first
// frame (silence matches anywhere, so it tells nothing of where the edit lies), and how many
// it passed; none when the edit is one frame throughout.
std::optional<std::int64_t> window_with_sound(audio_source& edited, std::vector<std::int16_t>& window, int channels) {
    const auto width = static_cast<std::size_t>(channels);
    window.resize(block_frames * width);
    std::size_t have = read_all_of(edited, window.data(), block_frames);
    if (have == 0) return std::nullopt;
    const std::vector<std::int16_t> first(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(width));
    for (std::int64_t passed = 0;;) {
        std::size_t same = 0;
        while (same < have && std::equal(first.begin(), first.end(), window.begin() + same * width)) ++same;
        passed += static_cast<std::int64_t>(same);
        if (same < have) {
            std::copy(window.begin() + same * width, window.begin() + have * width, window.begin());
            have -= same;
            have += read_all_of(edited, window.data() + have * width, block_frames - have);
            window.resize(have * width);
            return passed;
        }
        if ((have = read_all_of(edited, window.data(), block_frames)) == 0) return std::nullopt;
    }
}

// Where the edit's first sound lies in the song, less the frames of silence before it in the
// edit (after the song's first sample): the song's sound after a cut at its start. Read a
// chunk at a time, each overlapping the last by the window.
std::optional<std::int64_t> found_after_a_cut(audio_source& song, audio_source& edited, int channels) {
    const auto width = static_cast<std::size_t>(channels);
    std::vector<std::int16_t> window;
    const auto passed = window_with_sound(edited, window, channels);
    if (!passed) return std::nullopt;
    const std::size_t chunk = 256 * block_frames, overlap = window.size() / width + 2;
    std::vector<std::int16_t> whole(chunk * width);
    std::size_t have = read_all_of(song, whole.data(), chunk);
    for (std::int64_t base = 0;;) {
        // Found where the edit has it: nothing was cut at the start.
        if (const auto at = find_within(std::span(whole).first(have * width), window, channels))
            return base + *at > *passed ? std::optional(base + *at - *passed) : std::nullopt;
        if (have < chunk) return std::nullopt;
        // The chunk's last frames begin the next one.
        std::copy(whole.end() - static_cast<std::ptrdiff_t>(overlap * width), whole.end(), whole.begin());
        base += static_cast<std::int64_t>(chunk - overlap);
        have = overlap + read_all_of(song, whole.data() + overlap * width, chunk - overlap);
    }
}

// Of the stretches of sound (silence apart), those that keep the most of the song in order
// in both sounds, the fewest of them where that is alike: sound the edit moved past other
// kept sound (a cut pasted elsewhere), or a copy of the song's own sound pasted, is found in
// two places, and only one of them keeps it. Those left out that are no copy of sound the
// chain keeps go to `left`.
std::vector<kept> longest_chain(std::vector<kept> found, std::vector<kept>& left) {
    std::sort(found.begin(), found.end(), [](const kept& a, const kept& b) {
        return a.first != b.first ? a.first < b.first : a.end - a.first > b.end - b.first;
    });
    const std::size_t n = found.size();
    // The most kept by a chain ending with each stretch, its length, and the stretch before.
    std::vector<std::int64_t> most(n), count(n);
    std::vector<std::size_t> before(n, n);
    for (std::size_t j = 0; j < n; ++j) {
        const kept& k = found[j];
        most[j] = k.end - k.first;
        count[j] = 1;
        if (k.silent) continue;
        for (std::size_t i = 0; i < j; ++i) {
            const kept& o = found[i];
            if (o.silent || o.first + o.offset > k.first + k.offset) continue;
            // What it keeps after the one before it, in both sounds.
            const std::int64_t gain = k.end - std::max({k.first, o.end, o.end + o.offset - k.offset});
            if (gain <= 0) continue;
            const std::int64_t total = most[i] + gain;
            if (total > most[j] || (total == most[j] && count[i] + 1 < count[j]))
                most[j] = total, count[j] = count[i] + 1, before[j] = i;
        }
    }
    std::size_t best = n;
    for (std::size_t j = 0; j < n; ++j)
        if (!found[j].silent &&
            (best == n || most[j] > most[best] || (most[j] == most[best] && count[j] < count[best])))
            best = j;
    std::vector<char> in_chain(n, 0);
    for (std::size_t j = best; j < n; j = before[j]) in_chain[j] = 1;
    std::vector<kept> out;
    for (std::size_t j = 0; j < n; ++j)
        if (found[j].silent || in_chain[j]) out.push_back(found[j]);
    // Left out: sound kept as it was but moved, unless it is a copy of sound the chain keeps.
    for (std::size_t j = 0; j < n; ++j) {
        const kept& k = found[j];
        const bool copy = std::any_of(out.begin(), out.end(), [&](const kept& o) {
            return !o.silent && 2 * (std::min(o.end, k.end) - std::max(o.first, k.first)) > k.end - k.first;
        });
        if (!found[j].silent && !in_chain[j] && !copy) left.push_back(k);
    }
    return out;
}

// The kept stretches chosen in order, each after the last one in both sounds. A stretch that
// overlaps one chosen before it keeps only what lies after that one (silence, say, matches
// in more than one alignment: a cut inside a silent lead-in), when that is still at least
// `least` long; but a silent one gives way to a stretch of sound: that one shows where the
// kept sound lies. Sound that lies twice in the edit (a copy pasted next to where it was
// copied from) goes to the longer of two stretches of sound: a paste is bounded by what was
// copied, and the song's sound where it was goes on past it.
std::vector<kept> in_order(std::vector<kept> found, std::int64_t least) {
    std::sort(found.begin(), found.end(), [](const kept& a, const kept& b) {
        return a.first != b.first ? a.first < b.first : a.end - a.first > b.end - b.first;
    });
    std::vector<kept> chosen;
    for (kept k : found) {
        while (!chosen.empty() && chosen.back().silent && !k.silent) {
            kept& last = chosen.back();
            last.end = std::min({last.end, k.first, k.first + k.offset - last.offset});
            if (last.end > last.first) break;
            chosen.pop_back();
        }
        if (!chosen.empty() && !k.silent && !chosen.back().silent &&
            k.end - k.first > chosen.back().end - chosen.back().first) {
            kept& last = chosen.back();
            const std::int64_t until = std::min({last.end, k.first, k.first + k.offset - last.offset});
            if (until < last.end && until - last.first >= least) {
                last.end = until;
                chosen.push_back(k);
                continue;
            }
        }
        if (!chosen.empty()) {
            const kept& last = chosen.back();
            const std::int64_t after = std::max({k.first, last.end, last.end + last.offset - k.offset});
            if (after >= k.end || (after > k.first && k.end - after < least && !k.to_the_end)) continue;
            k.first = after;
        }
        chosen.push_back(k);
    }
    return chosen;
}

std::vector<sound_run> runs_between(const std::vector<kept>& stretches, std::int64_t song_length,
                                    std::int64_t edited_length) {
    std::vector<sound_run> runs;
    std::int64_t old_at = 0, new_at = 0;
    for (const kept& k : stretches) {
        if (k.first > old_at || k.first + k.offset > new_at)
            runs.push_back({old_at, k.first, new_at, k.first + k.offset});
        old_at = k.end;
        new_at = k.end + k.offset;
    }
    if (old_at < song_length || new_at < edited_length) runs.push_back({old_at, song_length, new_at, edited_length});
    return runs;
}

// Each run's longest stretch of `short_ones` that lies inside its edited sound (kept sound
// moved past a paste of other song sound lies elsewhere in the song).
void add_kept_within(std::vector<sound_run>& runs, const std::vector<kept>& short_ones) {
    for (sound_run& run : runs)
        for (const kept& k : short_ones)
            if (k.first + k.offset >= run.new_first && k.end + k.offset <= run.new_end &&
                k.end - k.first > run.kept_within) {
                run.kept_within = k.end - k.first;
                run.kept_from = k.first;
                run.kept_at = k.first + k.offset;
            }
}

// How an edit's frame stands to the song's. A rounding step is one in a channel or more, none
// of them from or to digital silence: silence the user made stays a change however quiet the
// sound it replaced.
enum class likeness { same, a_step, other };

likeness frames_alike(const std::int16_t* song, const std::int16_t* edit, int channels) {
    likeness out = likeness::same;
    for (int c = 0; c < channels; ++c) {
        if (song[c] == edit[c]) continue;
        if (std::abs(song[c] - edit[c]) > 1 || song[c] == 0 || edit[c] == 0) return likeness::other;
        out = likeness::a_step;
    }
    return out;
}

// Frames a rounding step apart within a stretch: more than `most_steps` of them within
// `step_reach` frames are an edit (a fade's gain near one, silence over faint sound), not the
// decoder's rounding, which moves about one value in two thousand of a loud song's.
constexpr std::size_t most_steps = 4;
constexpr std::int64_t step_reach = 256;

// The kept stretches the edit shows at each of `offsets` (edit frame minus song frame), and
// the song's length; none when a sound cannot be read or `going` said stop.
struct scan {
    std::vector<kept> found;
    std::vector<kept> short_ones;  // shorter than `least`, but long enough to be told
    std::int64_t song_length = 0;
};

std::optional<scan> scanned(const source_maker& song, const source_maker& edited,
                            const std::vector<std::int64_t>& offsets, std::int64_t least, const pasted_frames& pasted,
                            const std::function<bool(int)>& going) {
    auto whole = song();
    if (!whole) return std::nullopt;
    const int channels = whole->channels();
    const std::int64_t said = std::max<std::int64_t>(whole->length_frames(), 1);
    frame_cursor song_frames(std::move(whole));
    std::vector<frame_cursor> aligned;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        auto edit = edited();
        if (!edit || edit->channels() != channels) return std::nullopt;
        aligned.emplace_back(std::move(edit));
    }
    std::vector<std::int64_t> begins(offsets.size(), -1);
    // Each stretch's first frame, and whether every frame since is that one.
    std::vector<std::vector<std::int16_t>> firsts(offsets.size());
    std::vector<char> silent(offsets.size(), 0);
    // The frames a rounding step apart within the last `step_reach`, in or out of a stretch.
    std::vector<std::deque<std::int64_t>> steps(offsets.size());
    // Each alignment's next pasted span.
    std::vector<std::size_t> next_pasted(offsets.size(), 0);
    scan out;
    // A stretch at the song's start or end is kept however short: the edit begins or ends there.
    const auto close = [&](std::size_t k, std::int64_t at, bool end) {
        if (begins[k] >= 0 && (at - begins[k] >= least || begins[k] == 0 || end))
            out.found.push_back({begins[k], at, offsets[k], end, silent[k] != 0});
        else if (begins[k] >= 0 && at - begins[k] >= least / 8)
            out.short_ones.push_back({begins[k], at, offsets[k]});
        begins[k] = -1;
    };
    // A frame a rounding step apart: the stretch goes on through it while such frames are few;
    // else it ends before the first of them, or, begun among them, is none.
    const auto step_apart = [&](std::size_t k, std::int64_t at) {
        auto& recent = steps[k];
        recent.push_back(at);
        while (recent.front() <= at - step_reach) recent.pop_front();
        if (begins[k] < 0 || recent.size() <= most_steps) return;
        if (begins[k] < recent.front()) {
            close(k, recent.front(), false);
        } else {
            begins[k] = -1;
        }
    };
    std::int64_t at = 0;
    for (const std::int16_t* sample; (sample = song_frames.at(at)) != nullptr; ++at) {
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            const std::int16_t* other = aligned[k].at(at + offsets[k]);
            const bool changed = !other || (!pasted.empty() && pasted.holds(at + offsets[k], next_pasted[k]));
            const likeness alike = changed ? likeness::other : frames_alike(sample, other, channels);
            if (alike == likeness::same && begins[k] < 0) {
                begins[k] = at;
                firsts[k].assign(sample, sample + channels);
                silent[k] = 1;
            } else if (alike == likeness::other) {
                close(k, at, false);
            } else if (alike == likeness::a_step) {
                step_apart(k, at);
            }
            if (begins[k] >= 0 && begins[k] < at && silent[k] != 0)
                silent[k] = std::equal(sample, sample + channels, firsts[k].begin()) ? 1 : 0;
        }
        if (at % (64 * block_frames) == 0 && !going(static_cast<int>(std::min<std::int64_t>(999, 1000 * at / said))))
            return std::nullopt;
    }
    for (std::size_t k = 0; k < offsets.size(); ++k) close(k, at, true);
    out.song_length = at;
    return out;
}

// A hash of a window of samples that moves by a sample in constant time.
constexpr std::uint64_t hash_base = 0x100000001B3;

std::uint64_t hash_value(std::int16_t sample) { return static_cast<std::uint16_t>(sample) + 1u; }

// A window of an edit's run, looked for in the song's sound of any run (a stretch kept but
// moved may lie in the edit where a cut and a paste left a run of its own).
struct edit_window {
    std::int64_t at = 0;  // its first frame in the edit
};

// Windows of `frames` frames of the edit's sound, one every `every` frames, in each run long
// enough to hold a kept stretch worth telling (each such stretch then holds one), by their
// hash. A window of one frame over and over (silence) would match anywhere: it is left out,
// and so is one that meets pasted frames, which no kept stretch takes.
std::optional<std::unordered_multimap<std::uint64_t, edit_window>> edit_windows(const source_maker& edited,
                                                                                const std::vector<sound_run>& runs,
                                                                                std::int64_t every, std::int64_t frames,
                                                                                const pasted_frames& pasted) {
    auto edit = edited();
    if (!edit) return std::nullopt;
    const auto width = static_cast<std::size_t>(edit->channels());
    frame_cursor reader(std::move(edit));
    std::unordered_multimap<std::uint64_t, edit_window> windows;
    std::vector<std::int16_t> window(static_cast<std::size_t>(frames) * width);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const sound_run& run = runs[r];
        if (run.new_end - run.new_first < every + frames) continue;
        for (std::int64_t at = run.new_first; at + frames <= run.new_end; at += every) {
            if (pasted.meets(at, at + frames)) continue;
            for (std::int64_t f = 0; f < frames; ++f) {
                const std::int16_t* frame = reader.at(at + f);
                if (!frame) return windows;  // the edit ends short of what its head says
                std::copy_n(frame, width, window.begin() + f * static_cast<std::ptrdiff_t>(width));
            }
            bool one_frame = true;
            for (std::size_t i = width; i < window.size() && one_frame; ++i) one_frame = window[i] == window[i - width];
            if (one_frame) continue;
            std::uint64_t hash = 0;
            for (const std::int16_t value : window) hash = hash * hash_base + hash_value(value);
            windows.emplace(hash, edit_window{at});
        }
    }
    return windows;
}

// The offsets (edit frame minus song frame) at which sound of the edit in a run lies in the
// song's sound of a run: a stretch the edit kept but moved where no alignment tried so
// far puts it (the sound between a cut and a change to the end, its length taken back to
// another rate a frame or two off; the sound between two cuts). At most `most` of them, each
// window's first place only; none when a sound cannot be read or `going` said stop.
std::optional<std::vector<std::int64_t>> moved_offsets(const source_maker& song, const source_maker& edited,
                                                       const std::vector<sound_run>& runs, std::int64_t least,
                                                       const pasted_frames& pasted, std::size_t most,
                                                       const std::function<bool()>& going) {
    std::vector<std::int64_t> offsets;
    // Each stretch of a quarter of `least` holds a window: one shorter than `least` between
    // two changes is encoded anew with them, and told.
    const std::int64_t frames = std::min<std::int64_t>(least / 8, block_frames);
    if (frames < 16) return offsets;
    auto windows = edit_windows(edited, runs, least / 4 - frames, frames, pasted);
    if (!windows) return std::nullopt;
    if (windows->empty()) return offsets;
    auto whole = song();
    if (!whole) return std::nullopt;
    const auto width = static_cast<std::size_t>(whole->channels());
    // The song's last `frames` frames, a ring, and their hash.
    std::vector<std::int16_t> ring(static_cast<std::size_t>(frames) * width), block(block_frames * width);
    std::uint64_t top = 1;  // the base to the power of the window's values less one
    for (std::size_t i = 1; i < ring.size(); ++i) top *= hash_base;
    std::uint64_t hash = 0;
    std::size_t next = 0;  // the ring's oldest value
    std::int64_t read = 0;
    std::size_t run = 0;
    for (std::size_t n; (n = whole->read(block.data(), block_frames)) > 0;) {
        if (!going()) return std::nullopt;
        for (std::size_t k = 0; k < n; ++k, ++read) {
            for (std::size_t c = 0; c < width; ++c) {
                const std::int16_t value = block[k * width + c];
                hash = read < frames ? hash * hash_base + hash_value(value)
                                     : (hash - hash_value(ring[next]) * top) * hash_base + hash_value(value);
                ring[next] = value;
                next = (next + 1) % ring.size();
            }
            // The window's song frames [first, read + 1).
            const std::int64_t first = read + 1 - frames;
            if (first < 0) continue;
            while (run < runs.size() && runs[run].old_end < read + 1) ++run;
            if (run == runs.size()) return offsets;
            if (first < runs[run].old_first) continue;
            for (auto [from, to] = windows->equal_range(hash); from != to;) {
                const std::int64_t offset = from->second.at - first;
                if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) offsets.push_back(offset);
                if (offsets.size() >= most) return offsets;
                from = windows->erase(from);
            }
        }
    }
    return offsets;
}

}  // namespace

std::optional<changed_sound> find_changed_sound(const source_maker& song, const source_maker& edited,
                                                std::int64_t least, const std::function<bool(int)>& going,
                                                const std::vector<std::pair<std::int64_t, std::int64_t>>& pasted) {
    std::int64_t song_length = 0, edited_length = 0;
    int channels = 0;
    {
        auto whole = song();
        auto edit = edited();
        if (!whole || !edit || whole->channels() != edit->channels()) return std::nullopt;
        channels = whole->channels();
        song_length = whole->length_frames();
        // The edit is a WAV file, whose length its head says.
        edited_length = edit->length_frames();
    }
    const pasted_frames pasted_in_edit(pasted, edited_length);
    // The edit aligned with the song's start, with its end, and (shorter, from another first
    // sample: a cut at the start) after that cut.
    std::vector<std::int64_t> offsets{0, edited_length - song_length};
    if (edited_length < song_length) {
        auto song_again = song();
        auto edit_again = edited();
        if (!song_again || !edit_again) return std::nullopt;
        if (const auto at = found_after_a_cut(*song_again, *edit_again, channels)) offsets.push_back(-*at);
    }
    // Then, in rounds, the alignments of kept sound found within the runs the last round left.
    constexpr int rounds = 4;
    constexpr std::size_t most_per_round = 8;
    constexpr int parts[rounds + 1] = {0, 600, 850, 950, 999};
    changed_sound out;
    out.edited_length = edited_length;
    for (int round = 0;; ++round) {
        std::sort(offsets.begin(), offsets.end());
        offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        const int from = parts[round], span = parts[round + 1] - from;
        const auto found = scanned(song, edited, offsets, least, pasted_in_edit,
                                   [&](int done) { return going(from + span * done / 1000); });
        if (!found) return std::nullopt;
        out.song_length = found->song_length;
        // Kept sound left out of the chain is encoded anew with the runs: told as kept within.
        std::vector<kept> within = found->short_ones;
        const auto chain = longest_chain(found->found, within);
        out.runs = runs_between(in_order(chain, least), found->song_length, edited_length);
        add_kept_within(out.runs, within);
        if (round + 1 == rounds) break;
        const auto more = moved_offsets(song, edited, out.runs, least, pasted_in_edit, most_per_round,
                                        [&] { return going(parts[round + 1]); });
        if (!more) return std::nullopt;
        const auto before = offsets.size();
        for (const std::int64_t o : *more)
            if (std::find(offsets.begin(), offsets.end(), o) == offsets.end()) offsets.push_back(o);
        if (offsets.size() == before) break;
    }
    return out;
}

}  // namespace technik
