// The hub's half of the polling: on every timer tick of its window it reads the engine's
// status and moves the position slider and the time display, asks the script for the next
// song, shows the title of a fade-list song, clears the playing file when the engine has
// stopped and keeps the play and pause buttons. A song the engine could not play is logged,
// told to the player script and shown in a box once the next song is asked for; so is a
// playlist write that failed. The same handler asks about a downloaded update and hands
// dropped files to the playlist. When the watchdog has started the engine again, the song
// that was playing or held starts again where it was, held again if it was.
// Main thread only.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/log_line.h"
#include "core/play_state.h"
#include "core/process_values.h"
#include "core/shown_name.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/failure_cause.h"
#include "framework/message_box.h"
#include "framework/message_texts.h"
#include "framework/native_window.h"
#include "models/playlist_document.h"
#include "platform/paths.h"
#include "platform/settings_trouble.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

constexpr int song_end = 1000;
const std::string fade_lister = skin::C_PlaylistFileLister;

bool is_live(const std::string& name) { return control_manager::instance().find_control(name) != nullptr; }

// "mm:ss"; minutes never wrap into hours. A negative position is no position: 00:00.
std::string time_text(int position_ms) {
    const int seconds = position_ms > 0 ? position_ms / 1000 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

// The window that owns the hub's boxes; 0 lets the box fall back to the main window.
// Asks "DownloadUpdate" once per found update. True when the user accepted it and the
// program is closing: the tick then ends.
bool ask_for_update(control& hub) {
    // Cleared before asking, so a declined update is not asked again in this run.
    if (!update_available.exchange(false)) return false;
    if (message_box(box_owner(hub), "DownloadUpdate", buttons_yes_no) != answer_yes) return false;
    run_update_at_exit = true;
    set_property("Window", skin::W_MainScreen, "Command", "Close");
    return true;
}

void show_time(PlayerCommand& hub, const engine_status& status) {
    if (!is_live(skin::TO_Time)) return;
    hub.shown_time = time_text(status.time_ms());
    // The text moves once a second: a tick that would write the label it shows draws nothing.
    if (get_property("Bitmap", skin::TO_Time, "Text.Label") == hub.shown_time) return;
    set_property("Bitmap", skin::TO_Time, "SetText", hub.shown_time);
}

void show_position(PlayerCommand& hub, const engine_status& status) {
    if (!now_playing().position_dragging && is_live(skin::MBM_POSITION))
        set_property("MultiBitmap", skin::MBM_POSITION, "StepTo", status.field(4));
    show_time(hub, status);
}

// A stream has no length: its progress stays at 0 while it plays, only its time moves.
bool without_length(const engine_status& status) {
    return status.fields.size() > 10 && parse_int_or_zero(status.field(10)) <= 0;
}

// A button already showing the state keeps it: a write would redraw it on every tick. One
// under the pointer keeps its roll-over.
void show_state(const char* button, const char* state, bool over_roll_over) {
    const std::string shown = get_property("Button", button, "State");
    if (shown == state || (!over_roll_over && shown == "RollOver")) return;
    set_property("Button", button, "State", state);
}

// While the engine holds the song, play shows that nothing moves and pause stays pressed.
void show_buttons(bool engine_paused) {
    if (!is_live(skin::B_Play)) return;
    if (now_playing().song_playing && !engine_paused) {
        show_state(skin::B_Play, "Aktiv", true);
        show_state(skin::B_Pause, now_playing().song_paused ? "Aktiv" : "Passiv", now_playing().song_paused);
    } else if (now_playing().song_playing) {
        show_state(skin::B_Play, "Passiv", false);
        show_state(skin::B_Pause, "Aktiv", true);
    } else {
        show_state(skin::B_Play, "Passiv", false);
    }
}

// The text of a failure's reason word and its values; the reason as it came when unknown.
std::pair<std::string, std::vector<std::string>> failure_text(const std::string& reason, const std::string& path) {
    if (reason == "missing") return {"PlayFailedMissing", {path}};
    if (reason == "notaudio") return {"PlayFailedNotAudio", {path}};
    if (reason == "refused") return {"PlayFailedRefused", {path}};
    // "connect:<cause>:<host:port>": the cause holds no ":", the address may.
    if (reason.rfind("connect:", 0) == 0) {
        const std::string rest = reason.substr(8);
        const std::size_t colon = rest.find(':');
        if (colon != std::string::npos)
            return {"PlayFailedConnect",
                    {path, rest.substr(colon + 1) + " (" + failure_cause(rest.substr(0, colon)) + ")"}};
    }
    if (reason == "silent") return {"PlayFailedSilent", {path}};
    if (reason == "stalled") return {"PlayFailedStalled", {path}};
    // A stream whose server closed the connection, or one that broke off ("closed:<cause>").
    if (reason == "closed") return {"PlayFailedClosed", {path}};
    if (reason.rfind("closed:", 0) == 0) return {"PlayFailedDropped", {path, failure_cause(reason.substr(7))}};
    if (reason.rfind("http:", 0) == 0) return {"PlayFailedHttp", {path, reason.substr(5)}};
    return {"PlayFailedUnreadable", {path}};
}

std::vector<message_arg> message_args(const std::vector<std::string>& values) {
    return {values.begin(), values.end()};
}

}  // namespace

bool PlayerCommand::on_command(base::event& e) {
    if (!e.is<base::commandevent>()) return false;
    const std::string& command = base::as<base::commandevent>(e).command;
    if (command == "filedrop") {
        append_dropped_files();
        return true;
    }
    if (command != "timer") return true;

    // The status, read once and cut into its fields.
    const engine_status status = engine_status::read();
    ticked_status = status.text;
    // Read after the status: when the count has moved, the status may already be the new
    // engine's, and what the song was is what the ticks before have seen.
    if (const int restarts = technik_restarts(); restarts != seen_technik_restarts) {
        seen_technik_restarts = restarts;
        // The new engine starts flat: the user's sound goes to it, before the song if one is
        // sent again.
        if (!resume_after_restart()) give_kept_sound();
        return true;
    }
    if (!kept_sound_given()) give_kept_sound();
    // A write of the playlist's working copy that failed (a full disk) is told at once,
    // whatever edit made it, with the tick's other boxes.
    if (const playlist_write_failure failure = playlist_take_failed_write(); !failure.file.empty())
        queued_boxes.push_back({"SavePlaylistFailed", {failure.file, failure_cause(failure.error)}});
    // Settings that cannot be written, or a damaged settings file kept aside.
    for (const platform::settings_notice& notice : platform::take_settings_notices()) {
        if (notice.what == platform::settings_notice::kind::unwritable)
            queued_boxes.push_back({"SettingsUnwritable", {notice.place, failure_cause(notice.error)}});
        else
            queued_boxes.push_back({"SettingsDamaged", {notice.place, notice.detail}});
    }
    if (!status.valid()) return false;
    // Until the new engine has taken up the song sent again, the status is the dead engine's
    // last one or the new engine's empty start: neither says anything of that song.
    if (!resume_key.empty()) {
        const int taken = parse_int_or_zero(status.field(1)), resent = parse_int_or_zero(resume_key);
        if (taken < resent) {
            show_queued_boxes();
            return true;
        }
        // A later job (another song, a stop) took its place: nothing is waited for any more.
        if (taken > resent && status.song_key() != resume_key) {
            resume_key.clear();
            resume_held = false;
        }
    }
    now_playing().next_song_sent = false;
    if (ask_for_update(*this)) return true;
    // Told before the end of the song asks for the next one, so the script knows it failed.
    const std::string failed_before = failed_song_key;
    note_failure(status);
    // Asked here, not from the play request: the script that made it may be asking for one
    // failing song after the other.
    if (std::exchange(unsent_song_failed, false) && continue_flag) {
        NextSong("NextSong", "true");
        now_playing().next_song_sent = true;
    }
    // The search past missing songs goes on; its end asks for a song as the end of one does.
    if (skip.active && skip_slice()) now_playing().next_song_sent = true;
    const bool result = follow_status(status);
    // The player script gives up on a playlist of which no song could be played.
    if ((now_playing().next_song_sent || failed_song_key != failed_before) &&
        get_property("Script", skin::PY_Player, "PlaylistDead") == "true") {
        set_property("Script", skin::PY_Player, "PlaylistDead", "false");
        log_line("no song of the playlist could be played");
        queued_boxes.push_back({"PlaylistDead", {}});
    }
    // The next song is already asked for: a box never holds the jukebox up.
    show_queued_boxes();
    return result;
}

bool PlayerCommand::wants_ticks() const {
    if (!queued_boxes.empty() || unsent_song_failed || skip.active || !resume_key.empty() || update_available ||
        !kept_sound_given() || technik_restarts() != seen_technik_restarts || playlist_failed_write_waiting() ||
        platform::settings_notices_waiting())
        return true;
    const engine_status status = engine_status::read();
    if (!status.valid() || status.text != ticked_status) return true;
    // A job the engine has not taken up yet: its status is about to move.
    if (parse_int_or_zero(status.field(1)) < next_job_number() - 1) return true;
    return status.state() == "play" && status.progress() < song_end;
}

void PlayerCommand::note_failure(const engine_status& status) {
    if (status.field(13) != "error") return;
    const std::string key = status.field(14);
    if (key.empty() || key == failed_song_key) return;
    failed_song_key = key;
    const std::string reason = status.field(15), path = status.field(16);
    const auto [text_key, values] = failure_text(reason, path);
    const std::string text = texte::text(skin::T_Texte, text_key, message_args(values));
    log_line("cannot play " + path + " (" + reason + "): " + text);
    tell_failure(key, text_key, values);
}

void PlayerCommand::tell_failure(const std::string& key, const std::string& text_key,
                                 const std::vector<std::string>& values) {
    set_property("Script", skin::PY_Player, "Failed", key);
    // One failure box at a time: the failures meanwhile are only logged.
    if (box_open) return;
    for (const auto& queued : queued_boxes)
        if (queued.first != "PlaylistDead") return;
    queued_boxes.push_back({text_key, values});
}

void PlayerCommand::fail_unsent_song(const std::string& path, const std::string& lister, bool single) {
    // The name holds a line break or a NUL: the job would have said another name.
    const std::string name = shown_name(platform::shown_path(path));
    log_line("cannot play " + name + " (unsendable): " + texte::text(skin::T_Texte, "PlayFailedUnreadable", {name}));
    tell_failure(name, "PlayFailedUnreadable", {name});
    // As after a song that played: the next song is the one after it in its lister.
    if (!single) continue_flag = true;
    now_playing().current_song_lister = lister;
    set("PlayingLister", lister);
    unsent_song_failed = true;
}

void PlayerCommand::show_queued_boxes() {
    // The box's own loop goes on ticking; a tick inside it leaves the queue to this one.
    if (box_open || queued_boxes.empty()) return;
    box_open = true;
    const platform::window_handle owner = box_owner(*this);
    while (!queued_boxes.empty()) {
        const auto [text_key, values] = queued_boxes.front();
        queued_boxes.erase(queued_boxes.begin());
        message_box(owner, text_key, buttons_ok, message_args(values));
    }
    box_open = false;
}

bool PlayerCommand::follow_status(const engine_status& status) {
    // Only a full status can say "play".
    if (status.fields.size() >= 5) {
        now_playing().song_playing = false;
        const bool resumed = engine_paused;
        engine_paused = false;
        if (status.state() == "pause") {
            // The song stays loaded and keeps its place in the lists.
            now_playing().song_playing = true;
            now_playing().song_paused = true;
            engine_paused = true;
            last_time_ms = status.time_ms();
            last_length_ms = parse_int_or_zero(status.field(10));
            // A seek while it is held moves it: the place shown follows.
            now_playing().song_progress = status.progress();
            if (now_playing().song_progress != now_playing().last_song_progress ||
                time_text(last_time_ms) != shown_time) {
                now_playing().last_song_progress = now_playing().song_progress;
                show_position(*this, status);
            }
        } else if (status.state() == "play") {
            const int progress = status.progress();
            now_playing().song_progress = progress;
            last_time_ms = status.time_ms();
            last_length_ms = parse_int_or_zero(status.field(10));
            // The song sent again after a restart plays: held again if it was, back to where
            // it was. The new engine reads its jobs by now, so neither is lost to a clearing.
            if (!resume_key.empty() && status.song_key() == resume_key) {
                resume_key.clear();
                if (std::exchange(resume_held, false)) send_engine_job(engine_job("pause").line("dummy").line("dummy"));
                if (resume_at > 0 && last_length_ms > 0) Seek("Seek", std::to_string(resume_at));
            }
            if (progress < song_end) {
                now_playing().song_playing = true;
                job_sent = false;
            }
            // Nothing has moved since the last tick. A new song counts as a move even at the
            // same progress: a song that cannot play ends at 1000 at once, like the one before.
            const std::string key = status.song_key();
            if (progress == now_playing().last_song_progress && key == now_playing().last_song_key && !resumed) {
                if (without_length(status) && time_text(status.time_ms()) != shown_time) show_time(*this, status);
                return false;
            }
            now_playing().last_song_progress = progress;
            now_playing().last_song_key = key;
            show_position(*this, status);
            // Each song's end asks for the next song once.
            if (continue_flag && progress == song_end && key != ended_song_key) {
                NextSong("NextSong", "true");
                ended_song_key = key;
                now_playing().next_song_sent = true;
            }
            // A new song of a fade list.
            if (get("PlayFade") == "true" && key != now_playing().last_fade_song) {
                const std::string name = get_path("PlayFadeList." + key + ".Name");
                std::string path = get_path("PlayFadeList." + key + ".FullPath");
                log_line(name);
                log_line(path);
                set_property("Bitmap", skin::TO_Title, "SetText", name);
                to_lower(path);
                now_playing().current_song_lister = fade_lister;
                now_playing().current_song_path = path;
                set("PlayingFile", path);
                set("PlayingLister", fade_lister);
                now_playing().last_fade_song = key;
            }
        }
    }
    // The stopped test; a short status still has its state word when it reaches field 2.
    const std::string state = status.field(2);
    if (state == "stop") now_playing().song_playing = false;
    if ((state == "stop" || !now_playing().song_playing) && get("PlayingFile") != "-" &&
        !now_playing().next_song_sent && !job_sent)
        set("PlayingFile", "-");
    show_buttons(engine_paused);
    return true;
}

void PlayerCommand::give_kept_sound() {
    kept_sound_for = technik_restarts();
    set_property("SoundControl", skin::SC_Sound, "Engine", "load");
}

bool PlayerCommand::resume_after_restart() {
    // A song that played or was held, or one sent again after an earlier restart that has not
    // played yet.
    const bool again = !resume_key.empty();
    if (!(now_playing().song_playing || again) || now_playing().current_song_path.empty() || get("PlayingFile") == "-")
        return false;
    if (get("PlayFade") == "true" && now_playing().last_fade_song == now_playing().last_song_key) {
        // A fade list starts again as its current entry alone, a plain song: the entries
        // after it follow as the playlist's next songs, without their fades.
        const std::string path = get_path("PlayFadeList." + now_playing().last_fade_song + ".FullPath");
        engine_job job("play");
        job.file(0, path);
        if (path.empty() || job.refused()) return false;
        set("PlayFade", "false");
        keep_playing_job(job);
    }
    // Only the job of the song now shown is sent; a song another way started is not known.
    if (playing_job_lines.empty() || playing_job_path != now_playing().current_song_path) {
        log_line("engine restarted: " + now_playing().current_song_path + " is not started again");
        return false;
    }
    // A stream has no length and starts again from its live point.
    if (!again) {
        resume_at =
            last_length_ms > 0
                ? static_cast<int>(std::clamp<std::int64_t>(std::int64_t{last_time_ms} * 1000 / last_length_ms, 0, 999))
                : 0;
        resume_held = engine_paused;
    }
    // Behind the clearing, where the starting engine still takes it.
    clear_command_channel(clearing_blanks);
    give_kept_sound();
    const int number = take_job_number();
    KomSetString(engine_job_text(number, playing_job_lines).c_str(), 0);
    job_sent = true;
    now_playing().song_playing = false;
    resume_key = std::to_string(number);
    set("PlayingFile", now_playing().current_song_path);
    log_line("engine restarted: " + now_playing().current_song_path +
             (resume_held ? " is held again at " : " plays again at ") + std::to_string(resume_at) + "/1000");
    return true;
}

}  // namespace orvix
