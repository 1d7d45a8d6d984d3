# The script behind "PY_Grabber". The player asks it for the grab's output format
# ("Grab.Output", kept in the database), a folder to show after the grab ("BuildFolder"
# stores "GrabDir") and each track's target name ("BuildName"). The tracks go into the
# archive's working folder under their titles, and that folder is shown afterwards.
#
# The grabber's buttons choose the output (WAV or MP3) and, for MP3, the encoder's bit rate
# and pace. The output is kept here; the bit rate and the pace are options of "PY_Options",
# where the player reads them for every encoding job.
import enginec

GRABBER = "PY_Grabber"
OPTIONS = "PY_Options"

# Each choice: where its value is kept, the value taken when none is, and its buttons by value.
CHOICES = {
    "Output": (GRABBER, "Grab.Output", "wav", {"wav": "B_GrabWav", "mp3": "B_GrabMp3"}),
    "Rate": (OPTIONS, "Option.Radio.EncoderRate", "128",
             {"128": "B_GrabRate128", "192": "B_GrabRate192", "256": "B_GrabRate256", "320": "B_GrabRate320"}),
    "Encoder": (OPTIONS, "Option.Radio.EncoderSpeed", "normal", {"normal": "B_GrabQuality", "high": "B_GrabFast"}),
}


def chosen(choice):
    owner, path, default, buttons = CHOICES[choice]
    value = enginec.cget_sub(owner, path).lower()
    return value if value in buttons else default


def show(choice):
    """Lights the button of the value chosen and darkens the others."""
    _, _, _, buttons = CHOICES[choice]
    value = chosen(choice)
    for key, button in buttons.items():
        # The buttons show only while the grabber's controls live.
        if not enginec.cget(button, "Name"):
            continue
        enginec.set("Button", button, "State", "Aktiv" if key == value else "Passiv")
        enginec.set("Button", button, "Visible", "screenupdate")


def choose(choice, value):
    owner, path, _, buttons = CHOICES[choice]
    if value in buttons:
        enginec.cset_sub(owner, path, value)
    show(choice)


class Grabber:
    """Keeps the grab's choices; names the archive's working folder as the grab's folder."""

    def __init__(self, control):
        self.control = control

    def onVisible(self, value):
        # The grabber opens: its buttons show what was chosen last.
        if value == "false":
            return
        for choice in CHOICES:
            show(choice)

    def onOutput(self, value):
        choose("Output", value)

    def onRate(self, value):
        choose("Rate", value)

    def onEncoder(self, value):
        choose("Encoder", value)

    def onBuildFolder(self, value):
        # After the grab the browser goes to the folder the tracks went to.
        folder = enginec.get("ArchivTree", "C_Archiv", "WorkingPath")
        enginec.cset(GRABBER, "GrabDir", folder)
