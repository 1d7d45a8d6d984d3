#pragma once
// The rows of the current playlist: one row per entry of `current_playlist`, with the display
// texts, kind (file, CD track or HTTP stream), size and duration that the list view, the
// lister's queries and the player read by name. Building the rows also leaves the playlist's
// total playing time in `playlist_total_time`.
//
// A row holds only what the entry cannot give again (its path and info line, its length, its
// place in the document); every property is worked out when it is asked for, and whether the
// song is on disk (with its size) when a row is first read. So a long list costs little more
// than its entries, and a refresh after one edit touches only the rows that changed.
//
// The model lives as long as the PlaylistFileLister's "Engine" between "new" and "delete".
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "models/model.h"

namespace orvix {

struct playlist_entry;

class playlist_file_model : public model {
public:
    // Makes "temp.m3u" the current playlist's own file and loads it (writing the header
    // alone when it holds no entry), so the list of the previous run is back at once.
    explicit playlist_file_model(bool folders_only);

    // --- the model operations (at_end, next, go_to, count, level are shared) ---
    std::string text() override;
    std::string icon() override;
    // Builds the rows when none are held, then the cursor goes to the first.
    void first() override;
    // As the shared go_to, straight to the row: a walk from the first row would make every
    // query of a long list's later rows, and a pass over them, slow.
    bool go_to(std::uint32_t index) override;
    void set(const std::string& property, const std::string& value) override;
    std::string get(const std::string& property) override;

    // Every property of the current row in its fixed order (nothing at the end).
    std::vector<std::pair<std::string, std::string>> properties();

    // One row per entry of the current playlist, replacing the rows held.
    void build_rows();
    // Re-reads the working copy; only the rows whose entries changed are made again.
    void refresh();
    // Opens a playlist file as the current playlist. When the current one holds unsaved
    // edits the user is asked ("DeletePlaylist") and may save it or stop here. A file that
    // cannot be read changes nothing.
    void confirm_leave_playlist(const std::string& path);

    const bool folders_only;

    // What a row keeps of its entry: 32 bytes, whatever the list's length.
    struct row {
        const playlist_entry* entry = nullptr;  // in current_playlist, of `generation_`
        std::size_t fingerprint = 0;            // of the entry's path and info line
        long long seconds = 0;  // shown length: two seconds more than the song's whole seconds
        int key = 0;            // the entry's key in the document ("ListIndex")
        bool measured = false;  // the length came from the sound file, not from the info line
    };
    // Whether a row's song is on disk, and its size: looked up on the first read of the row.
    struct on_disk {
        bool there = false;
        std::uint64_t size = 0;
    };

protected:
    // One entry per row; a row's address is its ordinal, made when asked for, so `addresses`
    // stays empty.
    std::size_t listed() const override { return rows_.size(); }

private:
    row make_row(int key, const playlist_entry& entry) const;
    // Makes the rows again for the document as it is now, keeping the unchanged rows at both
    // ends of the list.
    void sync_rows();
    // True when the document's last change only put entries in among those of the rows held.
    bool follows_insertion() const;
    // How many rows at the start and at the end of the list stand for the same entries as
    // before the document's last change.
    std::pair<std::size_t, std::size_t> unchanged_ends() const;
    // Makes the rows between those ends again, the others following their entries; gives the
    // total seconds.
    long long remake_rows_between(std::size_t head, std::size_t tail);
    // The rows follow the document before any of them is read: an edit may have moved its
    // entries.
    void follow_document();
    const on_disk& check_disk(std::size_t index);
    // Visits the row's properties in order; `visit(name, value_of)` returns true to stop.
    template <class Visit>
    void visit_row(std::size_t index, Visit&& visit);

    std::vector<row> rows_;
    // By row, for the rows read since the rows were last made: only they pay for it.
    std::unordered_map<std::size_t, on_disk> disk_;
    // Properties written through set(), by row; they go with the next build or refresh.
    std::map<std::size_t, std::map<std::string, std::string>> written_;
    std::uint64_t generation_ = 0;
};

// Whole seconds as "mm:ss", each part padded with "0" to two digits at least.
std::string minutes_and_seconds(long long seconds);

}  // namespace orvix
