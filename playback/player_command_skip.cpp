// Passing over the playlist's missing songs: the player script asks for the first entry from a
// row on whose file is there ("SkipMissing"), and the hub looks a slice at a time, from the
// request and then from the window's timer ticks, so that a long list of songs on a disk that
// is gone never holds the window. The script hears the end as "Skipped". Main thread only.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

// One slice's share of the window's time: a tick comes every 40 ms, and the window answers
// between two slices.
constexpr auto slice_time = std::chrono::milliseconds(20);
// Rows looked at between two looks at the clock.
constexpr int rows_between_clock_looks = 64;

const std::string playlist_typ = "PlaylistFileLister";
const std::string playlist = skin::C_PlaylistFileLister;

bool starts_with_no_case(const std::string& text, const std::string& lower_prefix) {
    if (text.size() < lower_prefix.size()) return false;
    std::string head = text.substr(0, lower_prefix.size());
    to_lower(head);
    return head == lower_prefix;
}

}  // namespace

bool PlayerCommand::SkipMissing(const std::string&, const std::string& value) {
    // "row.limit"; a new request takes the place of one under way.
    std::vector<std::string> pieces;
    split_string(pieces, value, '.');
    skip = {};
    skip.active = true;
    skip.row = pieces.empty() ? 0 : std::max(decimal_value(pieces[0]), 0);
    skip.left = pieces.size() < 2 ? 0 : std::max(decimal_value(pieces[1]), 0);
    skip_slice();
    return true;
}

bool PlayerCommand::row_missing(int row) {
    const std::string index = "." + std::to_string(row);
    if (call(playlist_typ, playlist, "Model", "Missing" + index) != "true") return false;
    // A stream is no file on the disk: only the engine can tell whether it plays.
    return !starts_with_no_case(call(playlist_typ, playlist, "Model", "FullPath" + index), "http://");
}

bool PlayerCommand::skip_slice() {
    if (!skip.active) return false;
    // The list may change between slices: its length is read again for each.
    const control* lister = control_manager::instance().find_control(playlist);
    const int count = lister ? decimal_value(call(playlist_typ, playlist, "Model", "Count")) : 0;
    const auto until = std::chrono::steady_clock::now() + slice_time;
    for (int looked = 1;; ++looked) {
        if (skip.row >= count || skip.left <= 0 || !row_missing(skip.row)) break;
        ++skip.row;
        ++skip.passed;
        --skip.left;
        if (looked % rows_between_clock_looks == 0 && std::chrono::steady_clock::now() >= until) return false;
    }
    const std::string result = std::to_string(skip.passed) + "." + std::to_string(skip.row);
    skip = {};
    set_property("Script", skin::PY_Player, "Skipped", result);
    return true;
}

}  // namespace orvix
