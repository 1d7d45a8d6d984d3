#pragma once
// The tree controls "ArchivTree", "PlaylistTree" and "ExplorerTree": a folder tree beside a
// lister. A tree draws nothing itself: it owns its model, lends it to the ListView named by
// its "View" property, which draws the rows, and tells its lister which folder to show by
// writing the lister's "Fill" with a path. Other controls ask it about its entries through
// "DragDrop", "Selection" and "Model".
//
// The three classes share this one implementation; `tree_traits` holds what tells them
// apart. The handlers are spread over topic files:
//   tree_control.cpp          "Engine", "Visible", "Browse", "Goto" and the shared steps
//   tree_control_answers.cpp  "DragDrop", "Selection", "Model"
//   tree_control_events.cpp   mouse down, focus, wheel
//   tree_control_keys.cpp     key down
//   tree_control_drag.cpp     drag, drop, the playlist tree's auto-scroll
//   tree_control_pictures.cpp dropped pictures, the cover quick tip, CD change
//   tree_classes.cpp          the three classes' bindings and registration
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/control.h"
#include "gfx/drop_marker.h"
#include "models/model.h"

namespace orvix {

class ListView;
class folder_tree_model;
class archiv_model;
class explorer_model;

enum class tree_model_kind { archiv, playlist, explorer };

// What tells the three tree classes apart.
struct tree_traits {
    tree_model_kind kind;
    const char* lister_typ;
    const char* lister_name;
    bool handles_activate;        // "Visible" = "activate" fills the lister
    bool browse_takes_folder;     // "Browse" shows the value's folder
    bool goto_falls_back;         // "Goto" without a match selects and fills entry 0
    bool opening_fills_lister;    // opening a folder by click fills the lister
    bool keeps_lister_index;      // remembers which entry the lister shows (CD change)
    bool delete_key;              // Del sends "Delete"
};

class tree_control : public control {
public:
    // Actions.
    bool Engine(const std::string& property, const std::string& value);
    bool Visible(const std::string& property, const std::string& value);
    bool Browse(const std::string& property, const std::string& value);
    bool Goto(const std::string& property, const std::string& value);
    bool DragDrop(const std::string& property, const std::string& value);
    bool Selection(const std::string& property, const std::string& value);
    bool Model(const std::string& property, const std::string& value);

    // Events shared by the three classes.
    bool on_mousedown(base::event& e);
    bool on_fokus(base::event& e);
    bool on_mousewheel(base::event& e);
    bool on_keydown(base::event& e);
    bool on_drag(base::event& e);

    // The members every tree has, in this order.
    ListView* view = nullptr;
    std::unique_ptr<orvix::model> model;
    std::string view_typ;
    std::string view_name;
    std::string lister_index;  // ExplorerTree: the entry the lister was last told to show
    orvix::drop_marker drop_marker;
    bool drag_scroll = false;
    std::int32_t drag_x = 0, drag_y = 0;  // PlaylistTree: the last drop position
    std::int32_t hover_row = -1;          // ArchivTree: the row highlighted during a drag

    const tree_traits& traits;

protected:
    explicit tree_control(const tree_traits& traits);

    // True once "Engine" = "new" found a list view and made the model.
    bool ready() const { return view && model; }
    // The path the lister is given for the entry at an index text; "" for no entry.
    std::string entry_path(const std::string& index_text);
    std::string entry_path(std::int32_t index) { return entry_path(std::to_string(index)); }
    void fill_lister(const std::string& path);
    // Reads the model again: the class's re-read operation.
    void reread();
    // Reads the model again keeping open folders open.
    void reload_open(const std::string& index_text);
    void expand(const std::string& what);
    void collapse(const std::string& what);
    // Hands the model to the list view again.
    void reattach();
    // The list view draws and copies its rows to the screen.
    void redraw();
    // A stored number of the list view; empty or not a number reads 0.
    std::int32_t view_number(const char* property) const;
    std::string view_selected() const;
    // A plain left click at a point, handed to the list view's mouse selection.
    void synthetic_click(std::int32_t x, std::int32_t y);
    // The key moves' common end: select one entry, show it open, fill the lister.
    void select_entry(std::int32_t index);
    void move_down();
    void move_up();
    void open_menu();
    void send_command(const char* command);

    folder_tree_model* folders = nullptr;  // ArchivTree, PlaylistTree
    archiv_model* archive = nullptr;       // ArchivTree
    explorer_model* explorer = nullptr;    // ExplorerTree
};

class ArchivTree : public tree_control {
public:
    ArchivTree();
    bool QuickTipFunction(const std::string& property, const std::string& value);
    bool on_drop(base::event& e);
    bool on_dropextern(base::event& e);

private:
    // Redraws one row, highlighted or not; the rectangle to copy to the screen comes back.
    void draw_hover_row(std::int32_t row, bool highlight, std::int32_t rect[4]);
};

class PlaylistTree : public tree_control {
public:
    PlaylistTree();
    bool on_drop(base::event& e);
    bool on_command(base::event& e);
    // The tick scrolls only during a drag.
    bool wants_ticks() const { return drag_scroll; }
};

class ExplorerTree : public tree_control {
public:
    ExplorerTree();
    bool on_drop(base::event& e);
    bool on_command(base::event& e);

private:
    void invalidate_view();
};

// Copies a file into a folder; a name already taken there gives the copy a free name
// ("cover (2).jpg"). Shows the wait cursor while it works. False when nothing was copied.
bool copy_file_to_folder(const std::string& file, const std::string& folder);

}  // namespace orvix
