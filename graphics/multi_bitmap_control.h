#pragma once
// The control class "MultiBitmap": one frame out of a strip of equally tall frames, the
// frame standing for a number, its value. Skins use it for animations that other controls
// step through and, with "Style" = "Slider", for sliders that the user drags, clicks or
// turns with the wheel (the song position "MBM_POSITION", the volume "MBM_Volume"). Every
// draw publishes the value in "Value"; it goes to the addresses in "Seek", "Update",
// "CenterUpdate" and "Function". Main thread only.
#include <cstdint>
#include <string>

#include "framework/control.h"
#include "gfx/bitmap.h"

namespace orvix {

class MultiBitmap : public control {
public:
    MultiBitmap();

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool StepTo(const std::string& property, const std::string& value);
    bool Prev(const std::string& property, const std::string& value);
    bool Next(const std::string& property, const std::string& value);
    bool Rewind(const std::string& property, const std::string& value);
    bool Range(const std::string& property, const std::string& value);
    bool Add(const std::string& property, const std::string& value);
    bool Start(const std::string& property, const std::string& value);
    bool End(const std::string& property, const std::string& value);

    // Events.
    bool on_mouseup(base::event& e);
    bool on_mousedown(base::event& e);
    bool on_mousemove(base::event& e);
    bool on_resize(base::event& e);
    bool on_mousewheel(base::event& e);

    void set_range(std::int32_t r);
    // The frame under a point relative to the control (not clamped).
    std::int32_t frame_at(std::int32_t px, std::int32_t py) const;
    // The position into [0, last frame]; an empty strip gives 0.
    void clamp();
    // Builds the current frame, publishes "Value" and pastes it into the back buffer.
    void draw();
    // The value of the current frame, "Reverse" applied.
    std::int32_t value_of_frame_shown() const;

    // Value and frame through the step, truncating toward zero.
    std::int32_t frame_of(double v) const;
    std::int32_t value_of(std::int32_t frame) const;

    bitmap strip;
    bitmap frame_surface;
    bitmap map;
    bool dragging = false;
    std::int32_t start_frame = 0;
    std::int32_t position = 0;
    std::int32_t last_frame = 0;
    std::int32_t range = 100;
    std::int32_t centre_frame = 0;
    std::int32_t frame_height = 0;
    bool wrap_at_start = false;
    bool wrap_at_end = false;
    float step = 1.0f;
    std::int32_t frame_count = 0;
    bool interactive = false;
    bool linear = false;
    std::int32_t value = 0;
    std::int32_t accumulated = 0;
    std::int32_t drawn_frame = -1;  // the frame last pasted into the window, -1 for none
    char orientation = 'v';
    bool reverse = false;

private:
    // "StepTo", "Next" and "Prev" on the position slider wait while the user holds it.
    bool refused() const;
    bool step_by(const std::string& value, int direction);
    // The slider moves to the frame (kept in range) and shows it.
    void move_to(std::int32_t frame);
    // "Seek" and "Update" sent; meanwhile the player's timer leaves the position slider alone.
    void send_position();
    void send_value(const std::string& address_property);
};

}  // namespace orvix
