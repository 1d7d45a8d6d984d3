#include <cmath>
#include <cstdlib>
#include <string>

#include "playback/spline_slider_control.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

// The first byte sets the number of points (as a skin's "Slider" list would), the rest is the
// curve text as "Set" receives it.
void check_curve_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    spline_state& s = shared_spline_state();
    s = spline_state{};
    constexpr float untouched = 7.25f;
    s.points.fill(untouched);
    SplineSlider slider;
    slider.count = data[0] % (spline_state::max_points + 1);
    slider.parse_curve(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    // Only the counted points change, and only to finite values.
    for (int i = 0; i < spline_state::max_points; ++i)
        if (!std::isfinite(s.points[i]) || (i >= slider.count && s.points[i] != untouched)) std::abort();
    // The reported text reads back as itself.
    const std::string text = slider.format_curve();
    slider.parse_curve(text);
    if (slider.format_curve() != text) std::abort();

    // Whatever the values, the picture stays inside the work picture.
    s.x0 = s.y0 = 0;
    s.w = 60, s.h = 40, s.fx = s.fy = 5, s.iw = 50, s.ih = 30;
    s.selected = slider.count > 0 ? data[0] % slider.count : -1;
    bitmap work;
    work.create(2 * s.w, 2 * s.h);
    bitmap back;
    back.create(s.w, s.h);
    SplineSlider::fill_background(work);
    SplineSlider::draw_grid(work, s);
    SplineSlider::sample_curve(s, s.points);
    SplineSlider::draw_ribbon(work, s, 0, s.n - 1);
    SplineSlider::copy_downsampled(work, back, s, 0, s.n - 1);
}

}  // namespace orvix::test
