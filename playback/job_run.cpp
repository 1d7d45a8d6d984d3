#include "playback/job_run.h"

#include "companion/zun_kom.h"
#include "core/engine_processes.h"
#include "core/process_values.h"
#include "framework/control_manager.h"
#include "framework/native_window.h"
#include "platform/file_system.h"
#include "platform/window.h"
#include "playback/player_command.h"

namespace orvix {

namespace {
constexpr std::string_view job_end = "#Ende#";

// The version of a file that a job may replace: none when it is missing.
struct file_version {
    bool present = false;
    platform::file_stamp stamp;
};

file_version version_of(const std::string& path) {
    file_version v;
    v.present = !path.empty() && platform::stamp_of(path, v.stamp);
    return v;
}

// Another file now stands at the path: the job renamed its result into place. The time of
// the last status change is left out, as a hard link to the song (its kept previous
// version) moves it.
bool replaced(const file_version& before, const file_version& now) {
    if (!now.present) return false;
    if (!before.present) return true;
    const platform::file_stamp &a = before.stamp, &b = now.stamp;
    return a.device != b.device || a.inode != b.inode || a.size != b.size || a.modified_ns != b.modified_ns;
}

}  // namespace

job_run::job_run(std::string_view verb) : number_(take_job_number()), job_(verb) {}

bool job_run::full() const { return text().size() - job_end.size() > engine_job::size_limit; }

std::string job_run::text() const { return engine_job_text(number_, job_.command_lines()); }

bool job_run::run(PlayerCommand& hub, const std::string& text_key, const std::string& job_word,
                  const std::string& subject, const std::string& result) const {
    if (job_.refused()) return false;
    // The text goes out only once the dialog is open, after the stop that opening
    // sends; then the status is polled until the dialog closes.
    const file_version before = version_of(result);
    hub.open_progress_dialog(text_key, job_word);
    job_engine engine;
    KomSetString(text().c_str(), 0);
    while (progress_open) {
        hub.poll_job_progress(job_word);
        if (!progress_open) break;
        // A close or SIGTERM: the engine stops the job, so the player can end in order.
        if (platform::quit_posted())
            hub.StopProgressAction("Stop", "true");
        else if (engine.gone(platform::get_tick_count()))
            hub.end_job_without_engine(text_key, subject, replaced(before, version_of(result)), engine);
    }
    return true;
}

void add_encoder_lines(engine_job& job) {
    const control_manager& manager = control_manager::instance();
    std::string rate = manager.get_value("Script.PY_Options.Option.Radio.EncoderRate");
    if (rate.empty()) rate = "128";
    job.line("speed").line(rate);
    job.line("quality").line(manager.get_value("Script.PY_Grabber.Grab.Speed") == "normal" ? "0" : "1");
    job.line("encoder").line(manager.get_value("Script.PY_Options.Option.Radio.EncoderSpeed") == "normal" ? "1"
                                                                                                          : "0");
}

}  // namespace orvix
