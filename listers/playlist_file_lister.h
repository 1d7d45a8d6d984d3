#pragma once
// The control class "PlaylistFileLister" ("C_PlaylistFileLister"): the entries of the current
// playlist, shown through the playlist file model. The family's lister (lister_control.h)
// with these differences: "Fill" opens a playlist file; the playlist's total time is shown
// on "BM_TimeList"; rows dropped within the list move there, a drop from another
// control leaves its insertion row in "InsertAt"; "SetFadeTyp" and "SetFadeTime" set the
// cross-fade of the selected entries; "Burn" hands the whole list to the burn command;
// Insert does nothing. Where its ListView takes several rows, Ctrl+A chooses them all and
// Shift with Right or Left stretches a range; the rows chosen are dragged, faded and
// removed together. Main thread only.
#include <string>
#include <vector>

#include "listers/lister_control.h"

namespace orvix {

class playlist_file_model;

class PlaylistFileLister : public lister_control {
public:
    PlaylistFileLister();

    // --- actions ---
    bool Visible(const std::string& property, const std::string& value);
    bool Fill(const std::string& property, const std::string& value);
    bool Burn(const std::string& property, const std::string& value);
    bool DragDrop(const std::string& property, const std::string& value);
    bool SetFadeTyp(const std::string& property, const std::string& value);
    bool SetFadeTime(const std::string& property, const std::string& value);
    bool LoadPosition(const std::string& property, const std::string& value);

    // --- events ---
    bool on_mousedown(base::event& e);
    bool on_drop(base::event& e);
    bool on_keydown(base::event& e);

    // The family's selection update with the time list shown before the closing redraw.
    void selection_changed();

    // Shows the current playlist's total time on "BM_TimeList" when that control is live
    // (it is never created here).
    static void show_time_list();

private:
    playlist_file_model& rows();
    // The selected rows that the list has, ascending.
    std::vector<int> selected_rows();
    // Rows of the list dropped on it: the selected entries move together, in order, to the
    // drop point.
    void move_dropped_rows(std::int32_t boundary);
    // The fade actions: `set_fade` on every selected row, then the list reloaded with the
    // same rows selected.
    void set_fade_of_selection(void (*set_fade)(const std::vector<int>&, int), const std::string& value);
};

}  // namespace orvix
