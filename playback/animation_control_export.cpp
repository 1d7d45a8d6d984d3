// The Animation control's export of the visualisation to an AVI file and its recordings.

#include "core/engine_job.h"
#include "core/log_line.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "framework/message_box.h"
#include "platform/named_event.h"
#include "playback/animation_control.h"
#include "playback/animation_link.h"

namespace orvix {

namespace {

animation_functions& lib() { return animation_library; }

constexpr int done_wait_ms = 300;
constexpr int film_frames_per_second = 25;
// Callbacks in a row without the engine's answer (each waits up to done_wait_ms) after which
// the export is given up.
constexpr int silent_callbacks_given_up = 20;

void set_progress(const std::string& property, const std::string& value) {
    control_manager::instance().set("Progress", skin::P_Progress, property, value);
}

// The engine has done job `number` when its status names that job or a later one.
bool engine_did(int number) { return control::decimal_value(engine_status::read().field(1)) >= number; }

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
    export_silent_ = 0;
    export_shown_ = "0";
    export_end_ = export_end::running;
    StopRecord("StopRecord", "true");
    lib().SetSongInfo(song_info.c_str());
    export_start(song_info);
    set_progress("SetStopFunction", name + ".CancelExport");
    set_progress("SetAction", action_text);
    set_progress("Open", name);
    // Returns when the film is written or given up; the callback runs meanwhile.
    const int frames = lib().StartExport(file.c_str(), w, h, seconds, sound);
    set_progress("Close", name);
    return report_export(frames, file);
}

bool Animation::export_job(const engine_job& job, const std::string& timeout_line) {
    platform::named_event* done = engine_done_event();
    if (done && export_waits_for_ > 0 && !engine_did(export_waits_for_)) {
        // A late engine: another job now would queue behind the one it owes, and its sound
        // would come after this block's time. Wait for the answer as a job's wait does.
        if (!done->wait(done_wait_ms)) log_line(timeout_line);
    } else {
        export_waits_for_ = send_engine_job(job, job_wait{done, done_wait_ms, timeout_line});
    }
    return !done || engine_did(export_waits_for_);
}

void Animation::export_start(const std::string& path) {
    engine_job job("exportstart");
    job.line("file").line(path);
    export_waits_for_ = 0;
    export_job(job, "avi exportstart technik timeout");
}

int Animation::next_sound_data() { return current_animation ? current_animation->export_next() : 0; }

int Animation::export_next() {
    const bool answered = export_job(engine_job("exportnext"), "avi exportnext technik timeout");
    const engine_status status = engine_status::read();
    if (!answered) {
        // The status is still an older job's: it tells nothing of this export. The dialog
        // goes on showing the last progress (and serving its stop button).
        set_progress("SetProgress", export_shown_);
        if (export_cancelled) return ended(export_end::cancelled);
        return ++export_silent_ < silent_callbacks_given_up ? 1 : ended(export_end::engine_silent);
    }
    export_silent_ = 0;
    if (status.fields.size() <= 4) return ended(export_end::no_status);
    export_shown_ = status.fields[4];
    set_progress("SetProgress", export_shown_);
    const int progress = decimal_value(status.fields[4]);
    if (export_cancelled) return ended(export_end::cancelled);
    // Go on until the progress reaches 1000.
    return progress < 1000 ? 1 : ended(export_end::song_done);
}

int Animation::ended(export_end why) {
    if (why == export_end::cancelled) export_cancelled = false;
    export_end_ = why;
    return 0;
}

bool Animation::report_export(int frames, const std::string& file) {
    if (frames < 0) {
        message_box_main("ExportNotWritten", buttons_ok, {file});
        return false;
    }
    if (export_end_ == export_end::cancelled) return frames > 0;
    const bool engine_failed = export_end_ == export_end::no_status || export_end_ == export_end::engine_silent;
    if (frames == 0) {
        // No frame, no file: the song gave no sound, or the engine none in time.
        message_box_main(engine_failed ? "ExportNoAnswer" : "ExportNoSound", buttons_ok, {song_info});
        return false;
    }
    if (engine_failed)
        message_box_main("ExportStoppedEarly", buttons_ok, {std::int64_t{frames / film_frames_per_second}});
    return true;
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
