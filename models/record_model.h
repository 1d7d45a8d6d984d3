#pragma once
// The record model: the first CD drive that holds an audio CD and, once the drive is
// opened, one entry per track with its check state ("TreeNodeStatus" "Checked" or
// "Unchecked"), the rows of the RecordTree from which tracks are chosen for grabbing.
//
// When the CDDB lookup finds the disc, the drive and its tracks carry the disc title, the
// artist, the album and the track titles; otherwise the titles the disc carries itself
// (CD-Text), and without those the drive's label (or "Cdrom") and the track file names. The
// lookup runs only while a drive entry is built, and only when `cd_info` does not
// already hold the disc's titles. Main thread only; a build may block on the lookup.
#include <cstddef>
#include <string>

#include "core/file_listing.h"
#include "models/cddb_info.h"
#include "models/model.h"

namespace orvix {

class record_model : public model {
public:
    // The flag every tree model takes; this model lists the same either way. The drives are
    // listed and the top entries built at once. `current` is "Drives".
    explicit record_model(bool folders_only);

    // --- the model operations: text() is "Name"; the rest as in model.h ---
    std::string text() override;
    std::string icon() override;
    void first() override;

    // One entry per kept item of `listing` (the first audio-CD drive, or ".cda" files) under
    // parent, their addresses inserted at position. clear empties the parent and the list.
    void build_nodes(data_node& parent, std::size_t position, bool clear);
    // Lists the drives anew and rebuilds every entry.
    void make_root();
    // "TreeNodeStatus": opens the current entry, its tracks listed right below it. Other
    // texts do nothing.
    void expand(const std::string& what);

    cddb_info cd_info;
    file_listing listing;

    // What the last drive build found, for the track builds that follow (shared by every
    // record model of the process).
    static std::string disc_title;
    static std::string disc_artist;
    static std::string disc_album;
    static bool titles_known;

private:
    // True when the drive holds an audio CD; the disc texts are then set for its tracks.
    bool take_audio_drive(const std::string& path);
    // What names a drive's entry: the disc's titles, else its label, else "Cdrom".
    std::string drive_name(const std::string& drive) const;
    void set_drive_properties(data_node& entry, const file_entry& record);
    void set_track_properties(data_node& entry, const file_entry& record, int& track_index);
};

}  // namespace orvix
