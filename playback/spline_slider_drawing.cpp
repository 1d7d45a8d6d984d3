// The spline slider's picture: curve sampling, the shaded ribbon, its anti-aliased lines, the
// grid, and the 2 x 2 averaging into the window's back buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "playback/spline_slider_control.h"

namespace orvix {

namespace {

// Blue, green, red, as the pixels hold them.
struct bgr {
    int b, g, r;
};
constexpr bgr background{198, 96, 0};
constexpr bgr grid{77, 0, 0};
constexpr bgr ribbon_centre{255, 255, 208};
constexpr bgr ribbon_edge{198, 96, 0};

// Samples per abscissa unit between two points, and the points' spacing in those units.
constexpr int point_spacing = 13;

struct pixel {
    int x = 0, y = 0;
    bool operator==(const pixel&) const = default;
};

// The nearest pixel of a work-picture coordinate. Curves far off the plot (values well outside
// 0..1 written by a skin or script) are held near the picture so lines stay short.
int to_pixel(double value, int limit) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(value + 0.5, -double(limit), double(limit)));
}

void put(bitmap& work, int x, int y, const bgr& c) {
    if (x < 0 || y < 0 || x >= work.width() || y >= work.height()) return;
    std::uint8_t* p = work.row(y) + 3 * x;
    p[0] = static_cast<std::uint8_t>(c.b);
    p[1] = static_cast<std::uint8_t>(c.g);
    p[2] = static_cast<std::uint8_t>(c.r);
}

// Old pixel weighted by `keep`, the colour by 65535 - keep, in 16-bit fixed point.
void blend(bitmap& work, int x, int y, const bgr& c, int keep) {
    if (x < 0 || y < 0 || x >= work.width() || y >= work.height()) return;
    std::uint8_t* p = work.row(y) + 3 * x;
    const int take = 65535 - keep;
    p[0] = static_cast<std::uint8_t>((p[0] * keep + c.b * take) >> 16);
    p[1] = static_cast<std::uint8_t>((p[1] * keep + c.g * take) >> 16);
    p[2] = static_cast<std::uint8_t>((p[2] * keep + c.r * take) >> 16);
}

int shade(int centre, int edge, int t, int brightness) {
    int c = centre - (((centre - edge) * t) >> 15);
    if (brightness > 0) c = std::min(255, c + c * brightness / 255);
    return c;
}

}  // namespace

void SplineSlider::sample_curve(spline_state& s, const curve_values& p) {
    const int n = std::min(s.n, spline_state::max_points);
    const int total = 2 * point_spacing * s.iw;
    s.samples.assign(static_cast<std::size_t>(std::max(total, 0)) + 1, 0.0f);
    if (total <= 0 || n < 2) return;
    // Slopes per abscissa unit: central differences inside, flat at both ends.
    auto slope = [&](int i) -> double {
        if (i == 0 || i == n - 1) return 0.0;
        return (double(p[i + 1]) - double(p[i - 1])) / (2.0 * point_spacing);
    };
    for (int i = 0; i + 1 < n; ++i) {
        const int c0 = i * total / (n - 1), c1 = (i + 1) * total / (n - 1);
        const int length = c1 - c0;
        const double p0 = p[i], p1 = p[i + 1];
        const double m0 = slope(i) * point_spacing, m1 = slope(i + 1) * point_spacing;
        for (int k = 0; k < length; ++k) {
            // Cubic Hermite segment over the interval, t from 0 to 1.
            const double t = (k * double(point_spacing) / length) / point_spacing;
            const double t2 = t * t, t3 = t2 * t;
            const double value = (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 +
                                 (t3 - t2) * m1;
            s.samples[static_cast<std::size_t>(c0) + static_cast<std::size_t>(k)] = static_cast<float>(value);
        }
    }
}

void SplineSlider::fill_background(bitmap& work) {
    work.fill(static_cast<std::uint8_t>(background.r), static_cast<std::uint8_t>(background.g),
              static_cast<std::uint8_t>(background.b));
}

void SplineSlider::draw_grid(bitmap& work, const spline_state& s) {
    const int n = s.n;
    if (n < 2) return;
    for (int i = 0; i < n; ++i) {
        const int u = 2 * s.fx + 2 * (i * (s.iw - 1) / (n - 1));
        for (int v = 2 * s.fy; v < 2 * s.fy + 2 * s.ih; ++v) {
            put(work, u, v, grid);
            put(work, u + 1, v, grid);
        }
    }
    const int v = 2 * s.fy + s.ih;
    for (int u = 2 * s.fx; u < 2 * s.fx + 2 * s.iw; ++u) {
        put(work, u, v, grid);
        put(work, u, v + 1, grid);
    }
}

void SplineSlider::draw_line(bitmap& work, int x0, int y0, int x1, int y1, int brightness) {
    // Walk the major axis from its smaller end; `a` is the major, `m` the minor coordinate.
    const bool x_major = std::abs(x1 - x0) > std::abs(y1 - y0);
    int a0 = x_major ? x0 : y0, m0 = x_major ? y0 : x0;
    int a1 = x_major ? x1 : y1, m1 = x_major ? y1 : x1;
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(m0, m1);
    }
    const int n = a1 - a0;
    const std::int64_t slope = n == 0 ? 0 : std::int64_t(m1 - m0) * 65536 / n;
    for (int k = 0; k <= n; ++k) {
        const std::int64_t fixed = std::int64_t(m0) * 65536 + k * slope;
        const int minor = static_cast<int>(fixed >> 16);
        const int frac = static_cast<int>(fixed & 65535);
        // A line of one pixel (both ends the same) takes the centre colour.
        const int t = n == 0 ? 0 : std::abs(static_cast<int>(std::int64_t(k) * 65536 / n) - 32767);
        const bgr c{shade(ribbon_centre.b, ribbon_edge.b, t, brightness),
                    shade(ribbon_centre.g, ribbon_edge.g, t, brightness),
                    shade(ribbon_centre.r, ribbon_edge.r, t, brightness)};
        // Two pixels across the line share the colour by the fraction.
        if (x_major) {
            blend(work, a0 + k, minor, c, frac);
            blend(work, a0 + k, minor + 1, c, 65535 - frac);
        } else {
            blend(work, minor, a0 + k, c, frac);
            blend(work, minor + 1, a0 + k, c, 65535 - frac);
        }
    }
}

void SplineSlider::draw_ribbon(bitmap& work, const spline_state& s, int first, int last) {
    const int n = s.n;
    const int total = 2 * point_spacing * s.iw;
    if (n < 2 || total < 3 || s.samples.size() < static_cast<std::size_t>(total)) return;
    const int reach = 2 * point_spacing * s.half_width;
    const int from = std::max(1, total * first / (n - 1) - reach);
    const int to = std::min(total - 1, total * last / (n - 1) + reach);
    const int limit = 4 * (work.width() + work.height()) + 64;
    const double step = 2.0 / point_spacing;
    bool drawn = false;
    pixel last1, last2;
    for (int j = from; j < to; ++j) {
        // Centre.
        const double value = s.samples[j];
        const double u = 2 * s.fx + j / double(point_spacing);
        const double v = 2 * s.fy + s.ih - (2 * value - 1) * s.value_span * s.ih;
        // Across the tangent over the neighbouring samples.
        const double d = -2 * s.value_span * s.ih * (double(s.samples[j + 1]) - double(s.samples[j - 1]));
        const double length = std::sqrt(d * d + step * step);
        const double ox = s.half_width * (-d / length), oy = s.half_width * (step / length);
        const pixel p1{to_pixel(u + ox, limit), to_pixel(v + oy, limit)};
        const pixel p2{to_pixel(u - ox, limit), to_pixel(v - oy, limit)};
        if (drawn && p1 == last1 && p2 == last2) continue;
        // Lighter around the point being dragged.
        int brightness = 0;
        if (s.selected >= 0) {
            const double distance = std::fabs(double(j) * (n - 1) / total - s.selected);
            brightness = static_cast<int>((0.5 - std::min(0.5, distance)) * 511);
        }
        // The diagonals close the gaps between neighbouring cross segments.
        if (!s.in_step && drawn) {
            if (!(p1 == last1)) draw_line(work, last1.x, last1.y, p2.x, p2.y, brightness);
            if (!(p2 == last2)) draw_line(work, p1.x, p1.y, last2.x, last2.y, brightness);
        }
        draw_line(work, p1.x, p1.y, p2.x, p2.y, brightness);
        last1 = p1;
        last2 = p2;
        drawn = true;
    }
}

void SplineSlider::copy_downsampled(const bitmap& work, bitmap& back, const spline_state& s, int first, int last) {
    int column = 0, columns = s.w, rows = s.h;
    if (!s.full_copy && s.n >= 2) {
        column = s.iw * first / (s.n - 1) + s.fx - 1;
        columns = s.iw * last / (s.n - 1) - column + s.fx + 1;
        rows = s.fy + s.ih + 5;
    }
    // Within the control, the work picture and the back buffer.
    const int c_from = std::max({column, 0, -s.x0});
    const int c_to = std::min({column + columns, s.w, work.width() / 2, back.width() - s.x0});
    const int r_from = std::max(0, -s.y0);
    const int r_to = std::min({rows, s.h, work.height() / 2, back.height() - s.y0});
    for (int r = r_from; r < r_to; ++r) {
        const std::uint8_t* top = work.row(2 * r);
        const std::uint8_t* bottom = work.row(2 * r + 1);
        std::uint8_t* out = back.row(s.y0 + r) + 3 * (s.x0 + c_from);
        for (int c = c_from; c < c_to; ++c, out += 3) {
            const std::uint8_t* a = top + 6 * c;
            const std::uint8_t* b = bottom + 6 * c;
            for (int channel = 0; channel < 3; ++channel)
                out[channel] = static_cast<std::uint8_t>((a[channel] + a[channel + 3] + b[channel] + b[channel + 3]) >> 2);
        }
    }
}

void SplineSlider::clamp_pointer(const spline_state& s, int& x, int& y) {
    x = std::clamp(x, s.x0, s.x0 + s.w - 1);
    const int top = static_cast<int>(s.y0 + 0.1 * s.h);
    const int bottom = static_cast<int>(s.y0 + 0.9 * s.h);
    y = std::clamp(y, top, std::max(top, bottom));
}

int SplineSlider::point_index(const spline_state& s, int x) {
    if (s.iw <= 0) return 0;
    const int index = static_cast<int>(std::trunc(double(x - s.fx - s.x0) * (s.n - 1) / s.iw + 0.5));
    return std::clamp(index, 0, s.n - 1);
}

void SplineSlider::set_point_from_y(spline_state& s, int index, int y) {
    // 0.1: half of what the value span leaves free.
    const int base = static_cast<int>(s.y0 + s.fy + 0.1 * s.ih);
    float value = 0.5f;
    if (s.ih > 0) value = 1.0f - static_cast<float>(y - base) / (s.value_span * s.ih);
    value = std::clamp(value, 0.0f, 1.0f);
    s.points[index] = value;
    s.drag_index = index;
    s.drag_value = value;
}

}  // namespace orvix
