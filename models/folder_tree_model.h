#pragma once
// The folder tree models: the music archive (`archiv_model`: folders, and the MP3, WAV and
// CD-track files in them) and the playlist folder (`playlist_tree_model`: folders and M3U
// playlists). One design with different constants (folder_model_traits).
//
// Two modes, fixed at construction:
// - tree mode (folders_only): only folders; each folder entry opens in place to show its
//   sub-folders right after it (expand / collapse / reload);
// - lister mode: the admitted files of one folder, flat; fill_folder shows another folder.
//
// The constructor finds the base folder from the control database (creating it, and its
// working sub-folder "New", when missing; "c:\Ombrel" when it cannot be created), tells the
// tree control both folders and lists the first level. Main thread only.
#include <cstddef>
#include <string>

#include "core/file_listing.h"
#include "models/model.h"

namespace orvix {

// What tells the two folder models apart.
struct folder_model_traits {
    bool archive;                     // archiv_model: "Text" and "Count", text() = node value
    const char* root_name;            // "Archiv", "Playlist"
    const char* option_key;           // database key of the base folder
    const char* control_typ;          // the tree control told the folders
    const char* control_name;
    const char* folder_icon;
    const char* folder_open_icon;
    const char* plus_icon;
    const char* minus_icon;
};

class folder_tree_model : public model {
public:
    // --- the model operations (at_end, next, go_to, count, level, set, get are shared) ---
    std::string text() override;
    std::string icon() override;
    // Builds the top level from the last listing when nothing is listed (no new listing).
    void first() override;

    // Builds one entry per admitted record of `listing` below parent and inserts their
    // addresses at position (an index into addresses); the cursor stands on the first one.
    // clear (only with root) deletes every entry first.
    void fill(data_node& parent, std::size_t position, bool clear);
    // Shows another folder at the top level (all entries rebuilt closed); always true.
    bool browse(const std::string& path);
    void fill_folder(const std::string& path);
    // Lists `current` again and rebuilds the top level.
    void refresh();
    // "FullPath" of the entry at an index text; "" when there is no such entry.
    std::string full_path(const std::string& index_text);

    // "TreeNodeStatus": opens the current entry; "ShowStatus": flags the selected entries
    // as shown open ("ShowOpen"), all others "ShowClosed". Other texts do nothing.
    void expand(const std::string& property);
    // "TreeNodeStatus": closes the current entry. Other texts do nothing.
    void collapse(const std::string& property);
    // Tree mode, valid index text only: re-reads the base folder and opens again the
    // entries that were open at the top of their branch.
    void reload(const std::string& index_text);

    const folder_model_traits& traits;
    const bool folders_only;
    file_listing listing;

protected:
    folder_tree_model(const folder_model_traits& traits, bool folders_only);

private:
    void set_entry_properties(data_node& entry, const file_entry& record, const std::string& address);
    void count_child_in_parent(const std::string& address);
};

class archiv_model : public folder_tree_model {
public:
    explicit archiv_model(bool folders_only);
    // Drops from the selection every entry that lies below another selected entry.
    void prune_selection();
};

class playlist_tree_model : public folder_tree_model {
public:
    explicit playlist_tree_model(bool folders_only);
};

}  // namespace orvix
