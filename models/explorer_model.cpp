#include "models/explorer_model.h"

#include "core/path_utils.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "models/cddb_lookup.h"

namespace orvix {
namespace {

constexpr const char* cd_prefix = "CDROM:";

// The drive columns of an entry, by file_entry kind 0 to 4.
struct drive_look {
    const char* typ;
    const char* icon;
    const char* subtype;
};
constexpr drive_look drive_looks[] = {
    {"Unknown", skin::BM_NETWORK, "unknown"},   {"Fixed", skin::BM_DRIVE, "fixed"},
    {"Removable", skin::BM_DRIVE, "removeable"}, {"Cdrom", skin::BM_CDROM, "cdrom.audio"},
    {"Network", skin::BM_NETWORK, "network"},
};

struct audio_kind {
    const char* extension;
    const char* icon;
    const char* subtype;
};
constexpr audio_kind audio_kinds[] = {{"mp3", skin::BM_MP3, "mp3"}, {"wav", skin::BM_WAV, "wav"}, {"cda", skin::BM_CDDA, "cdda"}};

const audio_kind* audio_kind_of(const std::string& lower_extension) {
    for (const audio_kind& kind : audio_kinds)
        if (lower_extension == kind.extension) return &kind;
    return nullptr;
}

std::string lower(std::string text) {
    to_lower(text);
    return text;
}

bool is_drive(int kind) { return kind >= kind_other_drive && kind <= kind_remote_drive; }

std::string drive_name(const file_entry& record) {
    const std::string d = "(" + record.name + ")";
    if (record.kind == kind_cdrom_drive) return "Cdrom" + d;
    if (record.kind == kind_fixed_drive) return volume_label(record.name) + d;
    return d;
}

}  // namespace

explorer_model::explorer_model(bool folders_only_mode) : model("Explorer"), folders_only(folders_only_mode) {
    // listing starts with the drive list; cd_info starts empty.
    current = "Drives";
    build_nodes(*root, 0, true);
}

std::string explorer_model::text() { return get("Name"); }

std::string explorer_model::icon() { return open_closed_icon(); }

void explorer_model::first() {
    if (addresses.empty()) build_nodes(*root, 0, true);
    cursor = 0;
}

void explorer_model::build_nodes(data_node& parent, std::size_t position, bool clear) {
    const std::string prefix = begin_build(parent, position, clear);
    std::vector<std::string> built;
    int n = 0;
    for (const file_entry& record : listing.entries) {
        const bool file = record.kind == kind_file;
        if (folders_only ? file : !(file && audio_kind_of(lower(record.extension)))) continue;
        const std::string address = prefix + int_to_string(n);
        built.push_back(address);
        set_entry_properties(entry_node(parent, n, record.name), record, address);
        ++n;
    }
    insert_entries(position, built);
}

void explorer_model::set_entry_properties(data_node& entry, const file_entry& record, const std::string& address) {
    auto put = [&entry](const char* name, const std::string& value) { entry.set_child(name, value); };
    const bool drive = is_drive(record.kind);
    const bool folder = record.kind == kind_folder;
    const std::string extension = lower(record.extension);
    const audio_kind* audio = audio_kind_of(extension);
    const drive_look* look = drive ? &drive_looks[record.kind] : nullptr;

    put("Address", address);
    put("Text", drive ? record.name : record.title);
    put("Name", drive ? drive_name(record) : record.name);
    put("Extension", extension);
    put("Value", drive ? record.name : record.full_path);
    if (drive) {
        put("Typ", look->typ);
        put("Icon", look->icon);
        put("MimeType", mime_type("drive", look->subtype).text);
        put("Open", "y");
        if (record.kind == kind_cdrom_drive) put("Drive", cd_prefix + record.name);
        put("DriveName", record.name);
    } else if (folder) {
        put("Typ", "Folder");
        put("Icon", skin::BM_FOLDER);
        put("MimeType", mime_type("filesystem", "folder").text);
        put("IconOpen", skin::BM_FOLDER_OPEN);
        put("Open", "y");
    } else {
        put("Typ", "File");
        put("Icon", audio ? audio->icon : "");
        put("MimeType", mime_type("audio", audio ? audio->subtype : "").text);
        if (extension == "cda") {
            put("Track", record.title + "." + extension);
            put("Drive", record.full_path.substr(0, 1));
        }
    }
    put("FullPath", drive ? record.name : record.full_path);
    if (drive || folder) put("Browsable", "y");
    put("Status", "Open");
    put("ShowStatus", "ShowClosed");
    if (folders_only && (drive || folder)) {
        put("TreeNodeStatus", "Plus");
        put("TreeNodeIcon", skin::BM_PLUS_EXPLORER);
    }
    put("Level", level_of(address));
}

bool explorer_model::fill_cd_tracks(const std::string& drive) {
    if (cd_info.check_audio_cd(drive)) {
        // The root lists its tracks: without titles they are shown as those files.
        if (!cddb_lookup_disc(cd_info, drive)) return false;
        build_cddb_track_nodes(*root, 0, true);
        return true;
    }
    const int tracks = cd_info.count_tracks(drive);
    if (tracks < 1) return false;
    if (cddb_lookup_disc(cd_info, drive)) {
        build_cddb_track_nodes(*root, 0, true);
    } else {
        name_tracks(drive, tracks);
        build_track_nodes(*root, 0, true);
    }
    return true;
}

void explorer_model::fill_children() {
    if (current == "Drives") {
        listing.list_drives();
    } else {
        if (fill_cd_tracks(current)) return;
        listing.list_directory(current);
    }
    build_nodes(*root, 0, true);
}

void explorer_model::fill_folder(const std::string& path) {
    const bool cd = path.compare(0, 6, cd_prefix) == 0;
    const std::string shown = cd ? path.substr(6) : path;
    if (!cd || !fill_cd_tracks(shown)) {
        listing.list_directory(shown);
        build_nodes(*root, 0, true);
    }
    current = shown;
}

void explorer_model::expand(const std::string& what) {
    if (what == "ShowStatus") {
        show_selected_open();
        return;
    }
    if (what != "TreeNodeStatus" || !current_node()) return;
    listing.list_directory(get("FullPath"));
    open_current(skin::BM_MINUS_EXPLORER,
                 [this](data_node& node, std::size_t position) { build_nodes(node, position, false); });
}

void explorer_model::collapse(const std::string& what) {
    if (what == "TreeNodeStatus") close_current(skin::BM_PLUS_EXPLORER);
}

void explorer_model::reload(const std::string& index) {
    if (!folders_only || !go_to_text(index)) return;
    reopen_after([this] { collapse("TreeNodeStatus"); }, [this] { fill_children(); },
                 [this] { expand("TreeNodeStatus"); });
}

std::string explorer_model::cd_drive(const std::string& index) {
    if (!go_to_text(index)) return {};
    return get(get("Typ") == "Cdrom" ? "Drive" : "FullPath");
}

}  // namespace orvix
