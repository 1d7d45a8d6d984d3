#include "audio/mp3_trim_splice.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/edit_edges.h"
#include "audio/mp3_frames.h"
#include "audio/song_form.h"
#include "platform/file_system.h"

namespace technik {
namespace {

// Frames [from, to) of `s` as a WAV file.
bool write_wave(const std::string& path, const sound& s, std::int64_t from, std::int64_t to) {
    auto writer = make_wave_writer(path, s.rate, s.channels);
    return writer && writer->write(s.values.data() + from * s.channels, static_cast<std::size_t>(to - from)) &&
           writer->finish();
}

// The sound of a file as the editor decodes it; none when it cannot be decoded.
std::optional<sound> decoded(const std::string& path) {
    auto source = open_audio(path);
    if (!source) return std::nullopt;
    return sound{read_all(*source), source->rate(), source->channels()};
}

// Whether the sound of `edited` is shorter than that of `song`, as their heads say: only then
// is it read whole to find a trim.
bool shorter(const std::string& edited, const std::string& song) {
    const auto edit = open_audio(edited), was = open_audio(song);
    return edit && was && edit->length_frames() * was->rate() < was->length_frames() * edit->rate();
}

class trim_splicer {
public:
    trim_splicer(const std::function<bool(int)>& going, const one_splice& splice) : going_(going), splice_(splice) {}
    splice_result run(const std::string& previous, const sound& song, std::int64_t first, std::int64_t end,
                      const std::string& target);
    const std::string& why() const { return why_; }

private:
    splice_result step(const std::string& previous, const std::string& edited, const std::string& target, int part);
    splice_result unsuited(const std::string& why) {
        why_ = why;
        return splice_result::unsuited;
    }

    const std::function<bool(int)>& going_;
    const one_splice& splice_;
    std::string why_;
};

splice_result trim_splicer::run(const std::string& previous, const sound& song, std::int64_t first, std::int64_t end,
                                const std::string& target) {
    // The steps' files lie beside the target, each a pending file's temporary that goes when
    // the save ends (or, left by a killed engine, at the player's next start).
    platform::pending_file cut_start, middle, kept;
    if (!cut_start.open(target, true) || !middle.open(target, true) || !kept.open(target, true))
        return unsuited("its temporary files could not be made");
    // 1. The cut before the kept range: the song from its first kept sample on.
    if (!write_wave(cut_start.temporary(), song, first, song.frames()))
        return unsuited("its temporary files could not be written");
    const splice_result started = step(previous, cut_start.temporary(), middle.temporary(), 0);
    if (started != splice_result::written && started != splice_result::written_wider)
        return started == splice_result::failed ? unsuited("its temporary files could not be written") : started;
    // 2. The cut after it, from that song as a decoder gives it (its copied frames may
    // decode a rounding step apart from the song's).
    const auto rest = decoded(middle.temporary());
    if (!rest || rest->rate != song.rate || rest->channels != song.channels || rest->frames() < end - first ||
        !write_wave(kept.temporary(), *rest, 0, end - first))
        return unsuited("its temporary files could not be written or read back");
    const std::string before = why_;
    const splice_result ended = step(middle.temporary(), kept.temporary(), target, 1);
    if (ended != splice_result::written && ended != splice_result::written_wider) return ended;
    if (!before.empty() && !why_.empty())
        why_ = before + " and " + why_;
    else if (why_.empty())
        why_ = before;
    return why_.empty() ? splice_result::written : splice_result::written_wider;
}

// One of the two splices, as half of the progress.
splice_result trim_splicer::step(const std::string& previous, const std::string& edited, const std::string& target,
                                 int part) {
    std::string why;
    const splice_result result = splice_(
        previous, edited, target, [&](int done) { return going_(500 * part + done / 2); }, &why);
    why_ = why;
    return result;
}

}  // namespace

std::optional<splice_result> splice_trim(const std::string& previous, const std::string& edited,
                                         const std::string& target, const std::function<bool(int)>& going,
                                         std::string* why, const one_splice& splice) {
    // A free-format song's first splice leaves new frames at a standard rate before its own,
    // which the second would take for the song's rate.
    const auto frames = read_mp3_frames(previous);
    if (!frames || frames->audio.front().header.free_format || !shorter(edited, previous)) return std::nullopt;
    const auto song = decoded(previous);
    const auto edit = song ? decoded(edited) : std::nullopt;
    const auto range = edit ? trimmed_range(*edit, *song) : std::nullopt;
    if (!range) return std::nullopt;
    const auto [first, end] = trim_on_frames(range->first, range->second, frames->samples_per_frame(), song->frames());
    if (first <= 0 || first >= end || end >= song->frames()) return std::nullopt;
    trim_splicer trim(going, splice);
    const splice_result result = trim.run(previous, *song, first, end, target);
    if (why) *why = trim.why();
    return result;
}

}  // namespace technik
