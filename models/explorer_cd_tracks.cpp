// The audio-CD track entries of the explorer model: numbered (Track01.cda, ...) or named
// from the disc's CDDB titles.
#include <cstdio>

#include "core/path_utils.h"
#include "core/skin_names.h"
#include "models/explorer_model.h"

namespace orvix {
namespace {

// A track number with at least two digits: 01, 02, ..., 100.
std::string track_number(long long number) {
    char text[32];
    // The width pads but never truncates: 7 gives "07", 123 gives "123".
    std::snprintf(text, sizeof text, "%02lld", number);
    return text;
}

}  // namespace

void explorer_model::name_tracks(const std::string& drive, int count) {
    track_drive = drive;
    track_names.clear();
    // The drive and names are kept for build_track_nodes, which reads them later; e.g. count 3
    // gives Track01, Track02, Track03.
    for (int number = 1; number <= count; ++number) track_names.push_back("Track" + track_number(number));
}

void explorer_model::build_track_nodes(data_node& parent, std::size_t position, bool clear) {
    const std::string prefix = start_build(parent, position, clear);
    std::vector<std::string> built;
    for (std::size_t n = 0; n < track_names.size(); ++n) {
        const std::string& name = track_names[n];
        const std::string file = name + ".cda";
        data_node* entry = &entry_node(parent, static_cast<int>(n), file);
        // The address is the build's prefix followed by the ordinal, e.g. "0", "1", ... with an
        // empty prefix, or "3.0" with prefix "3.".
        const std::string address = prefix + int_to_string(static_cast<int>(n));
        built.push_back(address);
        auto put = [entry](const char* property, const std::string& value) { entry->set_child(property, value); };
        put("Address", address);
        put("Drive", track_drive);
        put("Text", name);
        put("Name", file);
        put("Extension", "cda");
        put("Value", file);
        put("Track", file);
        put("Typ", "File");
        put("MimeType", mime_type("audio", "cdda").text);
        put("Icon", skin::BM_CDDA);
        // The same form as a track listed from the disc's root: "d:\Track01.cda".
        put("FullPath", normalize_path(track_drive + "\\" + file));
        put("Browsable", "n");
        put("Status", "Open");
        put("ShowStatus", "ShowClosed");
        put("Level", level_of(address));
    }
    // All addresses are inserted in one step after the loop, in track order, at the position
    // start_build may have moved.
    insert_entries(position, std::move(built));
}

void explorer_model::build_cddb_track_nodes(data_node& parent, std::size_t position, bool clear) {
    const std::string prefix = start_build(parent, position, clear);
    std::vector<std::string> built;
    int n = 0;
    for (const auto& [index, title] : cd_info.track_titles) {
        // The map is walked in key order; a key k is shown as track number k + 1, e.g. key 0 as
        // "01". The ordinal n counts separately, so addresses stay dense even when keys skip.
        const std::string number = track_number(static_cast<long long>(index) + 1);
        // This "album - title" text serves as Name, Value, CDDBName and FullPath; no file path is
        // stored for a titled track.
        const std::string shown = cd_info.album + " - " + title;
        data_node* entry = &entry_node(parent, n, shown);
        const std::string address = prefix + int_to_string(n++);
        built.push_back(address);
        auto put = [entry](const char* property, const std::string& value) { entry->set_child(property, value); };
        put("Address", address);
        put("Drive", cd_info.drive);
        // e.g. "01 - <disc title> - <track title>" for key 0.
        put("Text", number + " - " + cd_info.title + " - " + title);
        put("Name", shown);
        put("CDDBName", shown);
        put("Extension", "cda");
        put("Value", shown);
        // Unlike the shown name, the track keeps its numbered file name, e.g. Track01.cda for key
        // 0.
        put("Track", "Track" + number + ".cda");
        put("BuilderCDInterpret", cd_info.artist);
        put("BuilderCDName", cd_info.album);
        put("BuilderSongNr", number);
        put("BuilderSongTitle", title);
        put("Typ", "File");
        put("MimeType", mime_type("audio", "cdda").text);
        put("Icon", skin::BM_CDDA);
        put("FullPath", shown);
        put("Browsable", "n");
        put("Status", "Open");
        put("ShowStatus", "ShowClosed");
        put("Level", level_of(address));
    }
    insert_entries(position, std::move(built));
}

}  // namespace orvix
