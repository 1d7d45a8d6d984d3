#pragma once
// The control class "SplineSlider": the equalizer curve. Ten points spread evenly over a plot
// area carry values from 0 (bottom) to 1 (top); a smooth curve runs through them, drawn as a
// shaded ribbon at twice the control's resolution and averaged down into the window's back
// buffer, which gives the anti-aliasing. The mouse drags the points; while it does, the curve
// is reported as text to the addresses in "Update", "SliderUpdate" and "Function". A curve
// written with "Set" is shown at once or reached in a short eased animation on the window's
// timer.
//
// The geometry and the curve live in one module-wide `spline_state`: the program uses one
// spline slider at a time. Main thread only.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "framework/control.h"
#include "gfx/bitmap.h"

namespace orvix {

struct spline_state {
    static constexpr int max_points = 50;

    int n = 10;           // points drawn and edited
    int half_width = 6;   // of the ribbon, in work-picture pixels
    bool full_copy = true;
    std::array<float, max_points> points{};
    std::array<float, max_points> previous{};
    std::array<float, max_points> start{};
    std::vector<float> samples;  // 26 per plot pixel, sized from the plot
    int x0 = 0, y0 = 0, w = 100, h = 100;
    int fx = 20, fy = 20;
    int iw = 60, ih = 60;
    float value_span = 0.8f;
    int selected = -1;
    int drag_index = 0;
    float drag_value = 0;
    int last_x = 0, last_y = 0;
    bool solo = false;
    bool in_step = false;
    int step_counter = 0;
};

// The one state of every spline slider of the process.
spline_state& shared_spline_state();

class SplineSlider : public control {
public:
    SplineSlider();

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool Set(const std::string& property, const std::string& value);
    bool SetAnimate(const std::string& property, const std::string& value);

    // Events.
    bool on_mousedown(base::event& e);
    bool on_mouseup(base::event& e);
    bool on_mousemove(base::event& e);
    bool on_command(base::event& e);
    bool on_resize(base::event& e);
    // Ticks step an animation that no drag holds.
    bool wants_ticks() const { return animating && !dragging; }

    // The points as curve text: `count` values joined by ",".
    std::string format_curve() const;
    // Reads a curve text into the points (see Set); items that are no number are skipped.
    void parse_curve(const std::string& text);

    // Full redraw of the current points into the back buffer (nothing while dragging or
    // animating).
    void redraw();
    void animation_step();

    bitmap work_picture;
    bool dragging = false;
    bool animate = false;
    bool animating = false;
    int frame_x = 20, frame_y = 20;
    int animation_steps = -1;
    int stride = 0;
    int count = 0;

private:
    // Geometry from the control's place and the margins.
    void lay_out_geometry();
    // The window's back buffer (null without a window); also notes its row width.
    bitmap* note_back_buffer();
    void show_on_screen();
    void report(const std::string& property, const std::string& value);
    void report_drag();
    // Renders `values` for the points first..last (limited to the points) into the back buffer.
    void render(const std::array<float, spline_state::max_points>& values, int first, int last);

public:
    // Drawing steps (spline_slider_drawing.cpp), in work-picture pixels: twice the control's.
    using curve_values = std::array<float, spline_state::max_points>;
    static void sample_curve(spline_state& s, const curve_values& values);
    static void fill_background(bitmap& work);
    static void draw_grid(bitmap& work, const spline_state& s);
    // An anti-aliased line in 16.16 fixed point, shaded from the ribbon's centre colour in the
    // middle to its edge colour at both ends; `brightness` 0..255 lightens it.
    static void draw_line(bitmap& work, int x0, int y0, int x1, int y1, int brightness);
    static void draw_ribbon(bitmap& work, const spline_state& s, int first, int last);
    // Averages 2 x 2 work pixels into the back buffer at the control's place.
    static void copy_downsampled(const bitmap& work, bitmap& back, const spline_state& s, int first, int last);

    // Pointer mapping, in window pixels.
    static void clamp_pointer(const spline_state& s, int& x, int& y);
    // The point under x, limited to the points (a pointer over a side margin takes the end point).
    static int point_index(const spline_state& s, int x);
    static void set_point_from_y(spline_state& s, int index, int y);
};

// Curve item text: general format, six significant digits ("0.5", "1", "1e-05").
std::string curve_number(float value);
// The single-precision decimal number at the start of a curve item (what follows it is
// ignored); none when the item does not begin with a finite number.
std::optional<float> curve_item_number(const std::string& item);

}  // namespace orvix
