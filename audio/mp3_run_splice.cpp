#include "audio/mp3_run_splice.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/edit_edges.h"
#include "audio/mp3_frames.h"
#include "audio/mp3_splice_check.h"
#include "audio/song_form.h"
#include "audio/sound_runs.h"
#include "platform/file_system.h"
#include "platform/user_folders.h"

namespace technik {
namespace {

using samples = std::vector<std::int16_t>;

// Kept sound between two runs shorter than this many of the song's frames is spliced with
// them: the frames next to each run (one before it, and after it those the copied frames'
// borrowed bytes take, lent room by new frames at a lower rate) fill most of it.
constexpr std::int64_t least_kept_frames = 2 * (next_frames + 1) + 2;

// The sound of a file as the editor decodes it, in memory; none when it cannot be decoded.
std::optional<sound> decoded(const std::string& path) {
    auto source = open_audio(path);
    if (!source) return std::nullopt;
    return sound{read_all(*source), source->rate(), source->channels()};
}

// One splice: a run of the edit, in the form of the song or of the edit.
struct step {
    sound_run run;
    bool song_form = true;
    double told_from = 0;  // seconds from the run's place in the step to its place as saved
    // The version's sound from here on repeated at the run's place, its frames copied.
    std::int64_t repeat_from = -1;
};

// The folder of the versions between the steps: the user's cache folder.
std::string versions_folder() { return platform::made_cache_folder(); }

class run_splicer {
public:
    run_splicer(const std::string& previous, const std::string& edited, const std::function<bool(int)>& going,
                const one_splice& splice, const whole_splice& whole, const std::vector<frame_span>& pasted)
        : previous_(previous), edited_(edited), going_(going), splice_(splice), whole_(whole), pasted_(pasted) {}
    splice_result run(const std::string& target);
    const std::string& why() const { return why_; }
    bool went_whole() const { return went_whole_; }

private:
    bool look();
    bool decode_song();
    splice_result whole(const held_sound* song, std::optional<frame_span> near = std::nullopt,
                        std::int64_t kept_within = 0) {
        went_whole_ = true;
        return whole_(song, near, kept_within);
    }
    std::vector<step> steps(const changed_sound& changes) const;
    bool moved_in(const step& s, std::vector<step>& out) const;
    bool moved_back(const step& s, const sound_run& next, std::vector<step>& out) const;
    std::optional<std::pair<std::int64_t, std::int64_t>> moved_stretch(const sound_run& r, bool at_end = false) const;
    std::int64_t whole_frames(std::int64_t samples) const {
        return std::llround(static_cast<double>(samples) / static_cast<double>(spf_)) * spf_;
    }
    std::optional<std::pair<std::int64_t, std::int64_t>> trim(const changed_sound& changes) const;
    std::int64_t in_song(std::int64_t at) const;
    std::optional<splice_step> made_step(const step& s);
    splice_result spliced(const std::vector<step>& plan, const std::string& target);
    splice_result put_in_place(const std::string& version, const std::string& target) const;
    splice_result unchanged(const std::string& target) const;
    void tell(const std::string& why) { why_ = why + why_; }

    const std::string &previous_, &edited_;
    const std::function<bool(int)>& going_;
    const one_splice& splice_;
    const whole_splice& whole_;
    const std::vector<frame_span>& pasted_;
    std::string why_;
    bool stopped_ = false, went_whole_ = false;
    std::int64_t spf_ = 1152, song_length_ = 0;
    bool free_format_ = false;
    int song_rate_ = 0, song_channels_ = 0, rate_ = 0, channels_ = 0;
    held_sound edit_;  // the edit's file
    // The song decoded, a pending file's temporary in the cache folder that goes when the
    // save ends.
    platform::pending_file song_file_;
    // The version the next step splices into, as it is to decode, in the song's form.
    held_sound version_;
};

bool run_splicer::look() {
    mapped_file bytes;
    const auto frames = map_mp3_frames(previous_, bytes);
    if (!frames || frames->audio.empty()) return false;
    spf_ = frames->samples_per_frame();
    free_format_ = frames->audio.front().header.free_format;
    const auto song = open_audio(previous_);
    if (!song || !edit_.open(edited_)) return false;
    song_rate_ = song->rate();
    song_channels_ = song->channels();
    const auto edit = open_audio(edited_);
    if (!edit) return false;
    rate_ = edit->rate();
    channels_ = edit->channels();
    return song_rate_ > 0 && rate_ > 0;
}

// The song decoded once into the cache folder, read from there as often as the search for the
// runs and the steps need; held in memory only where the folder cannot take it.
bool run_splicer::decode_song() {
    auto song = open_audio(previous_);
    if (!song) return false;
    errno = 0;
    if (song_file_.open(versions_folder() + "/song.pcm", true)) {
        const auto width = static_cast<std::size_t>(song_channels_);
        samples block(65536 * width);
        std::int64_t frames = 0;
        bool written = true;
        for (std::size_t n; written && (n = song->read(block.data(), 65536)) > 0;) {
            // A long song takes a while: a stopped job stops here too, its file removed.
            if (!going_(0)) {
                stopped_ = true;
                song_file_.discard();
                return false;
            }
            written = song_file_.write({reinterpret_cast<const char*>(block.data()), n * width * sizeof(std::int16_t)});
            frames += static_cast<std::int64_t>(n);
        }
        if (written) {
            version_ = held_sound(raw_sound_file(song_file_.temporary(), song_rate_, song_channels_), song_channels_, 0,
                                  frames);
            return true;
        }
        song_file_.discard();
    }
    auto whole = decoded(previous_);
    if (!whole) return false;
    version_ = held_sound(std::move(whole->values), song_channels_);
    return true;
}

splice_result run_splicer::run(const std::string& target) {
    if (!look()) return whole(nullptr);
    const bool same_form = song_rate_ == rate_ && song_channels_ == channels_;
    // The song decoded once: the runs are looked for in it, and the steps splice into it.
    if (!decode_song()) return stopped_ ? splice_result::stopped : whole(nullptr);
    song_length_ = version_.frames();
    // The song as the editor loaded it, in the edit's form.
    held_sound loaded = version_;
    if (!same_form) {
        auto in_form = as_loaded(sound{version_.values(), song_rate_, song_channels_}, sound{{}, rate_, channels_});
        if (!in_form || (in_form->values.empty() && song_length_ > 0)) return whole(&version_);
        loaded = held_sound(std::move(in_form->values), channels_);
    }
    const source_maker song_source = [&] { return loaded.reader(rate_); };
    const source_maker edit = [&] { return open_audio(edited_); };
    const std::int64_t least = least_kept_frames * spf_ * rate_ / song_rate_;
    const auto changes = find_changed_sound(
        song_source, edit, least,
        [&](int done) {
            stopped_ = stopped_ || !going_(done / 10);
            return !stopped_;
        },
        pasted_);
    if (stopped_) return splice_result::stopped;
    if (!changes) return whole(&version_);
    if (changes->runs.empty()) return unchanged(target);
    loaded = held_sound();
    // A free-format song's splice leaves new frames at a standard rate before its own, which
    // the next would take for the song's rate.
    if (changes->runs.size() < 2 || free_format_) {
        // One run in the song's form: the splice compares only the frames near it.
        const sound_run& run = changes->runs.front();
        const bool near = same_form && changes->runs.size() == 1;
        std::int64_t kept = 0;
        for (const sound_run& r : changes->runs) kept = std::max(kept, in_song(r.kept_within));
        return whole(&version_, near ? std::optional<frame_span>({run.old_first, run.old_end}) : std::nullopt, kept);
    }
    return spliced(steps(*changes), target);
}

// The steps one after the other, from the last run to the first, each version in the cache
// folder; the last one checked against what it is to decode, then put in place.
splice_result run_splicer::spliced(const std::vector<step>& plan, const std::string& target) {
    const std::string folder = versions_folder();
    // What the new version may sound otherwise in, in its samples.
    std::vector<std::pair<std::int64_t, std::int64_t>> noisy;
    bool moved = false, length_said = true;
    // Each version a pending file's temporary, which goes when the save ends (or, left by a
    // killed engine, at the player's next start); each goes once the next step has read it.
    std::unique_ptr<platform::pending_file> version;
    std::string current = previous_;
    for (std::size_t k = plan.size(); k-- > 0;) {
        const std::int64_t length = version_.frames();
        auto made = made_step(plan[k]);
        if (!made) return splice_result::unsuited;
        auto next = std::make_unique<platform::pending_file>();
        errno = 0;
        if (!next->open(folder + "/song.mp3", true)) return splice_result::failed;
        // Each step its share of the progress between the look for the runs and the check.
        const auto part = static_cast<int>(plan.size() - 1 - k), parts = static_cast<int>(plan.size());
        std::string why;
        const splice_result result = splice_(
            current, *made, next->temporary(),
            [&](int done) { return going_(100 + (600 * part + 6 * done / 10) / parts); }, &why, plan[k].told_from);
        if (result != splice_result::written && result != splice_result::written_wider) {
            why_ = why;
            return result;
        }
        tell(why);
        // The spans of the later steps move with this one's change of length (a moved
        // stretch's second step lies after its first).
        const std::int64_t change = made->edited.frames() - length;
        for (auto& [from, to] : noisy)
            if (from >= made->new_from) from += change, to += change;
        if (made->new_to > made->new_from) noisy.emplace_back(made->new_from, made->new_to);
        moved = moved || made->moved;
        length_said = length_said && made->length_said;
        version_ = std::move(made->edited);
        version = std::move(next);
        current = version->temporary();
    }
    const std::string why = decodes_as(current, version_, song_rate_, noisy, moved, length_said, [&](int done) {
        stopped_ = stopped_ || !going_(700 + 290 * done / 1000);
        return !stopped_;
    });
    if (stopped_) return splice_result::stopped;
    if (!why.empty()) {
        why_ = why;
        return splice_result::unsuited;
    }
    const splice_result put = put_in_place(current, target);
    return put != splice_result::written || why_.empty() ? put : splice_result::written_wider;
}

// The step's sound: the version's before the run and after it, and the edit's of the run,
// each read from its file (the splice holds what it encodes anew). In the editor's form it is
// made in memory from the version as the editor loaded it.
std::optional<splice_step> run_splicer::made_step(const step& s) {
    splice_step made;
    made.version = version_;
    made.rate = song_rate_;
    made.channels = song_channels_;
    held_sound before = version_;
    if (!s.song_form) {
        auto loaded = as_loaded(sound{version_.values(), song_rate_, song_channels_}, sound{{}, rate_, channels_});
        if (!loaded) return std::nullopt;
        before = held_sound(std::move(loaded->values), channels_);
        made.rate = rate_;
        made.channels = channels_;
    }
    if (s.run.old_first > s.run.old_end || s.run.old_end > before.frames()) return std::nullopt;
    if (s.repeat_from >= 0) {
        if (!s.song_form || s.repeat_from >= s.run.old_first) return std::nullopt;
        made.near = frame_span{s.run.old_first, s.run.old_first};
        made.repeats = true;
        made.edited = before.part(0, s.run.old_first);
        made.edited.append(before.part(s.repeat_from, before.frames()));
        return made;
    }
    if (s.song_form) made.near = frame_span{s.run.old_first, s.run.old_end};
    made.kept_within = s.song_form ? s.run.kept_within : in_song(s.run.kept_within);
    if (!s.run.cut() && (s.run.new_first > s.run.new_end || s.run.new_end > edit_.frames())) return std::nullopt;
    made.edited = before.part(0, s.run.old_first);
    if (!s.run.cut()) made.edited.append(edit_.part(s.run.new_first, s.run.new_end));
    made.edited.append(before.part(s.run.old_end, before.frames()));
    return made;
}

// The checked version written over the target.
splice_result run_splicer::put_in_place(const std::string& version, const std::string& target) const {
    std::ifstream in(version, std::ios::binary);
    platform::pending_file file;
    errno = 0;
    if (!in || !file.open(target)) return splice_result::failed;
    // A block at a time: the song is never held whole.
    std::string block(1 << 20, '\0');
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        if (!file.write({block.data(), static_cast<std::size_t>(in.gcount())})) return splice_result::failed;
    if (in.bad()) return splice_result::failed;
    return file.commit() ? splice_result::written : splice_result::failed;
}

// The song's samples [first, end) when the edit is a trim of it: a cut from its start and one to
// its end, placed on its frames.
std::optional<std::pair<std::int64_t, std::int64_t>> run_splicer::trim(const changed_sound& changes) const {
    const auto& runs = changes.runs;
    if (runs.size() != 2 || !runs[0].cut() || !runs[1].cut() || runs[0].old_first != 0 ||
        runs[1].old_end != changes.song_length)
        return std::nullopt;
    const auto [first, end] = trim_on_frames(in_song(runs[0].old_end), in_song(runs[1].old_first), spf_, song_length_);
    if (first <= 0 || first >= end || end >= song_length_) return std::nullopt;
    return std::pair{first, end};
}

// Sample `at` of the song as the editor loaded it, in the song's own samples.
std::int64_t run_splicer::in_song(std::int64_t at) const {
    return std::clamp<std::int64_t>(std::llround(static_cast<double>(at) * song_rate_ / rate_), 0, song_length_);
}

std::vector<step> run_splicer::steps(const changed_sound& changes) const {
    std::vector<step> out;
    if (const auto kept = trim(changes)) {
        out.push_back({{0, kept->first, 0, 0}, true, 0});
        out.push_back({{kept->second, song_length_, 0, 0}, true, -static_cast<double>(kept->first) / song_rate_});
        return out;
    }
    const bool same_form = song_rate_ == rate_ && song_channels_ == channels_;
    const auto& runs = changes.runs;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const sound_run& r = runs[k];
        const double told_from = static_cast<double>(r.new_first - r.old_first) / rate_;
        // A cut needs none of the edit's sound: it is made in the song's own samples.
        if (r.cut() && !same_form)
            out.push_back({{in_song(r.old_first), in_song(r.old_end), 0, 0}, true, told_from});
        else if (same_form && moved_in({r, true, told_from}, out))
            continue;
        else if (same_form && k + 1 < runs.size() && moved_back({r, true, told_from}, runs[k + 1], out))
            ++k;
        else
            out.push_back({r, same_form, told_from});
    }
    return out;
}

// A run that puts in the song's sound from before it, moved there past other kept sound (a
// cut pasted before the sound after it), at its end: the stretch's frames are copied, not
// encoded anew. Two steps: the version's sound from whole frames before the moved stretch on
// repeated at the run's place, then what the repeat holds after the stretch cut. Only the two
// joins are new; the cut takes whole frames, so that the run changes the length by the
// nearest to its own. The run's other sound before the stretch is put in before its frames.
bool run_splicer::moved_in(const step& s, std::vector<step>& out) const {
    const sound_run& r = s.run;
    const auto stretch = moved_stretch(r, true);
    const std::int64_t at = r.old_first;
    if (!stretch || stretch->second > at) return false;
    const auto [first, end] = *stretch;
    // Whole frames repeated: a part of one more than the stretch, or less at the song's start.
    std::int64_t repeated = (at - first + spf_ - 1) / spf_ * spf_;
    if (repeated > at) repeated -= spf_;
    const std::int64_t from = at - repeated, cut = repeated - whole_frames(end - first);
    if (end - from < least_kept_frames * spf_ || cut <= 0) return false;
    if (r.kept_at > r.new_first) out.push_back({{at, at, r.new_first, r.kept_at}, true, s.told_from});
    out.push_back({{at + end - from, at + end - from + cut, 0, 0}, true, s.told_from});
    out.push_back({{at, at, 0, 0}, true, s.told_from, from});
    return true;
}

// The same for a stretch moved back past the sound before it, cut where it was by the next
// run: the version's sound from whole frames before the run's place on repeated after the
// stretch, then what the repeat holds after the stretch and the sound before the stretch cut.
// The song's sound between the two runs is the repeat's; no run may lie there.
bool run_splicer::moved_back(const step& s, const sound_run& next, std::vector<step>& out) const {
    const auto stretch = moved_stretch(s.run);
    const std::int64_t at = s.run.old_first;
    if (!stretch || stretch->first < at || !next.cut() || next.old_first != stretch->first ||
        next.old_end < stretch->second)
        return false;
    const auto [first, end] = *stretch;
    std::int64_t repeated = (end - at + spf_ - 1) / spf_ * spf_;
    if (repeated > end) repeated -= spf_;
    const std::int64_t from = end - repeated, before = whole_frames(first - at);
    const std::int64_t after = repeated - before - whole_frames(end - next.old_end);
    if (first - at < least_kept_frames * spf_ || before <= 0 || after <= 0) return false;
    out.push_back({{at, at + before, 0, 0}, true, s.told_from});
    out.push_back({{end + first - from, end + first - from + after, 0, 0}, true, s.told_from});
    out.push_back({{end, end, 0, 0}, true, s.told_from, from});
    return true;
}

// The song's samples [first, end) that a run puts in and nothing else (or, `at_end`, last),
// kept as they were but moved past other kept sound, when they are long enough to copy the
// frames of.
std::optional<std::pair<std::int64_t, std::int64_t>> run_splicer::moved_stretch(const sound_run& r, bool at_end) const {
    const bool alone = r.kept_at == r.new_first || (at_end && r.kept_at > r.new_first);
    if (r.cut() || r.old_first != r.old_end || r.kept_at + r.kept_within != r.new_end || !alone || r.kept_from < 0 ||
        r.kept_within < least_kept_frames * spf_)
        return std::nullopt;
    return std::pair{r.kept_from, r.kept_from + r.kept_within};
}

splice_result run_splicer::unchanged(const std::string& target) const { return put_in_place(previous_, target); }

}  // namespace

splice_result splice_runs(const std::string& previous, const std::string& edited, const std::string& target,
                          const std::function<bool(int)>& going, std::string* why, const one_splice& splice,
                          const whole_splice& whole, const std::vector<frame_span>& pasted) {
    run_splicer runs(previous, edited, going, splice, whole, pasted);
    const splice_result result = runs.run(target);
    if (!runs.went_whole() && why) *why = runs.why();
    return result;
}

}  // namespace technik
