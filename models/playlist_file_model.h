#pragma once
// The rows of the current playlist: one flat entry node per entry of `current_playlist`, with
// the display texts, kind (file, CD track or HTTP stream), size and duration that the list
// view, the lister's queries and the player read by name. Building the rows also leaves the
// playlist's total playing time in `playlist_total_time`.
//
// The model lives as long as the PlaylistFileLister's "Engine" between "new" and "delete".
// Main thread only.
#include <cstddef>
#include <string>

#include "models/model.h"

namespace orvix {

class playlist_file_model : public model {
public:
    // Makes "temp.m3u" the current playlist's own file and loads it (writing the header
    // alone when it holds no entry), so the list of the previous run is back at once.
    explicit playlist_file_model(bool folders_only);

    // --- the model operations (at_end, next, go_to, count, level, set, get are shared) ---
    std::string text() override;
    std::string icon() override;
    // Builds the rows when none are held, then the cursor goes to the first.
    void first() override;

    // One entry node per entry of the current playlist below parent, their addresses
    // inserted at position; with clear, the parent's children and the list go first.
    void build_nodes(data_node& parent, std::size_t position, bool clear);
    // Re-reads the working copy and rebuilds every row.
    void refresh();
    // Opens a playlist file as the current playlist. When the current one holds unsaved
    // edits the user is asked ("DeletePlaylist") and may save it or stop here. A file that
    // cannot be read changes nothing.
    void confirm_leave_playlist(const std::string& path);

    const bool folders_only;
};

// Whole seconds as "mm:ss", each part padded with "0" to two digits at least.
std::string minutes_and_seconds(long long seconds);

}  // namespace orvix
