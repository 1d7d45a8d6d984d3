#pragma once
// The playlist document, and the one current playlist of the program beside its state.
//
// The current playlist is mirrored after every edit into its working copy "temp.m3u" (its own
// file from the moment the playlist file model exists); the user's own playlist file changes
// only through playlist_save_as. Main thread only; the global state has no lock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "models/m3u_file.h"
#include "models/playlist_entries.h"
#include "platform/file_system.h"

namespace orvix {

class playlist_document {
public:
    using entry_map = playlist_entries;

    playlist_document();
    // Copies and moves start a fresh walk: `walk` never points into another document.
    playlist_document(const playlist_document& other);
    playlist_document& operator=(const playlist_document& other);

    bool set_file_name(const std::string& name);
    // read_m3u / write_m3u on the own file. While the own file is behind (its last write
    // failed: a full disk) load keeps the newer entries in memory.
    bool load();
    bool save();
    // Puts a new entry for `path` before the entry at `position` (negative or past the end:
    // last), through the own file, which is rewritten and read back (from the entries in
    // memory while the file is behind). False when there is no own file or it cannot be read
    // or written.
    bool insert(const std::string& path, int position);
    // Puts the new entries, in order, before the entry at `position`, with one read and one
    // write of the own file whatever their number; entries put last onto a list that mirrors
    // the own file are appended to it, and only they are read back.
    bool insert(const std::vector<playlist_entry>& added, int position);

    // Writes the entries with a path, in key order; clears `modified` on success.
    // `relative_below` (a user's list): songs below the file's folder are written relative.
    bool write_m3u(const std::string& file, bool relative_below = false);
    // Replaces the entries by the file's, keyed 0, 1, 2, ...; false for "" or an unreadable
    // file (the document is then empty). `full_paths` for a list the user opens: its
    // relative entries become full paths below its folder.
    bool read_m3u(const std::string& file, bool full_paths = false);

    // True when the own file is still as `entries` were read from it.
    bool mirrors_own_file() const;

    // Takes `stamp` as the own file's, written by this program and read into `entries` as they
    // are now.
    void mirror(const platform::file_stamp& stamp);

    // A new number after every change of `entries` through the document or the edits below
    // (a copy takes a new one too): who holds pointers into `entries` sees when to let go.
    void changed();

private:
    // Appends entries put last to the own file while the entries mirror it; false, with nothing
    // changed, when they cannot be.
    bool append_to_own_file(const std::vector<playlist_entry>& added, int position);

public:
    entry_map entries;
    std::uint64_t generation = 0;
    // The own file as this program last wrote it.
    platform::file_stamp written_stamp;
    // The own file as `entries` were last read from it after this program wrote it (or added
    // to at its end), while they have not changed since (`generation`): load has nothing to
    // read again, and entries put last are appended to the file instead of rewriting it.
    platform::file_stamp mirrored_stamp;
    std::uint64_t mirrored_generation = 0;
    // The file last read ended after a whole entry (no info line left without its path).
    bool ends_whole = true;
    bool modified = false;
    bool behind = false;  // the own file's last write failed: the entries are newer than it
    std::string file_name;
    int next_position = 0;
    // The node builder's position in `entries`.
    entry_map::iterator walk = entries.end();
};

// The current playlist and its state.
extern playlist_document current_playlist;
// The user's playlist file it was opened from or last saved to (normalized); "" when none.
extern std::string current_playlist_file;
// Song durations in milliseconds by normalized path, kept for the whole run.
extern std::map<std::string, int> duration_cache;
// The song's length in milliseconds (0: unknown), measured once per path and run.
int song_length_ms(const std::string& path);
// A new entry for `path`: its info line holds the song's whole seconds, no title, no fade.
playlist_entry fresh_playlist_entry(const std::string& path);
// Total playing time of the current playlist, "mm:ss".
extern std::string playlist_total_time;

std::string current_playlist_path();
bool playlist_is_modified();
// The file of the working copy whose last write failed (a full disk, a read-only folder),
// cleared by the call; "" when every write since the last call went through.
std::string playlist_take_failed_write();
// Whether such a failed write waits to be told.
bool playlist_failed_write_waiting();

// Edits of the current playlist. When each returns, "temp.m3u" holds the edited list; the
// caller reloads the lister.
void playlist_insert_file(const std::string& path, int position);
// Inserts many songs at once before `position`, in order. `step` is called before each song
// is measured with the number done so far; when it returns false the songs measured until
// then are inserted and the rest left out. Returns the number inserted.
std::size_t playlist_insert_files(const std::vector<std::string>& paths, int position,
                                  const std::function<bool(std::size_t done)>& step = {});
void playlist_append_file(const std::string& path);
// `position` is decimal text. The emptied entry keeps its key until the next load, so several
// removals in a row address the list as it was before the first one.
void playlist_remove_entry(const std::string& position);
void playlist_move_entry(int from, int to);
void playlist_set_fade_type(int position, int type);
void playlist_set_fade_time(int position, int time);
void playlist_clear();
// The same edits on several entries at once, with one write of "temp.m3u" for all of them.
// Positions name entries as above; those that name none are skipped.
void playlist_set_fade_types(const std::vector<int>& positions, int type);
void playlist_set_fade_times(const std::vector<int>& positions, int time);
void playlist_remove_entries(const std::vector<std::string>& positions);
// Moves the entries at `positions` together, in their order, to the row boundary `boundary`
// of the list as it is (before the entry with that key; past the end: last). Unlike
// playlist_move_entry they keep their info lines, title and fade included. The list is
// reloaded; where the moved entries now stand comes back (no rows when none moved).
struct playlist_moved {
    int first_row = -1;
    int rows = 0;
};
playlist_moved playlist_move_entries(const std::vector<int>& positions, int boundary);
// Writes the list to the user's file `path`, which becomes the current playlist path. False
// when it could not be written: path, caption and modified flag then stay as they were.
bool playlist_save_as(const std::string& path);

// Shows the name of the user's playlist file, without extension, on "BM_Playlist".
void show_playlist_caption();

}  // namespace orvix
