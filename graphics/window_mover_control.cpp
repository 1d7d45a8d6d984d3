/*
 * Implements the mover and the sizer. A mover press inside its start zone captures the mouse and
 * records the grab point. Each move then computes MovedX and MovedY from the window's X and Y plus
 * the pointer's shift, moves the native window and mirrors the new place through MoveUpdate; a
 * release, or a move with no button held, ends it. A sizer press captures the mouse, and each move
 * clamps a new size and redraws a rubber-band frame made of four topmost one-pixel windows. The
 * release erases the frame and hands a resize event to the native window. One static band is
 * shared by every sizer.
 */
#include "graphics/window_mover_control.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/skin_names.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/window_control.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace orvix {

namespace {

using mover_action = bool (WindowMover::*)(const std::string&, const std::string&);
using sizer_action = bool (WindowSizer::*)(const std::string&, const std::string&);

const std::pair<const char*, mover_action> mover_actions[] = {
    {"Engine", &WindowMover::Engine},
    {"MoveUpdate", &WindowMover::MoveUpdate},
};

const std::pair<const char*, sizer_action> sizer_actions[] = {
    {"ResetFrame", &WindowSizer::ResetFrame},
};

// Movers that start anywhere in their window.
bool moves_anywhere(const std::string& name) {
    // These movers skip the strip test in starts_at.
    return name == skin::WM_Brindle || name == skin::WM_Explorer || name == skin::WM_Frame || name == skin::WM_ORVIX;
}

// --- the rubber-band frame ---------------------------------------------------------------------
// Four one-pixel windows in front of everything, owned by the sized window, painted with a
// dotted line. Like an exclusive-or frame, drawing the frame that is shown erases it.

constexpr const char* frame_class = "rubber band";

platform::lresult frame_procedure(platform::window_handle window, unsigned id, platform::wparam wp,
                                  platform::lparam lp) {
    // The edges paint only the dotted pattern; every other message goes to the default handling.
    if (id != platform::msg::paint) return platform::default_window_proc(window, id, wp, lp);
    platform::begin_paint(window);
    platform::rect area;
    platform::get_client_rect(window, area);
    const int w = area.width(), h = area.height(), stride = platform::row_bytes(w);
    std::vector<unsigned char> dots(static_cast<std::size_t>(stride) * h, 0);
    // Each row lights every second pixel, starting at 0 on even rows and at 1 on odd ones, with 3
    // bytes per pixel set to 0xFF; row 1 of a 5-wide edge lights pixels 1 and 3.
    for (int y = 0; y < h; ++y)
        for (int x = (y % 2); x < w; x += 2) std::fill_n(&dots[std::size_t(y) * stride + 3 * x], 3, 0xFF);
    platform::blit_to_window(window, {dots.data(), w, h, stride}, 0, 0, w, h, 0, 0);
    platform::end_paint(window);
    return 0;
}

// shown and area remember the rectangle now on the screen, and owner the window the edges were
// made for.
struct rubber_band {
    std::array<platform::window_handle, 4> edges{};
    platform::window_handle owner = 0;
    bool shown = false;
    platform::rect area;

    void draw(platform::window_handle sized_window, const platform::rect& r) {
        // Edges destroyed along with their owner would otherwise leave shown set.
        if (shown && !alive()) shown = false;
        // The same rectangle again hides the edges, which is the erase half of the toggle. A
        // different rectangle just moves them.
        if (shown && r.left == area.left && r.top == area.top && r.right == area.right && r.bottom == area.bottom) {
            for (auto edge : edges) platform::show_window(edge, platform::show_command::hide);
            shown = false;
            return;
        }
        make_edges(sized_window);
        // The minimum of 1 keeps a zero-sized rectangle's edges visible.
        const int w = std::max(1, r.width()), h = std::max(1, r.height());
        // These are the top, bottom, left and right strips. For (100,50)-(300,150) the bottom
        // strip is (100,149)-(300,150) and the right one (299,50)-(300,150).
        const platform::rect places[] = {
            {r.left, r.top, r.left + w, r.top + 1},
            {r.left, r.top + h - 1, r.left + w, r.top + h},
            {r.left, r.top, r.left + 1, r.top + h},
            {r.left + w - 1, r.top, r.left + w, r.top + h},
        };
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const platform::rect& p = places[i];
            platform::set_window_pos(edges[i], p.left, p.top, p.width(), p.height(), platform::swp::no_activate);
            platform::show_window(edges[i], platform::show_command::show);
            // Invalidating and then updating paints the dots now rather than when the queue
            // drains.
            platform::invalidate_window(edges[i], false);
            platform::update_window(edges[i]);
        }
        shown = true;
        area = r;
    }

    // Whether the edges are still ours (they go with the window that owns them).
    bool alive() const {
        // All four edges must exist, have the band's class and belong to owner; the zero handles
        // from before any make_edges fail this.
        for (auto edge : edges)
            if (!platform::is_window(edge) || platform::get_class_name(edge) != frame_class ||
                platform::get_parent(edge) != owner)
                return false;
        return true;
    }

    void make_edges(platform::window_handle sized_window) {
        // The edges are reused for the same owner; a different owner gets fresh ones.
        if (owner == sized_window && alive()) return;
        if (alive())
            for (auto edge : edges) platform::destroy_window(edge);
        // The window class is registered lazily, on the first use in the process.
        if (!platform::class_registered(frame_class))
            platform::register_class({frame_class, 0, &frame_procedure, 0, 0});
        // Creating the edges with the sized window as owner makes them go away with it.
        for (auto& edge : edges)
            edge = platform::create_window(platform::ws_ex::topmost, frame_class, "", platform::ws::popup, 0, 0, 1, 1,
                                           sized_window);
        owner = sized_window;
    }
};

rubber_band& band() {
    // Function-local static: made on first use and shared by all sizers.
    static rubber_band b;
    return b;
}

}  // namespace

bool rubber_band_on_screen(platform::rect& area) {
    // The edges go with their owner window.
    rubber_band& b = band();
    // Clears a stale shown before reporting, as draw does.
    if (b.shown && !b.alive()) b.shown = false;
    if (b.shown) area = b.area;
    return b.shown;
}

// --- WindowMover --------------------------------------------------------------------------------

WindowMover::WindowMover() {
    bind("Visible", &control::accept_action);
    for (const auto& [property, handler] : mover_actions) bind(property, handler);
    set_handler(base::type_of<base::mouseupevent>(), &WindowMover::on_mouseup);
    set_handler(base::type_of<base::mousedownevent>(), &WindowMover::on_mousedown);
    set_handler(base::type_of<base::mousemoveevent>(), &WindowMover::on_mousemove);
}

bool WindowMover::Engine(const std::string&, const std::string& value) {
    if (value != "new") return true;
    // "Like" names another control as "typ.name"; its X, Y, Width and Height are copied here and
    // the layout is redone.
    const std::string like = get("Like");
    if (like.empty()) return true;
    std::string like_typ, like_name;
    split_name_property(like, like_typ, like_name);
    auto& manager = control_manager::instance();
    for (const char* property : {"X", "Y", "Width", "Height"})
        set(property, manager.get(like_typ, like_name, property));
    layout();
    return true;
}

bool WindowMover::MoveUpdate(const std::string&, const std::string&) {
    // Works from the stored MovedX and MovedY, so a trigger can call it too; it moves the Window
    // control's X and Y, the layout and the native record together.
    const int moved_x = get_decimal("MovedX"), moved_y = get_decimal("MovedY");
    Window* window = as_window(get_gc());
    if (!window) return true;
    window->set_int("X", moved_x);
    window->set_int("Y", moved_y);
    layout();
    window->native.x = moved_x;
    window->native.y = moved_y;
    return true;
}

bool WindowMover::starts_at(std::int32_t px, std::int32_t py) {
    Window* window = as_window(get_gc());
    const std::int32_t w = window ? window->native.width : 0;
    // The exchange mover's zone is strictly inside the window's width and above its "Down"
    // property.
    if (name == skin::WM_ExchangeMover) return 0 < px && px < w && py < get_decimal("Down");
    if (moves_anywhere(name)) return true;
    // The default strip: in a 600-wide window it takes x from 221 to 479 and y below 68.
    return 220 < px && px < w - 120 && py < 68;
}

bool WindowMover::on_mousedown(base::event& e) {
    auto& m = base::as<base::mousedownevent>(e);
    if (!starts_at(m.x, m.y)) return false;
    set("Moving", "true");
    set("MovingFinished", "false");
    set("MovingStart", "true");
    moving = true;
    // The grab point is in window coordinates and stays fixed for the whole drag.
    grab_x = m.x;
    grab_y = m.y;
    // The pointer runs ahead of a window that follows it late: its moves and its release
    // must reach the mover wherever it is.
    capture_mouse();
    return true;
}

bool WindowMover::on_mousemove(base::event& e) {
    if (!moving) return true;
    auto& m = base::as<base::mousemoveevent>(e);
    set("MovingStart", "false");
    // A move with no button held means the release was missed. It ends the move, but unlike
    // on_mouseup it does not set MovingFinished.
    if (m.button == base::button_none) {
        set("Moving", "false");
        moving = false;
        release_mouse();
        return true;
    }
    Window* window = as_window(get_gc());
    if (!window) return true;
    // The pointer's place in the window now, not where the event found it: moves queued
    // while the program was busy were measured before the window followed the earlier ones,
    // and would carry it past the pointer.
    platform::point pointer{m.x, m.y};
    platform::rect placed;
    // The screen cursor, less the window's screen origin, gives the offset into the window; if
    // either call fails, the event's own coordinates are used.
    if (platform::get_cursor_pos(pointer) && platform::get_window_rect(window->native.handle, placed)) {
        pointer.x -= placed.left;
        pointer.y -= placed.top;
    } else {
        pointer = {m.x, m.y};
    }
    // With X 100, grab_x 30 and the pointer now at 45, MovedX is 115.
    set_int("MovedX", window->get_decimal("X") + pointer.x - grab_x);
    set_int("MovedY", window->get_decimal("Y") + pointer.y - grab_y);
    // A "Hidden" mover only computes MovedX and MovedY for triggers and leaves the native window
    // where it is.
    if (get("Hidden") != "true") {
        // "false" also keeps the window's z-order and activation while it moves.
        const unsigned flags = get("Activate") == "false"
                                   ? platform::swp::no_size | platform::swp::no_zorder | platform::swp::no_activate
                                   : platform::swp::no_size;
        platform::set_window_pos(window->native.handle, get_decimal("MovedX"), get_decimal("MovedY"), 0, 0, flags);
        MoveUpdate("MoveUpdate", "");
    }
    // "Update" forces the moved window to repaint at once.
    if (get("Update") == "true") platform::update_window(window->native.handle);
    return true;
}

bool WindowMover::on_mouseup(base::event&) {
    if (!moving) return true;
    set("Moving", "false");
    set("MovingStart", "false");
    set("MovingFinished", "true");
    moving = false;
    release_mouse();
    return true;
}

// --- WindowSizer --------------------------------------------------------------------------------

WindowSizer::WindowSizer() {
    bind("Visible", &control::accept_action);
    bind("Engine", &control::accept_action);
    for (const auto& [property, handler] : sizer_actions) bind(property, handler);
    set_handler(base::type_of<base::mouseupevent>(), &WindowSizer::on_mouseup);
    set_handler(base::type_of<base::mousedownevent>(), &WindowSizer::on_mousedown);
    set_handler(base::type_of<base::mousemoveevent>(), &WindowSizer::on_mousemove);
}

bool WindowSizer::on_mousedown(base::event& e) {
    auto& m = base::as<base::mousedownevent>(e);
    if (!hit_test(m.x, m.y)) return true;
    // When the capture is refused the press is not taken.
    if (!capture_mouse()) return false;
    // The frame grows past the window, and a double click takes no capture of its own:
    // the pointer's moves must reach the sizer there too. The release lets it go.
    if (gc* window = get_window()) platform::set_capture(window->window);
    sizing = true;
    // frame_drawn turns true at the first move, which is how the release tells a drag from a
    // click.
    frame_on_screen = false;
    frame_drawn = false;
    return true;
}

bool WindowSizer::on_mousemove(base::event& e) {
    if (!sizing) return true;
    auto& m = base::as<base::mousemoveevent>(e);
    Window* window = as_window(get_gc());
    if (!window) return true;
    const native_window& native = window->native;
    frame_drawn = true;
    // The frame at the old rectangle is erased before the new one is drawn.
    if (frame_on_screen) draw_frame();
    // The new size stays within the window's minimum and the screen.
    new_width = std::max(m.x, native.min_width);
    if (m.x > platform::screen_width()) new_width = platform::screen_width();
    new_height = std::max(m.y, native.min_height);
    if (m.y > platform::screen_height()) new_height = platform::screen_height();
    const std::string size = get("Size");
    if (size == "h") new_width = native.width;
    if (size == "v") new_height = native.height;
    // The frame is anchored at the window's top-left corner in screen coordinates.
    frame = {native.x, native.y, native.x + new_width, native.y + new_height};
    draw_frame();
    frame_on_screen = true;
    return true;
}

bool WindowSizer::on_mouseup(base::event&) {
    if (!sizing) return true;
    // A click without a drag resizes nothing.
    const bool dragged = frame_drawn;
    // The frame is erased and the mouse released before the resize re-arranges anything.
    stop();
    Window* window = as_window(get_gc());
    if (!dragged || !window) return true;
    // "h" keeps the width, "v" the height; any other "Size" takes both from the frame.
    const std::string size = get("Size");
    auto e = base::make<base::resizeevent>();
    e.width = size == "h" ? window->native.width : new_width;
    e.height = size == "v" ? window->native.height : new_height;
    e.flag_a = 0;
    e.flag_b = 1;
    e.cause = get("Window");
    // The resize runs through the native window's own handling, which re-arranges the controls.
    window->native.on_resize(e);
    return true;
}

bool WindowSizer::ResetFrame(const std::string&, const std::string&) {
    // Ends a sizing in progress without resizing the window.
    if (sizing) stop();
    return true;
}

void WindowSizer::draw_frame() {
    Window* window = as_window(get_gc());
    // With no Window the band gets handle 0.
    band().draw(window ? window->native.handle : 0, frame);
}

void WindowSizer::stop() {
    // The frame is erased only if one is on the screen.
    if (frame_drawn && frame_on_screen) draw_frame();
    frame_on_screen = false;
    frame_drawn = false;
    sizing = false;
    release_mouse();
}

}  // namespace orvix

// Registers both classes by name so that controls of either class can be made.
ORVIX_REGISTER_CONTROL_CLASS("WindowMover", orvix::WindowMover);
ORVIX_REGISTER_CONTROL_CLASS("WindowSizer", orvix::WindowSizer);
