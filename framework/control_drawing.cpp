#include "framework/control_drawing.h"

#include "framework/framework_links.h"
#include "gfx/bitmap.h"
#include "gfx/gc.h"

namespace orvix {

namespace {

// Halves every channel; scale_channels clips to the back buffer, so the part of the
// rectangle outside it is never touched.
void dim_rect(gc& window, int x, int y, int w, int h, bool to_screen) {
    window.back_buffer.scale_channels(x, y, w, h, 0.5f, 0.5f, 0.5f);
    if (to_screen) window.blit(x, y, w, h);
}

void invalidate_rect(gc& window, int x, int y, int w, int h) { window.invalidate_rect(x, y, w, h); }

}  // namespace

void install_control_drawing() {
    window_link& link = window_links();
    link.dim_rect = &dim_rect;
    link.invalidate_rect = &invalidate_rect;
}

}  // namespace orvix
