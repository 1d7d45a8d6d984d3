/*
 * Keeps the pixels under a picture so that it can be drawn, moved and removed without redrawing
 * the surface. attach fixes the target and the picture's size, and save_under sizes the saved
 * buffer and records the first place. move_to and hide put the saved pixels back at the recorded
 * place before anything else.
 */
#include "gfx/sprite.h"

namespace orvix {

void sprite::attach(bitmap& target, bitmap& picture) {
    target_ = &target;
    picture_ = &picture;
    width_ = picture.width();
    height_ = picture.height();
}

void sprite::save_under(int x, int y) {
    saved_.create(width_, height_);
    x_ = x;
    y_ = y;
    resave();
}

void sprite::move_to(int x, int y, int alpha) {
    if (!target_ || !picture_) return;
    // The old place is put back first, so that the save at the new place cannot pick up the
    // picture itself where the two places overlap.
    restore();
    saved_.copy_rect(*target_, 0, 0, width_, height_, x, y);
    if (mask_)
        target_->blend_masked(*picture_, *mask_, x, y);
    else
        target_->blend_alpha(*picture_, alpha, x, y);
    x_ = x;
    y_ = y;
}

void sprite::resave() {
    if (target_) saved_.copy_rect(*target_, 0, 0, width_, height_, x_, y_);
}

void sprite::restore() {
    if (target_) target_->copy_rect(saved_, x_, y_, width_, height_, 0, 0);
}

void sprite::get_rect(int& x, int& y, int& width, int& height) const {
    x = x_;
    y = y_;
    width = width_;
    height = height_;
}

void sprite::hide() {
    mask_ = nullptr;
    restore();
    saved_.release();
}

}  // namespace orvix
