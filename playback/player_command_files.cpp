// Copy, move and delete of the files and folders chosen in a lister or a tree, and the removal
// of entries from the current playlist. The items come from the source's selection answers;
// the file work itself is one file_operation per command.
#include <string>
#include <vector>

#include "core/path_utils.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "framework/native_window.h"
#include "framework/window_procedure.h"
#include "gfx/gc.h"
#include "models/playlist_document.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "playback/file_operation.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

bool is_tree_class(const std::string& typ) {
    return typ == "ArchivTree" || typ == "ExplorerTree" || typ == "PlaylistTree";
}

file_operation make_operation(control& c, file_function function, const std::vector<std::string>& items,
                              const char* title) {
    file_operation op;
    op.owner = box_owner(c);
    op.function = function;
    op.progress_title = title;
    for (const std::string& item : items) op.from.push_back(normalize_path(item));
    return op;
}

void reload(const std::string& typ, const std::string& name, const std::string& how) {
    control_manager::instance().set(typ, name, "Visible", how);
}

// True when the item is the root folder of the tree it was chosen in: that folder stays.
bool is_tree_root(const std::string& source_typ, const std::string& item) {
    if (source_typ == "PlaylistTree") return item == get_property("PlaylistTree", skin::C_Playlist, "WorkingPath");
    if (source_typ == "ArchivTree") return item == get_property("ArchivTree", skin::C_Archiv, "WorkingPath");
    return false;
}

}  // namespace

bool PlayerCommand::Copy(const std::string&, const std::string& value) {
    const std::vector<std::string> items = drag_attributes(value, "Copy");
    if (items.empty()) return true;
    const std::string source_typ = drag_source_typ, source_name = drag_source_name;
    const std::string target_typ = drag_target_typ, target_name = drag_target_name;
    const std::string destination = call_own_typ(target_name, "DragDrop", "FullPath");
    if (destination.empty()) return true;
    {
        // Within the archive, from its lister onto its tree, the items move.
        platform::wait_cursor waiting;
        const bool within_archive = source_name == skin::C_ArchivLister && target_name == skin::C_Archiv;
        file_operation op =
            make_operation(*this, within_archive ? file_function::move : file_function::copy, items, "Copy");
        op.to = normalize_path(destination);
        op.flags = fof::rename_on_collision;
        run_file_operation(op);
    }
    update_windows();
    reload(source_typ, source_name, "reload.0");
    reload(target_typ, target_name, is_tree_class(target_typ) ? "screenupdate" : "reload.0");
    return true;
}

bool PlayerCommand::Move(const std::string&, const std::string& value) {
    const std::vector<std::string> items = drag_attributes(value, "Move");
    if (items.empty()) return true;
    const std::string target_typ = drag_target_typ, target_name = drag_target_name;
    // What the drop target stored as the folder under the mouse.
    const std::string destination = get_property(target_typ, target_name, "CommandTarget");
    if (destination.empty()) return true;
    {
        platform::wait_cursor waiting;
        file_operation op = make_operation(*this, file_function::move, items, "Move");
        op.to = normalize_path(destination);
        op.flags = fof::rename_on_collision;
        run_file_operation(op);
        update_windows();
    }
    // Only the target: the source shows the moved items until it is reloaded.
    reload(target_typ, target_name, "reload.0");
    return true;
}

bool PlayerCommand::Delete(const std::string&, const std::string& value) {
    const std::vector<std::string> items = drag_attributes(value, "Delete");
    if (items.empty()) return true;
    const std::string source_typ = drag_source_typ, source_name = drag_source_name;
    platform::wait_cursor waiting;
    // Entries of the current playlist: positions, removed from the document only. Each
    // removal keeps the other keys, so every item still names the entry it named at first.
    if (source_typ == "PlaylistFileLister") {
        playlist_remove_entries(items);
        reload(source_typ, source_name, "reload.0");
        return true;
    }
    // The tree's own root folder is never deleted.
    std::vector<std::string> kept;
    for (const std::string& item : items)
        if (!is_tree_root(source_typ, item)) kept.push_back(item);
    if (kept.empty()) return false;
    // Shift held at this moment: for good, after the question; else into the trash.
    file_operation op = make_operation(*this, file_function::remove, kept, "Delete");
    op.flags = platform::key_down(platform::vk::shift) ? 0 : fof::allow_undo;
    run_file_operation(op);
    update_windows();
    reload(source_typ, source_name, "reload.0");
    return true;
}

}  // namespace orvix
