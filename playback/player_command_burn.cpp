// Burning audio and data CDs and copying CDs as engine jobs, with the settings of the burn
// scene's script "PY_BurnSzene"; and the writer format switch of that scene. What is to be
// written reaches the engine as the list file "burn.lst" in the current folder, which the
// burn scene's scripts write.
#include <filesystem>
#include <string>
#include <system_error>

#include "core/engine_job.h"
#include "core/log_line.h"
#include "core/path_utils.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/message_box.h"
#include "framework/native_window.h"
#include "models/playlist_document.h"
#include "platform/paths.h"
#include "playback/job_run.h"
#include "playback/player_command.h"

namespace orvix {

namespace {


struct burn_kind {
    const char* verb;           // also the job word
    const char* text_key;
    const char* size_model;     // the script control that keeps "CalcSize"; null: no size check
    const char* size_log;
    int size_limit;
    bool size_line;             // the size goes into the job
    const char* default_title;  // null: neither title nor list (a copy)
};

// 74 minutes in milliseconds; 650 MB.
constexpr burn_kind audio_burn{"burnaudio", "BurnAudio", skin::PY_BurnAudioModel, "burn audio size : ", 4440000, false,
                               "AUDIOCD"};
constexpr burn_kind data_burn{"burniso", "BurnISO", skin::PY_BurnModel, "burn iso size : ", 681574400, true,
                              "ISO-CDROM"};
constexpr burn_kind cd_copy{"cdcopy", "CDCopy", nullptr, nullptr, 0, false, nullptr};

std::string or_default(const std::string& text, const char* fallback) { return text.empty() ? fallback : text; }

const char* flag(const std::string& option) { return option == "true" ? "1" : "0"; }

// The list file in the current folder of the process (the program folder).
std::string burn_list_path() {
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    return normalize_path(platform::from_native(folder)) + "\\burn.lst";
}

// The playlist's total time on "BM_TimeList", when that display is live.
void show_time_list() {
    control_manager& manager = control_manager::instance();
    control* display = manager.find_control(skin::BM_TimeList);
    if (!display) return;
    manager.set(display->typ, display->name, "Text.Color", "0x000000");
    manager.set(display->typ, display->name, "SetText", playlist_total_time);
}

bool burn(PlayerCommand& hub, const burn_kind& kind) {
    control_manager& manager = control_manager::instance();
    clear_command_channel(clearing_blanks);
    control* scene = manager.find_control(skin::PY_BurnSzene);
    if (!scene) return false;
    job_run run(kind.verb);
    run.lines().line("speed").line(or_default(scene->get_path("Option.Radio.Speed"), "max"));
    if (kind.size_model) {
        const std::string size = get_property("Script", kind.size_model, "CalcSize");
        log_line(kind.size_log + size);
        if (parse_int_or_zero(size) > kind.size_limit &&
            message_box(box_owner(hub), "BurnTooBig", buttons_ok_cancel) != answer_ok)
            return false;
        if (kind.size_line) run.lines().line("size").line(size);
    }
    run.lines().line("simulation").line(flag(scene->get_path("Option.Toggle.Simulation")));
    run.lines().line("onthefly").line(flag(scene->get_path("Option.Toggle.OnTheFly")));
    run.lines().line("copies").line(or_default(scene->get_path("Option.Copies"), "1"));
    if (kind.default_title) {
        std::string title = scene->get_path("Option.Title");
        if (title == "-") title.clear();
        run.lines().line("title").line(or_default(title, kind.default_title));
        run.lines().line("list").line(burn_list_path());
        // A refused job asks for no CD.
        if (run.lines().refused()) return false;
        message_box(box_owner(hub), "BurnInsertCD", buttons_ok);
    }
    return run.run(hub, kind.text_key, kind.verb);
}

}  // namespace

bool PlayerCommand::BurnAudio(const std::string&, const std::string&) { return burn(*this, audio_burn); }

bool PlayerCommand::BurnIso(const std::string&, const std::string&) { return burn(*this, data_burn); }

bool PlayerCommand::CDCopy(const std::string&, const std::string&) { return burn(*this, cd_copy); }

bool PlayerCommand::SetWriterFormat(const std::string&, const std::string& value) {
    control_manager& manager = control_manager::instance();
    // "Audio" and "Cdrom" exactly.
    if (value == "Audio" || value == "Cdrom") {
        const bool audio = value == "Audio";
        manager.set("Button", audio ? skin::B_CDRom : skin::B_Audio, "State", "Passiv");
        manager.set("Button", audio ? skin::B_Audio : skin::B_CDRom, "State", "Aktiv");
        manager.set("Options", skin::O_General, "Option.WriterTyp.Value", value);
    }
    show_time_list();
    return true;
}

}  // namespace orvix
