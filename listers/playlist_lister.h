#pragma once
// The control class "PlaylistLister" ("C_PlaylistLister"): the playlist files (".m3u") of the
// folder chosen in the playlist tree. The family's lister (lister_control.h) with these
// differences: a double-click opens the playlist in "C_PlaylistFileLister" instead of
// playing; its own column of the key table (Up and Down move the selection; no Home, Space,
// Left or Right);
// "DragDrop" answers a bare "FullPath" with the playlist tree's folder; "Fill" writes no
// "WorkingDirectory"; no timer, "Goto" or "NextSong". Main thread only.
#include <string>

#include "listers/lister_control.h"

namespace orvix {

class PlaylistLister : public lister_control {
public:
    PlaylistLister();

    // --- actions ---
    bool Visible(const std::string& property, const std::string& value);
    bool Fill(const std::string& property, const std::string& value);
    bool DragDrop(const std::string& property, const std::string& value);

    // --- events ---
    bool on_mousedown(base::event& e);

    // After a press in the list: a double-click opens the playlist of its row in
    // "C_PlaylistFileLister"; a single click only shows the new selection.
    void selection_changed();
};

}  // namespace orvix
