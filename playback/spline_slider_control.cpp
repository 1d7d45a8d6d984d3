/*
 * Runs the spline slider's actions, mouse, timer and resize events, and converts between points
 * and curve text. The constructor binds the actions by name from the table and routes the events
 * to handlers. "Engine" with "new" reads the options and the starting curve, and "Set" writes a
 * curve that is either shown at once or animated. A drag runs mousedown, then mousemove, then
 * mouseup: each step clamps the pointer, picks a point, sets its value, re-renders nearby points
 * into a work picture twice the control's size and reports the curve. All geometry and points live
 * in shared_spline_state, which lay_out_geometry fills.
 */
#include "playback/spline_slider_control.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "framework/class_registry.h"
#include "gfx/gc.h"

namespace orvix {

namespace {

using slider_action = bool (SplineSlider::*)(const std::string&, const std::string&);

// Binding order of the class; "SetSlider" is accepted and ignored.
const std::pair<const char*, slider_action> slider_actions[] = {
    {"Visible", &SplineSlider::Visible},
    {"Engine", &SplineSlider::Engine},
    {"Set", &SplineSlider::Set},
    {"SetSlider", nullptr},
    {"SetAnimate", &SplineSlider::SetAnimate},
};

}  // namespace

// A function-local static, so every slider shares it and it is created on the first call.
spline_state& shared_spline_state() {
    static spline_state state;
    return state;
}

std::optional<float> curve_item_number(const std::string& item) {
    std::size_t i = 0;
    // The sign is skipped by hand and put back at the end, because from_chars does not take a
    // leading '+'. For example, "-.5x" parses ".5" and returns -0.5, ignoring the "x".
    if (i < item.size() && (item[i] == '-' || item[i] == '+')) ++i;
    const bool digit = i < item.size() && item[i] >= '0' && item[i] <= '9';
    const bool point = i + 1 < item.size() && item[i] == '.' && item[i + 1] >= '0' && item[i + 1] <= '9';
    // Requiring a digit, or a point followed by a digit, rejects texts such as "inf" or "nan" that
    // from_chars would otherwise accept.
    if (!digit && !point) return std::nullopt;
    float value = 0;
    const char* begin = item.data() + i;
    const auto [end, error] = std::from_chars(begin, item.data() + item.size(), value, std::chars_format::general);
    // A number out of range fails here through the error code.
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    return item[0] == '-' ? -value : value;
}

std::string curve_number(float value) {
    char text[32];
    // "%g" gives at most six significant digits plus an exponent, so 32 bytes is enough.
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

SplineSlider::SplineSlider() {
    for (const auto& [property, handler] : slider_actions) {
        if (handler)
            bind(property, handler);
        else
            bind(property, &control::accept_action);
    }
    set_handler(base::type_of<base::mousedownevent>(), &SplineSlider::on_mousedown);
    set_handler(base::type_of<base::mouseupevent>(), &SplineSlider::on_mouseup);
    set_handler(base::type_of<base::mousemoveevent>(), &SplineSlider::on_mousemove);
    set_handler(base::type_of<base::commandevent>(), &SplineSlider::on_command);
    set_handler(base::type_of<base::resizeevent>(), &SplineSlider::on_resize);
    // Ticks are asked for only while wants_ticks holds.
    tick_need = static_cast<tick_query>(&SplineSlider::wants_ticks);
}

// --- actions --------------------------------------------------------------------------------

bool SplineSlider::Visible(const std::string&, const std::string& value) {
    // "true" redraws into the back buffer only; "screenupdate" also copies it to the screen. Any
    // other value does nothing.
    if (value == "true") {
        redraw();
    } else if (value == "screenupdate") {
        redraw();
        show_on_screen();
    }
    return true;
}

bool SplineSlider::Engine(const std::string&, const std::string& value) {
    if (value != "new") return true;
    spline_state& s = shared_spline_state();
    // The solo flag is kept in the shared state, where on_mousemove reads it.
    s.solo = get_bool("Solo", false);
    animation_steps = get_int("AnimationSteps", -1);
    animate = animation_steps > 0;
    // layout runs first; the geometry then reads the control's place and size, and the back
    // buffer's row width is noted.
    layout();
    lay_out_geometry();
    note_back_buffer();
    // More values than the point stores hold are left out.
    count = std::min(static_cast<int>(get_list("Slider").size()), spline_state::max_points);
    const std::string initial = get("Default");
    if (!initial.empty()) {
        parse_curve(initial);
        // Copying to previous makes the first animation start from the default curve.
        s.previous = s.points;
    } else {
        for (int i = 0; i < count; ++i) s.points[i] = s.previous[i] = 0.5f;
    }
    return true;
}

bool SplineSlider::Set(const std::string&, const std::string& value) {
    // Refusing during a drag keeps the curve under the pointer; the false return tells the caller
    // the value was not taken.
    if (dragging) return false;
    spline_state& s = shared_spline_state();
    // The outgoing curve is saved, and the first animation_step copies it into start.
    if (animate) std::copy_n(s.points.begin(), count, s.previous.begin());
    parse_curve(value);
    if (!animate) {
        redraw();
        show_on_screen();
    } else {
        animating = true;
    }
    // A "block" holds for one accepted "Set" only.
    if (animation_steps > 0) animate = true;
    return true;
}

bool SplineSlider::SetAnimate(const std::string&, const std::string& value) {
    if (value == "block") animate = false;
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool SplineSlider::on_mousedown(base::event& e) {
    // Presses during an animation are refused, so a drag never mixes with eased frames.
    if (animating) return false;
    auto& m = base::as<base::mousedownevent>(e);
    if (!hit_test(m.x, m.y)) return true;
    spline_state& s = shared_spline_state();
    // The work picture is twice the slider's size; it is scaled down onto the screen.
    work_picture.create(2 * s.w, 2 * s.h);
    note_back_buffer();
    int px = m.x, py = m.y;
    // The pointer is limited to the control's width and to 10%..90% of its height.
    clamp_pointer(s, px, py);
    const int pressed = point_index(s, px);
    s.selected = pressed;
    set_point_from_y(s, pressed, py);
    s.last_x = px;
    s.last_y = py;
    // render clamps this range, so pressed-2 at point 0 becomes 0.
    render(s.points, pressed - 2, pressed + 2);
    show_on_screen();
    // Set only after the first render, because redraw skips while a drag is in progress.
    dragging = true;
    report_drag();
    return true;
}

bool SplineSlider::on_mousemove(base::event& e) {
    if (!dragging || animating) return false;
    auto& m = base::as<base::mousemoveevent>(e);
    spline_state& s = shared_spline_state();
    note_back_buffer();
    int px = m.x, py = m.y;
    clamp_pointer(s, px, py);
    // from is the point under the previous pointer position, to is the point under the current
    // one.
    int from = point_index(s, s.last_x), to = point_index(s, px);
    // In solo mode only the pressed point moves, however far the pointer travels.
    if (s.solo) from = to = s.selected;
    s.selected = to;
    const int lo = std::min(from, to), hi = std::max(from, to);
    if (hi - lo <= 1) {
        set_point_from_y(s, to, py);
    } else {
        // A quick sideways move: the points passed over follow the straight pointer path.
        const int y_lo = lo == from ? s.last_y : py;
        const int y_hi = lo == from ? py : s.last_y;
        // For example, moving from point 2 at y=100 to point 6 at y=140 sets points 2..6 from y
        // 100, 110, 120, 130, 140 (integer steps).
        for (int i = lo; i <= hi; ++i) set_point_from_y(s, i, y_lo + (y_hi - y_lo) * (i - lo) / (hi - lo));
    }
    s.last_x = px;
    s.last_y = py;
    render(s.points, lo - 2, hi + 2);
    report_drag();
    show_on_screen();
    return true;
}

bool SplineSlider::on_mouseup(base::event&) {
    if (!dragging) return false;
    spline_state& s = shared_spline_state();
    note_back_buffer();
    // Clearing the selection removes the lightening, and the full render then redraws the plain
    // ribbon.
    s.selected = -1;
    render(s.points, 0, s.n - 1);
    // Sent while the drag still counts, so a "Set" it causes here is refused.
    report("Function", format_curve());
    show_on_screen();
    // The work picture is held only during a drag or a single render.
    work_picture.release();
    dragging = false;
    return true;
}

bool SplineSlider::on_command(base::event& e) {
    // Every command returns true; only "timer" during an undragged animation does work.
    if (base::as<base::commandevent>(e).command != "timer" || !animating || dragging) return true;
    layout();
    animation_step();
    return true;
}

bool SplineSlider::on_resize(base::event& e) {
    lay_out_geometry();
    note_back_buffer();
    // The geometry is updated on every resize, but it is redrawn only when the control is enabled
    // and flag_b is nonzero.
    if (enabled && base::as<base::resizeevent>(e).flag_b != 0) {
        redraw();
        show_on_screen();
    }
    return true;
}

// --- curve text -----------------------------------------------------------------------------

std::string SplineSlider::format_curve() const {
    const spline_state& s = shared_spline_state();
    std::string text;
    // For example, count 3 produces "0.5,1,0.25".
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += curve_number(s.points[i]);
    }
    return text;
}

void SplineSlider::parse_curve(const std::string& text) {
    spline_state& s = shared_spline_state();
    std::size_t at = 0;
    // For example, "0.2,abc,0.7" sets point 0 to 0.2, leaves point 1 unchanged and sets point 2 to
    // 0.7. "0.2,,0.7" stops at the empty item. Points past the text keep their values, and with
    // more than count items the last point reads only the leading number of the rest.
    for (int i = 0; i < count && at <= text.size(); ++i) {
        // Items end at a comma; the last point takes the rest of the text. A text with fewer
        // items ends after its last one.
        const std::size_t comma = i + 1 < count ? text.find(',', at) : std::string::npos;
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (item.empty()) break;
        if (const auto number = curve_item_number(item)) s.points[i] = *number;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
}

// --- drawing --------------------------------------------------------------------------------

void SplineSlider::redraw() {
    // Skipped during a drag or animation so their pictures are not overwritten. full_copy makes
    // the copy cover the whole control, and render clears it again.
    if (dragging || animating) return;
    spline_state& s = shared_spline_state();
    work_picture.create(2 * s.w, 2 * s.h);
    s.full_copy = true;
    note_back_buffer();
    render(s.points, 0, s.n - 1);
    work_picture.release();
}

void SplineSlider::animation_step() {
    spline_state& s = shared_spline_state();
    work_picture.create(2 * s.w, 2 * s.h);
    note_back_buffer();
    // Post-increment: the first frame uses k=0 and the counter moves on.
    const int k = s.step_counter++;
    // The animation starts from the curve before its first "Set".
    s.in_step = true;
    if (k == 0) s.start = s.previous;
    // Eased: sin² of the share of the steps done.
    const int steps = std::max(1, animation_steps);
    // The factor is about π/2. With 4 steps, t is 0.146, 0.5, 0.854 and 1, so the last frame
    // reaches the target exactly.
    const double angle = double(k + 1) / steps * 1.570795;
    const float t = static_cast<float>(std::sin(angle) * std::sin(angle));
    curve_values shown{};
    for (int i = 0; i < s.n; ++i) shown[i] = (1 - t) * s.start[i] + t * s.points[i];
    // The last picture has the full ribbon.
    if (k >= steps - 1) s.in_step = false;
    render(shown, 0, s.n - 1);
    show_on_screen();
    work_picture.release();
    if (s.step_counter >= steps) {
        s.step_counter = 0;
        animating = false;
    }
}

void SplineSlider::render(const curve_values& values, int first, int last) {
    spline_state& s = shared_spline_state();
    // Callers may pass ranges that run past either end, such as pressed±2.
    first = std::clamp(first, 0, s.n - 1);
    last = std::clamp(last, 0, s.n - 1);
    bitmap* back = note_back_buffer();
    // With no work picture, or an empty size, nothing is drawn.
    if (work_picture.empty() || s.w <= 0 || s.h <= 0) return;
    fill_background(work_picture);
    draw_grid(work_picture, s);
    sample_curve(s, values);
    draw_ribbon(work_picture, s, first, last);
    if (back && !back->empty()) copy_downsampled(work_picture, *back, s, first, last);
    s.full_copy = false;
}

void SplineSlider::lay_out_geometry() {
    spline_state& s = shared_spline_state();
    frame_x = get_int("FrameX", 20);
    frame_y = get_int("FrameY", 20);
    s.x0 = x;
    s.y0 = y;
    s.w = width;
    s.h = height;
    s.fx = frame_x;
    s.fy = frame_y;
    // iw and ih are the plot area inside the margins on both sides; the defaults are 20.
    s.iw = width - 2 * frame_x;
    s.ih = height - 2 * frame_y;
}

bitmap* SplineSlider::note_back_buffer() {
    gc* window = get_window();
    if (!window) return nullptr;
    stride = window->back_buffer.width();
    return &window->back_buffer;
}

void SplineSlider::show_on_screen() {
    if (gc* window = get_window()) window->blit(x, y, width, height);
}

void SplineSlider::report(const std::string& property, const std::string& value) {
    const std::string address = get(property);
    // An empty address property means nothing is sent.
    if (!address.empty()) send(address, value);
}

void SplineSlider::report_drag() {
    const spline_state& s = shared_spline_state();
    report("Update", format_curve());
    // For example, point 3 at 0.75 is sent as "3.0.75".
    report("SliderUpdate", std::to_string(s.drag_index) + "." + curve_number(s.drag_value));
}

}  // namespace orvix

// Makes the class available to skins under the name "SplineSlider".
ORVIX_REGISTER_CONTROL_CLASS("SplineSlider", orvix::SplineSlider);
