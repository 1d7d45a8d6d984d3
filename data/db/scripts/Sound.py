# The script behind "PY_Sound": when the equalizer window opens, the preset kept in the
# sound options ("O_SoundControl", read from its file) is chosen again, so its button is lit,
# its curve shown and the engine plays with it.
import enginec

SOUND = "SC_Sound"
OPTIONS = "O_SoundControl"


class Sound:
    """Brings the kept equalizer preset back."""

    def __init__(self, control):
        self.control = control

    def onRestore(self, value):
        preset = enginec.get("Options", OPTIONS, "Option.EqualizerStyle.Value")
        if preset:
            enginec.set("SoundControl", SOUND, "SetEqualizer", preset)
