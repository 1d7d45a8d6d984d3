#pragma once
// What a list or a tree view sets up anew when it is made: scrolling back at the top left,
// the background tile cut from its Background picture, the row font its Font names and the
// places of its scroll bars.
#include <memory>

#include "gfx/bitmap.h"
#include "gfx/font.h"

namespace orvix {

class control;

// Xstart, Xend, Ystart and Yend at 0, Xtotal and Ytotal at 1.
void reset_view_scrolling(control& view);
// Cuts the tile (PatternX x PatternY) out of the Bitmap that "Background" names; without one
// the tile is empty, with one whose File is missing it has the pattern's size and no pixels.
void cut_view_background(const control& view, bitmap& tile);
// Font.Name (Arial) at Font.Size (16), made.
std::unique_ptr<font> make_view_font(const control& view);
// Writes the database entries of the bars that Scroller.Vertical and Scroller.Horizontal
// name, right of and below the view; a bar reads its entry when it is made and attaches.
void place_view_scroll_bars(const control& view);

}  // namespace orvix
