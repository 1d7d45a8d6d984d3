// Transport commands: stop, seek, volume, pitch, jog and the cancel of an engine job. Each
// writes one job to the engine and returns; what the engine then does shows up in the status
// that the timer reads. Main thread only.
#include <algorithm>
#include <cmath>
#include <string>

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

constexpr int seek_step = 50;  // thousandths of the song
constexpr int song_end = 1000;
constexpr int jog_rest = 500;

void send_audio(const std::string& setting, int number) {
    send_engine_job(engine_job("audio").line(setting).line(std::to_string(number)));
}

// The integer part of a number text, kept inside the int range.
int integer_part(const std::string& text) {
    const double value = std::trunc(static_cast<double>(parse_float(text)));
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

}  // namespace

bool PlayerCommand::Stop(const std::string&, const std::string&) {
    skip = {};
    set("PlayFade", "false");
    set_property("Script", skin::PY_Player, "Stop", "true");
    set_property("MultiBitmap", skin::MBM_POSITION, "StepTo", "0");
    set_property("Button", skin::B_Pause, "State", "Passiv");
    now_playing().song_paused = false;
    send_engine_job(engine_job("stop").line("dummy").line("dummy"));
    continue_flag = false;
    now_playing().current_song_lister.clear();
    now_playing().current_song_path.clear();
    set("PlayingFile", "-");
    set("PlayingLister", "-");
    return true;
}

bool PlayerCommand::Seek(const std::string&, const std::string& value) {
    send_engine_job(engine_job("seek").line(value).line("dummy"));
    return true;
}

bool PlayerCommand::SeekBack(const std::string&, const std::string&) {
    if (!now_playing().song_playing) return false;
    return Seek("Seek", std::to_string(std::max(now_playing().song_progress - seek_step, 0)));
}

bool PlayerCommand::SeekForward(const std::string&, const std::string&) {
    if (!now_playing().song_playing) return false;
    return Seek("Seek", std::to_string(std::min(now_playing().song_progress + seek_step, song_end)));
}

bool PlayerCommand::SetVolume(const std::string&, const std::string& value) {
    SetVol(parse_int_or_zero(value));
    return true;
}

bool PlayerCommand::SetPitch(const std::string&, const std::string& value) {
    send_audio("pitch", integer_part(value));
    return true;
}

bool PlayerCommand::SetJog(const std::string&, const std::string& value) {
    send_audio("jog", parse_int_or_zero(value));
    return true;
}

bool PlayerCommand::ResetJog(const std::string&, const std::string&) {
    log_line("reset jog : " + std::to_string(jog_rest));
    send_audio("jog", jog_rest);
    return true;
}

bool PlayerCommand::Cancel(const std::string&, const std::string&) {
    send_engine_job(engine_job("stop"));
    return true;
}

}  // namespace orvix
