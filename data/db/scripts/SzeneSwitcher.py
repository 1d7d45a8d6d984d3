# The script behind "PY_SzeneSwitcher": opens a scene when asked ("Execute" = the scene's
# name). The player's "WaveEdit" command opens the wave editor's scene through it.
import enginec


class SzeneSwitcher:
    """Opens scenes through the scene manager."""

    def __init__(self, control):
        self.control = control

    def onExecute(self, value):
        if value.startswith("S_"):
            enginec.set("SzeneManager", "SM_Main", "Open", value)
