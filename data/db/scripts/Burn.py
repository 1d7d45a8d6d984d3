# The script behind "PY_BurnSzene": the CD grabber's "Burn" button writes the songs of the
# current playlist, in its order, into the list file "burn.lst" beside the user's data and
# has the player burn them as an audio CD; "Copy CD" has the player copy the CD in the
# drive. The burn settings (speed, simulation, copies, title) are this control's options.
import enginec
import enginec_places

PLAYER = "PC_PlayerCommand"
PLAYLIST = "C_PlaylistFileLister"
# Where the player looks for the list: with the user's data.
LIST_FILE = enginec_places.place("burn.lst")


def playlist_songs():
    enginec.set("PlaylistFileLister", PLAYLIST, "Model", "Count")
    try:
        rows = int(enginec.get("PlaylistFileLister", PLAYLIST, "Model") or "0")
    except ValueError:
        rows = 0
    songs = []
    for row in range(rows):
        enginec.set("PlaylistFileLister", PLAYLIST, "Model", "FullPath.%d" % row)
        path = enginec.get("PlaylistFileLister", PLAYLIST, "Model")
        if path:
            songs.append(path)
    return songs


class BurnSzene:
    """Burns the playlist, copies the CD."""

    def __init__(self, control):
        self.control = control

    def onBurn(self, value):
        songs = playlist_songs()
        if not songs:
            return
        with open(LIST_FILE, "w", encoding="latin-1", errors="replace", newline="\r\n") as out:
            for song in songs:
                out.write(song + "\n")
        enginec.set("PlayerCommand", PLAYER, "BurnAudio", "true")

    def onCopy(self, value):
        enginec.set("PlayerCommand", PLAYER, "CDCopy", "true")
