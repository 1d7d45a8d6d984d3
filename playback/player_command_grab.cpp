// Grabbing audio-CD tracks to WAV or MP3 files: one engine job for every track a source (the
// record tree, or a drag and drop) offers, the target names from the grabber script, then the
// grab folder shown in the archive or explorer tree.
#include <set>
#include <string>

#include "core/engine_job.h"
#include "core/log_line.h"
#include "core/path_utils.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "playback/file_operation.h"
#include "playback/job_run.h"
#include "playback/player_command.h"

namespace orvix {

namespace {

// The root of the archive as a folder for default names: cleaned, with "\" separators.
std::string archive_folder(const std::string& root) {
    std::string folder = normalize_path(root);
    for (char& c : folder)
        if (c == '/') c = '\\';
    return folder;
}

std::string lower(std::string text) {
    to_lower(text);
    return text;
}

// The grab folder in the tree that holds it.
void show_grab_folder(std::string folder, const std::string& archive_root) {
    control_manager& manager = control_manager::instance();
    to_lower(folder);
    if (folder.rfind(lower(archive_root), 0) == 0) {
        manager.set("ArchivTree", skin::C_Archiv, "Goto", folder);
        set_if_declared("Button", skin::B_MusicFiles, "State", "Aktiv");
        set_if_declared("ButtonBar", skin::BBAR_Outlook, "Active", "1");
    } else {
        manager.set("ExplorerTree", skin::C_Explorer, "Goto", folder);
        set_if_declared("Button", skin::B_Files, "State", "Aktiv");
        set_if_declared("ButtonBar", skin::BBAR_Outlook, "Active", "0");
    }
}

// A grab never writes over a file: a name already on the disk, or already chosen for
// another track of this grab, becomes "name (2)".
std::string free_grab_target(const std::string& path, std::set<std::string>& chosen) {
    std::string folder, name;
    split_path(path, folder, name);
    const std::string prefix = path.substr(0, path.size() - name.size());
    const std::string free = first_free_name(name, false, [&](const std::string& candidate) {
        return chosen.count(prefix + candidate) || item_exists(prefix + candidate);
    });
    std::string target = prefix + (free.empty() ? name : free);
    chosen.insert(target);
    return target;
}

// A tag line of the job: the grabber's name of the track, on one line whatever the disc says.
void add_tag(engine_job& job, const char* key, std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    if (!text.empty()) job.line(key).line(text);
}

}  // namespace

bool PlayerCommand::Grab(const std::string&, const std::string& value) {
    control_manager& manager = control_manager::instance();
    const auto items = drag_attributes(value, "Grab");
    if (items.empty()) return true;
    const std::string source_typ = drag_source_typ;
    const std::string source = drag_source_name;
    auto ask = [&](const std::string& question) { return call_own_typ(source, "DragDrop", question); };
    clear_command_channel(clearing_blanks);
    std::string output = grab_output;
    if (output.empty()) output = lower(manager.get_value("Script.PY_Grabber.Grab.Output"));
    job_run run("grab" + output);
    add_encoder_lines(run.lines());
    const std::string archive_root = get_property("ArchivTree", skin::C_Archiv, "WorkingPath");
    const std::string default_folder = archive_folder(archive_root);
    const std::string drive = ask("Drive.0");
    manager.set("Script", skin::PY_Grabber, "BuildFolder", source + ".0");
    const std::string grab_folder = get_property("Script", skin::PY_Grabber, "GrabDir");
    int file = 0;
    std::set<std::string> chosen;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string index = std::to_string(k);
        if (ask("MimeType." + index) != "audio/cdda") continue;
        const std::string title = normalize_song(ask("Text." + index));
        std::string target = call("Script", skin::PY_Grabber, "BuildName", source + "." + index);
        if (target.empty() || target == "false") {
            // Without an archive folder the track would land in the drive's root.
            if (default_folder.empty()) {
                log_line("grab: no archive folder for " + title);
                continue;
            }
            target = default_folder + "\\" + title;
        }
        const std::string track = ask("Track." + index);
        run.lines().file(file++, track);
        if (!drive.empty()) run.lines().line("drive").line(drive.substr(0, 1));
        // The file is tagged as the grabber shows the track.
        add_tag(run.lines(), "tagtitle", ask("BuilderSongTitle." + index));
        add_tag(run.lines(), "tagartist", ask("BuilderCDInterpret." + index));
        add_tag(run.lines(), "tagalbum", ask("BuilderCDName." + index));
        add_tag(run.lines(), "tagtrack", track_number(track));
        run.lines().file(file++, free_grab_target(target + "." + output, chosen));
        if (run.full()) break;
    }
    // ("#Ende#" closes the text when it is sent.)
    if (file == 0) {
        clear_command_channel(clearing_blanks);
        return false;
    }
    if (!run.run(*this, output == "mp3" ? "GrabMp3" : "GrabWav", "grab")) return false;
    // After a completed and a stopped job alike.
    if (!grab_folder.empty()) show_grab_folder(grab_folder, archive_root);
    manager.set(source_typ, source, "Visible", "reload.0");
    return true;
}

bool PlayerCommand::GrabWav(const std::string& property, const std::string& value) {
    grab_output = "wav";
    Grab(property, value);
    grab_output.clear();
    return true;
}

bool PlayerCommand::GrabMp3(const std::string& property, const std::string& value) {
    grab_output = "mp3";
    Grab(property, value);
    grab_output.clear();
    return true;
}

}  // namespace orvix
