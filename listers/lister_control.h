#pragma once
// The shared base of the lister controls ("ArchivLister", "ExplorerLister", "PlaylistLister",
// "PlaylistFileLister"): a lister shows the entries of the model it owns as the rows of the
// ListView named by its "View" property, turns mouse, wheel, key, focus and drag-and-drop
// events on those rows into property writes, and answers the selection queries "DragDrop",
// "Selection" and "Model" in its own properties.
//
// A class builds on this base by giving its `lister_traits` (model, listing, button state,
// "Option.LastListerPath" digit, timer memory) and binding, in its own constructor, the
// actions and events it has: the handlers here, or its own ones built from the protected
// steps below. A class whose selection update differs points `selection_update` at its own.
//
// The handlers are spread over topic files:
//   lister_control.cpp  "Engine", "Visible", "Fill", positions, "Goto", "NextSong", "Model",
//                       mouse, wheel, focus, timer and the shared steps
//   lister_keys.cpp     the key table of every lister class and its steps, and the keys of
//                       several rows
//   lister_drag.cpp     drag, drop, "DragDrop", "Selection"
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/control.h"
#include "models/model.h"

namespace orvix {

class ListView;

// The kinds of key handling: the family's (the folder listers and the current playlist), the
// playlist files', the scripted rows'.
enum class lister_keyboard { family, playlist, scripted };

// What tells the lister classes apart.
struct lister_traits {
    // The class's model, made at "Engine" = "new".
    std::unique_ptr<orvix::model> (*make_model)();
    // "Fill": lists the folder (or drive) of the path in the model; null: "Fill" lists nothing.
    void (*fill)(orvix::model& m, const std::string& path);
    // "Visible" = "reload.0": lists the model's folder again; null: nothing is re-read.
    void (*refill)(orvix::model& m);
    // "Visible" = "enable": the "State" given to "B_MusicFiles"; null: no such branch.
    const char* button_state;
    // "Fill": the digit before the path in "Option.LastListerPath" ("0", "1", "2").
    const char* last_path_digit;
    // The playing song the class's timer saw last (one text per class); null: no timer.
    std::string* timer_song;
    // The class's column of the key table (lister_keys.cpp).
    lister_keyboard keyboard;
};

class lister_control : public control {
public:
    ~lister_control() override;

    // --- actions ---------------------------------------------------------------------------
    bool Engine(const std::string& property, const std::string& value);
    bool Visible(const std::string& property, const std::string& value);
    bool Fill(const std::string& property, const std::string& value);
    bool SavePosition(const std::string& property, const std::string& value);
    bool LoadPosition(const std::string& property, const std::string& value);
    bool Goto(const std::string& property, const std::string& value);
    bool NextSong(const std::string& property, const std::string& value);
    bool Model(const std::string& property, const std::string& value);
    bool DragDrop(const std::string& property, const std::string& value);
    bool Selection(const std::string& property, const std::string& value);

    // --- events ----------------------------------------------------------------------------
    bool on_mousedown(base::event& e);
    bool on_mousewheel(base::event& e);
    bool on_fokus(base::event& e);
    bool on_command(base::event& e);
    // The tick acts only on a change of the playing song, which is made elsewhere first.
    bool wants_ticks() const;
    bool on_keydown(base::event& e);
    bool on_drag(base::event& e);
    bool on_drop(base::event& e);

    // --- the selection update --------------------------------------------------------------
    // The family's update after a double-click or a key move: `announce_selection`, then
    // attach and redraw.
    void selection_changed();
    // Cursor to the ListView's "Selected", its "Name" sent to the address in "Update", "AtEnd"
    // set. False (nothing done) when "Selected" is empty.
    bool announce_selection();
    // Runs the class's selection update.
    void run_selection_update() { (this->*selection_update)(); }

    // --- the record ------------------------------------------------------------------------
    std::string view_typ;
    std::string view_name;
    ListView* view = nullptr;                  // not owned
    std::unique_ptr<orvix::model> list_model;  // owned
    std::string saved_key;                     // remembered by "SavePosition"
    std::int32_t saved_occurrence = 0;         // earlier entries with a matching value
    // The selected top entry that "SavePosition" passed over, as it may go away; when it
    // is still right above the remembered one, "LoadPosition" keeps it at the top.
    std::string passed_top_key;
    const lister_traits& traits;
    void (lister_control::*selection_update)() = &lister_control::selection_changed;
    // Where a class tells someone else of a row the keys chose (property, row in decimal);
    // null: nobody is told.
    void (lister_control::*row_report)(const std::string& property, const std::string& row) = nullptr;

protected:
    explicit lister_control(const lister_traits& traits);

    // True once "Engine" = "new" made the model and found the ListView.
    bool ready() const { return view && list_model; }
    // True when the window point lies on the ListView's rows.
    bool over_view(std::int32_t px, std::int32_t py);

    // --- ListView ---
    // Hands the model to the ListView again (it draws through this pointer).
    void attach();
    // "Visible" = "screenupdate" on the ListView: draw and copy to the screen.
    void redraw();
    // "Xstart" and "Ystart" back to 0.
    void reset_scroll();
    // A number of the ListView ("Ystart", "Yend", "Ytotal"); empty or no number reads 0.
    std::int32_t view_number(const char* property) const;
    void set_view_number(const char* property, std::int32_t value);
    std::string view_selected() const;
    std::string view_action() const;

    // --- shared steps ---
    // Binds the folder listers' actions and the seven events to the handlers here.
    void bind_family();
    // Runs the handler this class binds to the property directly: nothing is stored and no
    // trigger fires. False when nothing is bound.
    bool run_action(const std::string& property, const std::string& value);
    // A property write to "PC_PlayerCommand".
    void send_player(const std::string& property, const std::string& value);
    // The twelve "Visible" writes of "Fill": this class's four controls "enable", the
    // other folder listers' four "disable".
    void show_own_group();
    // "Visible" = "reload.0": list again, keeping the top entry of the view in place.
    void reload_in_place();
    // The same without the closing redraw.
    void relist_in_place();
    // "Fill" up to the closing write: lists the path, shows this class's controls and
    // remembers the path in "Option.LastListerPath". False (nothing done) when not ready.
    bool fill_list(const std::string& path);
    // A press: on the rows, the ListView turns it into a selection and "Status" becomes
    // "changed". False (nothing done) off the rows.
    bool select_by_press(base::event& e);
    // A focus change: the model learns whether the list has the focus. True when the
    // highlight must be redrawn (a click or "SetFokus" redraws by itself).
    bool take_focus(base::event& e);
    // A single click: the cursor goes to the ListView's "Selected" and the list redraws.
    // The selected row's text; empty (nothing done) when nothing is selected.
    std::string show_selected_row();
    // The wheel's scroll: up (delta > 0) or down by `step` rows, then a redraw.
    void scroll_rows(std::int32_t delta, std::int32_t step);
    // The start of a drag on the selected row: the record names this control, the row and
    // the entry's icon ("BM_MULTI" for several rows when `multi_icon`). False (nothing done)
    // when the point is off the rows or nothing is selected.
    bool offer_drag(base::event& e, bool multi_icon);
    // A drop record of this lister's own press that never became a drag: the press was a
    // click, whose release may choose one row of several. False for any other record.
    bool click_released(base::event& e);
    // The selection becomes the one row; the cursor goes to it.
    void select_only(std::int32_t row);
    // The answer to a "DragDrop" query ("Count", "SelectionNr.k", "Property.k").
    std::string selection_answer(const std::string& query, bool with_selection_nr = true);
    // The answer to a "Model" query ("Count", "Property.index").
    std::string model_answer(const std::string& query);
    // True when an entry's value matches the remembered one (equal, or a leading part).
    bool matches_saved(const std::string& value) const;

    // --- key steps (lister_keys.cpp) ---
    // One cell of the key table: what a key does in one kind of lister.
    using key_step = void (lister_control::*)(const base::keydownevent& key);
    // Where a move by Right (next) or Left (previous) lands; `row` is -1 when the rules
    // stop. `ys` is "Ystart" after the move's scroll, `yt` "Ytotal".
    struct row_move {
        std::int32_t row = -1;
        std::int32_t ys = 0;
        std::int32_t yt = 0;
    };
    row_move next_row();
    row_move previous_row();
    // The next (`forward`) or previous row marked by `mark_row` where the rules allow a move.
    row_move move_row(bool forward);
    // The selection becomes the row, the ListView's "Selected" names it, the cursor goes to it.
    void mark_row(std::int32_t row);
    // The cell of the key table for a key; null when the key does nothing in that kind.
    static key_step key_step_for(std::int32_t code, lister_keyboard keyboard);
    // F5: the own "Visible" handler run with "reload.0", or with "reload" for scripted rows.
    void reload_in_place_key(const base::keydownevent& key);
    void rebuild_from_script_key(const base::keydownevent& key);
    // Home: to row 0 and the selection update; `go_top` without the update.
    void go_home(const base::keydownevent& key);
    void go_top(const base::keydownevent& key);
    // Page Up, Page Down: the view moves by one row, the selection stays.
    void scroll_up_one(const base::keydownevent& key);
    void scroll_down_one(const base::keydownevent& key);
    // Space: "Play" (with Shift, or while nothing plays) or "Stop", then the selection update.
    void play_or_stop(const base::keydownevent& key);
    // Delete, Insert, F2: the selection handed to the player command by the lister's name.
    void send_delete(const base::keydownevent& key);
    void send_add_to_list(const base::keydownevent& key);
    void send_rename(const base::keydownevent& key);
    // Apps: the context menu at the selected row, or the close request to an open popup.
    void open_menu(const base::keydownevent& key);
    // Up, Down: the player script chooses the previous or next song.
    void ask_previous_song(const base::keydownevent& key);
    void ask_next_song(const base::keydownevent& key);
    // Right, Left: the next or previous row and the selection update; Right sets "AtEnd".
    void select_next(const base::keydownevent& key);
    void select_previous(const base::keydownevent& key);
    // The same moves that only show the new row (no selection update, no "AtEnd").
    void show_next_row(const base::keydownevent& key);
    void show_previous_row(const base::keydownevent& key);
    // Scripted rows: Space reports the selected row; the moves redraw, report the new row and
    // set "AtEnd" (next) or "AtStart" (previous).
    void report_selected_row(const base::keydownevent& key);
    void report_next_row(const base::keydownevent& key);
    void report_previous_row(const base::keydownevent& key);
    // Runs `row_report` when the class has one.
    void report_row(const std::string& property, const std::string& row);

    // --- several rows (lister_keys.cpp), where the ListView takes them ("MultiSelection") ---
    bool multiple_rows() const;
    // Ctrl+A: every row selected; "Selected" names row 0 when it named no row.
    void select_all();
    // Shift with Right (`forward`) or Left: the range from "Selected" grows or shrinks by a
    // row at its moving end, which the view follows. False when nothing changed.
    bool extend_by_key(bool forward);
    // A double-click plays its own row: a selection of several rows gives way to it, as the
    // player plays the first selected row.
    void choose_action_row(const std::string& action);
    // The moving end of a Shift+key range and the "Selected" row it started from.
    std::int32_t range_end = -1;
    std::int32_t range_anchor = -1;
};

}  // namespace orvix
