# The script behind "PY_Sound": when the equalizer window opens, the preset and the effect
# kept in the sound options ("O_SoundControl", read from its file) are chosen again, so their
# buttons are lit, the curve shown and the engine plays with them. It also keeps the
# equalizer's switch, which the engine starts with on, so the switch's button shows it.
import enginec

SOUND = "SC_Sound"
OPTIONS = "O_SoundControl"


class Sound:
    """Brings the kept equalizer preset, effect and switch back."""

    def __init__(self, control):
        self.control = control
        self.switch = "On"

    def onRestore(self, value):
        preset = enginec.get("Options", OPTIONS, "Option.EqualizerStyle.Value")
        if preset:
            enginec.set("SoundControl", SOUND, "SetEqualizer", preset)
        effect = enginec.get("Options", OPTIONS, "Option.EffectStyle.Value")
        if effect:
            enginec.set("SoundControl", SOUND, "SetEffect", effect)
        enginec.set("SoundControl", SOUND, "OnOff", "Equalizer." + self.switch)

    def onSwitch(self, value):
        if value in ("On", "Off"):
            self.switch = value
            enginec.set("SoundControl", SOUND, "OnOff", "Equalizer." + value)
