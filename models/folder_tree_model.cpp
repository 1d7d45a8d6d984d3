/*
 * Builds the folder-tree models of the archive and playlist folders from one base class set up by
 * a traits record. The constructor settles the base and working folders in the control database,
 * creates them when missing, lists the starting folder into `listing` and builds the top level.
 * fill turns each admitted record of the latest listing into a data node with an address, icons
 * and a MIME type. fill_folder, refresh and expand re-list a folder before calling fill, so the
 * listing must be read before anything is built. In the archive variant, each entry built below
 * another entry raises that entry's "Count", and archiv_model adds pruning of nested selections.
 */
#include "models/folder_tree_model.h"

#include <errno.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/path_utils.h"
#include "core/process_values.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/user_folders.h"

namespace orvix {
namespace {

// The archive flag selects the "Text" and "Count" properties, audio-file filtering and the
// node-value text. The playlist set below differs only in that flag, its names and its skin icons.
const folder_model_traits archiv_traits{
    true,           "Archiv",           "Script.PY_Options.Option.ArchivPath", "ArchivTree", skin::C_Archiv,
    skin::BM_FOLDER_ARCHIV, skin::BM_FOLDER_OPEN_ARCHIV, skin::BM_PLUS_ARCHIV, skin::BM_MINUS_ARCHIV};
const folder_model_traits playlist_traits{
    false,          "Playlist",         "Script.PY_Options.Option.PlaylistPath", "PlaylistTree", skin::C_Playlist,
    skin::BM_FOLDER_PLAYLIST, skin::BM_FOLDER_OPEN_PLAYLIST, skin::BM_PLUS_PLAYLIST, skin::BM_MINUS_PLAYLIST};

// A path exists when its status can be read.
bool path_exists(const std::string& path) {
    // An empty native form counts as missing. The error_code overload swallows filesystem errors
    // and yields false, so a path that cannot be checked counts as absent.
    const std::string native = platform::to_native(path);
    std::error_code failed;
    return !native.empty() && std::filesystem::exists(native, failed);
}

// One level only: a missing parent is not created.
void create_folder(const std::string& path) {
    const std::string native = platform::to_native(path);
    std::error_code failed;
    // Failures are silent, so callers test path_exists afterwards to learn the outcome.
    if (!native.empty()) std::filesystem::create_directory(native, failed);
}

// The running program's file in Windows form.
std::string program_file() {
    // A set program_path wins. Otherwise the name is joined with "/" and converted, and the search
    // for '\\' below relies on from_native giving backslashes.
    if (!program_path.empty()) return program_path;
    return platform::from_native(platform::executable_folder() + "/" + program_invocation_short_name);
}

std::string default_base_folder(const folder_model_traits& traits) {
    const std::string file = program_file();
    const auto slash = file.rfind('\\');
    // With no backslash the folder becomes ".", so the default base is relative to the working
    // directory.
    const std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    const std::string name =
        traits.archive ? control_manager::instance().get("ArchivTree", skin::C_Archiv, "Folder.StartArchive.Text")
                       : std::string("Playlist");
    return normalize_path(folder) + "\\" + name;
}

std::string lower(std::string text) {
    to_lower(text);
    return text;
}

// Tree mode admits every record that is not a plain file. Lister mode admits only files, matched
// on a lower-cased extension, so "MP3" passes for the archive.
bool admitted(const folder_model_traits& traits, bool folders_only, const file_entry& record) {
    if (folders_only) return record.kind != kind_file;
    if (record.kind != kind_file) return false;
    const std::string extension = lower(record.extension);
    if (traits.archive) return extension == "mp3" || extension == "wav" || extension == "cda";
    return is_playlist_extension(extension);
}

struct audio_kind {
    const char* extension;
    const char* icon;
    const char* subtype;
};
// Maps an archive file's extension to its icon and MIME subtype; "cda" maps to the subtype "cdda".
constexpr audio_kind audio_kinds[] = {
    {"mp3", skin::BM_MP3, "mp3"}, {"wav", skin::BM_WAV, "wav"}, {"cda", skin::BM_CDDA, "cdda"}};

}  // namespace

folder_tree_model::folder_tree_model(const folder_model_traits& kind, bool folders_only_mode)
    : model(kind.root_name), traits(kind), folders_only(folders_only_mode) {
    auto& manager = control_manager::instance();
    // The base folder, with the default written back.
    std::string base = manager.get_value(traits.option_key);
    // An unset option or "." means no base folder has been chosen. The computed default is stored
    // back into the option.
    if (base.empty() || base == ".") {
        base = default_base_folder(traits);
        manager.set_value(traits.option_key, base);
    }
    base = normalize_path(base);
    std::string working = traits.archive ? normalize_path(base + "\\New") : std::string();
    // A folder that cannot be made gives way to a folder of the user's own.
    const std::string fallback = platform::fallback_work_folder();
    if (!path_exists(base)) create_folder(base);
    // This is checked again after the create attempt. If the base still does not exist, both the
    // base and the option switch to the fallback folder, and the working folder moves below it.
    if (!path_exists(base)) {
        create_folder(fallback);
        base = fallback;
        working = base + "\\New";
        manager.set_value(traits.option_key, base);
    }
    // The playlist working folder is derived only after any fallback, so it always sits below the
    // final base.
    if (!traits.archive) working = base + "\\New";
    if (!path_exists(working)) create_folder(working);
    // A working folder that cannot be made is replaced by the fallback folder itself, not by a
    // sub-folder of it.
    if (!path_exists(working)) {
        create_folder(fallback);
        working = fallback;
    }
    // Both paths reach the tree control in either branch; only the order of the two set calls
    // differs. The archive starts at its base, and the playlist starts at its base in tree mode
    // and at its working folder in lister mode.
    if (traits.archive) {
        base = normalize_path(base);
        working = normalize_path(working);
        manager.set(traits.control_typ, traits.control_name, "WorkingPath", working);
        manager.set(traits.control_typ, traits.control_name, "ArchivPath", base);
        current = base;
    } else {
        manager.set(traits.control_typ, traits.control_name, "ArchivPath", base);
        manager.set(traits.control_typ, traits.control_name, "WorkingPath", working);
        current = normalize_path(folders_only ? base : working);
    }
    listing.list_directory(current);
    fill(*root, 0, true);
}

std::string folder_tree_model::text() {
    // For playlists, "Name" holds the record title. The archive returns the current node's own
    // value, or "" when no node is current.
    if (!traits.archive) return get("Name");
    const data_node* node = current_node();
    return node ? node->value : std::string();
}

std::string folder_tree_model::icon() { return open_closed_icon(); }

void folder_tree_model::first() {
    // Rebuilds from the listing already held, without reading the folder again.
    if (addresses.empty()) fill(*root, 0, true);
    cursor = 0;
}

void folder_tree_model::fill(data_node& parent, std::size_t position, bool clear) {
    // An empty prefix marks the top level, whose entries have no parent Count to reset.
    const std::string prefix = begin_build(parent, position, clear);
    // The parent's "Count" is the number of its entries built now, not a running total.
    if (traits.archive && !prefix.empty()) {
        // The reset is needed because set_entry_properties adds one per built child. Without it, a
        // re-opened folder would add to its old total.
        data_node* count = parent.child("Count");
        if (count && !count->value.empty()) count->value = "0";
    }
    std::vector<std::string> built;
    int n = 0;
    for (const file_entry& record : listing.entries) {
        if (!admitted(traits, folders_only, record)) continue;
        // n counts only admitted records, so addresses stay dense. With a prefix of "2.", three
        // admitted records become "2.0", "2.1" and "2.2" even if records were skipped between
        // them.
        const std::string address = prefix + int_to_string(n);
        set_entry_properties(entry_node(parent, n, record.name), record, address);
        built.push_back(address);
        ++n;
    }
    insert_entries(position, std::move(built));
}

void folder_tree_model::count_child_in_parent(const std::string& address) {
    // The parent's address is everything before the last dot, so "2.1" resolves "2". A top-level
    // address has no dot and counts nowhere, and a parent without a non-empty Count is left alone.
    const auto dot = address.rfind('.');
    if (dot == std::string::npos) return;
    data_node* parent = resolve(address.substr(0, dot));
    data_node* count = parent ? parent->child("Count") : nullptr;
    if (count && !count->value.empty()) count->value = int_to_string(read_decimal(count->value) + 1);
}

void folder_tree_model::set_entry_properties(data_node& entry, const file_entry& record,
                                             const std::string& address) {
    const bool folder = record.kind == kind_folder;
    const std::string extension = lower(record.extension);
    auto put = [&entry](const char* name, const std::string& value) { entry.set_child(name, value); };
    put("Address", address);
    if (traits.archive) {
        put("Text", record.title);
        put("Name", record.name);
        put("Extension", extension);
    } else {
        put("Extension", extension);
        put("Name", record.title);
    }
    put("Value", record.full_path);
    if (traits.archive) {
        // The parent is counted first; then this entry gets its own Count of "0", which its
        // children raise if it is opened.
        count_child_in_parent(address);
        put("Count", "0");
    }
    put("Typ", folder ? "Folder" : "File");
    if (folder) {
        if (traits.archive) {
            put("Icon", traits.folder_icon);
            put("MimeType", mime_type("filesystem", "folder").text);
        } else {
            put("MimeType", mime_type("filesystem", "folder").text);
            put("Icon", traits.folder_icon);
        }
        put("IconOpen", traits.folder_open_icon);
        put("Open", "y");
    } else if (traits.archive) {
        // An unknown extension keeps the generic file icon and the "wav" subtype. When several
        // table entries match, the last match wins.
        std::string icon = skin::BM_FILE, subtype = "wav";
        for (const audio_kind& kind : audio_kinds)
            if (extension == kind.extension) icon = kind.icon, subtype = kind.subtype;
        put("Icon", icon);
        put("MimeType", mime_type("audio", subtype).text);
    } else {
        put("Icon", skin::BM_MUSIC_PLAYLIST);
        put("MimeType", mime_type("text", "m3u").text);
    }
    put("FullPath", record.full_path);
    if (folder) put("Browsable", "y");
    // Only tree mode shows the plus/minus handle, whose icon expand and collapse swap.
    if (folders_only) {
        put("TreeNodeStatus", "Plus");
        put("TreeNodeIcon", traits.plus_icon);
    }
    put("Status", "Closed");
    put("ShowStatus", "ShowClosed");
    put("Level", level_of(address));
}

bool folder_tree_model::browse(const std::string& path) {
    fill_folder(path);
    return true;
}

void folder_tree_model::fill_folder(const std::string& path) {
    // current is set first, so that refresh and reload re-list this folder.
    current = path;
    listing.list_directory(path);
    fill(*root, 0, true);
}

void folder_tree_model::refresh() {
    listing.list_directory(current);
    fill(*root, 0, true);
}

std::string folder_tree_model::full_path(const std::string& index_text) {
    return go_to_text(index_text) ? get("FullPath") : std::string();
}

void folder_tree_model::expand(const std::string& property) {
    if (property == "ShowStatus") {
        show_selected_open();
        return;
    }
    if (property != "TreeNodeStatus" || !current_node()) return;
    // The listing is replaced by the current entry's folder. open_current then calls fill without
    // clearing, so the new children are added without deleting the other entries.
    listing.list_directory(get("FullPath"));
    open_current(traits.minus_icon, [this](data_node& node, std::size_t position) { fill(node, position, false); });
}

void folder_tree_model::collapse(const std::string& property) {
    if (property == "TreeNodeStatus") close_current(traits.plus_icon);
}

void folder_tree_model::reload(const std::string& index_text) {
    // Lister mode has nothing open, so reload does nothing there.
    if (!folders_only || !go_to_text(index_text)) return;
    reopen_after([this] { collapse("TreeNodeStatus"); }, [this] { refresh(); },
                 [this] { expand("TreeNodeStatus"); });
}

archiv_model::archiv_model(bool folders_only_mode) : folder_tree_model(archiv_traits, folders_only_mode) {}

void archiv_model::prune_selection() {
    // With fewer than two selected entries, nothing can be nested.
    if (selection.count() < 2) return;
    std::vector<std::pair<std::string, std::int32_t>> chosen;
    const std::set<std::int32_t> selected = selection.indices;
    // Indices come in ascending set order. Each index that resolves pairs its entry's address with
    // the index, and any that do not resolve are dropped.
    for (std::int32_t index : selected)
        if (go_to(static_cast<std::uint32_t>(index))) chosen.emplace_back(addresses[cursor], index);
    // Entries below an earlier chosen one go.
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        // The trailing dot keeps siblings apart: with "1" chosen, "1.0" and "1.2.3" go but "10"
        // stays. Only entries after position i are tested, and erasing shrinks chosen.size(), so
        // the loop stays in range.
        const std::string prefix = chosen[i].first + ".";
        chosen.erase(std::remove_if(chosen.begin() + static_cast<std::ptrdiff_t>(i) + 1, chosen.end(),
                                    [&](const auto& c) { return c.first.compare(0, prefix.size(), prefix) == 0; }),
                     chosen.end());
    }
    selection.clear();
    for (const auto& c : chosen) selection.insert(c.second);
}

playlist_tree_model::playlist_tree_model(bool folders_only_mode)
    : folder_tree_model(playlist_traits, folders_only_mode) {}

}  // namespace orvix
