#pragma once
// The control class "ListView": draws the rows of a model into its rectangle of the window,
// one row per entry with its icon (two in trees), indented by the entry's level, and its
// text; selected rows brightened, the playing song's row in a colour of its own. It keeps
// its scroll position and extents as text properties ("Xstart", "Ystart", "Xend", "Yend",
// "Xtotal", "Ytotal", "Ysize") that its scroll bars read and write.
//
// It has no mouse or key handler of its own: the owning lister, tree or popup writes
// `model`, asks for draws, forwards its mouse-downs to `mouse_select` and reads back
// "Selected", "Action", "TreeNodeAction" and "MultiSelected". The model is never owned.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/control.h"
#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "models/model.h"

namespace orvix {

class Bitmap;

class ListView : public control {
public:
    ListView();
    ~ListView() override;

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);

    // Events.
    bool on_resize(base::event& e);

    // Draws every shown row into the window's back buffer (not onto the screen).
    void draw();
    // Redraws row r (Ystart <= r < Yend) in place and copies it into the back buffer; the
    // rectangle to blit comes back in out_x .. out_h. Returns the row's text width + 4.
    std::int32_t draw_row(std::int32_t r, bool highlight, std::int32_t& out_x, std::int32_t& out_y,
                          std::int32_t& out_w, std::int32_t& out_h);
    // The size that shows every entry without scrolling.
    void measure(std::int32_t& out_width, std::int32_t& out_height);
    // "Xstart" and "Ystart" back to 0.
    void reset_scroll();

    // The ListView that `owner`'s "View" names ("Typ.Name", split into `typ` and `name`), set to
    // draw `rows` into the owner's "Window"; the owner takes the view's place and size. Null
    // when that control is missing or no ListView: nothing else is done then.
    static ListView* serve(control& owner, orvix::model* rows, std::string& typ, std::string& name);

    // Mouse selection: turns a click into a change of the model's selection and into the
    // properties "Selected", "Action", "TreeNodeAction" and "MultiSelected". False only
    // when the view has no row height.
    bool mouse_select(base::event& e);
    // The release of a plain press on a row of a several-row selection, without a drag: that
    // row alone becomes the selection. False when the last press was no such press.
    bool choose_pressed_row();
    // The entry index of the row under a window point (boundary 0), or of the row boundary
    // nearest to it (boundary 1). Not limited to the entries that exist.
    std::int32_t row_at(std::int32_t px, std::int32_t py, std::int32_t boundary);

    bitmap tile;
    bitmap surface;
    std::int32_t row_height = -1;
    std::int32_t row_gap = 2;
    std::unique_ptr<font> row_font;
    orvix::model* model = nullptr;
    std::uint32_t text_color = 0;
    // The row of the last press that kept a several-row selection, or -1.
    std::int32_t pressed_in_selection = -1;

private:
    // What a row draws: the icon width and whether it is a tree row (two icons).
    struct row_kind {
        int icon_width = 0;
        bool tree = false;
        int icons_width() const { return tree ? 2 * icon_width : icon_width; }
    };
    struct playing_row;

    row_kind kind_of_current_entry();
    // Draws the icons of the model's current entry at (indent, y) into `surface`.
    void draw_icons(const row_kind& kind, int indent, int y);
    // The rectangle of a row at surface y, brightened.
    void brighten_row(int indent, int y, int xs);
    playing_row prepare_playing_row();
    // Draw, then copy to the screen and pass "screenupdate" on to the attached controls.
    void redraw_on_screen();
};

// The Bitmap control named `icon` with its picture built (the icons of rows); null when the
// name is empty or names no Bitmap control.
Bitmap* icon_control(const std::string& icon);

}  // namespace orvix
