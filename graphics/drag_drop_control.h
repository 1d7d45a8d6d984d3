#pragma once
// The control class "DragDrop": drag and drop between the controls of one window. A skin lays
// one over the whole window. A mouse down asks the window's "Drag" subscribers whether one of
// them wants to be dragged; while the drag runs a translucent icon follows the pointer and
// every move sends a drag-over record to the "Drop" subscribers; the mouse up sends the drop.
// Sources and targets never see each other: these two records and the DragDrop control's
// properties ("Source...", "Target...") are the whole protocol. Main thread only.
#include <cstdint>
#include <string>

#include "framework/control.h"
#include "gfx/bitmap.h"
#include "gfx/sprite.h"

namespace orvix {

// How far the pointer goes, in pixels either way, before a press becomes a drag: a click
// whose hand shakes a little never moves anything.
inline constexpr int drag_threshold = 4;

// The drag request of a mouse down, stamped as base::dragevent. A source under the pointer
// fills in its Typ, Name, what it drags and the icon: "bitmap" (with the two pictures, which
// must outlive the drag) or the Name of a Bitmap control whose picture is the icon. An empty
// icon means nothing to drag. The DragDrop control is the only builder of these records, so
// a "Drag" handler may take its record as one.
struct drag_request : base::dragevent {
    std::string dragdrop_name;
    std::string source_typ;
    std::string source_name;
    std::string source_what;
    std::string icon;
    bitmap* icon_bitmap = nullptr;
    bitmap* mask_bitmap = nullptr;
};

// The drag-over and drop record, stamped as base::dropevent. Targets read the flags and the
// point, and write typ, name, what and command (base::dropevent). The DragDrop control is its
// only builder, so a "Drop" handler may take its record as one.
struct drop_request : base::dropevent {
    std::string dragdrop_name;
    bool reserved = false;
    bool dragging = false;     // a drag-over record
    bool moved = false;        // the pointer went past the drag threshold in this drag
    bool first_over = false;   // the first drag-over record of the drag
    bool over = false;         // a drag-over record
    bool dropped = false;      // the drop
    bool icon_shown = false;
    bool second_pass = false;
    bool pass_again = false;
    std::string spare;
};

class DragDrop : public control {
public:
    DragDrop();

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool HideIcon(const std::string& property, const std::string& value);
    bool RefreshIcon(const std::string& property, const std::string& value);
    bool ShowIcon(const std::string& property, const std::string& value);
    bool UpdateIcon(const std::string& property, const std::string& value);
    bool ScreenUpdateIcon(const std::string& property, const std::string& value);

    // Events.
    bool on_mousemove(base::event& e);
    bool on_mouseup(base::event& e);
    bool on_mousedown(base::event& e);

    // Whether the system window under the pointer is this control's own window.
    bool pointer_over_own_window();

    bitmap icon_image;
    bitmap mask_image;
    sprite icon_sprite;
    bool drag_active = false;
    std::int32_t last_icon_x = 0, last_icon_y = 0;
    std::int32_t icon_width = 0, icon_height = 0;
    std::int32_t icon_x = 0, icon_y = 0;
    std::int32_t hotspot_x = -1, hotspot_y = -1;
    drop_request over_event;
    bool icon_shown = true;
    bool first_move_pending = false;
    // Where the press was; the drag shows and is offered to targets only past the threshold.
    std::int32_t press_x = 0, press_y = 0;
    bool past_threshold = false;
    std::int32_t alpha = 50;

private:
    // Where the icon goes for a pointer at (px, py): the hot spot, or the icon's centre.
    void icon_place(int px, int py, int& ix, int& iy) const;
    bool start_drag(drag_request& request);
    void take_icon(const drag_request& request);
    void take_mask(const drag_request& request);
    // Ends the drag: capture released, background back, the icon's place copied out.
    void end_drag();
    void redraw_icon(bool to_screen);
    void finish_drop(drop_request& drop);
    // A press released without a drag: only its source hears of it, by a drop record that
    // did not move, so that it can treat the press as the click it was.
    void tell_source_of_click(drop_request& drop);
};

}  // namespace orvix
