/*
 * Reads a simulated drive folder's toc.txt into a cd_contents. parse_line takes each line in
 * order, checking track numbering and position ranges. read_simulated_cd then requires a lead-out,
 * at least one track and rising positions before set_cd_track_lengths fills in the lengths.
 */
#include "platform/cd_drive_sources.h"

#include <fstream>
#include <sstream>

namespace platform {
namespace {

bool parse_msf(const std::string& text, msf& out) {
    int m = -1, s = -1, f = -1;
    char c1 = 0, c2 = 0;
    std::istringstream in(text);
    if (!(in >> m >> c1 >> s >> c2 >> f) || c1 != ':' || c2 != ':') return false;
    char extra;
    if (in >> extra) return false;
    // Minutes 0-99, seconds 0-59, frames 0-74, so "01:02:75" is refused.
    if (m < 0 || m > 99 || s < 0 || s > 59 || f < 0 || f > 74) return false;
    out = {m, s, f};
    return true;
}

// "track N MM:SS:FF [data]" or "leadout MM:SS:FF"; tracks numbered from 1 in order.
bool parse_line(const std::string& line, cd_contents& out, bool& have_lead_out) {
    std::istringstream in(line);
    std::string word, position, marker, extra;
    if (!(in >> word)) return true;  // blank
    if (word[0] == '#') return true;
    // After the lead-out line, only blank and comment lines may follow.
    if (have_lead_out) return false;
    if (word == "leadout") {
        if (!(in >> position) || (in >> extra) || !parse_msf(position, out.lead_out)) return false;
        have_lead_out = true;
        return true;
    }
    int number = 0;
    if (word != "track" || !(in >> number >> position)) return false;
    // Tracks must be numbered 1, 2, 3… in file order, up to 99.
    if (number != int(out.tracks.size()) + 1 || number > 99) return false;
    cd_track_entry track;
    if (!parse_msf(position, track.start)) return false;
    if (in >> marker) {
        if (marker != "data" || (in >> extra)) return false;
        track.audio = false;
    }
    out.tracks.push_back(track);
    return true;
}

bool positions_rise(const cd_contents& c) {
    int previous = -1;
    for (const auto& t : c.tracks) {
        if (msf_to_frames(t.start) <= previous) return false;
        previous = msf_to_frames(t.start);
    }
    // The lead-out must lie at least two frames after the last track's start. Starting previous at
    // -1 lets track 1 begin at frame 0.
    return msf_to_frames(c.lead_out) > previous + 1;
}

}  // namespace

bool read_simulated_cd(const std::string& folder, cd_contents& out) {
    std::ifstream in(folder + "/toc.txt");
    if (!in) return false;
    // The contents are built locally, so out stays untouched when any check fails.
    cd_contents contents;
    bool have_lead_out = false;
    std::string line;
    while (std::getline(in, line))
        if (!parse_line(line, contents, have_lead_out)) return false;
    if (!have_lead_out || contents.tracks.empty() || !positions_rise(contents)) return false;
    set_cd_track_lengths(contents);
    out = std::move(contents);
    return true;
}

}  // namespace platform
