#pragma once
// The markers of a WAV song: its "cue " chunk (points at sample frames of the data chunk), a
// sampler's loops in its "smpl" chunk, and the labels a LIST chunk of type "adtl" gives them ("labl", "note", "ltxt",
// each naming its point's ID). A save that moves the song's sound moves its points with it: a point whose sound is gone
// goes, and so do its labels, so that none names a point that is not there.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvix {

// A point's frame in the saved song, from its frame in the song as loaded; none when its
// sound is gone.
using cue_mover = std::function<std::optional<std::uint32_t>(std::uint32_t frame)>;

// The body of a "cue " chunk with each point of the data chunk moved; the IDs of the points
// dropped are added to `dropped`. A body that is no list of points comes back as it was.
std::string moved_cue_chunk(std::string_view body, const cue_mover& move, std::vector<std::uint32_t>& dropped);

// The body of a "smpl" chunk (a sampler's loops) with each loop's first and last frame moved;
// a loop whose sound is gone, or that would run backwards, goes. One that is no such body
// comes back as it was.
std::string moved_sampler_chunk(std::string_view body, const cue_mover& move);

// True for the body of a LIST chunk of type "adtl".
bool is_label_list(std::string_view list_body);
// That body without the labels of the `dropped` points; one cut short comes back as it was.
std::string labels_without(std::string_view list_body, const std::vector<std::uint32_t>& dropped);

}  // namespace orvix
