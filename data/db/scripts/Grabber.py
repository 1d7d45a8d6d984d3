# The script behind "PY_Grabber". The player asks it for the grab's output format
# ("Grab.Output", kept in the database), a folder to show after the grab ("BuildFolder"
# stores "GrabDir") and each track's target name ("BuildName"). It leaves both to the
# player: the tracks go into the archive's working folder under their titles.


class Grabber:
    """Leaves the grab's folder and names to the player."""

    def __init__(self, control):
        self.control = control
