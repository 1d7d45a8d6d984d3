#pragma once
// The playlist document, and the one current playlist of the program beside its state.
//
// The current playlist is mirrored after every edit into its working copy "temp.m3u" (its own
// file from the moment the playlist file model exists); the user's own playlist file changes
// only through playlist_save_as. Main thread only; the global state has no lock.
//
// The working copy is written whole on a thread of its own (platform/background_writes.h). A
// save hands the writer the entries themselves, not a copy: it makes the file's lines from them
// while no edit is open, and gives them up at once when one opens, to make them again after it.
// The file so holds the entries of the last save, or newer ones, whole. Whoever reads the file
// (a load that must, read_m3u, write_m3u of the same file) first waits for its pending write;
// the program waits for them all before it ends.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "models/m3u_file.h"
#include "models/playlist_entries.h"
#include "platform/background_writes.h"
#include "platform/file_system.h"

namespace orvix {

class playlist_document {
public:
    using entry_map = playlist_entries;

    playlist_document();
    // A copy starts with the entries and flags of the other and none of its writes.
    playlist_document(const playlist_document& other);
    // A move carries the other's pending write over, with what it knows of the own file.
    playlist_document(playlist_document&& other);
    // Both first wait for the replaced document's pending write (its end is taken in as
    // usual), then copy or move as above.
    playlist_document& operator=(const playlist_document& other);
    playlist_document& operator=(playlist_document&& other);
    // Waits for the own file's pending write.
    ~playlist_document();

    // The entries by key, to read. They change only through an edit.
    const entry_map& entries() const { return *entries_; }

    // The only way to change the entries (main thread), held while they change: a write that
    // makes their lines gives them up at once, and makes them again once the edit ends. Never
    // wait for a write (finish_saving, a load, the end of a document) while an edit is open.
    class edit {
    public:
        explicit edit(playlist_document& document);
        ~edit();
        edit(const edit&) = delete;
        edit& operator=(const edit&) = delete;
        entry_map& entries();
        // Empties them; a pending write keeps the old ones, and what `entries()` gave before
        // stands for those.
        void clear();

    private:
        playlist_document& document_;
    };

    bool set_file_name(const std::string& name);
    // read_m3u on the own file, unless the entries mirror it (they then only lose the entries
    // a removal emptied, and are keyed 0, 1, 2, ... again). While the own file is behind (its
    // last write failed: a full disk) load keeps the newer entries in memory.
    bool load();
    // Hands the entries to the background writer; false only without an own file. A write
    // that fails later is told as a failed write (below) and leaves the file behind.
    bool save();
    // Waits for the own file's pending write; false when it failed.
    bool finish_saving();
    // Puts a new entry for `path` before the entry at `position` (negative or past the end:
    // last); the own file is written again (later, see save) and the entries keyed 0, 1, 2,
    // ... in the form in which it gives them back. The entries in memory stand for the file
    // while they mirror it (or it is behind); else it is read first. False when there is no own
    // file or it cannot be read.
    bool insert(const std::string& path, int position);
    // Puts the new entries, in order, before the entry at `position`, with at most one read
    // and one write of the own file whatever their number; entries put last onto a file that
    // this program wrote, and that the entries mirror, are appended to it at once.
    bool insert(const std::vector<playlist_entry>& added, int position);

    // Writes the entries with a path, in key order, at once (after a pending write of the
    // same file); clears `modified` on success.
    // `relative_below` (a user's list): songs below the file's folder are written relative.
    bool write_m3u(const std::string& file, bool relative_below = false);
    // Replaces the entries by the file's, keyed 0, 1, 2, ...; false for "" or an unreadable
    // file (the document is then empty). `full_paths` for a list the user opens: its
    // relative entries become full paths below its folder.
    bool read_m3u(const std::string& file, bool full_paths = false);

    // True when the own file is still as `entries()` were read from it, or will be what they
    // hold once its pending write is done.
    bool mirrors_own_file();

    // Takes `stamp` as the own file's, written by this program and read into `entries()` as they
    // are now.
    void mirror(const platform::file_stamp& stamp);

    // A new number after every change of `entries()` through the document or the edits below
    // (a copy takes a new one too): who holds pointers into `entries()` sees when to let go.
    void changed();

private:
    // The newest write of the own file that waits or runs is this document's, of the entries
    // as they are: the file will hold them.
    bool own_write_last() const;
    // With no write of the own file pending: it is still as `entries()` were read from it or
    // written to it.
    bool file_as_mirrored();
    // read_m3u without waiting for the file's writes: the caller has.
    bool read_m3u_now(const std::string& file, bool full_paths = false);
    // Appends entries put last to the own file while the entries mirror it; false, with nothing
    // changed, when they cannot be.
    bool append_to_own_file(const std::vector<playlist_entry>& added, int position);
    // Puts the entries in before the kept entry at `position` in memory, keyed 0, 1, 2, ...
    // again; entries emptied by a removal go.
    void insert_in_memory(const std::vector<playlist_entry>& added, int position);
    // The old way for a file changed by another program or holding an info line without its
    // path: the own file is read and its lines copied around the new ones.
    bool insert_through_file(const std::vector<playlist_entry>& added, int position);
    // Keys the entries 0, 1, 2, ... again without those emptied by a removal.
    void drop_emptied();
    // The entries are keyed 0, 1, 2, ... and none is emptied.
    bool keyed_in_order() const;
    // Takes in how the own file's last write ended.
    void settle_save();
    // New empty entries in place of the old, which a pending write goes on reading.
    void drop_entries();
    // Takes the other's state but for the entries; `carry_write`: its pending write too.
    void take_state(const playlist_document& other, bool carry_write);
    // Left empty and without a write, after a move.
    void let_go();
    // Queues the own file's write; the entries are what it will hold.
    void write_later(platform::file_filler fill);

public:
    std::uint64_t generation = 0;
    // The own file as this program last wrote it.
    platform::file_stamp written_stamp;
    // The own file as `entries()` were last read from it, or as this program wrote it (or added
    // to its end), while they have not changed since (`generation`): load has nothing to read
    // again, and an edit works on the entries in memory. While it is also `written_stamp`,
    // entries put last are appended to the file instead of rewriting it.
    platform::file_stamp mirrored_stamp;
    std::uint64_t mirrored_generation = 0;
    // The file last read ended after a whole entry (no info line left without its path).
    bool ends_whole = true;
    // The last change when it only put new entries in: those before `first` and after the
    // `added` new ones are the entries of generation `from`, the same nodes and content, keyed
    // 0, 1, 2, ... (generation `to`). Who follows the entries row by row looks at the new ones.
    struct insertion {
        std::uint64_t from = 0, to = 0;
        std::size_t first = 0, added = 0;
    };
    insertion last_insertion;
    // The own file's write that waits or runs, until its end is taken in.
    std::shared_ptr<const platform::background_write> saving;
    // Set when an entry may have been emptied by a removal, or may hold an info line without
    // its path: a save or an insert looks for them then.
    bool holds_emptied = false;
    bool holds_lone_info = false;
    bool modified = false;
    bool behind = false;  // the own file's last write failed: the entries are newer than it
    std::string file_name;
    int next_position = 0;

private:
    // Shared with the writes that make their lines; a move hands them and those writes over.
    std::shared_ptr<playlist_entries> entries_;
};

// The current playlist and its state.
extern playlist_document current_playlist;
// The user's playlist file it was opened from or last saved to (normalized); "" when none.
extern std::string current_playlist_file;
// Song durations in milliseconds by normalized path, kept for the whole run. Changed on the
// main thread only, through song_length_ms.
extern std::map<std::string, int> duration_cache;
// The length measured this run for the path, any thread; -1 when there is none.
int measured_length_ms(const std::string& path);
// The song's length in milliseconds (0: unknown), measured once per path and run.
int song_length_ms(const std::string& path);
// A new entry for `path`: its info line holds the song's whole seconds, no title, no fade.
playlist_entry fresh_playlist_entry(const std::string& path);
// Total playing time of the current playlist, "mm:ss".
extern std::string playlist_total_time;

std::string current_playlist_path();
bool playlist_is_modified();
// A write of the working copy that failed (a full disk, a read-only folder): its full native
// path and the system's cause.
struct playlist_write_failure {
    std::string file;    // "" when every write went through
    std::string reason;  // the system's text for the error, for the log
    int error = 0;       // its errno value, which a box names in the interface's language
};
// The last such failure, cleared by the call.
playlist_write_failure playlist_take_failed_write();
// Whether such a failed write waits to be told.
bool playlist_failed_write_waiting();

// Edits of the current playlist. When each returns, the write of "temp.m3u" with the edited
// list is under way; the caller reloads the lister.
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
