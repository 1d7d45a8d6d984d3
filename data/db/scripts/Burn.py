# The scripts of the burn window. "PY_BurnFiles" fills the tree of drives and the archive as
# its rows are opened; "PY_BurnAudioModel" holds the compilation that the user drags together
# in the tree "C_BurnTree" for an audio CD and keeps its songs, walked in order, and their
# total length; "PY_BurnModel" does the same for a data CD with its files and their size;
# "PY_BurnList" lists them and plays the one chosen; "PY_BurnSzene" switches between the two
# ("Mode" "audio" or "iso"), writes the compilation into the list file "burn.lst" beside the
# user's data and has the player burn it, or copies the CD in the drive. The burn settings
# (speed, simulation, copies, title) are PY_BurnSzene's options.
import os

import enginec
import enginec_kiv
import enginec_places

import Engine

PLAYER = "PC_PlayerCommand"
COMPILATION = "C_BurnTree"
NAMESPACE = "AudioCD"
# The compilation's model for each writer format, and the player's command that burns it.
FORMATS = {"Audio": ("audio", "PY_BurnAudioModel", "BurnAudio"), "Cdrom": ("iso", "PY_BurnModel", "BurnIso")}
MUSIC = ("mp3", "wav", "cda")
# Where the player looks for the list: with the user's data.
LIST_FILE = enginec_places.place("burn.lst")

# The compilation's songs or files in burning order, as the last walk found them:
# (name, path, ms), ms being None for a data CD's file.
songs = []


def extension(path):
    dot = path.rfind(".")
    return path[dot + 1:].lower() if dot >= 0 else ""


def base_name(path):
    """The last part of a path."""
    return path.replace("\\", "/").rstrip("/").rsplit("/", 1)[-1]


def title(path):
    """The song's file name without its folder and extension."""
    name = base_name(path)
    dot = name.rfind(".")
    return name[:dot] if dot > 0 else name


def length_text(ms):
    # A song whose length cannot be read shows none rather than a false "0:00".
    if ms is None or int(ms) <= 0:
        return ""
    seconds = max(int(ms), 0) // 1000
    return "%d:%02d" % (seconds // 60, seconds % 60)


def walk_compilation():
    """Lets the compilation tree report every node to its model, which collects the songs or
    files in their order."""
    enginec.set("TreeView", COMPILATION, "Walker", "Model")
    return songs


class BurnFiles:
    """The drives and the archive to choose songs from."""

    def __init__(self, control):
        self.control = control

    def onVisible(self, value):
        # The archive, where the grabbed songs are, as a second top row once it is known.
        archive = Engine.Control("PY_Options").get_path("Option.ArchivPath")
        if archive and not self.control.get_path("Model.archive.FullPath"):
            for prop, text in (("Name", base_name(archive)), ("Typ", "Folder"), ("FullPath", archive),
                               ("NodeTyp", "node"), ("NodeState", "closed"), ("Icon", "BM_FOLDER")):
                self.control.store_path("Model.archive." + prop, text)

    def onOpen(self, address):
        # A playlist opens to its entries, a drive or folder to what it holds.
        if self.control.get_path(address + ".Typ") == "Playlist":
            enginec_kiv.BuildPlaylistNode(self.control.name, address, NAMESPACE)
        else:
            enginec_kiv.BuildFileSystemNode(self.control.name, address, NAMESPACE)


class BurnAudioModel:
    """The compilation: its songs in order and their length."""

    def __init__(self, control):
        self.control = control
        self.found = []

    def onStatus(self, value):
        # Something was added or taken out: the songs and the length follow, and the list.
        walk_compilation()
        enginec.set("TreeView", COMPILATION, "Visible", "screenupdate")
        enginec.set("ScriptedLister", "C_BurnList", "Visible", "reload")

    def onWalkerBegin(self, address):
        self.found = []

    def onWalker(self, address):
        path = self.control.get_path(address + ".FullPath")
        if path and extension(path) in MUSIC:
            name = title(path)
            # A playlist's entry comes in named by the path the list holds, too long for
            # the tree and meaningless to the user: its row shows the song's name instead.
            if self.control.get_path(address + ".Name") != name:
                self.control.store_path(address + ".Name", name)
            self.found.append((name, path, enginec_kiv.GetSongLength(path)))

    def onWalkerEnd(self, address):
        songs[:] = self.found
        # The player warns before burning more than fits on the CD.
        self.control.store("CalcSize", sum(ms for _, _, ms in songs))


class BurnModel(BurnAudioModel):
    """The data compilation: its files in order and their size in bytes."""

    def onWalker(self, address):
        path = self.control.get_path(address + ".FullPath")
        if path and self.control.get_path(address + ".Typ") == "File":
            self.found.append((base_name(path), path, None))

    def onWalkerEnd(self, address):
        songs[:] = self.found
        self.control.store("CalcSize", sum(file_size(path) for _, path, _ in songs))


def file_size(path):
    try:
        return os.path.getsize(enginec_places.native(path))
    except OSError:
        return 0


class BurnList:
    """The rows of the burn list: number, song and length. Choosing a row, by a click or the
    arrow keys, plays that song, to listen to the CD before it is burnt."""

    def __init__(self, control):
        self.control = control

    def onCount(self, value):
        self.control.store("Count", len(songs))

    def onGet(self, value):
        index = int(value)
        if not 0 <= index < len(songs):
            return
        name, path, ms = songs[index]
        ext = extension(path)
        fields = (("Name", ("%02d %s %s" % (index + 1, name, length_text(ms))).rstrip()), ("FullPath", path),
                  ("Typ", "File"), ("Extension", ext),
                  ("Icon", {"mp3": "BM_MP3", "wav": "BM_WAV"}.get(ext, "BM_CDDA")))
        for prop, text in fields:
            self.control.store_path("Model." + prop, text)

    def onSelection(self, row):
        Engine.player("PlayModel", "C_BurnList.%s" % row)


class BurnSzene:
    """Burns the compilation, copies the CD."""

    def __init__(self, control):
        self.control = control

    def format(self):
        return "Cdrom" if self.control.get("Mode") == "iso" else "Audio"

    def onRestore(self, value):
        # The burn window opens with the format last chosen.
        chosen = Engine.Control("O_General").get_path("Option.WriterTyp.Value")
        self.onFormat(chosen if chosen in FORMATS else "Audio")

    def onFormat(self, value):
        if value not in FORMATS:
            return
        mode, model, _ = FORMATS[value]
        Engine.player("SetWriterFormat", value)
        self.control.store("Mode", mode)
        # Each format keeps its own compilation; the tree and the list show the chosen one.
        Engine.Control(COMPILATION).store("Model", model)
        enginec.set("TreeView", COMPILATION, "Visible", "screenupdate")
        walk_compilation()
        enginec.set("ScriptedLister", "C_BurnList", "Visible", "reload")

    def onCleared(self, value):
        enginec.set("Script", FORMATS[self.format()][1], "Status", "del")

    def onBurn(self, value):
        if not walk_compilation():
            return
        with open(LIST_FILE, "w", encoding="latin-1", errors="replace", newline="\r\n") as out:
            for _, path, _ in songs:
                out.write(path + "\n")
        enginec.set("PlayerCommand", PLAYER, FORMATS[self.format()][2], "true")

    def onCopy(self, value):
        enginec.set("PlayerCommand", PLAYER, "CDCopy", "true")
