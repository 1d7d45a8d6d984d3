# The script behind "PY_Grabber". The player asks it for the grab's output format
# ("Grab.Output", kept in the database), a folder to show after the grab ("BuildFolder"
# stores "GrabDir") and each track's target name ("BuildName"). The tracks go into the
# archive's working folder under their titles, and that folder is shown afterwards.
import enginec

GRABBER = "PY_Grabber"


class Grabber:
    """Names the archive's working folder as the grab's folder; the names are the player's."""

    def __init__(self, control):
        self.control = control

    def onBuildFolder(self, value):
        # After the grab the browser goes to the folder the tracks went to.
        folder = enginec.get("ArchivTree", "C_Archiv", "WorkingPath")
        enginec.cset(GRABBER, "GrabDir", folder)
