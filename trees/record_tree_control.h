#pragma once
// The control class "RecordTree": the CD drive and the tracks of its audio CD, one row each,
// every track with a check box, from which the user chooses the tracks to grab. All tracks
// are ticked whenever the tree is built; mouse and keys tick, untick, select and play rows;
// "Start" hands the ticked tracks to "Grab" of "PC_PlayerCommand". A CD inserted or removed
// ("cdchanged", "cdremoved") rebuilds the tree.
//
// The tree draws nothing itself: its rows are the entries of the record model it owns, and
// the ListView named by its "View" property ("Typ.Name") draws them, turns clicks into row
// numbers and keeps the scroll position. Row 0 is the drive, rows 1 on its tracks.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/control.h"
#include "models/record_model.h"

namespace orvix {

class ListView;

class RecordTree : public control {
public:
    RecordTree();

    // --- actions ---
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool DragDrop(const std::string& property, const std::string& value);
    bool Start(const std::string& property, const std::string& value);
    bool Model(const std::string& property, const std::string& value);
    bool Selection(const std::string& property, const std::string& value);

    // --- events ---
    bool on_mousedown(base::event& e);
    bool on_keydown(base::event& e);
    bool on_command(base::event& e);

    // Ticks every row from row 1 to the end; row 0 is never touched.
    void check_all();
    // Every row built again from the drive list, the drive opened, all tracks ticked, the
    // selection empty and the view at the top.
    void rebuild();

    std::string view_typ;
    std::string view_name;
    ListView* view = nullptr;                 // not owned
    std::unique_ptr<record_model> tree_model;  // owned

private:
    bool ready() const { return view && tree_model; }
    // The model handed to the ListView again (it draws through this pointer).
    void attach();
    // "Visible" = "screenupdate" on the ListView: draw and copy to the screen.
    void redraw();
    void detach();
    // The current row's tick state, status first, icon second.
    void tick();
    void untick();
    // Ticks (or unticks) every row from row 1 to the end.
    void set_all_tracks(bool checked);
    // A number of the ListView; empty or no number reads 0.
    std::int32_t view_number(const char* property) const;
    void send_player(const std::string& property);
    // Space: flips the selected track.
    void toggle_selected();
    // The row an arrow key moves the selection to; -1 when nothing moves.
    std::int32_t row_below();
    std::int32_t row_above();
    // The selection becomes the row alone; "Play" unless it is row 0 and `play` is set.
    void move_to(std::int32_t row, bool play);
    // The answer of a "DragDrop" query: "Count", or a property of the k-th selected row.
    std::string selection_answer(const std::string& query);
};

}  // namespace orvix
