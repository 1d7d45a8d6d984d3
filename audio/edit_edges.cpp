#include "audio/edit_edges.h"

#include <array>
#include <cstddef>
#include <utility>

namespace technik {

std::optional<edit_span> placed_on_frames(const edit_span& edit, std::int64_t frame_samples, std::int64_t song_length,
                                          std::int64_t kept) {
    // Samples by which the edit lengthens the song beyond whole frames.
    const std::int64_t over = (edit.change() % frame_samples + frame_samples) % frame_samples;
    if (over == 0) return std::nullopt;
    edit_span shorter = edit, resumed = edit, longer_cut = edit;
    shorter.new_end -= over;
    resumed.old_end -= frame_samples - over;
    longer_cut.old_end += over;
    // Each way still changes something, and takes no sound from before the edit.
    const auto keeps_an_edit = [&](const edit_span& s) {
        return s.new_end >= s.first && s.old_end >= s.first && (s.new_end > s.first || s.old_end > s.first) &&
               song_length - s.old_end >= kept;
    };
    // The edit's own edges stay where the user put them when its new sound or its cut can give.
    std::array<const edit_span*, 2> ways{&shorter, &resumed};
    if (frame_samples - over < over) std::swap(ways[0], ways[1]);
    for (const edit_span* way : ways)
        if (keeps_an_edit(*way)) return *way;
    if (keeps_an_edit(longer_cut)) return longer_cut;
    return std::nullopt;
}

std::pair<std::int64_t, std::int64_t> trim_on_frames(std::int64_t first, std::int64_t end, std::int64_t frame_samples,
                                                     std::int64_t song_length) {
    const auto cut = [&](std::int64_t samples) {
        const auto placed = placed_on_frames({0, samples, 0}, frame_samples, song_length, 0);
        return placed ? placed->old_end : samples;
    };
    return {cut(first), song_length - cut(song_length - end)};
}

void move_edit_end(std::vector<std::int16_t>& edited, int channels, const edit_span& edit, const edit_span& placed,
                   std::span<const std::int16_t> song) {
    const auto at = [&](std::int64_t frame) { return edited.begin() + static_cast<std::ptrdiff_t>(frame * channels); };
    if (placed.new_end < edit.new_end) {
        edited.erase(at(placed.new_end), at(edit.new_end));
    } else if (placed.old_end < edit.old_end) {
        edited.insert(at(edit.new_end), song.begin(), song.end());
    } else if (placed.old_end > edit.old_end) {
        edited.erase(at(edit.new_end), at(edit.new_end + placed.old_end - edit.old_end));
    }
}

}  // namespace technik
