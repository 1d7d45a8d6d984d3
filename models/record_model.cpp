/*
 * Lists an audio CD drive and its tracks as nodes of the "Record" tree. build_nodes walks the
 * current listing, keeps one CD drive that take_audio_drive accepts plus the ".cda" files, and
 * fills each entry through set_drive_properties or set_track_properties. The disc title, artist
 * and album are static, so every record_model shares them. Building a drive sets them and
 * titles_known, and the track builds that expand runs later read them. expand lists the opened
 * drive's tracks and passes build_nodes to open_current, which adds them below that node.
 */
#include "models/record_model.h"

#include <cstdio>
#include <vector>

#include "core/skin_names.h"
#include "core/string_utils.h"
#include "models/cddb_lookup.h"
#include "platform/paths.h"

namespace orvix {

std::string record_model::disc_title;
std::string record_model::disc_artist;
std::string record_model::disc_album;
bool record_model::titles_known = false;

namespace {

std::string lower(std::string text) {
    to_lower(text);
    return text;
}

// A track number with at least two digits: 01, 02, ..., 100.
std::string track_number(int number) {
    // The buffer holds any int; 5 gives "05" and 100 gives "100".
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

}  // namespace

record_model::record_model(bool) : model("Record") {
    // listing starts with the drive list.
    current = "Drives";
    build_nodes(*root, 0, true);
}

std::string record_model::text() { return get("Name"); }

std::string record_model::icon() { return open_closed_icon(); }

void record_model::first() {
    // Rebuilds from the current listing only when no entry is held.
    if (addresses.empty()) build_nodes(*root, 0, true);
    cursor = 0;
}

bool record_model::take_audio_drive(const std::string& path) {
    // A drive is accepted when check_audio_cd holds or count_tracks gives zero or more; only a
    // negative count with no audio CD rejects it.
    if (!cd_info.check_audio_cd(path) && cd_info.count_tracks(path) < 0) return false;
    disc_title.clear();
    disc_artist.clear();
    disc_album.clear();
    // When the disc is already loaded, the three texts stay empty here, and set_drive_properties
    // copies them from cd_info.
    if (cd_info.is_current_disc_loaded(path)) {
        // The drive entry fills the three texts from the titles held.
        titles_known = true;
    } else if (cddb_lookup_disc(cd_info, path) || cd_info.load_from_cd_text(path)) {
        // The title sources first; a disc none of them knows is named by its own CD-Text.
        disc_title = cd_info.title;
        disc_artist = cd_info.artist;
        disc_album = cd_info.album;
        titles_known = true;
    } else {
        // Without titles, tracks keep their listed names and take the drive from their path.
        titles_known = false;
    }
    return true;
}

void record_model::build_nodes(data_node& parent, std::size_t position, bool clear) {
    const std::string prefix = begin_build(parent, position, clear);
    // n numbers the entries and their addresses, k counts the tracks that got a title, and drives
    // counts the accepted drives.
    int n = 0, k = 0, drives = 0;
    std::vector<std::string> built;
    for (const file_entry& record : listing.entries) {
        // Only the first drive that holds an audio CD gets an entry.
        if (record.kind != kind_cdrom_drive && record.kind != kind_file) continue;
        // Once one drive has an entry, every later record is skipped, files included.
        if (drives == 1) continue;
        const bool drive = record.kind == kind_cdrom_drive;
        const std::string extension = drive ? std::string() : lower(record.extension);
        if (drive) {
            if (!take_audio_drive(record.full_path)) continue;
            ++drives;
        } else if (extension != "cda") {
            // Of the files, only ".cda" tracks are listed.
            continue;
        }
        // Addresses are the build's prefix followed by n (0, 1, ...); they are collected and
        // inserted together at position after the loop.
        const std::string address = prefix + int_to_string(n);
        built.push_back(address);
        data_node& entry = entry_node(parent, n, record.name);
        entry.set_child("Address", address);
        // Text, Name, Extension and Value are only defaults here: the drive or track setter below
        // may overwrite them.
        entry.set_child("Text", record.title);
        entry.set_child("Name", record.name);
        entry.set_child("Extension", extension);
        entry.set_child("Value", record.full_path);
        if (drive)
            set_drive_properties(entry, record);
        else
            set_track_properties(entry, record, k);
        entry.set_child("FullPath", record.full_path);
        entry.set_child("Status", "Open");
        entry.set_child("ShowStatus", "ShowClosed");
        entry.set_child("Level", level_of(address));
        ++n;
    }
    insert_entries(position, std::move(built));
}

std::string record_model::drive_name(const std::string& drive) const {
    if (titles_known && !cd_info.title.empty()) return cd_info.title;
    // The disc's CD-Text title, else the drive's own label.
    const std::string label = platform::volume_label(drive);
    return label.empty() ? std::string("Cdrom") : label;
}

void record_model::set_drive_properties(data_node& entry, const file_entry& record) {
    // A drive with no known title and no volume label reads as "Cdrom(" followed by its title and
    // ")".
    entry.set_child("Name", drive_name(record.title) + "(" + record.title + ")");
    // Fills the shared texts in the case where take_audio_drive found the disc already loaded and
    // left them empty.
    if (titles_known) {
        disc_title = cd_info.title;
        disc_artist = cd_info.artist;
        disc_album = cd_info.album;
    }
    entry.set_child("MimeType", mime_type("drive", "cdrom.audio").text);
    entry.set_child("Icon", skin::BM_CDROM);
    entry.set_child("Open", "y");
    entry.set_child("Typ", "Cdrom");
    entry.set_child("Drive", "CDROM:" + record.full_path);
    entry.set_child("DriveName", record.title);
    entry.set_child("TreeNodeStatus", "Plus");
    entry.set_child("TreeNodeIcon", skin::BM_PLUS_EXPLORER);
}

void record_model::set_track_properties(data_node& entry, const file_entry& record, int& track_index) {
    entry.set_child("Typ", "File");
    entry.set_child("MimeType", mime_type("audio", "cdda").text);
    entry.set_child("Icon", skin::BM_CDDA);
    if (titles_known) {
        // Numbers follow the order of titled tracks in this build, starting at "01", while
        // track_titles is looked up by the zero-based index.
        const std::string nn = track_number(track_index + 1);
        // A track the titles do not name reads as an empty title.
        const auto found = cd_info.track_titles.find(track_index);
        const std::string title = found == cd_info.track_titles.end() ? std::string() : found->second;
        // With disc title "Disc" and track title "Song" this gives "01 - Disc - Song"; with no
        // disc title it gives "01 - Song".
        entry.set_child("Text", disc_title.empty() ? nn + " - " + title : nn + " - " + disc_title + " - " + title);
        entry.set_child("Name", nn + " - " + title);
        entry.set_child("Extension", "cda");
        entry.set_child("Value", title);
        entry.set_child("Drive", cd_info.drive);
        entry.set_child("CDDBName", title);
        entry.set_child("Track", "Track" + nn + ".cda");
        entry.set_child("BuilderCDInterpret", disc_artist);
        entry.set_child("BuilderCDName", disc_album);
        entry.set_child("BuilderSongNr", nn);
        entry.set_child("BuilderSongTitle", title);
        ++track_index;
    } else {
        // Without titles, the drive is the first character of the full path, and the track keeps
        // its listed name with a lower-cased extension.
        entry.set_child("Drive", record.full_path.substr(0, 1));
        entry.set_child("Track", record.title + "." + lower(record.extension));
    }
    entry.set_child("TreeNodeStatus", "Unchecked");
    entry.set_child("TreeNodeIcon", skin::BM_UNCHECKED);
    entry.set_child("Progress", "10");
}

void record_model::make_root() {
    // Lists the drives again and replaces every entry below the root.
    listing.list_drives();
    build_nodes(*root, 0, true);
}

void record_model::expand(const std::string& what) {
    // Expands only on a TreeNodeStatus change while a current node exists.
    if (what != "TreeNodeStatus" || !current_node()) return;
    // The drive's own ".cda" files, else one entry per track of its table of contents.
    const std::string path = get("FullPath");
    if (cd_info.check_audio_cd(path))
        listing.list_directory(path);
    else if (cd_info.count_tracks(path) > 0)
        listing.list_cd_tracks(path);
    else
        listing.list_directory(path);
    // Tracks are added below the opened node at its position without clearing it; k starts at zero
    // in each build, so every expansion numbers its tracks from "01".
    open_current(skin::BM_MINUS_EXPLORER,
                 [this](data_node& node, std::size_t position) { build_nodes(node, position, false); });
}

}  // namespace orvix
