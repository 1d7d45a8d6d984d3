// The picture field of the skin (a list of picture paths shown by name) and the choice of the
// archive and playlist folders of the trees.
#include <filesystem>
#include <string>

#include "core/path_utils.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/window_procedure.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

bool path_exists(const std::string& path) { return platform::file_exists(path) || platform::folder_exists(path); }

void create_folder(const std::string& path) {
    const std::string native = platform::to_native(path);
    std::error_code ignored;
    if (!native.empty()) std::filesystem::create_directory(native, ignored);
}

// The working folder below a chosen folder: its "New" folder, made when missing.
std::string working_folder(const std::string& folder) {
    std::string work = normalize_path(folder + "\\New");
    if (!path_exists(work)) create_folder(work);
    if (path_exists(work)) return work;
    // Else a folder of the user's own.
    const std::string fallback = platform::fallback_work_folder();
    create_folder(fallback);
    return fallback;
}

// Lets the user choose a folder and gives it, with its working folder, to a tree.
bool choose_tree_folder(PlayerCommand& player, const std::string& tree_class, const std::string& tree) {
    const std::string chosen = player.browse_for_folder(player.get_gc());
    update_windows();
    if (chosen.empty()) return false;
    const std::string folder = normalize_path(chosen);
    const std::string work = working_folder(folder);
    control_manager& manager = control_manager::instance();
    manager.set(tree_class, tree, "ArchivPath", folder);
    manager.set(tree_class, tree, "WorkingPath", work);
    return true;
}

}  // namespace

bool PlayerCommand::ShowPictureList(const std::string&, const std::string& value) {
    // Each path is followed by "|"; text after the last one is no entry.
    string_tokenizer entries('|');
    entries.split(value);
    auto names = [&entries] {
        std::string out;
        for (const std::string& entry : entries.pieces) {
            std::string folder, file_name;
            split_path(entry, folder, file_name);
            if (!out.empty()) out += ", ";
            out += file_name;
        }
        return out;
    };
    const std::string shown = entries.pieces.empty() ? std::string("-") : names();
    control_manager::instance().set("Bitmap", skin::BM_FIELDANIMATOR, "SetText", shown);
    return true;
}

bool PlayerCommand::AddPicture(const std::string&, const std::string&) {
    const std::string chosen = open_file_dialog(get_gc(), "", "Bitmap", "*.bmp");
    update_windows();
    control_manager& manager = control_manager::instance();
    if (chosen.empty()) {
        manager.set("Button", skin::B_PicAdd, "State", "Passiv");
        return false;
    }
    const std::string list = normalize_path(chosen) + "|";
    manager.set("Button", skin::B_PASTE, "State", "Passiv");
    ShowPictureList("ShowPictureList", list);
    return true;
}

bool PlayerCommand::ResetPicture(const std::string&, const std::string&) {
    ShowPictureList("ShowPictureList", "-");
    return true;
}

bool PlayerCommand::SetArchiv(const std::string&, const std::string&) {
    return choose_tree_folder(*this, "ArchivTree", skin::C_Archiv);
}

bool PlayerCommand::SetPlaylistArchiv(const std::string&, const std::string&) {
    return choose_tree_folder(*this, "PlaylistTree", skin::C_Playlist);
}

}  // namespace orvix
