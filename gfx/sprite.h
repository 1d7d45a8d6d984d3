#pragma once
// A picture floating over a surface: it saves the pixels it covers, draws itself blended
// and puts the saved pixels back when it moves or disappears. Main thread only.
#include "gfx/bitmap.h"

namespace orvix {

class sprite {
public:
    void attach(bitmap& target, bitmap& picture);
    void set_mask(bitmap* mask) { mask_ = mask; }
    void save_under(int x, int y);
    // Restores the old place, saves under the new one and draws there; with a mask the
    // alpha has no effect, else only its low byte counts.
    void move_to(int x, int y, int alpha);
    void resave();
    void restore();
    void get_rect(int& x, int& y, int& width, int& height) const;
    // Clears the mask and puts the saved pixels back; a second hide puts nothing back.
    void hide();

protected:
    bitmap* picture_ = nullptr;  // not owned
    bitmap* target_ = nullptr;   // not owned
    bitmap* mask_ = nullptr;     // not owned
    bitmap saved_;
    int x_ = 0, y_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace orvix
