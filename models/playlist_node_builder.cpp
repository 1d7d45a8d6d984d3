/*
 * Turns each entry of an M3U playlist into the properties of a node below a control's target node.
 * parts_of splits an entry's path into its shown name, folder, drive letter and extension, plus
 * the host and port when the entry is an HTTP MP3. build_playlist_entry_node writes these, with
 * the fade read from the entry's info line, under a key made from the shown name.
 * build_playlist_file_nodes finds the target and the namespace's icons, then builds every entry of
 * the file. build_playlist_node first takes that file's path from the addressed node.
 */
#include "models/playlist_node_builder.h"

#include "core/path_utils.h"
#include "core/string_utils.h"
#include "core/url.h"
#include "framework/control.h"
#include "models/node_builder.h"
#include "models/playlist_document.h"

namespace orvix {
namespace {

// The text after the last ".", lower-cased; "" when there is none.
std::string lower_extension(const std::string& text) {
    // For "C:\Music\Song.MP3" the last dot is the one before "MP3", giving "mp3"; the search runs
    // over the whole text, so a dot in a folder or host name counts when the last part has none.
    const auto dot = text.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    to_lower(extension);
    return extension;
}

// What an entry's node shows, worked out from its path.
struct entry_parts {
    std::string full_path;  // F
    std::string name;       // N
    std::string folder;     // D: a CD track's folder, else ""
    std::string extension;  // X, lower-cased
    std::string drive;      // L
    bool stream = false;
    url address;
};

entry_parts parts_of(const std::string& path) {
    entry_parts parts;
    // Only an MP3 on an HTTP address is a stream; any other URL is taken as a file path.
    parts.stream = lower_extension(path) == "mp3" && path.find("http://") != std::string::npos;
    if (parts.stream)
        parts.address.split(path);
    // A stream keeps its URL as it is, other paths go through normalize_path, and the CD-track
    // test below reads that result.
    parts.full_path = parts.stream ? path : normalize_path(path);
    if (lower_extension(parts.full_path) == "cda") {
        split_path(parts.full_path, parts.folder, parts.name);
    } else {
        // The drive letter, its colon and the separator are dropped from the shown name.
        if (path.size() >= 2 && path[1] == ':') {
            parts.drive = path.substr(0, 1);
            // For "C:\Music\a.mp3" this gives drive "C" and name "Music\a.mp3"; CD tracks take the
            // branch above and so never get a drive.
            parts.name = path.size() > 3 ? path.substr(3) : std::string();
        } else {
            parts.name = path;
        }
        if (parts.stream) {
            const auto slash = path.rfind('/');
            parts.name = "(" + parts.address.host + ") " + path.substr(slash == std::string::npos ? 0 : slash + 1);
        }
    }
    // A stream's extension comes from its URL, because its shown name begins with the host; any
    // other entry takes it from the shown name.
    parts.extension = lower_extension(parts.stream ? path : parts.name);
    return parts;
}

}  // namespace

void build_playlist_entry_node(data_node& target, const playlist_entry& entry,
                               const std::map<std::string, std::string>& icons, const std::string& namespace_name,
                               const std::string& m3u_path) {
    const entry_parts parts = parts_of(entry.path);
    std::string duration, title, fade_type, fade_time;
    parse_extinf_line(entry, duration, title, fade_type, fade_time);
    // A fade is used only when the type is not "0" and a time is given; otherwise the node gets
    // type "1" and time "2000", and a given time of "0" is written as "2".
    const bool own_fade = !fade_type.empty() && fade_type != "0" && !fade_time.empty();
    // Every property is stored under this key, so two entries with the same shown name write over
    // each other's values.
    const std::string key = node_key(parts.name) + ".";
    auto write = [&](const char* property, const std::string& value) { target.set_value(key + property, value); };

    write("FadeTyp", own_fade ? fade_type : "1");
    write("FadeTime", !own_fade ? "2000" : fade_time == "0" ? "2" : fade_time);
    write("FadeTrackID", "0");
    write("PlaylistFile", "true");
    write("PlaylistM3U", m3u_path);
    write("Name", parts.name);
    write("File", parts.name);
    write("Path", parts.folder);
    write("FullPath", parts.full_path);
    write("Extension", parts.extension);
    if (!parts.drive.empty()) write("Drive", parts.drive);
    if (parts.stream) {
        write("Http", "true");
        write("Host", parts.address.host);
        write("Port", number_to_string(parts.address.port));
        write("Url", entry.path);
    }
    write("Typ", "File");
    if (parts.extension == "cda") write("Track", parts.name);
    // Only these three kinds get a MIME type, an icon from the namespace's map and the namespace
    // name; a CD track's MIME subtype is "cdda".
    if (parts.extension == "cda" || parts.extension == "mp3" || parts.extension == "wav") {
        const mime_type mime("audio", parts.extension == "cda" ? std::string("cdda") : parts.extension);
        write("MimeType", mime.text);
        write("Icon", icon_for(icons, mime.text));
        write("Namespace", namespace_name);
    }
}

void build_playlist_file_nodes(const std::string& m3u_path, const std::string& control_name,
                               const std::string& address, const std::string& namespace_name) {
    control* owner = nullptr;
    data_node* target = find_build_target(control_name, address, owner);
    // Without a target, the file is not read at all.
    if (!target) return;
    playlist_document playlist;
    playlist.read_m3u(m3u_path, true);
    const auto icons = namespace_icons(*owner, namespace_name);
    for (const auto& [position, entry] : playlist.entries())
        build_playlist_entry_node(*target, entry, icons, namespace_name, m3u_path);
}

void build_playlist_node(const std::string& control_name, const std::string& address,
                         const std::string& namespace_name) {
    control* owner = nullptr;
    // The target is looked up here only for its FullPath, and build_playlist_file_nodes looks it
    // up again; an empty path builds nothing.
    const std::string full_path = full_path_of(find_build_target(control_name, address, owner));
    if (!full_path.empty()) build_playlist_file_nodes(full_path, control_name, address, namespace_name);
}

}  // namespace orvix
