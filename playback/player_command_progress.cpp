// Long engine jobs run modally under the progress dialog "P_Progress": the handler opens it,
// sends its job and polls the engine status here until the engine reports the job done or
// the user stops it. Main thread only; everything that happens meanwhile runs nested inside
// a polling step.
#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>
#include <vector>

#include "audio/carried_words.h"
#include "core/engine_job.h"
#include "core/engine_processes.h"
#include "core/log_line.h"
#include "core/process_values.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/failure_cause.h"
#include "framework/message_box.h"
#include "framework/message_texts.h"
#include "framework/native_window.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "playback/job_run.h"
#include "playback/player_command.h"

namespace orvix {

namespace {

void tell_progress(const std::string& action, const std::string& value) {
    control_manager::instance().set("Progress", skin::P_Progress, action, value);
}

// "10" to "17": the codes with which the engine ends a burn job in error.
bool burn_error_code(const std::string& code) {
    return code.size() == 2 && code[0] == '1' && code[1] >= '0' && code[1] <= '7';
}

std::string text_or(const std::string& text, const char* missing) { return text.empty() ? missing : text; }

// The cause of a "write:" failure: the engine gives its errno value, named here in the
// interface's language; any other text stands as it is.
std::string write_cause(const std::string& cause) {
    int error = 0;
    const auto [end, failed] = std::from_chars(cause.data(), cause.data() + cause.size(), error);
    if (failed != std::errc() || end != cause.data() + cause.size() || error <= 0) return cause;
    return failure_cause(error);
}

// A grab's, encode's or decode's first failure: "read:<source>", "write:<errno>:<target>" or,
// for a song the trash could not keep the previous version of, "trash:<errno>:<target>"; or a
// saved song that had to be encoded anew: "anew:<target>" TAB "<why>".
void tell_job_end(control& owner, const std::string& code) {
    std::string key;
    std::vector<message_arg> values;
    // After "write:" or "trash:", the errno value ends at the next colon.
    const auto cut = code.find(':', 6);
    const auto tab = code.rfind('\t');
    if (code.rfind("read:", 0) == 0) {
        key = "JobReadFailed";
        values = {code.substr(5)};
    } else if (code.rfind("write:", 0) == 0 && cut != std::string::npos) {
        key = "JobWriteFailed";
        values = {code.substr(cut + 1), write_cause(code.substr(6, cut - 6))};
    } else if (code.rfind("trash:", 0) == 0 && cut != std::string::npos) {
        key = "PreviousVersionKept";
        values = {code.substr(cut + 1), write_cause(code.substr(6, cut - 6))};
    } else if (code.rfind("anew:", 0) == 0 && tab != std::string::npos) {
        key = "EncodedAnew";
        // The engine tells why in words of the message table, put here in the interface's language.
        const auto text = [](const std::string& word, const std::vector<std::string>& with) {
            return texte::text(skin::T_Texte, word, std::vector<message_arg>(with.begin(), with.end()));
        };
        values = {code.substr(5, tab - 5), in_words(code.substr(tab + 1), text)};
    } else {
        return;
    }
    const char* what = key == "EncodedAnew" ? "job notice: " : "job failed: ";
    log_line(what + texte::text(skin::T_Texte, key, values));
    message_box(box_owner(owner), key, buttons_ok, values);
}

// A failure of the editor's own file in one of its jobs, told of the song: the user does not
// know that file. A load's decode cannot write it, a save's encode cannot read it; after a
// save, the song is saved whatever failed in reading it back. False for an end told as any
// job's (which names the song already).
bool tell_editor_job_end(control& owner, const std::string& song, PlayerCommand::editor_step step,
                         const std::string& code) {
    using step_kind = PlayerCommand::editor_step;
    const auto cut = code.find(':', 6);
    const bool write = code.rfind("write:", 0) == 0 && cut != std::string::npos, read = code.rfind("read:", 0) == 0;
    const bool saved = step == step_kind::read_back;
    const char* key = saved && (write || read)           ? "EditorSavedNotReadBack"
                      : step == step_kind::load && write ? "EditorNotLoaded"
                      : step == step_kind::save && read  ? "EditorSaveFailed"
                                                         : nullptr;
    if (!key) return false;
    const std::vector<message_arg> values{platform::to_native(song),
                                          write ? write_cause(code.substr(6, cut - 6)) : failure_cause(EIO)};
    log_line((saved ? "job notice: " : "job failed: ") + texte::text(skin::T_Texte, key, values));
    message_box(box_owner(owner), key, buttons_ok, values);
    return true;
}

}  // namespace

void PlayerCommand::open_progress_dialog(const std::string& text_key, const std::string& job_word) {
    Stop("Stop", "true");
    set("Break", "false");
    platform::sleep_milliseconds(100);
    const std::string base = "Text.Progress." + text_key;
    set_path("Progress.Title", text_or(get_path(base + ".Title"), "MISSING : Progress Title"));
    set_path("Progress.Text", text_or(get_path(base + ".Text"), "MISSING : Progress Text"));
    set_path("Progress.Pulse", "1");
    // "Open" sets progress_open.
    tell_progress("SetStopFunction", name + ".StopProgressAction");
    tell_progress("SetAction", "-");
    tell_progress("Open", name);
    progress_job = job_word;
    progress_succeeded = false;
}

void PlayerCommand::poll_job_progress(const std::string& job_word) {
    if (!progress_open) return;
    platform::sleep_milliseconds(20);
    const engine_status status = engine_status::read();
    const auto& pieces = status.fields;
    // "SetProgress" lets one window message through.
    int progress = 0;
    bool stepped = false;
    if (pieces.size() >= 5) {
        progress = parse_int_or_zero(pieces[4]);
        if (pieces[2] == job_word) {
            tell_progress("SetProgress", pieces[4]);
            stepped = true;
        }
    }
    // Without a step no message would get through, and the stop button could never end a
    // job that the engine does not take up (no engine running, say). The bar stays put.
    if (!stepped) platform::pump_one_message();
    const std::string code = pieces.size() >= 13 ? pieces[12] : std::string();
    if (code == "20") message_box(box_owner(*this), "BurnMessage20", buttons_ok);
    // At 1000 the job is done: the dialog closes and any burn error is reported.
    if (progress != 1000) return;
    tell_progress("Close", name);
    Stop("Stop", "true");
    if (burn_error_code(code)) message_box(box_owner(*this), "BurnError" + code, buttons_ok);
    progress_succeeded = !burn_error_code(code) && code.rfind("read:", 0) != 0 && code.rfind("write:", 0) != 0 &&
                         code.rfind("trash:", 0) != 0;
    if (editor_song.empty() || !tell_editor_job_end(*this, editor_song, editor_job, code)) tell_job_end(*this, code);
}

void PlayerCommand::end_job_without_engine(const std::string& text_key, const std::string& subject,
                                           bool result_in_place, const job_engine& engine) {
    log_line("stop " + progress_job + ": no engine runs it");
    // The clearing before the stop keeps an engine started from now on from taking the job up;
    // one that took it already is stopped.
    Cancel("Cancel", "true");
    engine.remove_left_work();
    set("Break", "true");
    tell_progress("Close", name);
    check_technik();
    progress_succeeded = result_in_place;
    const std::string key = "EngineStopped" + text_key + (result_in_place ? "Done" : "");
    std::vector<message_arg> values;
    if (!subject.empty()) values.push_back(platform::to_native(subject));
    log_line("job failed: " + texte::text(skin::T_Texte, key, values));
    message_box(box_owner(*this), key, buttons_ok, values);
}

bool PlayerCommand::StopProgressAction(const std::string&, const std::string&) {
    log_line("stop " + progress_job);
    tell_progress("SetAction", "Cancel");
    Cancel("Cancel", "true");
    set("Break", "true");
    tell_progress("Close", name);
    return true;
}

}  // namespace orvix
