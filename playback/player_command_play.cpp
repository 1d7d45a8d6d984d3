// The play commands: Play plays the first selected entry of a lister (or of a drag and
// drop), PlaySingle and PlayList decide whether the next song follows, PlayModel plays an
// entry of a lister's model by its index. Each offers the request to the player script
// first, shows the title, sends one play job and records what is playing.
#include <chrono>
#include <functional>
#include <thread>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/log_line.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "core/play_state.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

// Answers one item property ("FullPath", "Track", ...) of the chosen entry.
using item_query = std::function<std::string(const std::string& property)>;

// The chosen entry as the play job needs it.
struct play_item {
    bool cd_track = false;
    bool stream = false;
    std::string key;  // the track of a CD track, else the full path or URL
    std::string drive;
};

void tell_player_script(const std::string& property, const std::string& value) {
    set_property("Script", skin::PY_Player, property, value);
}

// The script has answered the request itself when its "Playing" reads "true"; that answer
// is taken back so that the next request is asked afresh.
bool script_took_over() {
    if (get_property("Script", skin::PY_Player, "Playing") != "true") return false;
    tell_player_script("Playing", "false");
    return true;
}

// The player script may take the play over; shared by Play and PlayModel.
bool offer_to_script(PlayerCommand& player) {
    player.set("PlayFade", "false");
    tell_player_script("Play", "true");
    return script_took_over();
}

// A song of the playlist may be part of a fade list that the script plays. A list the script
// took over is followed by the next song as a job sent here would be, also after a Stop.
bool offer_fade_to_script(PlayerCommand& player, const std::string& position, bool single) {
    tell_player_script("PlayFadeNr", position);
    tell_player_script("PlayFade", "true");
    if (!script_took_over()) return false;
    if (!single) player.continue_flag = true;
    return true;
}

// What to play: a CD track by drive and number, else a file or stream by its path.
play_item read_item(const item_query& ask) {
    play_item item;
    now_playing().current_song_is_stream = false;
    if (ask("MimeType") == "audio/cdda") {
        item.cd_track = true;
        item.key = ask("Track");
        item.drive = ask("Drive");
    } else {
        item.key = ask("FullPath");
        item.stream = ask("Http") == "true";
        now_playing().current_song_is_stream = item.stream;
    }
    return item;
}

// A missing title must not leave the last song's title standing; an empty value through
// the manager would write nothing, so the title control is reached directly.
void show_title(const std::string& text) {
    if (!text.empty()) {
        set_property("Bitmap", skin::TO_Title, "SetText", text);
    } else if (control* title = control_manager::instance().get_control("Bitmap", skin::TO_Title)) {
        title->activate("SetText", "");
    }
}

engine_job play_job(const play_item& item, const control& options) {
    if (!item.cd_track) {
        engine_job job(item.stream ? "playhttp" : "play");
        job.file(0, item.key);
        return job;
    }
    // Only the exact word selects analog play; anything else plays digitally.
    const bool analog = options.get_path("Option.Radio.Play") == "analog";
    engine_job job(analog ? "play_audio_cd_analog" : "play_audio_cd_digital");
    if (!item.drive.empty()) job.line(item.drive.substr(0, 1));
    job.line(PlayerCommand::track_number(item.key));
    return job;
}

// Title, job, and the record of what is playing.
bool start_item(PlayerCommand& player, const play_item& item, const item_query& ask, const std::string& lister,
                bool single) {
    show_title(ask("Text"));
    control_manager& manager = control_manager::instance();
    if (manager.find_control(skin::TO_Time)) set_property("Bitmap", skin::TO_Time, "SetText", "00:00");
    // The number is used even when no job follows.
    clear_command_channel(clearing_blanks);
    const int number = take_job_number();
    // The options script is looked up, never created.
    const control* options = manager.find_control(skin::PY_Options);
    if (!options) return false;
    // A parameter with a line break is refused rather than sent.
    const engine_job job = play_job(item, *options);
    if (job.refused()) {
        player.fail_unsent_song(item.key, lister, single);
        return false;
    }
    player.job_sent = true;
    now_playing().song_paused = false;
    KomSetString(engine_job_text(number, job.command_lines()).c_str(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!single) player.continue_flag = true;
    // The playing song is remembered, lower case, with the lister it came from.
    now_playing().current_song_lister = lister;
    now_playing().current_song_path = item.cd_track ? ask("FullPath") : item.key;
    to_lower(now_playing().current_song_path);
    player.set("PlayingFile", now_playing().current_song_path);
    player.set("PlayingLister", lister);
    // Kept for an engine that has to be started again while the song plays.
    player.keep_playing_job(job);
    return true;
}

bool play_selection(PlayerCommand& player, const std::string& value, bool single) {
    // A request of the user's ends a search past missing songs.
    player.skip = {};
    if (offer_to_script(player)) return true;
    const bool accepted = player.drop_allowed(value, "Play");
    const std::string source_typ = player.drag_source_typ;
    const std::string source = player.drag_source_name;
    log_line("play from " + source);
    if (!accepted) {
        if (value == "true") tell_player_script("FindNextSong", "true");
        return false;
    }
    const item_query ask = [&](const std::string& property) {
        return player.call(source_typ, source, "DragDrop", property + ".0");
    };
    if (source == skin::C_PlaylistFileLister && offer_fade_to_script(player, ask("SelectionNr"), single)) return true;
    const play_item item = read_item(ask);
    if (item.key.empty()) {
        tell_player_script("FindNextSong", "true");
        return false;
    }
    return start_item(player, item, ask, source, single);
}

}  // namespace

bool PlayerCommand::Play(const std::string&, const std::string& value) {
    return play_selection(*this, value, false);
}

bool PlayerCommand::PlaySingle(const std::string&, const std::string& value) {
    continue_flag = false;
    return play_selection(*this, value, true);
}

bool PlayerCommand::PlayList(const std::string&, const std::string& value) {
    continue_flag = true;
    return play_selection(*this, value, false);
}

void PlayerCommand::keep_playing_job(const engine_job& job) {
    playing_job_lines = job.command_lines();
    playing_job_path = now_playing().current_song_path;
    resume_key.clear();
    resume_held = false;
}

bool PlayerCommand::PlayModel(const std::string&, const std::string& value) {
    skip = {};
    if (offer_to_script(*this)) return true;
    // The value is "lister.index"; pieces after the index are ignored.
    std::vector<std::string> pieces;
    if (split_string(pieces, value, '.') < 2) return false;
    const std::string lister = pieces[0];
    const std::string index = pieces[1];
    log_line("playmodel from " + lister);
    if (lister == skin::C_PlaylistFileLister && offer_fade_to_script(*this, index, false)) return true;
    // The lister must be live; it is asked for entry `index` of its model.
    now_playing().current_song_is_stream = false;
    const control* source = control_manager::instance().find_control(lister);
    if (!source) return false;
    const std::string source_typ = source->typ;
    const item_query ask = [&](const std::string& property) {
        return call(source_typ, lister, "Model", property + "." + index);
    };
    const play_item item = read_item(ask);
    if (item.key.empty()) return false;
    return start_item(*this, item, ask, lister, false);
}

}  // namespace orvix
