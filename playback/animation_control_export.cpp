// The Animation control's export of the visualisation to an AVI file and its recordings.
#include <iostream>

#include "core/engine_job.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "playback/animation_control.h"
#include "playback/animation_link.h"

namespace orvix {

namespace {

animation_functions& lib() { return animation_library; }

constexpr int done_wait_ms = 300;

void set_progress(const std::string& property, const std::string& value) {
    control_manager::instance().set("Progress", skin::P_Progress, property, value);
}

// Reset the completion event, clear the command channel, send, wait up to 300 ms.
void send_export_job(const engine_job& job, const std::string& timeout_line) {
    send_engine_job(job, job_wait{engine_done_event(), done_wait_ms, timeout_line});
}

}  // namespace

bool Animation::Export(const std::string&, const std::string&) {
    if (song_info.empty() || song_info == "-") return false;
    const int w = get_path_int("Export.Width", 320);
    const int h = get_path_int("Export.Height", 200);
    const int seconds = get_path_int("Export.Seconds", 25);
    const int sound = get_path("Export.Sound") == "true" ? 1 : 0;
    const std::string file = get_path("Export.File");
    if (file.empty() || file == "-") return false;
    const std::string action_text = get_path("Export.FileName");
    export_cancelled = false;
    StopRecord("StopRecord", "true");
    lib().SetSongInfo(song_info.c_str());
    export_start(song_info);
    set_progress("SetStopFunction", name + ".CancelExport");
    set_progress("SetAction", action_text);
    set_progress("Open", name);
    // Returns when the film is written or given up; the callback runs meanwhile.
    lib().StartExport(file.c_str(), w, h, seconds, sound);
    set_progress("Close", name);
    return true;
}

void Animation::export_start(const std::string& path) {
    engine_job job("exportstart");
    job.line("file").line(path);
    send_export_job(job, "avi exportstart technik timeout");
}

int Animation::next_sound_data() { return current_animation ? current_animation->export_next() : 0; }

int Animation::export_next() {
    send_export_job(engine_job("exportnext"), "avi exportnext technik timeout");
    const engine_status status = engine_status::read();
    if (status.fields.size() <= 4) return 0;
    set_progress("SetProgress", status.fields[4]);
    const int progress = decimal_value(status.fields[4]);
    if (export_cancelled) {
        export_cancelled = false;
        return 0;
    }
    // Go on until the progress reaches 1000.
    return progress < 1000 ? 1 : 0;
}

bool Animation::CancelExport(const std::string&, const std::string&) {
    export_cancelled = true;
    return true;
}

bool Animation::StartRecord(const std::string&, const std::string&) {
    if (song_info.empty()) return false;
    control_manager::instance().set("Script", skin::PY_Player, "PlayAnimator", "true");
    if (lib().StartRecord(song_info.c_str()) != -1) recording = true;
    return true;
}

bool Animation::StopRecord(const std::string&, const std::string&) {
    if (control_manager::instance().find_control(skin::B_RECORD))
        control_manager::instance().set("Button", skin::B_RECORD, "State", "Passiv");
    lib().StopRecord();
    recording = false;
    return true;
}

bool Animation::DeleteRecord(const std::string&, const std::string&) {
    lib().DeleteRecord();
    return true;
}

}  // namespace orvix
