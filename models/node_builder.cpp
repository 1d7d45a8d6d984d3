/*
 * Turns file-system listings into property nodes below a control's tree entry. find_build_target
 * looks up the entry by control name and dotted address, and the records come from a drive or
 * folder listing, a single file, or a recursive search for mp3 and wav files. build_listing_nodes
 * then drops records of unlisted extensions and skipped kinds, and writes each remaining one
 * through a node_writer under a key made by node_key. Drives, folders and playlists get the tail
 * that marks them as openable nodes; mp3 and wav files get a path and icon but stay leaves.
 * install_node_builder_links publishes two of the builders for other code to call.
 */
#include "models/node_builder.h"

#include <algorithm>

#include "core/path_utils.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "models/node_builder_link.h"
#include "models/node_tree.h"
#include "models/playlist_node_builder.h"
#include "platform/file_system.h"

namespace orvix {
namespace {

std::string lower(std::string text) {
    to_lower(text);
    return text;
}

// Writes the properties of one node in call order: a property written again keeps its
// first place.
class node_writer {
public:
    // Each property lands at "key.property" in the target. Because node_key turns dots into "_", a
    // title such as "Song.mp3" (key "song_mp3") cannot split that dotted name into more levels.
    node_writer(data_node& target, std::string key) : target_(target), key_(std::move(key)) {}
    void operator()(const std::string& property, const std::string& value) {
        target_.set_value(key_ + "." + property, value);
    }

private:
    data_node& target_;
    std::string key_;
};

struct drive_kind_names {
    const char* sub_typ;
    const char* mime_subtype;
};

// Any other kind, including kind_other_drive, gets the "Unknown" names.
drive_kind_names drive_names(int kind) {
    switch (kind) {
        case kind_fixed_drive: return {"Fixed", "fixed"};
        case kind_removable_drive: return {"Removable", "removeable"};
        case kind_remote_drive: return {"Network", "network"};
        default: return {"Unknown", "unknown"};
    }
}

// The tail every node that the TreeView can open shares.
void write_node_tail(node_writer& write, const file_entry& record, const std::string& namespace_name,
                     const mime_type& mime, const std::map<std::string, std::string>& icons) {
    // "NodeTyp" "node" with "NodeState" "closed" is what the tree reads as an entry that can be
    // opened.
    write("FullPath", record.full_path);
    write("NodeTyp", "node");
    write("NodeState", "closed");
    write("Namespace", namespace_name);
    write("MimeType", mime.text);
    write("Icon", icon_for(icons, mime.text));
}

void write_drive(node_writer& write, const file_entry& record, const std::string& namespace_name,
                 const std::map<std::string, std::string>& icons) {
    const drive_kind_names names = drive_names(record.kind);
    const std::string bracketed = "(" + record.title + ")";
    // A fixed drive titled "C:" is named "(C:)" with its volume label in front, and that name is
    // its first property. Other drives get "(C:)" alone, written after "SubTyp", so property order
    // differs between the two.
    if (record.kind == kind_fixed_drive) write("Name", volume_label(record.title) + bracketed);
    write("Typ", "Drive");
    write("SubTyp", names.sub_typ);
    if (record.kind != kind_fixed_drive) write("Name", bracketed);
    write("DriveName", record.title);
    write_node_tail(write, record, namespace_name, mime_type("drive", names.mime_subtype), icons);
}

// Any folder below the playlist tree's archive path (every folder while it is empty) is a
// playlist folder.
bool is_playlist_folder(const std::string& full_path) {
    // The comparison ignores case and only checks that the folder's path starts with the archive
    // path.
    const std::string archive = lower(get_property("PlaylistTree", skin::C_Playlist, "ArchivPath"));
    return lower(full_path.substr(0, archive.size())) == archive;
}

void write_folder(node_writer& write, const file_entry& record, const std::string& namespace_name,
                  const std::map<std::string, std::string>& icons) {
    if (is_playlist_folder(record.full_path)) write("PlaylistFolder", "true");
    write("Typ", "Folder");
    write("Name", record.title);
    write_node_tail(write, record, namespace_name, mime_type("filesystem", "folder"), icons);
}

void write_file(node_writer& write, const file_entry& record, const std::string& extension,
                const std::string& namespace_name, const std::map<std::string, std::string>& icons) {
    write("Name", record.title);
    write("Typ", "File");
    // Every file node gets these fade defaults, whatever its extension.
    write("FadeTyp", "1");
    write("FadeTime", "2000");
    write("FadeTrackID", "0");
    if (!extension.empty()) write("Extension", extension);
    if (is_playlist_extension(extension)) {
        // This overwrites the "File" written above; node_writer keeps "Typ" in its first place.
        write("Typ", "Playlist");
        write_node_tail(write, record, namespace_name, mime_type("audio", "m3u"), icons);
    } else if (extension == "mp3" || extension == "wav") {
        const mime_type mime("audio", extension);
        write("FullPath", record.full_path);
        write("Namespace", namespace_name);
        write("MimeType", mime.text);
        write("Icon", icon_for(icons, mime.text));
    }
}

// The one record of an existing file that is not a folder, its full path with "/"
// separators; false for anything else.
bool single_file_record(const std::string& path, file_entry& record) {
    if (!platform::file_exists(path)) return false;
    std::string cleaned = normalize_path(path);
    // Backslashes become "/" so a single rfind finds the name. A path with no separator, or only
    // one in front ("/x"), gives no record.
    std::replace(cleaned.begin(), cleaned.end(), '\\', '/');
    const auto slash = cleaned.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    record = file_entry_of(cleaned.substr(slash + 1), cleaned);
    return true;
}

}  // namespace

data_node* find_build_target(const std::string& control_name, const std::string& address, control*& owner) {
    // `owner` is set even when the control has no entry, so callers can tell the two cases apart.
    owner = control_manager::instance().find_control(control_name);
    if (!owner || !owner->entry) return nullptr;
    return find_node_at_address(*owner->entry, address);
}

std::map<std::string, std::string> namespace_icons(const control& owner, const std::string& namespace_name) {
    return owner.get_map("Namespace." + namespace_name + ".Icons");
}

std::vector<std::string> namespace_file_filter(const control& owner, const std::string& namespace_name) {
    return owner.get_list("Namespace." + namespace_name + ".FileFilter");
}

std::string icon_for(const std::map<std::string, std::string>& icons, const std::string& mime_text) {
    const auto found = icons.find(mime_text);
    return found == icons.end() ? std::string() : found->second;
}

std::string node_key(const std::string& text) {
    std::string key = lower(text);
    std::replace(key.begin(), key.end(), '.', '_');
    return key;
}

std::string full_path_of(const data_node* node) {
    const data_node* full_path = node ? node->child("FullPath") : nullptr;
    return full_path ? full_path->value : std::string();
}

void build_file_system_node(const std::string& control_name, const std::string& address,
                            const std::string& namespace_name) {
    control* owner = nullptr;
    data_node* target = find_build_target(control_name, address, owner);
    const std::string full_path = full_path_of(target);
    // full_path_of gives "" for a null target, so this return also covers a control or address
    // that was not found; past it, `owner` is known to exist.
    if (full_path.empty()) return;
    file_listing listing;
    // The path text "Drives" stands for the list of drives instead of a folder.
    if (full_path == "Drives")
        listing.list_drives();
    else
        listing.list_directory(normalize_path(full_path));
    build_listing_nodes(*target, namespace_name, listing.entries, namespace_icons(*owner, namespace_name),
                        namespace_file_filter(*owner, namespace_name));
}

void build_nodes_for_path(const std::string& path, const std::string& control_name, const std::string& address,
                          const std::string& namespace_name) {
    control* owner = nullptr;
    data_node* target = find_build_target(control_name, address, owner);
    if (!target) return;
    // One record is made up front so single_file_record can fill it in place. If it fails, the
    // path is searched recursively for mp3 and wav files instead.
    std::vector<file_entry> listing(1);
    if (!single_file_record(path, listing.front())) {
        listing.clear();
        collect_files(listing, path, "(mp3)|(wav)", true);
    }
    build_listing_nodes(*target, namespace_name, listing, namespace_icons(*owner, namespace_name),
                        namespace_file_filter(*owner, namespace_name));
}

void build_listing_nodes(data_node& target, const std::string& namespace_name, const std::vector<file_entry>& listing,
                         const std::map<std::string, std::string>& icons, const std::vector<std::string>& filter) {
    for (const file_entry& record : listing) {
        const std::string extension = lower(record.extension);
        // The filter applies only to files, and the lowercased extension is compared exactly, so
        // filter entries match only when written in lower case.
        if (record.kind == kind_file && std::find(filter.begin(), filter.end(), extension) == filter.end())
            continue;
        // CD drives are skipped, and so is any kind outside kind_other_drive to kind_file; this
        // relies on the order of those kind values.
        if (record.kind == kind_cdrom_drive || record.kind > kind_file || record.kind < kind_other_drive) continue;
        // All kind_other_drive records share the key "unknown", so each one overwrites the same
        // node's values.
        node_writer write(target, node_key(record.kind == kind_other_drive ? "Unknown" : record.title));
        if (record.kind == kind_folder)
            write_folder(write, record, namespace_name, icons);
        else if (record.kind == kind_file)
            write_file(write, record, extension, namespace_name, icons);
        else
            write_drive(write, record, namespace_name, icons);
    }
}

void collect_files(std::vector<file_entry>& out, const std::string& folder, const std::string& expression,
                   bool recursive) {
    std::vector<std::string> paths;
    if (recursive)
        find_files(folder, 0, expression, paths, nullptr);
    else
        find_files_in_folder(folder, 0, expression, paths, nullptr);
    for (const std::string& path : paths) {
        // The title is the text after the last backslash, or the whole path when it has none.
        const auto slash = path.rfind('\\');
        out.push_back(file_entry_of(slash == std::string::npos ? path : path.substr(slash + 1), path));
    }
}

void install_node_builder_links() {
    // Other code calls these builders through the shared link table, so these must be installed
    // before it does.
    node_builder_link& links = node_builder_links();
    links.build_nodes_for_path = build_nodes_for_path;
    links.build_playlist_file_nodes = build_playlist_file_nodes;
}

}  // namespace orvix
