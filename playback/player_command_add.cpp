// Adding songs and CD tracks chosen in a lister or tree to the current playlist.
#include <string>
#include <vector>

#include "core/path_utils.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "models/playlist_document.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

// Every MP3 and WAV file below the chosen archive folders, folder by folder.
std::vector<std::string> songs_below(const std::vector<std::string>& folders) {
    std::vector<std::string> songs;
    for (const std::string& folder : folders) find_files(normalize_path(folder), 0, "(mp3)|(wav)", songs, nullptr);
    return songs;
}

// A CD track as the playlist keeps it: drive letter, ":\", "(" title ")" and track number,
// each part only when known ("E:\(Intro)7", "E:\7", "7").
std::string cd_track_text(const std::string& track, const std::string& title, const std::string& drive) {
    std::string text = track;
    if (!title.empty()) text = "(" + title + ")" + text;
    if (!drive.empty()) text = drive.substr(0, 1) + ":\\" + text;
    return text;
}

int insertion_row(PlayerCommand& player, bool dropped_on_playlist) {
    if (dropped_on_playlist)
        return parse_int_or_zero(get_property("PlaylistFileLister", "C_PlaylistFileLister", "InsertAt"));
    auto ask = [&](const std::string& question) {
        return player.call("PlaylistFileLister", "C_PlaylistFileLister", "DragDrop", question);
    };
    if (control::decimal_value(ask("Count")) > 0) return control::decimal_value(ask("SelectionNr.0")) + 1;
    return static_cast<int>(current_playlist.entries.size());
}

}  // namespace

bool PlayerCommand::AddToList(const std::string&, const std::string& value) {
    std::vector<std::string> items = drag_attributes(value, "AddToList");
    platform::wait_cursor busy;
    // The archive tree names folders: their songs take their place.
    if (drag_source_name == "C_Archiv") items = songs_below(items);
    if (items.empty()) return true;
    // Inserted one after the other, in order: a drop on the playlist from its insertion row,
    // otherwise after its selected row (or at its end).
    const int base = insertion_row(*this, drag_target_name == "C_PlaylistFileLister");
    int n = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string index = std::to_string(k);
        auto ask = [&](const std::string& question) {
            return call_own_typ(drag_source_name, "DragDrop", question + "." + index);
        };
        if (ask("MimeType") != "audio/cdda") {
            playlist_insert_file(items[k], base + n);
        } else {
            const std::string track = ask("Track");
            const std::string title = ask("CDDBName");
            const std::string drive = ask("Drive");
            playlist_insert_file(cd_track_text(track, title, drive), base + n);
        }
        ++n;
    }
    control_manager::instance().set("PlaylistFileLister", "C_PlaylistFileLister", "Visible", "reload.0");
    return true;
}

}  // namespace orvix
