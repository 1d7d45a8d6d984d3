/*
 * Lists drives, folders or audio-CD tracks as model entries whose nodes and properties are made
 * late. build_nodes filters the folder listing through shown and records each address; a node
 * already present with properties is refreshed at once, and the other records are parked in
 * pending_ under their build's address prefix. Reads and writes go through current_entry, which
 * calls fill_entry to create and fill a node on first touch. fill_children and fill_folder choose
 * between the CD track builders and a directory listing, and expand, collapse and reload drive the
 * base model's open and close helpers.
 */
#include "models/explorer_model.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/path_utils.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "models/cddb_lookup.h"

namespace orvix {
namespace {

// Six characters long; fill_folder matches it with compare(0, 6) and strips it with substr(6).
constexpr const char* cd_prefix = "CDROM:";

// The drive columns of an entry, by file_entry kind 0 to 4.
struct drive_look {
    const char* typ;
    const char* icon;
    const char* subtype;
};
// set_entry_properties indexes this array and drive_mimes by record.kind, and only when is_drive
// holds for that kind.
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
// audio_mimes is built in this same order and indexed by the pointer difference from this array,
// so the two stay aligned.
constexpr audio_kind audio_kinds[] = {{"mp3", skin::BM_MP3, "mp3"}, {"wav", skin::BM_WAV, "wav"}, {"cda", skin::BM_CDDA, "cdda"}};

// The kind of an extension in any case; every playable one has three letters.
const audio_kind* audio_kind_of(std::string_view extension) {
    if (extension.size() != 3) return nullptr;
    // Four bytes are compared, terminator included, so "MP3" lowers to "mp3" and matches; longer
    // extensions were already refused by the size check.
    const char lowered[4] = {lower_char(extension[0]), lower_char(extension[1]), lower_char(extension[2]), 0};
    for (const audio_kind& kind : audio_kinds)
        if (std::memcmp(lowered, kind.extension, sizeof lowered) == 0) return &kind;
    return nullptr;
}

std::string lower(std::string text) {
    to_lower(text);
    return text;
}

// The drive kinds are taken as one contiguous range between these two constants.
bool is_drive(int kind) { return kind >= kind_other_drive && kind <= kind_remote_drive; }

// e.g. a CD drive "d:" shows as "Cdrom(d:)", a fixed drive "c:" as its volume label followed by
// "(c:)", any other drive as just "(x:)".
std::string drive_name(const file_entry& record) {
    std::string d = "(" + record.name + ")";
    if (record.kind == kind_cdrom_drive) return "Cdrom" + d;
    if (record.kind == kind_fixed_drive) return volume_label(record.name) + d;
    return d;
}

}  // namespace

explorer_model::explorer_model(bool folders_only_mode) : model("Explorer"), folders_only(folders_only_mode) {
    // The tree starts with the drives; the lister, which shows no drive, empty.
    current = "Drives";
    // In the lister's model the listing stays empty, so build_nodes makes no entries.
    if (folders_only) listing.list_drives();
    build_nodes(*root, 0, true);
}

std::string explorer_model::text() { return get("Name"); }

std::string explorer_model::icon() { return open_closed_icon(); }

void explorer_model::first() {
    // With no addresses, a build from the current listing comes before the cursor is reset.
    if (addresses.empty()) build_nodes(*root, 0, true);
    cursor = 0;
}

void explorer_model::set(const std::string& property, const std::string& value) {
    // Writes to a row past the end are dropped; filling the entry first gives model::set an
    // existing, complete node to write into.
    if (current_entry()) model::set(property, value);
}

std::string explorer_model::get(const std::string& property) {
    // Called for its side effect of making and filling the current node before model::get reads
    // it; its result is ignored here.
    current_entry();
    return model::get(property);
}

std::string explorer_model::start_build(data_node& parent, std::size_t& position, bool clear) {
    std::string prefix = begin_build(parent, position, clear);
    // A clearing build drops every pending set; otherwise only the set under this prefix, which
    // the new build replaces.
    if (clear) pending_.clear();
    else pending_.erase(prefix);
    return prefix;
}

bool explorer_model::shown(int kind, std::string_view extension) const {
    const bool file = kind == kind_file;
    // Tree: anything but a file (drives and folders). Lister: files whose extension is mp3, wav or
    // cda in any case, e.g. "Song.MP3" is shown and "cover.jpg" is not.
    return folders_only ? !file : file && audio_kind_of(extension);
}

// Entry nodes are made when an entry is first read (fill_entry): listing a folder of
// thousands of songs costs their records and addresses, no node each.
void explorer_model::build_nodes(data_node& parent, std::size_t position, bool clear) {
    const std::string prefix = start_build(parent, position, clear);
    folder_listing& records = listing;
    records.keep_if([this, &records](std::size_t i) { return shown(records.kind(i), records.extension(i)); });
    std::vector<std::string> built;
    built.reserve(records.size());
    pending_entries pending;
    pending.filled.assign(records.size(), false);
    // Under an emptied node no entry can be there already: none is looked for.
    const bool fresh = parent.children().empty();
    for (std::size_t n = 0; n < records.size(); ++n) {
        std::string ordinal = int_to_string(static_cast<int>(n));
        data_node* entry = fresh ? nullptr : parent.child(ordinal);
        built.push_back(prefix.empty() ? std::move(ordinal) : prefix + ordinal);
        if (!entry) continue;
        // An existing node is renamed to the new record even when it has no properties; such a
        // node is filled later by fill_entry.
        entry->value = records.name(n);
        // An entry kept from an earlier build is brought up to date at once.
        if (entry->children().empty()) continue;
        // keep_written is false: every property is overwritten from the new listing, and the entry
        // is marked so fill_entry skips it.
        set_entry_properties(*entry, records.entry(n), built.back(), false);
        pending.filled[n] = true;
    }
    pending.records = std::move(records);
    // A build with no records stores nothing, so fill_entry finds no prefix for it and returns at
    // once.
    if (pending.records.size() != 0) pending_[prefix] = std::move(pending);
    insert_entries(position, std::move(built));
}

void explorer_model::fill_entry(const std::string& address) {
    if (pending_.empty()) return;
    const auto dot = address.rfind('.');
    // The prefix runs up to and including the last dot: "3.7" gives prefix "3." and ordinal text
    // "7"; "5" gives prefix "" and "5".
    const std::size_t cut = dot == std::string::npos ? 0 : dot + 1;
    const auto found = pending_.find(address.substr(0, cut));
    if (found == pending_.end()) return;
    pending_entries& pending = found->second;
    std::size_t n = 0;
    const char* end = address.data() + address.size();
    // from_chars must consume the whole rest, so "3.7x" or "3.-1" is refused, as is an ordinal
    // past the records or one already filled.
    if (std::from_chars(address.data() + cut, end, n).ptr != end || n >= pending.records.size() ||
        pending.filled[n])
        return;
    data_node* entry = resolve(address);
    if (!entry) {
        // The parent's address is the prefix without its trailing dot ("3." gives "3"); at the top
        // level the root is the parent.
        data_node* parent = cut == 0 ? root.get() : resolve(address.substr(0, cut - 1));
        if (!parent) return;
        entry = parent->append_child(address.substr(cut));
        entry->value = pending.records.name(n);
    }
    pending.filled[n] = true;
    set_entry_properties(*entry, pending.records.entry(n), address, true);
}

data_node* explorer_model::current_entry() {
    if (cursor >= addresses.size()) return nullptr;
    fill_entry(addresses[cursor]);
    return current_node();
}

void explorer_model::set_entry_properties(data_node& entry, const file_entry& record, const std::string& address,
                                          bool keep_written) {
    // An entry without properties (the usual case) takes them without a search for each name.
    const bool fresh = entry.children().empty();
    // A fresh entry receives about sixteen properties, so room is reserved once.
    if (fresh) entry.reserve_children(16);
    // Three modes: a fresh node appends every property, a rebuild overwrites each one, and a late
    // fill adds only names the node lacks, so values written since the listing survive.
    auto put = [&entry, fresh, keep_written](std::string_view name, std::string_view value) {
        if (fresh) entry.append_child(std::string(name))->value.assign(value);
        else if (!keep_written) entry.set_child(name, value);
        else if (!entry.child(name)) entry.append_child(std::string(name))->value.assign(value);
    };
    // The mime texts, made once.
    static const std::string folder_mime = mime_type("filesystem", "folder").text;
    static const std::string no_audio_mime = mime_type("audio", "").text;
    static const std::vector<std::string> audio_mimes = [] {
        std::vector<std::string> texts;
        for (const audio_kind& kind : audio_kinds) texts.push_back(mime_type("audio", kind.subtype).text);
        return texts;
    }();
    static const std::vector<std::string> drive_mimes = [] {
        std::vector<std::string> texts;
        for (const drive_look& look : drive_looks) texts.push_back(mime_type("drive", look.subtype).text);
        return texts;
    }();

    const bool drive = is_drive(record.kind);
    const bool folder = record.kind == kind_folder;
    // Lowered once and used for both the kind lookup and the Extension property, e.g. "WAV"
    // becomes "wav".
    const std::string extension = lower(record.extension);
    const audio_kind* audio = audio_kind_of(extension);

    put("Address", address);
    put("Text", drive ? record.name : record.title);
    put("Name", drive ? drive_name(record) : record.name);
    put("Extension", extension);
    put("Value", drive ? record.name : record.full_path);
    if (drive) {
        const drive_look& look = drive_looks[record.kind];
        put("Typ", look.typ);
        put("Icon", look.icon);
        put("MimeType", drive_mimes[static_cast<std::size_t>(record.kind)]);
        put("Open", "y");
        if (record.kind == kind_cdrom_drive) put("Drive", cd_prefix + record.name);
        put("DriveName", record.name);
    } else if (folder) {
        put("Typ", "Folder");
        put("Icon", skin::BM_FOLDER);
        put("MimeType", folder_mime);
        put("IconOpen", skin::BM_FOLDER_OPEN);
        put("Open", "y");
    } else {
        put("Typ", "File");
        put("Icon", audio ? audio->icon : "");
        put("MimeType", audio ? audio_mimes[static_cast<std::size_t>(audio - audio_kinds)] : no_audio_mime);
        // e.g. a record titled "Track01" gets Track "Track01.cda", and Drive is the first
        // character of its full path, "d" for "d:\Track01.cda".
        if (extension == "cda") {
            put("Track", record.title + "." + extension);
            put("Drive", record.full_path.substr(0, 1));
        }
    }
    put("FullPath", drive ? record.name : record.full_path);
    if (drive || folder) put("Browsable", "y");
    put("Status", "Open");
    put("ShowStatus", "ShowClosed");
    // Only the tree shows the plus sign that expand reacts to, and only on entries that can be
    // opened.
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
    // The disc's tracks are counted: a count below 1 builds nothing; otherwise numbered entries
    // stand in when the lookup finds no titles, so true is returned either way.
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
        // The path is listed as a directory only when no track entries were built for it.
        if (fill_cd_tracks(current)) return;
        listing.list_directory(current);
    }
    build_nodes(*root, 0, true);
}

void explorer_model::fill_folder(const std::string& path) {
    const bool cd = path.compare(0, 6, cd_prefix) == 0;
    // e.g. "CDROM:d:" gives "d:" and tries the CD builders first; a plain path is listed directly.
    // current is set either way, so fill_children later rereads the same place.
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
    if (what != "TreeNodeStatus" || !current_entry()) return;
    // The listing is read from the entry's FullPath; open_current then builds it below the entry
    // without clearing, so the pending sets of other branches stay.
    listing.list_directory(get("FullPath"));
    open_current(skin::BM_MINUS_EXPLORER,
                 [this](data_node& node, std::size_t position) { build_nodes(node, position, false); });
}

void explorer_model::collapse(const std::string& what) {
    if (what == "TreeNodeStatus") close_current(skin::BM_PLUS_EXPLORER);
}

void explorer_model::reload(const std::string& index) {
    // Only the tree reloads, and a bad index text leaves everything unchanged.
    if (!folders_only || !go_to_text(index)) return;
    reopen_after([this] { collapse("TreeNodeStatus"); }, [this] { fill_children(); },
                 [this] { expand("TreeNodeStatus"); });
}

std::string explorer_model::cd_drive(const std::string& index) {
    if (!go_to_text(index)) return {};
    // The entry's Typ picks the property: a CD drive hands over "CDROM:d:", anything else its
    // path.
    return get(get("Typ") == "Cdrom" ? "Drive" : "FullPath");
}

}  // namespace orvix
