/*
 * Writes registry classes for the program's file types. register_progids creates prog.File and
 * prog.Stream, each with a description, an icon and an open command. link_extension points a
 * dotted extension at one of them, saving the earlier association under prog + "UnRegister" on the
 * first link and putting it back on unlink. register_file_type picks link or unlink from an option
 * of the live options control. For ".m3u" the Stream type also gets edit flags, and
 * register_browser_helper makes the program the browser's viewer of the playlist media type. When
 * the desktop hook is set, it is called before any registry write.
 */
#include "app/file_types.h"

#include "app/registry_key.h"
#include "core/process_values.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control.h"
#include "framework/control_manager.h"

namespace orvix {
namespace {

using platform::registry_root;

const std::string navigator = "Software\\Netscape\\Netscape Navigator";
const std::string playlist_mime = "audio/x-mpegurl";

// Both the program path and the file placeholder are quoted, so a path with blanks stays one
// argument, e.g. "C:\My Player\p.exe" gives "\"C:\My Player\p.exe\" \"%1\"".
std::string open_command(const std::string& path) { return "\"" + path + "\" \"%1\""; }

}  // namespace

void register_progids(const std::string& prog, const std::string& path) {
    registry_key classes(registry_root::classes_root);
    for (const std::string& type : {prog + ".File", prog + ".Stream"}) {
        classes.write_string(type, "", "Ombrel " + prog + " Mediafile");
        classes.write_string(type + "\\DefaultIcon", "", path);
        classes.write_string(type + "\\shell\\open\\command", "", open_command(path));
    }
}

void register_file_type(const std::string& prog, const std::string& option, const std::string& extension) {
    // The options control is not created here.
    control* options = control_manager::instance().find_control(skin::PY_Options);
    if (!options) return;
    std::string value = options->get_path(option);
    std::string dotted = "." + extension;
    // Lower case makes "MP3" and "mp3" link the same key, and the ".m3u" test in link_extension
    // compares against lower case.
    to_lower(dotted);
    if (value == "true") link_extension(prog, dotted, true);
    else if (value == "false") link_extension(prog, dotted, false);
}

std::function<void(const std::string&, bool)>& desktop_link_hook() {
    static std::function<void(const std::string&, bool)> hook;
    return hook;
}

void link_extension(const std::string& prog, const std::string& ext, bool on) {
    // An empty hook is skipped, so the registry is changed without telling the desktop.
    if (const auto& desktop = desktop_link_hook()) desktop(ext, on);
    registry_key classes(registry_root::classes_root);
    const bool playlist = ext == ".m3u";
    const std::string target = prog + (playlist ? ".Stream" : ".File");
    const std::string saved = prog + "UnRegister";
    registry_value value;
    if (on) {
        // The association found before the first link is saved once.
        if (!classes.read(ext, saved, value) && classes.read(ext, "", value)) classes.write(ext, saved, value);
        if (playlist) {
            const unsigned char flags[4] = {0x00, 0x00, 0x01, 0x00};
            registry_value edit_flags;
            edit_flags.set_binary(flags, sizeof flags);
            classes.write(target, "EditFlags", edit_flags);
            register_browser_helper(prog);
        }
        classes.write_string(ext, "", target);
        return;
    }
    // Unlinking puts back the association that was saved, or removes ours.
    if (classes.read(ext, saved, value)) {
        classes.write(ext, "", value);
        classes.remove(ext, saved);
    } else {
        // With nothing saved, the extension is pointed at "SoundRec" rather than left at our type.
        classes.write_string(ext, "", "SoundRec");
    }
    if (playlist) register_browser_helper(prog);
}

void register_browser_helper(const std::string& prog) {
    registry_key user(registry_root::current_user);
    registry_key classes(registry_root::classes_root);
    const std::string viewers = navigator + "\\Viewers";
    registry_value value;
    // Without the browser's viewers there is no browser.
    if (!user.read(viewers, "", value)) return;
    // The playlist suffix is written only when absent, so an existing entry is kept.
    if (!user.read(navigator + "\\Suffixes", playlist_mime, value))
        user.write_string(navigator + "\\Suffixes", playlist_mime, "m3u");
    // Keep the viewer of another program.
    if (user.read(viewers, playlist_mime, value) && value.text() != program_path) {
        classes.write(prog + ".Stream", "NetscapeSave", value);
        classes.write_string(prog + ".Stream", "NetscapeCheck", program_path);
    }
    user.write_string(viewers, playlist_mime, program_path);
    user.write_string(navigator + "\\User Trusted External Applications", program_path, "Yes");
}

}  // namespace orvix
