# The player script behind the control "PY_Player". The player command tells it of every
# play request ("Play"), of the playlist entry it is about to play ("PlayFadeNr", "PlayFade"),
# of the end of a song ("NextSong"), of a request it could not serve ("FindNextSong") and of
# "Stop". The script plays the current playlist ("C_PlaylistFileLister") in order: at the end
# of a song the entry after the one that played, and after the last entry nothing.
# It never takes a request over, so "Playing" stays "false" and the player plays itself.
import enginec
import enginec_extra

import Engine

PLAYLIST = "C_PlaylistFileLister"
MUSIC = (".mp3", ".wav", ".cda")


def number(text):
    """The leading decimal number of a text; -1 when there is none."""
    digits = ""
    for c in str(text).strip():
        if not c.isdigit():
            break
        digits += c
    return int(digits) if digits else -1


class Player:
    """Chooses the next song of the current playlist."""

    def __init__(self, control):
        self.control = control
        # Position in the playlist of the entry playing or last played; -1: none yet.
        self.current = -1
        # Its path, so that the position follows the entry when rows are added or taken
        # away before it.
        self.current_path = ""
        # The playlist file last opened or saved, and the save seen last, to tell a new one.
        self.last_list = ""
        self.saved_seen = ""

    def entries(self):
        return max(number(enginec.ret(PLAYLIST, "Model", "Count")), 0)

    def selected(self):
        if number(enginec.ret(PLAYLIST, "DragDrop", "Count")) <= 0:
            return -1
        return number(enginec.ret(PLAYLIST, "DragDrop", "SelectionNr.0"))

    def play(self, n):
        if 0 <= n < self.entries():
            Engine.player("PlayModel", "%s.%d" % (PLAYLIST, n))
            return True
        return False

    def path_of(self, n):
        return enginec.ret(PLAYLIST, "Model", "FullPath.%d" % n)

    def remember(self, n):
        self.current = n
        self.current_path = self.path_of(n) if n >= 0 else ""

    def playing_row(self):
        """Where the entry that played last stands now: the nearest row with its path (the
        list may have changed around it); where it stood when it is gone."""
        if self.current < 0 or not self.current_path or self.path_of(self.current) == self.current_path:
            return self.current
        count = self.entries()
        for distance in range(1, count):
            for n in (self.current - distance, self.current + distance):
                if 0 <= n < count and self.path_of(n) == self.current_path:
                    return n
        return self.current

    def answered(self):
        self.control.store("Playing", "false")

    # --- the player command's protocol -------------------------------------------------

    def onEngine(self, value):
        if value == "new":
            self.answered()

    def onPlay(self, value):
        self.answered()

    def onPlayFadeNr(self, value):
        n = number(value)
        if n < 0:
            return
        self.remember(n)

    def onPlayFade(self, value):
        # The player plays the playlist entry itself; no fade list of our own.
        self.answered()

    def onNextSong(self, value):
        # Only a song of the playlist goes on to the next entry; a song played from another
        # list ends there.
        playing_from = enginec.get("PlayerCommand", "PC_PlayerCommand", "PlayingLister")
        if self.current >= 0 and playing_from == PLAYLIST:
            self.play(self.playing_row() + 1)

    # The transport's "forward": the entry after the one that played last.
    def onNext(self, value):
        self.play(self.playing_row() + 1)

    def onFindNextSong(self, value):
        # A plain "play": the selected entry of the playlist, else the song that played
        # last, else the first.
        n = self.selected()
        if n < 0:
            n = self.playing_row()
            n = n if 0 <= n < self.entries() else 0
        self.play(n)

    # The transport's "back": the entry before the one that played last.
    def onPrevious(self, value):
        self.play(max(self.playing_row() - 1, 0))

    def onStop(self, value):
        # Nothing to forget: a plain "play" afterwards starts the song that played last.
        pass

    # A file handed over from the command line or a second start joins the playlist
    # before it plays (the trigger of the player command's "PlayShell").
    def onShellFile(self, value):
        prefix = "PlayerCommand.PC_PlayerCommand.PlayShell."
        path = value[len(prefix):] if value.startswith(prefix) else value
        if path.lower().endswith(MUSIC):
            Engine.player("InfoAddToList", path)
            self.remember(self.entries() - 1)

    def list_folder(self):
        """Where the open dialog starts: the folder of the playlist last opened or saved,
        else the user's playlists folder."""
        saved = Engine.get_property("PlayerCommand", "PC_PlayerCommand", "SavePlaylist")
        if saved and saved != self.saved_seen:
            self.saved_seen = saved
            self.last_list = saved
        if "\\" in self.last_list:
            return self.last_list.rsplit("\\", 1)[0]
        return Engine.get_property("Script", "PY_Options", "Option.PlaylistPath")

    # "Open...": a playlist chosen in the file dialog takes the current one's place and
    # plays; a changed current playlist is offered for saving first.
    def onOpenList(self, value):
        Engine.player("CheckSavePlaylist")
        path = enginec_extra.OpenFileDialog(self.list_folder(), "Playlist", "*.m3u;*.m3u8")
        if path:
            self.last_list = path
            Engine.player("PlayShell", path)
            self.remember(0 if self.entries() > 0 else -1)
        Engine.set_property("Button", "B_OpenList", "State", "Passiv")
