#include "audio/mp3_splice_fit.h"

namespace technik {
namespace {

// Whether the new frames `first` to `last` join the copied ones before and after them: a
// decoder overlaps each granule with the next by the window its block type says, and one that
// heeds the sequence hears another sound where a short block follows a long one.
bool blocks_join(const mp3_song_bytes& song, const mp3_save_plan& plan, const mp3_encoding& encoding,
                 const mp3_frame& first, const mp3_frame& last) {
    const auto blocks = [](std::span<const unsigned char> bytes, const mp3_frame& f) {
        return mp3_block_types(bytes.data() + f.offset, f.header);
    };
    const std::span<const unsigned char> made(encoding.frames.bytes);
    const auto& old = song.frames.audio;
    if (plan.from > 0 &&
        !mp3_blocks_join(blocks(song.bytes, old[static_cast<std::size_t>(plan.from - 1)]), blocks(made, first)))
        return false;
    const auto copied_from = static_cast<std::size_t>(plan.copied_from());
    return plan.to_end() || copied_from >= old.size() ||
           mp3_blocks_join(blocks(made, last), blocks(song.bytes, old[copied_from]));
}

// The new frames ending at `plan.last`, fitted; none when they do not fit there.
std::optional<mp3_fitting> fitted_to_last(const mp3_song_bytes& song, const mp3_save_plan& plan,
                                          const mp3_encoding& encoding, mp3_fitting fit) {
    const auto count = static_cast<std::size_t>(plan.last - plan.from + 1);
    const auto copied_from = static_cast<std::size_t>(plan.copied_from());
    const std::int64_t keep = plan.to_end() ? 0 : borrowed_before(song.frames, copied_from);
    const auto where = areas_before(song.frames, copied_from, keep);
    if (!where) return std::nullopt;
    const auto first = encoding.frames.audio.begin() + lead_in;
    std::vector<mp3_frame> frames(first, first + static_cast<std::ptrdiff_t>(count));
    // Frames encoded at a lower rate go in at the song's, with room at the end of each.
    for (mp3_frame& f : frames)
        if (encoding.lower > 0) f.header = *with_bit_rate_index(f.header, bit_rate_index(f.header) + encoding.lower);
    if (!blocks_join(song, plan, encoding, frames.front(), frames.back())) return std::nullopt;
    const auto data = std::span(encoding.data).subspan(lead_in, count);
    // At a variable rate a frame may take a higher one to make room.
    const bool variable = encoding.rate.kind != mp3_rate_kind::constant;
    for (;;) {
        auto starts = pack(frames, data, fit.lead_bytes, keep, most_main_data_begin(song.frames.mpeg1()));
        if (starts) {
            fit.last = plan.last;
            fit.starts = std::move(*starts);
            fit.placed = std::move(frames);
            fit.kept = gather(song.bytes, *where);
            return fit;
        }
        if (!variable || !grow_a_frame(frames)) return std::nullopt;
    }
}

}  // namespace

std::optional<mp3_fitting> fit_new_frames(const mp3_song_bytes& song, const mp3_save_plan& plan,
                                          const mp3_encoding& encoding) {
    // The frames before the new ones are copied only when those begin after the first.
    mp3_fitting fit;
    fit.lead_bytes = unused_before(song.frames, static_cast<std::size_t>(plan.from));
    const auto lead = areas_before(song.frames, static_cast<std::size_t>(plan.from), fit.lead_bytes);
    fit.lead = lead.value_or(pieces{});
    if (!lead) fit.lead_bytes = 0;
    mp3_save_plan at = plan;
    for (at.last = plan.last_low; at.last <= plan.last_high; ++at.last)
        if (auto fitted = fitted_to_last(song, at, encoding, fit)) return fitted;
    return std::nullopt;
}

}  // namespace technik
