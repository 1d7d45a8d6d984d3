# The script behind "PY_EditSzene": the wave editor's song. "LoadFile" (from the player's
# "WaveEdit" command) loads a song into the editor "C_Wave", after offering to save the
# edits of the song it replaces; "Save" writes it back to the file it came from;
# "SaveRange" writes the marked range beside it as "<name> (part).wav". "AskClose" offers the
# edits for saving before the player closes and answers in "MayClose". "Close" (the editor's
# Close button) offers them as well, then lets the song go and leaves for the main scene.
# The editor reads and writes WAV files only: an MP3 song goes through the engine's decode
# job into "decode.wav" beside the user's data, and is saved into it and encoded back.
import os

import enginec
import enginec_places

EDITOR = "C_Wave"
PLAYER = "PC_PlayerCommand"
SCENES = "SM_Main"
# The player decodes into "decode.wav", which lives with the user's data.
WORK_FILE = enginec_places.place("decode.wav")


def is_mp3(path):
    return path.lower().endswith(".mp3")


def without_extension(path):
    dot = path.rfind(".")
    cut = max(path.rfind("\\"), path.rfind("/"))
    return path[:dot] if dot > cut else path


def forget_work_file():
    # The editor keeps a replaced file in the trash; the work file is ours, not the user's.
    try:
        os.remove(WORK_FILE)
    except OSError:
        pass


def load(path):
    enginec.set("WaveEdit", EDITOR, "LoadFile", path)
    return enginec.cget(EDITOR, "Loaded") == "true"


class EditSzene:
    """Remembers the song in the editor."""

    def __init__(self, control):
        self.control = control
        self.path = ""

    def onLoadFile(self, value):
        if not value or not self.may_replace():
            return
        if is_mp3(value):
            # The player says why when it cannot decode the song.
            forget_work_file()
            enginec.set("PlayerCommand", PLAYER, "DecodeFile", value)
            if not os.path.exists(WORK_FILE):
                return
            loaded = load(WORK_FILE)
        else:
            loaded = load(value)
        # A refused song leaves the editor's song, and the file it is saved to, as they were.
        if loaded:
            self.path = value
            # The editor's boxes name the song, not the work file it is saved into.
            enginec.cset(EDITOR, "Song", value)

    def onAskClose(self, value):
        # The user closes the player: the same question as before a load. Cancel, and a save
        # that did not happen, keep the player running with the song.
        self.control.store("MayClose", "true" if self.may_replace() else "false")

    def onClose(self, value):
        # Cancel, and a save that did not happen, keep the editor open with the song. Else the
        # song goes with its undo steps and its copy, and the work files they played with them:
        # opening the editor again starts from the song as its file holds it.
        if not self.may_replace():
            return
        enginec.set("WaveEdit", EDITOR, "CloseSong", "true")
        self.path = ""
        # What a save left in the work file was encoded already.
        forget_work_file()
        enginec.set("SzeneManager", SCENES, "Close", "S_Edit")
        enginec.set("SzeneManager", SCENES, "Open", "S_Main")

    def may_replace(self):
        # A song with unsaved edits is offered for saving first; Cancel keeps it in the editor,
        # and so does a save that did not happen.
        enginec.set("WaveEdit", EDITOR, "AskSave", "true")
        answer = enginec.cget(EDITOR, "AskSave")
        if answer == "yes":
            # The song goes: nothing for it to rest on after the save.
            return self.save(rest=False)
        return answer in ("no", "unchanged")

    def save(self, rest=True):
        """Writes the song over its file; true when the file now holds it."""
        if is_mp3(self.path):
            forget_work_file()
            enginec.set("WaveEdit", EDITOR, "SaveFile", WORK_FILE)
            # The song is replaced only by a work file that was written whole.
            saved = enginec.cget(EDITOR, "Saved") == "true"
            if saved:
                # What the user pasted is a change whatever sound it holds: the encode takes
                # the work file's pasted frames with it and encodes them anew.
                enginec.cset(PLAYER, "Pasted", enginec.cget(EDITOR, "Pasted"))
                enginec.set("PlayerCommand", PLAYER, "EncodeFile", self.path)
                saved = enginec.cget(PLAYER, "Encoded") == "true"
            if saved and rest:
                self.rest_on_saved_version()
                return True
        else:
            enginec.set("WaveEdit", EDITOR, "SaveFile", self.path)
            saved = enginec.cget(EDITOR, "Saved") == "true"
        if saved:
            enginec.set("WaveEdit", EDITOR, "SongSaved", "true")
        return saved

    def rest_on_saved_version(self):
        # The encoder changed the sound a little next to each edit: the editor's song goes on
        # from the saved version's own sound, decoded as a load does it, so that the next save
        # encodes anew only the frames next to the edits made after this one. A decode that
        # does not happen leaves the song as edited, saved all the same, and the player says so.
        forget_work_file()
        enginec.set("PlayerCommand", PLAYER, "DecodeSavedFile", self.path)
        decoded = WORK_FILE if os.path.exists(WORK_FILE) else "true"
        enginec.set("WaveEdit", EDITOR, "SongSaved", decoded)

    def onSave(self, value):
        # Nothing loaded, nothing to save.
        if self.path:
            self.save()

    def onSaveRange(self, value):
        if self.path:
            enginec.set("WaveEdit", EDITOR, "SaveMarkFile", without_extension(self.path) + " (part).wav")
