#include "framework/control_drawing.h"

#include "framework/framework_links.h"
#include "graphics/bitmap.h"
#include "graphics/gc.h"

namespace orvix {

namespace {

// The rectangle is copied out, halved channel by channel and pasted back, so the part of it
// outside the back buffer is never touched.
void dim_rect(gc& window, int x, int y, int w, int h, bool to_screen) {
    if (w <= 0 || h <= 0 || window.back_buffer.empty()) return;
    bitmap part;
    part.create(w, h);
    part.copy_rect(window.back_buffer, 0, 0, w, h, x, y);
    part.scale_channels(0, 0, w, h, 0.5f, 0.5f, 0.5f);
    window.back_buffer.paste(part, x, y);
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
