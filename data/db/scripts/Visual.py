# The script behind "PY_Visual": the visualisation's "Animation" button turns the program's
# animations off and on again (the player command's "SwitchAnimation"). Turned on, the
# visualisation starts again at once.
import enginec

PLAYER = "PC_PlayerCommand"
ANIMATION = "A_WaveVisual"


class Visual:
    """Switches the animations."""

    def __init__(self, control):
        self.control = control
        self.on = True

    def onSwitch(self, value):
        self.on = not self.on
        # The player command reads the new state from its "OnTrigger.Value".
        enginec.cset_sub(PLAYER, "OnTrigger.Value", "true" if self.on else "false")
        enginec.set("PlayerCommand", PLAYER, "SwitchAnimation", "true")
        if self.on:
            enginec.set("Animation", ANIMATION, "Visible", "start")
