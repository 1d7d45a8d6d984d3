#include "audio/mp3_run_splice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/edit_edges.h"
#include "audio/mp3_frames.h"
#include "audio/song_form.h"
#include "audio/sound_runs.h"
#include "platform/file_system.h"

namespace technik {
namespace {

// Kept sound between two runs shorter than this many of the song's frames is spliced with
// them: the frames next to each run, and those after a run that the joins take, fill it.
constexpr std::int64_t least_kept_frames = splice_frames_before + splice_frames_after + 4;

// A sound held in memory, read as a decoder reads a file.
class sound_source : public audio_source {
public:
    explicit sound_source(std::shared_ptr<const sound> held) : held_(std::move(held)) {
        rate_ = held_->rate;
        channels_ = held_->channels;
        length_ = held_->frames();
    }
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const auto count =
            static_cast<std::size_t>(std::clamp<std::int64_t>(length_ - at_, 0, static_cast<std::int64_t>(frames)));
        const auto from = held_->values.begin() + at_ * channels_;
        std::copy(from, from + static_cast<std::ptrdiff_t>(count) * channels_, out);
        at_ += static_cast<std::int64_t>(count);
        return count;
    }
    bool seek(std::int64_t frame) override {
        at_ = std::clamp<std::int64_t>(frame, 0, length_);
        return true;
    }

private:
    std::shared_ptr<const sound> held_;
    std::int64_t at_ = 0;
};

// The sound of a file as the editor decodes it; none when it cannot be decoded.
std::optional<sound> decoded(const std::string& path) {
    auto source = open_audio(path);
    if (!source) return std::nullopt;
    return sound{read_all(*source), source->rate(), source->channels()};
}

// A song as the editor loaded it, in another form (rate or channels); `length` gets the
// song's own length.
std::shared_ptr<const sound> loaded_in(const std::string& song, int rate, int channels,
                                       std::int64_t* length = nullptr) {
    const auto whole = decoded(song);
    auto loaded = whole ? as_loaded(*whole, sound{{}, rate, channels}) : std::nullopt;
    if (length && whole) *length = whole->frames();
    return loaded ? std::make_shared<const sound>(std::move(*loaded)) : nullptr;
}

// `frames` frames of `from` (all it has left, when negative) into `to`, or passed over when
// `to` is null. False when `from` ends before them or a write fails.
bool pass_on(audio_source& from, std::int64_t frames, audio_writer* to) {
    std::vector<std::int16_t> block(4096 * static_cast<std::size_t>(from.channels()));
    while (frames != 0) {
        const std::size_t n = from.read(block.data(), frames < 0 ? 4096 : std::min<std::int64_t>(frames, 4096));
        if (n == 0) return frames < 0;
        if (to && !to->write(block.data(), n)) return false;
        if (frames > 0) frames -= static_cast<std::int64_t>(n);
    }
    return true;
}

// One splice: a run of the edit, in the form of the song or of the edit.
struct step {
    sound_run run;
    bool song_form = true;
    double told_from = 0;  // seconds from the run's place in the step to its place as saved
};

class run_splicer {
public:
    run_splicer(const std::string& previous, const std::string& edited, const std::function<bool(int)>& going,
                const one_splice& splice)
        : previous_(previous), edited_(edited), going_(going), splice_(splice) {}
    std::optional<splice_result> run(const std::string& target);
    const std::string& why() const { return why_; }

private:
    bool look();
    std::vector<step> steps(const changed_sound& changes) const;
    std::optional<std::pair<std::int64_t, std::int64_t>> trim(const changed_sound& changes) const;
    std::int64_t in_song(std::int64_t at) const;
    bool write_step(const std::string& current, const step& s, const std::string& path) const;
    splice_result unchanged(const std::string& target) const;
    splice_result unsuited(const std::string& why) {
        why_ = why;
        return splice_result::unsuited;
    }
    void tell(const std::string& why) {
        if (!why.empty()) why_ = why_.empty() ? why : why + "; " + why_;
    }

    const std::string &previous_, &edited_;
    const std::function<bool(int)>& going_;
    const one_splice& splice_;
    std::string why_;
    bool stopped_ = false;
    std::int64_t spf_ = 1152, song_length_ = 0;
    bool free_format_ = false;
    int song_rate_ = 0, song_channels_ = 0, rate_ = 0, channels_ = 0;
};

bool run_splicer::look() {
    const auto frames = read_mp3_frames(previous_);
    if (!frames || frames->audio.empty()) return false;
    spf_ = frames->samples_per_frame();
    free_format_ = frames->audio.front().header.free_format;
    const auto song = open_audio(previous_), edit = open_audio(edited_);
    if (!song || !edit) return false;
    song_rate_ = song->rate();
    song_channels_ = song->channels();
    rate_ = edit->rate();
    channels_ = edit->channels();
    return song_rate_ > 0 && rate_ > 0;
}

std::optional<splice_result> run_splicer::run(const std::string& target) {
    if (!look()) return std::nullopt;
    const bool same_form = song_rate_ == rate_ && song_channels_ == channels_;
    // The song decoded as the editor loaded it, in the edit's form.
    std::shared_ptr<const sound> loaded = same_form ? nullptr : loaded_in(previous_, rate_, channels_, &song_length_);
    if (!same_form && !loaded) return std::nullopt;
    const source_maker song = [&]() -> std::unique_ptr<audio_source> {
        if (loaded) return std::make_unique<sound_source>(loaded);
        return open_audio(previous_);
    };
    const source_maker edit = [&] { return open_audio(edited_); };
    const std::int64_t least = least_kept_frames * spf_ * rate_ / song_rate_;
    const auto changes = find_changed_sound(song, edit, least, [&](int done) {
        stopped_ = stopped_ || !going_(done / 10);
        return !stopped_;
    });
    if (stopped_) return splice_result::stopped;
    if (!changes) return std::nullopt;
    if (changes->runs.empty()) return unchanged(target);
    if (!loaded) song_length_ = changes->song_length;
    loaded.reset();
    // A free-format song's splice leaves new frames at a standard rate before its own, which
    // the next would take for the song's rate.
    if (changes->runs.size() < 2 || free_format_) return std::nullopt;
    const std::vector<step> plan = steps(*changes);
    // The versions between the steps lie beside the target, each a pending file's temporary
    // that goes when the save ends (or, left by a killed engine, at the player's next start).
    // Each goes once the next step has read it.
    std::unique_ptr<platform::pending_file> version;
    std::string current = previous_;
    for (std::size_t k = plan.size(); k-- > 0;) {
        platform::pending_file wave;
        if (!wave.open(target, true) || !write_step(current, plan[k], wave.temporary()))
            return unsuited("its temporary files could not be written");
        auto next = k > 0 ? std::make_unique<platform::pending_file>() : nullptr;
        if (next && !next->open(target, true)) return unsuited("its temporary files could not be made");
        const std::string to = next ? next->temporary() : target;
        // Each step its share of the progress after the look for the runs.
        const auto part = static_cast<int>(plan.size() - 1 - k), parts = static_cast<int>(plan.size());
        std::string why;
        const splice_result result = splice_(
            current, wave.temporary(), to, [&](int done) { return going_(100 + (900 * part + 9 * done / 10) / parts); },
            &why, plan[k].told_from);
        if (result != splice_result::written && result != splice_result::written_wider) {
            why_ = why;
            return result == splice_result::failed && k > 0 ? unsuited("its temporary files could not be written")
                                                            : result;
        }
        tell(why);
        version = std::move(next);
        current = to;
    }
    return why_.empty() ? splice_result::written : splice_result::written_wider;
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
    for (const sound_run& r : changes.runs) {
        const double told_from = static_cast<double>(r.new_first - r.old_first) / rate_;
        // A cut needs none of the edit's sound: it is made in the song's own samples.
        if (r.cut() && !same_form)
            out.push_back({{in_song(r.old_first), in_song(r.old_end), 0, 0}, true, told_from});
        else
            out.push_back({r, same_form, told_from});
    }
    return out;
}

// The version `current` with one run of the edit: its sound before the run and after it, and
// the edit's sound of the run between.
bool run_splicer::write_step(const std::string& current, const step& s, const std::string& path) const {
    std::unique_ptr<audio_source> before;
    if (s.song_form) {
        before = open_audio(current);
    } else if (auto loaded = loaded_in(current, rate_, channels_)) {
        before = std::make_unique<sound_source>(std::move(loaded));
    }
    auto edit = s.run.cut() ? nullptr : open_audio(edited_);
    if (!before || (!s.run.cut() && (!edit || !edit->seek(s.run.new_first)))) return false;
    auto writer = make_wave_writer(path, before->rate(), before->channels());
    if (!writer) return false;
    return pass_on(*before, s.run.old_first, writer.get()) &&
           pass_on(*before, s.run.old_end - s.run.old_first, nullptr) &&
           (s.run.cut() || pass_on(*edit, s.run.new_end - s.run.new_first, writer.get())) &&
           pass_on(*before, -1, writer.get()) && writer->finish();
}

splice_result run_splicer::unchanged(const std::string& target) const {
    std::ifstream in(previous_, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    platform::pending_file file;
    if (!in.good() && !in.eof()) return splice_result::failed;
    return file.open(target) && file.write(bytes) && file.commit() ? splice_result::written : splice_result::failed;
}

}  // namespace

std::optional<splice_result> splice_runs(const std::string& previous, const std::string& edited,
                                         const std::string& target, const std::function<bool(int)>& going,
                                         std::string* why, const one_splice& splice) {
    run_splicer runs(previous, edited, going, splice);
    const auto result = runs.run(target);
    if (result && why) *why = runs.why();
    return result;
}

}  // namespace technik
