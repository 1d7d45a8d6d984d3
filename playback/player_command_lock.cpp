// SwitchLock: "B_Lock" alternates between its locked and unlocked bitmaps.
#include <iostream>

#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "playback/lock_switch.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

// The bitmaps of the button's states "Aktiv", "RollOver" and "Passiv", in that order.
constexpr const char* state_properties[] = {"Aktiv", "RollOver", "Passiv"};
constexpr const char* locked_bitmaps[] = {skin::BM_Lock_A, skin::BM_Lock_R, skin::BM_Lock_P};
constexpr const char* unlocked_bitmaps[] = {skin::BM_UnLock_A, skin::BM_UnLock_R, skin::BM_UnLock_P};

}  // namespace

bool PlayerCommand::SwitchLock(const std::string&, const std::string&) {
    // The button is not created here.
    control* button = control_manager::instance().find_control(skin::B_Lock);
    if (!button) return false;
    // The button shows the new bitmaps when it next draws itself.
    const bool lock = !lock_engaged;
    const auto& bitmaps = lock ? locked_bitmaps : unlocked_bitmaps;
    for (int i = 0; i < 3; ++i) button->set(state_properties[i], bitmaps[i]);
    lock_engaged = lock;
    std::cout << (lock ? "lock" : "unlock") << std::endl;
    return true;
}

}  // namespace orvix
