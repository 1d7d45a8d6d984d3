#pragma once
// One visualisation picture: a field of brightness levels that moves and fades a little with
// every frame, with the newest sound drawn on top in the brightest level; shown through a
// colour table, over an optional background.
#include <cstdint>
#include <vector>

#include "animation/color_table.h"
#include "animation/picture_file.h"
#include "animation/sound_block.h"

namespace animation {

constexpr int style_count = 5;
constexpr int motion_count = 11;

struct look {
    int style = 1;
    int motion = 0;
    int pace = 50;
    int fade = 30;
    bool stereo = false;
};

// Pixels the visualisation is laid over; `blend` (grey levels, may be empty) says how much
// of the visualisation covers each pixel.
struct backdrop {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    const picture* blend = nullptr;
};

class visualisation {
public:
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // One frame: motion and fade of the field, then the sound drawn in.
    void step(const look& l, const sound_block& sound);
    // Lays a picture into the middle of the field.
    void stamp(const picture& p);
    void clear();

    // The picture as 24-bit rows padded to 4 bytes, top row first.
    void compose(const palette& colors, const backdrop& under, std::vector<std::uint8_t>& out) const;

    std::uint8_t level(int x, int y) const { return field_[static_cast<std::size_t>(y) * width_ + x]; }

private:
    void move(const look& l);
    void fade(int amount);
    void draw_sound(const look& l, const sound_block& sound);
    void draw_wave(const std::vector<std::int16_t>& samples, int top, int bottom);
    void draw_spectrum(const std::vector<std::int16_t>& samples, int style, int top, int bottom);
    void vertical(int x, int y0, int y1);

    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> field_, scratch_;
};

// Peak level of a channel, 0..100.
int peak_level(const std::vector<std::int16_t>& samples);

// Magnitudes of the lower half of a power-of-two spectrum of the samples (a Hann window).
std::vector<float> spectrum(const std::vector<std::int16_t>& samples, int size);

}  // namespace animation
