# The script behind "PY_Visual": the visualisation's "Animation" button turns the program's
# animations off and on again (the player command's "SwitchAnimation"). Turned on, the
# visualisation starts again at once. "Export" writes the film of the playing song beside
# that song, as an AVI file of the song's name.
import enginec

PLAYER = "PC_PlayerCommand"
ANIMATION = "A_WaveVisual"


def ask(typ, name, question):
    enginec.set(typ, name, "Model", question)
    return enginec.get(typ, name, "Model")


def playing_song():
    """The playing song's path as its list has it: the player keeps it in lower case."""
    song = enginec.get("PlayerCommand", PLAYER, "PlayingFile")
    if not song or song == "-":
        return ""
    lister = enginec.get("PlayerCommand", PLAYER, "PlayingLister")
    typ = enginec.cget(lister, "Typ") if lister and lister != "-" else ""
    if typ:
        try:
            rows = int(ask(typ, lister, "Count") or "0")
        except ValueError:
            rows = 0
        for row in range(rows):
            path = ask(typ, lister, "FullPath.%d" % row)
            if path.lower() == song:
                return path
    return song


def film_of(song):
    dot = song.rfind(".")
    cut = max(song.rfind("\\"), song.rfind("/"))
    return (song[:dot] if dot > cut else song) + ".avi"


class Visual:
    """Switches the animations and exports the film."""

    def __init__(self, control):
        self.control = control

    def onSwitch(self, value):
        # The animations option turns over: the options window shows and keeps the same
        # switch, and the player command switches the animations.
        enginec.set("Script", "PY_Options", "Toggle", "Animations")
        if enginec.cget_sub("PY_Options", "Option.Toggle.Animations") == "true":
            enginec.set("Animation", ANIMATION, "Visible", "start")

    def onExport(self, value):
        # The song playing is the one the visualisation shows.
        song = playing_song()
        if not song:
            return
        enginec.set("Animation", ANIMATION, "SetSongInfo", song)
        enginec.cset_sub(ANIMATION, "Export.File", film_of(song))
        enginec.set("Animation", ANIMATION, "Export", "true")
