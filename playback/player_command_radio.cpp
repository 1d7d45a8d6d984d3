// Radio streams: the skin's radio buttons send StartRadio with the stream as the value; the
// engine plays it from then on, and the hub keeps only the name of the button. Main thread
// only.
#include <string>

#include "core/engine_job.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::StartRadio(const std::string&, const std::string& value) {
    // The sender, read before Stop's writes can run other commands on the hub.
    const std::string caller = get_path("Caller.Name");
    Stop("Stop", "true");
    set_property("Bitmap", skin::BM_NOTHING, "SetText", "STARTING ");
    // Only a command sent by a control (a radio button) selects a button.
    if (!caller.empty()) {
        set("SelectedRadio", caller);
        set_property("Button", caller, "State", "Aktiv");
    }
    // The stream goes to the engine as it came.
    send_engine_job(engine_job("play_radio").line(value).line("dummy"));
    set_property("Bitmap", skin::BM_NOTHING, "SetText", "CONNECTING ");
    return true;
}

bool PlayerCommand::ResetRadio(const std::string&, const std::string&) { return true; }

}  // namespace orvix
