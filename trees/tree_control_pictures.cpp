// Three small features of single tree classes: the archive tree copies picture files dropped
// on a folder row into that folder, and shows a folder's pictures in a dialog while the
// pointer rests on it; the explorer tree lists a CD drive anew when a disc comes or goes.
#include <array>
#include <cerrno>
#include <string_view>
#include <vector>

#include "core/path_utils.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/failure_cause.h"
#include "framework/message_box.h"
#include "framework/window_map.h"
#include "graphics/list_view_control.h"
#include "models/explorer_model.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "trees/tree_control.h"

namespace orvix {

namespace {

constexpr std::array<std::string_view, 5> picture_extensions = {"jpg", "jpe", "bmp", "gif", "jpeg"};
constexpr const char* picture_pattern = "(bmp)|(gif)|(jpg)|(jpe)|(jpeg)";

// The text after the last full stop of the lower-cased path; "" when it has none.
bool is_picture(const std::string& path) {
    std::string lower = path;
    to_lower(lower);
    const auto dot = lower.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string_view extension = std::string_view(lower).substr(dot + 1);
    for (std::string_view known : picture_extensions)
        if (extension == known) return true;
    return false;
}

// The file's name after its last separator of either kind.
std::string file_name_of(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// `name` in the folder, or the first free "stem (k).ext".
std::string free_target(const std::string& folder, const std::string& name) {
    const std::string base = folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
    const std::string free = first_free_name(name, false, [&](const std::string& candidate) {
        return platform::file_exists(base + candidate) || platform::folder_exists(base + candidate);
    });
    return free.empty() ? free : base + free;
}

}  // namespace

bool copy_file_to_folder(const std::string& file, const std::string& folder) {
    platform::wait_cursor busy;
    const std::string from = normalize_path(file);
    const std::string target = free_target(normalize_path(folder), file_name_of(from));
    if (!target.empty() && platform::copy_file(from, target, false)) return true;
    const int error = target.empty() ? EEXIST : errno;
    message_box(main_window_handle, "PictureNotCopied", buttons_ok, {from, failure_cause(error)});
    return false;
}

// --- dropped pictures (ArchivTree) ------------------------------------------------------------

// The pictures go into the folder of the row under the drop point, whatever is selected.
// The file is copied from the path as dropped: lower-casing it would name another file, or
// none, where names are case-sensitive.
bool ArchivTree::on_dropextern(base::event& e) {
    auto& d = base::as<base::dropexternevent>(e);
    if (!hit_test(d.x, d.y)) return false;
    if (d.kind != "filelist" || !ready()) return true;
    for (const std::string& path : d.files) {
        if (!is_picture(path)) continue;
        const std::int32_t row = view->row_at(d.x, d.y, 0);
        const std::string folder = call(typ, name, "Model", "FullPath." + std::to_string(row));
        if (folder.empty()) continue;
        copy_file_to_folder(path, folder);
        d.taken = 1;
    }
    return true;
}

// --- the cover quick tip (ArchivTree) ---------------------------------------------------------

bool ArchivTree::QuickTipFunction(const std::string&, const std::string& value) {
    control_manager& manager = control_manager::instance();
    if (value != "true") {
        manager.set("Dialog", skin::D_Dialog, "Close", skin::S_PictureBox);
        return true;
    }
    if (!ready()) return false;
    const std::string qx = get_path("QuickTip.X"), qy = get_path("QuickTip.Y");
    const std::int32_t row = view->row_at(decimal_value(qx), decimal_value(qy), 0);
    const std::string folder = call(typ, name, "Model", "FullPath." + std::to_string(row));
    if (folder.empty()) return false;
    // Only pictures directly in the folder count.
    const std::string cleaned = normalize_path(folder);
    std::vector<std::string> pictures;
    find_files_in_folder(cleaned, 0, picture_pattern, pictures, nullptr);
    if (pictures.empty()) return false;
    // The picture control is given the folder, not one file.
    manager.set("Dialog", skin::D_Dialog, "Prepare", skin::S_PictureBox);
    control* box = manager.find_control(skin::S_PictureBox);
    if (!box) return false;
    box->set_path("Dialog.X", qx);
    box->set_path("Dialog.Y", qy);
    manager.set("ActiveX", skin::AX_Image, "SetPicture", cleaned);
    manager.set("Dialog", skin::D_Dialog, "Visible", skin::S_PictureBox);
    return true;
}

// --- CD change (ExplorerTree) -----------------------------------------------------------------

// The tree's own model is not read again: only a lister that shows a CD drive lists it anew.
bool ExplorerTree::on_command(base::event& e) {
    const auto& c = base::as<base::commandevent>(e);
    if (c.command != "cdremoved" && c.command != "cdchanged") return true;
    if (!explorer || lister_index.empty()) return false;
    const std::string drive = entry_path(lister_index);
    if (drive.compare(0, 6, "CDROM:") != 0) return false;
    fill_lister(drive);
    return true;
}

}  // namespace orvix
