// Converting between WAV and MP3 files as engine jobs: the files a source offers ("Encode",
// "Decode"), and the wave editor's intermediate file "decode.wav" ("EncodeFile",
// "DecodeFile", and "DecodeSavedFile" for the song just saved).
#include <string>

#include "core/engine_job.h"
#include "core/log_line.h"
#include "core/path_utils.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/previous_version.h"
#include "platform/file_system.h"
#include "playback/job_run.h"
#include "playback/player_command.h"

namespace orvix {

namespace {

// The wave editor's file in the working folder, between it and MP3 files.
const std::string editor_file = "decode.wav";

struct conversion {
    const char* command;      // "Encode" or "Decode"
    const char* verb;         // the job word too
    const char* source_ext;   // lower case
    const char* target_ext;
    bool clean_name;          // the target's base name through normalize_song
};

constexpr conversion encoding{"Encode", "encode", "wav", ".mp3", true};
constexpr conversion decoding{"Decode", "decode", "mp3", ".wav", false};

// The target beside the entry, or "" when the entry is not a source file of the conversion.
std::string target_of(const std::string& entry, const conversion& kind) {
    std::string folder, file;
    split_path(entry, folder, file);
    const auto dot = file.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = file.substr(dot + 1);
    to_lower(extension);
    if (extension != kind.source_ext) return {};
    const std::string base = file.substr(0, dot);
    return folder + "/" + (kind.clean_name ? normalize_song(base) : base) + kind.target_ext;
}

bool convert_files(PlayerCommand& hub, const std::string& value, const conversion& kind) {
    const auto entries = hub.drag_attributes(value, kind.command);
    if (entries.empty()) return true;
    const std::string source_typ = hub.drag_source_typ;
    const std::string source = hub.drag_source_name;
    clear_command_channel(clearing_blanks);
    job_run run(kind.verb);
    if (kind.clean_name) add_encoder_lines(run.lines());
    int file = 0;
    for (const std::string& entry : entries) {
        const std::string target = target_of(entry, kind);
        if (target.empty()) continue;
        run.lines().file(file, entry).file(file + 1, target);
        file += 2;
        if (run.full()) break;
    }
    if (file == 0) return true;
    // The source lists the new files after a stopped job too.
    if (!run.run(hub, kind.command, kind.verb)) return false;
    control_manager::instance().set(source_typ, source, "Visible", "reload.0");
    return true;
}

}  // namespace

bool PlayerCommand::Encode(const std::string&, const std::string& value) {
    return convert_files(*this, value, encoding);
}

bool PlayerCommand::Decode(const std::string&, const std::string& value) {
    return convert_files(*this, value, decoding);
}

bool PlayerCommand::EncodeFile(const std::string&, const std::string& value) {
    // The editor's result replaces the song. The song stays at its path until the engine
    // renames the new version over it, so a crash at any moment leaves one of the two there;
    // the engine copies from it the frames the edit left alone, or else encodes the whole song
    // as it was encoded. Once the new version is whole, right before the rename, the engine
    // keeps the song in the trash; where the trash cannot keep it, the song stays as it is and
    // the job says why. A save that fails before leaves the trash alone.
    // "Encoded" tells the caller whether the song now holds the editor's result.
    set_path("Encoded", "false");
    tell_when_saved_apart(*this, value);
    clear_command_channel(clearing_blanks);
    job_run run("encode");
    add_encoder_lines(run.lines());
    if (platform::file_exists(value)) run.lines().line("previous").line(value);
    // The work file's frames the user pasted, as the editor's script handed them on: the
    // engine encodes them anew however alike the song's sound they are. Each save hands its own.
    const std::string pasted = get("Pasted");
    set("Pasted", "");
    if (!pasted.empty() && pasted.size() < engine_job::size_limit / 2 &&
        pasted.find_first_not_of("0123456789- ") == std::string::npos)
        run.lines().line("pasted").line(pasted);
    run.lines().file(0, editor_file).file(1, value);
    // The engine reports a missing file itself.
    log_line("save editor as mp3" + value);
    if (!platform::file_exists(editor_file)) log_line("cannot open");
    editor_song = value;
    editor_job = editor_step::save;
    const bool sent = run.run(*this, "WaveEditSave", "encode", value, value);
    editor_song.clear();
    if (!sent) return false;
    if (progress_succeeded) set_path("Encoded", "true");
    return true;
}

bool PlayerCommand::DecodeFile(const std::string&, const std::string& value) {
    return decode_for_editor(value, editor_step::load);
}

bool PlayerCommand::DecodeSavedFile(const std::string&, const std::string& value) {
    return decode_for_editor(value, editor_step::read_back);
}

bool PlayerCommand::decode_for_editor(const std::string& song, editor_step step) {
    clear_command_channel(clearing_blanks);
    job_run run("decode");
    run.lines().file(0, song).file(1, editor_file);
    editor_song = song;
    editor_job = step;
    const bool read_back = step == editor_step::read_back;
    const bool sent = run.run(*this, read_back ? "WaveEditReadBack" : "WaveEditLoad", "decode", song, editor_file);
    editor_song.clear();
    return sent;
}

}  // namespace orvix
