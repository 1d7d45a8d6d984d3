// Renaming a file or folder in place, new folders, and a new playlist. The name is typed into
// the in-place edit field "TE_TextEdit" over the entry, which the source places through its
// selection answers; the file system is touched only after the edit has ended.
#include <algorithm>
#include <string>

#include "core/path_utils.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "framework/message_box.h"
#include "framework/native_window.h"
#include "gfx/gc.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "playback/file_operation.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

// Pause before the second try of a rename (playback has been stopped meanwhile).
constexpr unsigned rename_retry_ms = 500;

// The source of a command, as drop_allowed left it, and its selection answers.
struct command_source {
    PlayerCommand& player;
    std::string typ, name;

    explicit command_source(PlayerCommand& p) : player(p), typ(p.drag_source_typ), name(p.drag_source_name) {}
    std::string ask(const std::string& question) { return player.call(typ, name, "DragDrop", question); }
    // The answer, or the source's own database value when it gives none.
    std::string ask_or(const std::string& question, const std::string& fallback) {
        std::string answer = ask(question);
        return answer.empty() ? get_property(typ, name, fallback) : answer;
    }
    void reload(const std::string& how) const { control_manager::instance().set(typ, name, "Visible", how); }
};

void write_edit(const std::string& property, const std::string& value) {
    control_manager::instance().set("TextEdit", skin::TE_TextEdit, property, value);
}

// Places the edit field over the source, runs it from `start` and returns the typed text.
std::string run_edit_field(const command_source& source, const std::string* label, int x, int y,
                           const std::string& start) {
    write_edit("Relativ", get_property(source.typ, source.name, "Window"));
    if (label) write_edit("Label", *label);
    write_edit("X", std::to_string(x));
    write_edit("Y", std::to_string(y));
    // As wide as the source's view, as high as its font.
    std::string width = "100", height = "12";
    const std::string view = get_property(source.typ, source.name, "View");
    if (!view.empty()) {
        std::string view_typ = view, view_name;
        if (const auto dot = view.find('.'); dot != std::string::npos) {
            view_typ = view.substr(0, dot);
            view_name = view.substr(dot + 1);
        }
        width = std::to_string(control::decimal_value(get_property(view_typ, view_name, "Width")) - 22);
        const std::string font_size = get_property(view_typ, view_name, "Font.Size");
        if (!font_size.empty()) height = font_size;
    }
    write_edit("Width", width);
    write_edit("Height", height);
    write_edit("MultiLine", "false");
    write_edit("TextLimit", "255");
    write_edit("TextFilter", "*");
    write_edit("TextFilterNot", "*");
    // The text of an earlier edit must not pass for this one's when no edit runs.
    if (!get_property("TextEdit", skin::TE_TextEdit, "Text").empty())
        control_manager::instance().database().set_value("TextEdit.TE_TextEdit.Text", "");
    write_edit("Get", start);
    return get_property("TextEdit", skin::TE_TextEdit, "Text");
}

// The path of a cleaned name in a folder, with "\\" separators.
std::string path_in_folder(const std::string& folder, const std::string& name) {
    std::string path = folder + "\\" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Renaming the root folder of the archive or playlist tree leaves a new, empty one in its place.
void keep_tree_root(const std::string& source_typ, const std::string& old_path) {
    std::string root;
    if (source_typ == "ArchivTree") root = get_property("ArchivTree", skin::C_Archiv, "WorkingPath");
    if (source_typ == "PlaylistTree") root = get_property("PlaylistTree", skin::C_Playlist, "WorkingPath");
    if (!root.empty() && normalize_path(old_path) == normalize_path(root)) create_folder(old_path);
}

}  // namespace

bool PlayerCommand::Rename(const std::string&, const std::string& value) {
    if (!drop_allowed(value, "Rename")) return false;
    command_source source(*this);
    const std::string y = source.ask("Y.0");
    if (y.empty()) return false;
    const std::string x = source.ask_or("X.0", "X");
    const std::string full_path = source.ask("FullPath.0");
    const std::string entry_name = source.ask("Name.0");
    const std::string kind = source.ask("Typ.0");
    const std::string extension = source.ask("Extension.0");
    // A file is named without its extension; a playlist file by its full name.
    std::string label, start;
    if (kind == "File") {
        label = get_path("Text.RenameFile");
        start = is_playlist_extension(extension) ? entry_name : source.ask("Text.0");
    } else if (kind == "Folder") {
        label = get_path("Text.RenameFolder");
        start = entry_name;
    }
    const std::string typed = run_edit_field(source, &label, decimal_value(x), decimal_value(y), start);
    if (typed.empty() || typed == start) return false;
    // The old extension stays; a name without one gets none.
    const std::string old_path = normalize_path(full_path);
    {
        platform::wait_cursor waiting;
        std::string folder, old_name;
        split_path(old_path, folder, old_name);
        const std::string target = path_in_folder(
            folder, name_for_new_item(folder, normalize_path(typed), kind == "File" ? extension : std::string()));
        // A playing file may be held open: stop, wait, and try once more.
        if (!rename_item(old_path, target)) {
            Stop("Stop", "true");
            platform::sleep_milliseconds(rename_retry_ms);
            if (!rename_item(old_path, target)) message_box(box_owner(*this), "RenameError", buttons_ok, {old_path});
        }
    }
    keep_tree_root(source.typ, old_path);
    source.reload("reload.0");
    return true;
}

bool PlayerCommand::NewFolder(const std::string& property, const std::string& value) {
    subfolder_flag = false;
    new_folder(property, value);
    return true;
}

bool PlayerCommand::NewSubFolder(const std::string& property, const std::string& value) {
    subfolder_flag = true;
    new_folder(property, value);
    return true;
}

bool PlayerCommand::new_folder(const std::string&, const std::string& value) {
    if (!drop_allowed(value, subfolder_flag ? "NewSubFolder" : "NewFolder")) return true;
    command_source source(*this);
    int y = decimal_value(source.ask_or("Y.0", "Y"));
    int x = decimal_value(source.ask_or("X.0", "X"));
    // A new folder beside the entries opens at the mouse, a sub-folder over its parent.
    std::string parent, how;
    if (subfolder_flag) {
        parent = source.ask("FullPath.0");
        how = "reload.0";
    } else {
        parent = source.ask("Current.0");
        how = "reload";
        platform::point cursor;
        platform::get_cursor_pos(cursor);
        platform::screen_to_client(box_owner(*this), cursor);
        control* live = control_manager::instance().find_control(source.name);
        x = live ? live->x : 0;
        y = cursor.y;
    }
    parent = normalize_path(parent);
    const std::string typed = run_edit_field(source, nullptr, x, y, get_path("Text.NewFolder"));
    if (typed.empty()) return true;
    // Without a parent folder nothing is made (never at the root of a drive).
    {
        platform::wait_cursor waiting;
        const std::string path = normalize_path(path_in_folder(parent, name_for_new_item(parent, typed, "")));
        if (parent.empty() || !create_folder(path))
            message_box(box_owner(*this), "NewFolderError", buttons_ok, {typed});
    }
    source.reload(how);
    return true;
}

bool PlayerCommand::NewPlaylist(const std::string&, const std::string& value) {
    if (!drop_allowed(value, "NewPlaylist")) return false;
    ResetPlaylist("ResetPlaylist", "true");
    return true;
}

}  // namespace orvix
