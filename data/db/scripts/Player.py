# The player script behind the control "PY_Player". The player command tells it of every
# play request ("Play"), of the playlist entry it is about to play ("PlayFadeNr", "PlayFade"),
# of the end of a song ("NextSong"), of a request it could not serve ("FindNextSong"), of a
# song the engine could not play ("Failed"), of the rows it passed over on its search for a song
# whose file is there ("Skipped") and of "Stop". The script plays the current
# playlist ("C_PlaylistFileLister") in order: at the end of a song the entry after the one
# that played, and after the last entry nothing.
# An entry with a fade, and the entries it fades into, the script plays itself as one fade
# list: it answers "Playing" with "true" and sends the engine the list. Otherwise the player
# plays the entry. When a whole pass over the playlist played no song, the script stops and
# sets its "PlaylistDead" to "true" for the player to say so.
import enginec
import enginec_extra

import Engine

PLAYLIST = "C_PlaylistFileLister"
HUB = "PC_PlayerCommand"
MUSIC = (".mp3", ".wav", ".cda")
# A fade list's job stays below what one job may carry.
FADE_JOB_LIMIT = 28000

# Keys of fade-list entries, unique for the whole run.
fade_keys = [0]


def next_fade_key():
    fade_keys[0] += 1
    return "fade%d" % fade_keys[0]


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
        # The entry the player offers as a fade list ("PlayFadeNr").
        self.fade_nr = -1
        # The fade list playing: (row, lower-case path) per entry, and how far it has come.
        self.chain = []
        self.chain_at = 0
        # Songs in a row that could not be played, and whether the request now playing failed.
        self.failed_run = 0
        self.attempt_failed = False
        # Set while the script itself asks the player for a song.
        self.own_request = False

    def entries(self):
        return max(number(enginec.ret(PLAYLIST, "Model", "Count")), 0)

    def selected(self):
        if number(enginec.ret(PLAYLIST, "DragDrop", "Count")) <= 0:
            return -1
        return number(enginec.ret(PLAYLIST, "DragDrop", "SelectionNr.0"))

    def play(self, n):
        if 0 <= n < self.entries():
            self.own_request = True
            try:
                Engine.player("PlayModel", "%s.%d" % (PLAYLIST, n))
            finally:
                self.own_request = False
            return True
        return False

    def item(self, n, prop):
        return enginec.ret(PLAYLIST, "Model", "%s.%d" % (prop, n))

    def path_of(self, n):
        return self.item(n, "FullPath")

    def fade_of(self, n):
        """The entry's fade type and time; type "" when it fades into nothing."""
        kind = self.item(n, "FadeTyp")
        if kind in ("", "0"):
            return "", ""
        return kind, self.item(n, "FadeTime") or "0"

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

    def follow_chain(self):
        """The row of the fade list now playing, as the player shows its path."""
        if not self.chain:
            return
        playing = enginec.get("PlayerCommand", HUB, "PlayingFile").lower()
        for at in range(self.chain_at, len(self.chain)):
            row, path = self.chain[at]
            if path == playing:
                self.chain_at = at
                self.current = row
                self.current_path = self.path_of(row)
                return

    def fade_chain(self, n):
        """Rows n, n+1, ... while each fades into the next, as long as the job stays small."""
        count = self.entries()
        rows = [n]
        size = len(self.path_of(n)) + 100
        while self.fade_of(rows[-1])[0] and rows[-1] + 1 < count:
            following = rows[-1] + 1
            size += len(self.path_of(following)) + 30
            if size > FADE_JOB_LIMIT:
                break
            rows.append(following)
        return rows

    def play_fade_list(self, rows):
        hub = Engine.Control(HUB)
        lines = ["command", "playfade"]
        self.chain = []
        self.chain_at = 0
        for row in rows:
            key = next_fade_key()
            path = self.path_of(row)
            kind, time = self.fade_of(row)
            hub.store_path("PlayFadeList.%s.Name" % key, self.item(row, "Text"))
            hub.store_path("PlayFadeList.%s.FullPath" % key, path)
            lines += [key, path, kind or "0", time or "0"]
            self.chain.append((row, path.lower()))
        Engine.player("PlayFade", "true")
        Engine.job_no_wait(*lines)

    def give_up(self):
        """No song of a whole pass could be played: nothing more is tried."""
        self.failed_run = 0
        self.chain = []
        self.control.store("PlaylistDead", "true")

    def play_onwards(self, n):
        """Plays row n, or the first row after it whose file is there; rows without their
        file count as songs that could not be played. The player looks for that row a slice
        at a time, so that the window keeps answering, and tells it as "Skipped"."""
        count = self.entries()
        Engine.player("SkipMissing", "%d.%d" % (n, max(count - self.failed_run, 0)))

    # --- the player command's protocol -------------------------------------------------

    def onEngine(self, value):
        if value == "new":
            self.answered()

    def onPlay(self, value):
        self.answered()
        # A new request: the fade list before it is over.
        self.chain = []
        self.attempt_failed = False
        if not self.own_request:
            self.failed_run = 0

    def onPlayFadeNr(self, value):
        n = number(value)
        self.fade_nr = n
        if n < 0:
            return
        self.remember(n)

    def onPlayFade(self, value):
        n = self.fade_nr
        if not (0 <= n < self.entries()) or not self.fade_of(n)[0]:
            # No fade: the player plays the entry itself.
            self.answered()
            return
        self.play_fade_list(self.fade_chain(n))
        self.control.store("Playing", "true")

    def onFailed(self, value):
        self.failed_run += 1
        self.attempt_failed = True

    def onNextSong(self, value):
        # Only a song of the playlist goes on to the next entry; a song played from another
        # list ends there.
        self.follow_chain()
        playing_from = enginec.get("PlayerCommand", HUB, "PlayingLister")
        if self.current >= 0 and playing_from == PLAYLIST:
            if not self.attempt_failed:
                self.failed_run = 0
            self.play_onwards(self.playing_row() + 1)

    def onSkipped(self, value):
        """The player has passed over the missing rows: "passed.row", row being the first
        whose file is there or the end of the list."""
        passed, _, row = str(value).partition(".")
        self.failed_run += max(number(passed), 0)
        count = self.entries()
        if count > 0 and self.failed_run >= count:
            self.give_up()
            return
        self.play(number(row))

    # The transport's "forward": the entry after the one that played last.
    def onNext(self, value):
        self.follow_chain()
        self.play(self.playing_row() + 1)

    def onFindNextSong(self, value):
        # A plain "play": the selected entry of the playlist, else the song that played
        # last, else the first.
        n = self.selected()
        if n < 0:
            self.follow_chain()
            n = self.playing_row()
            n = n if 0 <= n < self.entries() else 0
        self.play(n)

    # The transport's "back": the entry before the one that played last.
    def onPrevious(self, value):
        self.follow_chain()
        self.play(max(self.playing_row() - 1, 0))

    def onStop(self, value):
        # A plain "play" afterwards starts the song that played last.
        self.follow_chain()
        self.chain = []

    # A file handed over from the command line or a second start joins the playlist
    # before it plays (the trigger of the player command's "PlayShell"). Several files, one
    # per line, the player command adds itself, and so it refuses a "file:" URI: a name that
    # no line can carry.
    def onShellFile(self, value):
        prefix = "PlayerCommand.PC_PlayerCommand.PlayShell."
        path = value[len(prefix):] if value.startswith(prefix) else value
        if "\n" not in path and not path.startswith("file:") and path.lower().endswith(MUSIC):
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
    # plays; a changed current playlist is offered for saving first, and backing out of
    # that question (or of its save) opens nothing.
    def onOpenList(self, value):
        Engine.player("CheckSavePlaylist")
        if Engine.get_property("PlayerCommand", "PC_PlayerCommand", "CheckSavePlaylist") == "true":
            path = enginec_extra.OpenFileDialog(self.list_folder(), "Playlist", "*.m3u;*.m3u8")
            if path:
                self.last_list = path
                Engine.player("PlayShell", path)
                self.remember(0 if self.entries() > 0 else -1)
        Engine.set_property("Button", "B_OpenList", "State", "Passiv")
