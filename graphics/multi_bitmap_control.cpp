/*
 * Shows one frame of a strip of frames and maps it to a number. "Engine" "new" loads the strip or
 * file sequence, reads the style flags and calls set_range, so the value-to-frame step exists only
 * after it has run. The actions and mouse events change `position`, which clamp keeps in [0,
 * last_frame]. draw copies that frame into the window and publishes "Value", and send_value
 * forwards "Value" to the address named in a property. now_playing().position_dragging is shared
 * with the player: while the position slider is held, "StepTo", "Next" and "Prev" are refused.
 */
#include "graphics/multi_bitmap_control.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/play_state.h"
#include "core/skin_names.h"
#include "framework/class_registry.h"
#include "gfx/gc.h"

namespace orvix {

namespace {

using multi_bitmap_action = bool (MultiBitmap::*)(const std::string&, const std::string&);
using multi_bitmap_event = bool (MultiBitmap::*)(base::event&);

// The constructor binds each of these handlers to the property of the same name, so activating
// e.g. "Next" runs MultiBitmap::Next.
const std::pair<const char*, multi_bitmap_action> multi_bitmap_actions[] = {
    {"Visible", &MultiBitmap::Visible}, {"Engine", &MultiBitmap::Engine}, {"StepTo", &MultiBitmap::StepTo},
    {"Prev", &MultiBitmap::Prev},       {"Next", &MultiBitmap::Next},     {"Rewind", &MultiBitmap::Rewind},
    {"Range", &MultiBitmap::Range},     {"Add", &MultiBitmap::Add},       {"Start", &MultiBitmap::Start},
    {"End", &MultiBitmap::End},
};

// The constructor installs these as handlers keyed by event type.
const std::pair<base::event_type, multi_bitmap_event> multi_bitmap_events[] = {
    {base::type_of<base::mouseupevent>(), &MultiBitmap::on_mouseup},
    {base::type_of<base::mousedownevent>(), &MultiBitmap::on_mousedown},
    {base::type_of<base::mousemoveevent>(), &MultiBitmap::on_mousemove},
    {base::type_of<base::resizeevent>(), &MultiBitmap::on_resize},
    {base::type_of<base::mousewheelevent>(), &MultiBitmap::on_mousewheel},
};

// The player's position slider and the volume display of the lister.
const char* const position_slider = skin::MBM_POSITION;
// Both names are compared with the control's own `name` to give the position slider and the volume
// lister their special behaviour.
const char* const volume_lister = skin::MBM_VOLUMELISTER;

// Truncation toward zero into the int range (a far value saturates instead of overflowing).
std::int32_t truncate(double v) {
    // NaN gives 0 and far values saturate, so 3e9 gives INT32_MAX, while -2.7 truncates to -2.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::trunc(v));
}

// A wheel turn: two frames a notch, at most ten notches at once.
int wheel_frames(int delta) { return std::min(std::abs(delta / 120), 10) * 2; }

}  // namespace

MultiBitmap::MultiBitmap() {
    for (const auto& [property, handler] : multi_bitmap_actions) bind(property, handler);
    for (const auto& [type, handler] : multi_bitmap_events) set_handler(type, handler);
}

// With range 100 over 11 frames the step is 10, so value 57 gives 5.7, which truncates to frame 5.
std::int32_t MultiBitmap::frame_of(double v) const { return truncate(v / static_cast<double>(step)); }

std::int32_t MultiBitmap::value_of(std::int32_t frame) const {
    // Frame 5 with step 10 gives value 50, so a value to frame to value round trip can lose the
    // remainder (57 becomes 50).
    return truncate(static_cast<double>(frame) * static_cast<double>(step));
}

// Only the position slider is refused, and only while the flag set by send_position is still up.
bool MultiBitmap::refused() const { return now_playing().position_dragging && name == position_slider; }

void MultiBitmap::send_value(const std::string& address_property) {
    // An empty address sends nothing; otherwise it sends the "Value" property as the last draw or
    // Add left it.
    const std::string address = get(address_property);
    if (!address.empty()) send(address, get("Value"));
}

// --- actions --------------------------------------------------------------------------------

bool MultiBitmap::Visible(const std::string&, const std::string& text) {
    // Other texts are accepted without drawing.
    if (text != "true" && text != "screenupdate") return true;
    draw();
    invalidate();
    // "true" only rebuilds into the back buffer and invalidates; "screenupdate" also blits the
    // control's rectangle to the screen.
    if (text == "screenupdate")
        if (gc* window = get_window()) window->blit(x, y, width, height);
    return true;
}

bool MultiBitmap::Engine(const std::string&, const std::string& text) {
    // Only "new" reinitialises; all state below, including the accumulated value, is reset here.
    if (text != "new") return true;
    accumulated = 0;
    interactive = get("Style") == "Slider";
    wrap_at_start = get("WrapStart") == "true";
    wrap_at_end = get("WrapEnd") == "true";
    // Any "Orientation" starting with 'h' is horizontal; anything else, the empty string included,
    // is vertical.
    orientation = get("Orientation").starts_with('h') ? 'h' : 'v';
    reverse = get_bool("Reverse", false);
    // The frames come from a numbered sequence of files or from one strip.
    const std::string sequence = get_path("Sequence.File");
    // A sequence gives the frame count from "Sequence.Count", and load_sequence returns the frame
    // height.
    if (!sequence.empty()) {
        const int fill = decimal_value(get_path("Sequence.Fill"));
        const int first = decimal_value(get_path("Sequence.Start"));
        frame_count = decimal_value(get_path("Sequence.Count"));
        frame_height = strip.load_sequence(sequence, '0', fill, get_path("Sequence.Extension"), first, frame_count);
    } else {
        strip.load(get_path("Bitmap.File"));
        frame_height = decimal_value(get_path("Bitmap.Height"));
        // A single strip is cut into whole frames: 550 pixels with "Bitmap.Height" 50 gives 11
        // frames. A height of 0 or less gives no frames.
        frame_count = frame_height > 0 ? static_cast<std::int32_t>(static_cast<unsigned>(strip.height()) /
                                                                   static_cast<unsigned>(frame_height))
                                       : 0;
    }
    // Without a map, values are spread evenly over the frames.
    const std::string map_file = get("Map");
    // The map decides how frame_at turns a mouse point into a frame.
    linear = map_file.empty();
    if (!linear) map.load(map_file);
    set_int("Width", strip.width());
    set_int("Height", frame_height);
    layout();
    // set_range must come after loading because it divides by frame_count.
    set_range(decimal_value(get("Range")));
    return true;
}

bool MultiBitmap::StepTo(const std::string&, const std::string& text) {
    if (refused()) return false;
    // The text's number replaces the accumulated value rather than being added to it.
    accumulated = decimal_value(text);
    position = frame_of(accumulated);
    clamp();
    // The volume lister draws at once; the others wait for the next screen update. A value
    // within the frame shown changes no pixel: the player's ticks draw nothing then.
    if (position != drawn_frame || value != value_of_frame_shown()) {
        if (name == volume_lister)
            draw();
        else
            activate("Visible", "screenupdate");
    }
    // "Update" is sent on every step unless "CallUpdate" is "false", even when nothing was
    // redrawn.
    if (get("CallUpdate") != "false") send_value("Update");
    return true;
}

bool MultiBitmap::Next(const std::string&, const std::string& text) { return step_by(text, 1); }

bool MultiBitmap::Prev(const std::string&, const std::string& text) { return step_by(text, -1); }

bool MultiBitmap::step_by(const std::string& text, int direction) {
    if (refused()) return false;
    // "true" means one frame; otherwise the text's number is the frame count, so "Next" with "3"
    // moves three frames.
    const std::int32_t frames = text == "true" ? 1 : decimal_value(text);
    // The sum goes through truncate so a huge step count saturates instead of overflowing
    // `position`.
    move_to(truncate(static_cast<double>(position) + static_cast<double>(direction) * frames));
    send_position();
    // send_position has just raised the flag for the position slider; a step is finished at once,
    // so it is lowered again.
    now_playing().position_dragging = false;
    return true;
}

void MultiBitmap::move_to(std::int32_t frame) {
    // The frame is clamped before drawing, so frame_at results beyond the strip show the last
    // frame.
    position = frame;
    clamp();
    draw();
    invalidate();
}

void MultiBitmap::send_position() {
    // This raises the flag that refused() checks. It is lowered by step_by, by a mouse-up, or by a
    // move with no button held.
    if (name == position_slider) now_playing().position_dragging = true;
    send_value("Seek");
    send_value("Update");
}

bool MultiBitmap::Rewind(const std::string&, const std::string&) {
    // The position returns to the start frame and the accumulated value to 0.
    position = start_frame;
    clamp();
    accumulated = 0;
    activate("Visible", "screenupdate");
    return true;
}

bool MultiBitmap::End(const std::string&, const std::string&) {
    // Only the position is moved; the accumulated value is kept.
    position = last_frame;
    clamp();
    activate("Visible", "screenupdate");
    return true;
}

bool MultiBitmap::Start(const std::string&, const std::string& text) {
    // The start is converted from a value to a frame. clamp bounds only `position`, not
    // start_frame.
    start_frame = frame_of(decimal_value(text));
    clamp();
    activate("Visible", "screenupdate");
    return true;
}

bool MultiBitmap::Range(const std::string&, const std::string& text) {
    // A value that holds no number is a range of 0.
    set_range(decimal_value(text));
    clamp();
    return true;
}

bool MultiBitmap::Add(const std::string&, const std::string& text) {
    // With accumulated 90, Add "20", Start 0 and Range 100, the total is 110, which is above high:
    // it becomes 0 when "WrapEnd" is set, otherwise 100.
    accumulated = truncate(static_cast<double>(accumulated) + decimal_value(text));
    // Bounds that hold no number count as 0.
    const std::int32_t low = decimal_value(get("Start"));
    const std::int32_t high = decimal_value(get("Range"));
    if (accumulated < low) accumulated = low;
    // Only the end wraps here; a value below "Start" is held at "Start".
    if (accumulated > high) accumulated = wrap_at_end ? low : high;
    position = frame_of(accumulated);
    clamp();
    draw();
    invalidate();
    send_value("Update");
    return true;
}

// --- frames ---------------------------------------------------------------------------------

void MultiBitmap::set_range(std::int32_t r) {
    // A strip of one frame (or none) has no steps between frames: values are frames.
    range = r;
    // Range 100 over 11 frames gives a step of 10.0. A negative range gives a negative step.
    step = r == 0 || frame_count <= 1 ? 1.0f : static_cast<float>(static_cast<double>(r) / (frame_count - 1));
    // An empty strip gives last_frame -1; clamp then yields position 0.
    last_frame = frame_count - 1;
    start_frame = 0;
    const std::string centre = get("AutoCenter");
    // "AutoCenter" sets both the centre and the position. A non-zero centre_frame makes the slider
    // spring back on release and makes it ignore the wheel.
    if (!centre.empty())
        centre_frame = position = frame_of(decimal_value(centre));
    else
        position = frame_of(decimal_value(get("First")));
    // The accumulated value restarts at 0 whenever the range is set.
    accumulated = 0;
}

std::int32_t MultiBitmap::frame_at(std::int32_t px, std::int32_t py) const {
    // Linear mapping scales the point by frame count over size: with 11 frames across 110 pixels,
    // px 55 gives frame 5. The 'h' branch scales py over frame_height.
    if (linear) {
        if (orientation == 'h')
            return frame_height > 0 ? truncate(static_cast<double>(frame_count) / frame_height * py) : 0;
        return strip.width() > 0 ? truncate(static_cast<double>(frame_count) / strip.width() * px) : 0;
    }
    // Left of the control is frame 0; right of it is frame_count, which clamp then brings down to
    // last_frame.
    if (px < 0) return 0;
    if (px >= strip.width()) return frame_count;
    // A map that could not be read has no frames to give.
    if (map.empty()) return 0;
    // The point wraps around the map's size, and the frame number is the third byte of the map
    // pixel's three.
    const unsigned mx = static_cast<unsigned>(px) % static_cast<unsigned>(map.width());
    const unsigned my = static_cast<unsigned>(py) % static_cast<unsigned>(map.height());
    return map.row(static_cast<int>(my))[3 * mx + 2];
}

void MultiBitmap::clamp() {
    // The upper bound is applied first, so last_frame -1 still ends at 0.
    if (position > last_frame) position = last_frame;
    if (position < 0) position = 0;
}

std::int32_t MultiBitmap::value_of_frame_shown() const {
    const std::int32_t v = value_of(position);
    // With "Reverse", range 100 and frame value 30, the shown value is 100 - 30 - 1 = 69.
    return reverse ? truncate(static_cast<double>(range) - v - 1) : v;
}

void MultiBitmap::draw() {
    // A frame outside the strip copies nothing.
    frame_surface.create(width, frame_height);
    // The product is computed in 64 bits, so a large position cannot overflow the offset check.
    const long long top = static_cast<long long>(frame_height) * position;
    if (top >= 0 && top < strip.height())
        frame_surface.copy_rect(strip, 0, 0, width, frame_height, 0, static_cast<int>(top));
    // "Value" is published even when there is no window to paste into.
    value = value_of_frame_shown();
    set_int("Value", value);
    gc* window = get_window();
    if (window) window->paste(frame_surface, x, y);
    drawn_frame = window ? position : -1;
}

// --- events ---------------------------------------------------------------------------------

bool MultiBitmap::on_mousedown(base::event& e) {
    auto& m = base::as<base::mousedownevent>(e);
    // Non-slider controls and presses outside the control are ignored.
    if (!interactive || !hit_test(m.x, m.y)) return true;
    // A stream has no position to seek to.
    if (now_playing().current_song_is_stream && name == position_slider) {
        // Setting consumed to 1 marks the press as used while the slider stays where it is.
        m.consumed = 1;
        return true;
    }
    // The point is made relative to the control. send_position then raises the position flag for
    // the whole drag.
    move_to(frame_at(m.x - x, m.y - y));
    send_position();
    // Keep the pointer until the button comes up.
    capture_mouse();
    dragging = true;
    return true;
}

bool MultiBitmap::on_mousemove(base::event& e) {
    auto& m = base::as<base::mousemoveevent>(e);
    // Moves only matter between a press on the slider and its release.
    if (!interactive || !dragging) return true;
    // The button was let go where no mouse-up reached the slider: the drag is over,
    // and the player may move the position slider again.
    if (m.button == base::button_none) {
        dragging = false;
        release_mouse();
        now_playing().position_dragging = false;
        return true;
    }
    // A drag moves the slider; it sends "Update" before "Seek", the reverse of a press.
    move_to(frame_at(m.x - x, m.y - y));
    send_value("Update");
    send_value("Seek");
    return true;
}

bool MultiBitmap::on_mouseup(base::event&) {
    if (!interactive || !dragging) return true;
    // A centring slider springs back to its centre frame on release.
    if (centre_frame != 0) {
        position = centre_frame;
        draw();
        send_value("CenterUpdate");
        invalidate();
    }
    dragging = false;
    release_mouse();
    // The frame's own value, without "Reverse".
    const std::string function = get("Function");
    // The address in "Function" gets the frame's value as decimal text followed by a newline.
    if (!function.empty()) send(function, std::to_string(value_of(position)) + "\n");
    now_playing().position_dragging = false;
    return true;
}

bool MultiBitmap::on_mousewheel(base::event& e) {
    auto& w = base::as<base::mousewheelevent>(e);
    // The wheel does nothing on centring sliders. Turning it with a negative delta runs "Next", a
    // positive one "Prev".
    if (!interactive || centre_frame != 0 || !hit_test(w.x, w.y)) return true;
    const std::string frames = std::to_string(wheel_frames(w.delta));
    activate(w.delta < 0 ? "Next" : "Prev", frames);
    return true;
}

bool MultiBitmap::on_resize(base::event& e) {
    // Resize kinds 0, 3 and 4, and disabled controls, draw nothing.
    const int kind = base::as<base::resizeevent>(e).flag_b;
    if (kind == 3 || kind == 4 || kind == 0 || !enabled) return true;
    draw();
    return true;
}

}  // namespace orvix

// Registers the class name "Options"-style lookup for skins, so "MultiBitmap" creates this
// control.
ORVIX_REGISTER_CONTROL_CLASS("MultiBitmap", orvix::MultiBitmap);
