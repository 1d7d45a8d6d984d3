# The script behind "PY_ProgressText": shows the progress dialog's title, text and bar, which
# the long jobs write into the scene "S_Progress" and its triggers hand on here.
import enginec


def shown(value, prefix):
    """The text after the trigger's "Szene.S_Progress.<property>." prefix."""
    prefix = "Szene.S_Progress." + prefix + "."
    return value[len(prefix):] if value.startswith(prefix) else value


class ProgressText:
    """Writes the dialog's two texts (an empty one shows as a blank) and moves its bar."""

    def __init__(self, control):
        self.control = control

    def onTitle(self, value):
        enginec.set("Bitmap", "TO_ProgressTitle", "SetText", shown(value, "Progress.Title") or " ")

    def onProgress(self, value):
        done = shown(value, "Progress")
        if done.isdigit():
            enginec.set("MultiBitmap", "MBM_ProgressBar", "StepTo", done)

    def onText(self, value):
        enginec.set("Bitmap", "TO_ProgressText", "SetText", shown(value, "Progress.Text") or " ")
