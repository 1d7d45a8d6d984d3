# The script behind "PY_EditSzene": the wave editor's song. "LoadFile" (from the player's
# "WaveEdit" command) loads a song into the editor "C_Wave"; "Save" writes it back to the
# file it came from.
import enginec

EDITOR = "C_Wave"


class EditSzene:
    """Remembers the song in the editor."""

    def __init__(self, control):
        self.control = control
        self.path = ""

    def onLoadFile(self, value):
        if not value:
            return
        self.path = value
        enginec.set("WaveEdit", EDITOR, "LoadFile", value)

    def onSave(self, value):
        # Nothing loaded, nothing to save.
        if self.path:
            enginec.set("WaveEdit", EDITOR, "SaveFile", self.path)
