#pragma once
// The explorer model: the computer's drives with their folders opened in place (the
// ExplorerTree's model, folders_only), or the playable files of one folder, or the tracks
// of an audio CD (the ExplorerLister's model).
//
// A CD drive is shown as "CDROM:" followed by its drive text ("CDROM:d:"). Its tracks are
// named from the CDDB titles when the lookup finds them (build_cddb_track_nodes), numbered
// Track01, Track02, ... when it does not (name_tracks, build_track_nodes), or shown as the
// ".cda" files its root lists. The lookup runs on the main thread and may wait for the
// network. Main thread only.
//
// A listed file or folder gets its node and properties when its entry is first read or
// written, so that a folder of thousands of files costs its records until a view shows them.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/file_listing.h"
#include "models/cddb_info.h"
#include "models/model.h"

namespace orvix {

class explorer_model : public model {
public:
    // The tree's model (folders_only) starts with one entry per drive; the lister's model
    // starts empty. `current` is "Drives".
    explicit explorer_model(bool folders_only);

    // --- the model operations: text() is "Name"; the rest as in model.h ---
    std::string text() override;
    std::string icon() override;
    void first() override;
    void set(const std::string& property, const std::string& value) override;
    std::string get(const std::string& property) override;

    // Turns `listing` into entries below parent, their addresses inserted at position;
    // the cursor stands on the first one. clear (only with root) deletes every entry first.
    // The entries shown move out of `listing`, which is left empty.
    void build_nodes(data_node& parent, std::size_t position, bool clear);
    // Reads again what the model shows (the drives, or the folder or CD of `current`) and
    // rebuilds the top level.
    void fill_children();
    // Shows a folder, or a CD drive given as "CDROM:" and its drive text.
    void fill_folder(const std::string& path);
    // "TreeNodeStatus": opens the current entry; "ShowStatus": flags the selected entries
    // "ShowOpen", all others "ShowClosed". Other texts do nothing.
    void expand(const std::string& what);
    // "TreeNodeStatus": closes the current entry. Other texts do nothing.
    void collapse(const std::string& what);
    // Tree model, valid index text only: re-reads the drives and opens again the entries
    // that were open at the top of their branch.
    void reload(const std::string& index);
    // What the tree hands to the lister for an entry: a CD drive's "Drive" ("CDROM:d:"),
    // else its "FullPath"; "" when there is no such entry.
    std::string cd_drive(const std::string& index);

    // --- audio-CD tracks (explorer_cd_tracks.cpp) ---
    // track_names := Track01 .. TrackNN for count tracks (none when count < 1).
    void name_tracks(const std::string& drive, int count);
    // One numbered entry per name of track_names.
    void build_track_nodes(data_node& parent, std::size_t position, bool clear);
    // One named entry per title of cd_info's track map.
    void build_cddb_track_nodes(data_node& parent, std::size_t position, bool clear);

    const bool folders_only;
    cddb_info cd_info;
    std::vector<std::string> track_names;
    std::string track_drive;
    folder_listing listing;

private:
    // The listed entries of one build that have no properties yet, by ordinal.
    struct pending_entries {
        folder_listing records;
        std::vector<bool> filled;
    };

    // begin_build, and the unfilled entries the build replaces are forgotten.
    std::string start_build(data_node& parent, std::size_t& position, bool clear);
    // The CD steps of both fills; false when no track entries were built.
    bool fill_cd_tracks(const std::string& drive);
    // Whether the model lists an item of this kind and extension: drives and folders in the
    // tree, playable files in the lister.
    bool shown(int kind, std::string_view extension) const;
    // Gives the entry at the address its node and properties if it has none yet.
    void fill_entry(const std::string& address);
    // The current entry's node, made and filled first; null at the end.
    data_node* current_entry();
    // keep_written: a property the entry already has keeps its value (it was written after
    // the listing); otherwise each is overwritten.
    void set_entry_properties(data_node& entry, const file_entry& record, const std::string& address,
                              bool keep_written);

    // By the address prefix of their parent's build: "" at the top, "3." below entry 3.
    std::unordered_map<std::string, pending_entries> pending_;
};

}  // namespace orvix
