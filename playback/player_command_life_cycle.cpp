// "Engine" of the player's command hub: set-up when created, the browsing area restored at
// start-up, and the wave editor's work file removed at shutdown.
#include <algorithm>

#include "companion/zun_kom.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "platform/file_system.h"
#include "platform/user_folders.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

constexpr int sampling_rate = 44100;

const std::string cddb_offline_key = "Script.PY_Options.Option.Toggle.CDDBOffline";
const std::string cddb_online_key = "Script.PY_Options.Option.Toggle.CDDBOnline";

// A browsing tree, the button that shows it and its index in the button bar.
struct browse_tree {
    const char* number;
    const char* typ;
    const char* name;
    const char* button;
};
constexpr browse_tree browse_trees[] = {
    {"0", "ExplorerTree", skin::C_Explorer, skin::B_Files},
    {"1", "ArchivTree", skin::C_Archiv, skin::B_MusicFiles},
    {"2", "PlaylistTree", skin::C_Playlist, skin::B_Playlist},
};

void open_tree(const std::string& number, const std::string& path) {
    for (const auto& tree : browse_trees) {
        if (number != tree.number) continue;
        set_property(tree.typ, tree.name, "Goto", path);
        set_if_declared("Button", tree.button, "State", "Aktiv");
        set_if_declared("ButtonBar", skin::BBAR_Outlook, "Active", number);
        return;
    }
}

// Restores the tree and folder the user had open when the program last ended.
void restore_browsing_area() {
    const std::string last = get_property("Script", skin::PY_Options, "Option.LastListerPath");
    if (last.empty()) {
        // A first start: the explorer opens at the user's music folder.
        const std::string music = platform::music_drive();
        if (!music.empty()) set_property("ExplorerTree", skin::C_Explorer, "Goto", music);
        return;
    }
    const auto dot = last.find('.');
    if (last == "-" || dot == std::string::npos) {
        set_property("ExplorerLister", skin::C_ExplorerLister, "Fill", "c:");
        return;
    }
    const std::string number = last.substr(0, dot);
    std::string path = last.substr(dot + 1);
    if (path.rfind("CDROM:", 0) == 0) path.erase(0, 6);
    // A CD folder opened here must not start a title lookup; the writes go straight into
    // the database so that no trigger or script sees them.
    auto& manager = control_manager::instance();
    const std::string offline = manager.get_value(cddb_offline_key);
    const std::string online = manager.get_value(cddb_online_key);
    manager.set_value(cddb_offline_key, "false");
    manager.set_value(cddb_online_key, "false");
    open_tree(number, path);
    // The title lookups are switched back as they were.
    manager.set_value(cddb_offline_key, offline);
    manager.set_value(cddb_online_key, online);
}

}  // namespace

bool PlayerCommand::Engine(const std::string&, const std::string& value) {
    if (value == "new") {
        language_map = get_map("Language");
        // The volume of the last run (its slider's last value), else the output's own.
        const std::string kept = get("SetVolume");
        const int volume = kept.empty() ? GetVol() : std::clamp(parse_int_or_zero(kept), 0, 100);
        set_property("MultiBitmap", skin::MBM_Volume, "StepTo", volume);
        SetVol(volume);
        KomSetVar(0, sampling_rate);
        ended_song_key.clear();
    } else if (value == "load") {
        restore_browsing_area();
    } else if (value == "delete") {
        // A file that cannot be deleted stays, without a message.
        if (platform::file_exists("decode.wav")) platform::delete_path("decode.wav");
    }
    return true;
}

}  // namespace orvix
