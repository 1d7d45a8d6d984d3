// The compositor: window surfaces, regions, damage, composing top-level frames, hit-testing,
// paint messages and the screen-output functions of platform/screen.h.
//
// Each window keeps its client pixels. A top-level window's frame is its surface with its
// visible children drawn over it back to front, each clipped to its parent and to its own
// region. Changes add damage rectangles to the top-level window; the damage is composed and
// presented once, when the queue runs dry.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/screen.h"
#include "platform/window_system.h"

namespace platform::detail {

namespace {

constexpr std::size_t max_damage_rects = 8;

rect intersect(const rect& a, const rect& b) {
    rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.empty()) return {};
    return r;
}

rect unite(const rect& a, const rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool touches(const rect& a, const rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Adds a rectangle to a damage set, merging those it touches; past a few rectangles the
// union is cheaper than many small presents.
void add_damage(std::vector<rect>& set, rect r) {
    if (r.empty()) return;
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = set.begin(); it != set.end(); ++it) {
            if (touches(*it, r)) {
                r = unite(*it, r);
                set.erase(it);
                merged = true;
                break;
            }
        }
    }
    set.push_back(r);
    if (set.size() > max_damage_rects) {
        rect all;
        for (auto& d : set) all = unite(all, d);
        set.assign(1, all);
    }
}

// Offset of the window's client origin inside its top-level frame.
point frame_origin(const window_record& w) {
    point p{0, 0};
    const window_record* c = &w;
    while (!c->top_level()) {
        p.x += c->area.left;
        p.y += c->area.top;
        c = find(c->parent);
        if (!c) break;
    }
    return p;
}

// Calls f(left, right) for each run of covered pixels in row `row` of w's region, in frame
// columns (the window's column 0 at `x0`), clipped to [left, right).
template <class F>
void for_each_run(const window_record& w, int row, int x0, int left, int right, F f) {
    for (auto [begin, end] : w.mask_runs[row]) {
        const int l = std::max(begin + x0, left), r = std::min(end + x0, right);
        if (l < r) f(l, r);
    }
}

// The same for the runs of pixels the region leaves out.
template <class F>
void for_each_gap(const window_record& w, int row, int x0, int left, int right, F f) {
    int x = left;
    for_each_run(w, row, x0, left, right, [&](int l, int r) {
        if (x < l) f(x, l);
        x = r;
    });
    if (x < right) f(x, right);
}

// The parts of `own` that shown children without a region draw over whole: the parent's own
// pixels there would only be drawn over.
std::vector<rect> opaque_children(const window_record& w, point at, const rect& own) {
    std::vector<rect> out;
    for (auto h : w.children) {
        auto* c = find(h);
        if (!c || !c->visible || !c->mask.empty()) continue;
        const rect r = intersect(own, {at.x + c->area.left, at.y + c->area.top, at.x + c->area.right,
                                       at.y + c->area.bottom});
        if (!r.empty()) out.push_back(r);
    }
    return out;
}

// Draws `w` (origin `at` in the frame) and its children into the frame, inside `clip`.
void compose_into(window_record& w, point at, const rect& clip, unsigned char* frame, int stride) {
    rect own = intersect(clip, {at.x, at.y, at.x + w.width(), at.y + w.height()});
    if (own.empty()) return;
    const int src_stride = row_bytes(w.width());
    const bool masked = !w.mask.empty();
    const std::vector<rect> covered = opaque_children(w, at, own);
    std::vector<std::pair<int, int>> hidden;  // of one row, left to right
    for (int y = own.top; y < own.bottom; ++y) {
        const unsigned char* src = w.surface.data() + (y - at.y) * src_stride;
        unsigned char* dst = frame + y * stride;
        hidden.clear();
        for (const auto& c : covered)
            if (y >= c.top && y < c.bottom) hidden.push_back({c.left, c.right});
        std::sort(hidden.begin(), hidden.end());
        // Copies [l, r) but where a child will draw.
        auto copy = [&](int l, int r) {
            for (auto [from, to] : hidden) {
                if (from >= r) break;
                if (from > l) std::memcpy(dst + 3 * l, src + 3 * (l - at.x), 3 * (from - l));
                l = std::max(l, to);
            }
            if (l < r) std::memcpy(dst + 3 * l, src + 3 * (l - at.x), 3 * (r - l));
        };
        if (masked)
            for_each_run(w, y - at.y, at.x, own.left, own.right, copy);
        else
            copy(own.left, own.right);
    }
    for (auto h : w.children) {
        auto* c = find(h);
        if (!c || !c->visible) continue;
        // Children are clipped to the parent and to the parent's region.
        const point child_at{at.x + c->area.left, at.y + c->area.top};
        const rect under = intersect(own, {child_at.x, child_at.y, child_at.x + c->width(), child_at.y + c->height()});
        if (under.empty()) continue;
        if (!masked) {
            compose_into(*c, child_at, under, frame, stride);
            continue;
        }
        // A region clips children too: keep what the child will cover, compose it, and put
        // back what lies outside the parent's region.
        const std::size_t keep_stride = 3 * static_cast<std::size_t>(under.width());
        std::vector<unsigned char> keep(under.height() * keep_stride);
        for (int y = under.top; y < under.bottom; ++y)
            std::memcpy(&keep[(y - under.top) * keep_stride], frame + y * stride + 3 * under.left, keep_stride);
        compose_into(*c, child_at, under, frame, stride);
        for (int y = under.top; y < under.bottom; ++y) {
            const unsigned char* kept = &keep[(y - under.top) * keep_stride];
            unsigned char* dst = frame + y * stride;
            for_each_gap(w, y - at.y, at.x, under.left, under.right, [&](int l, int r) {
                std::memcpy(dst + 3 * l, kept + 3 * (l - under.left), 3 * (r - l));
            });
        }
    }
}

// Winding-rule coverage of a polygon, one byte per pixel (pixel centres sampled).
std::vector<unsigned char> fill_polygon(const std::vector<point>& poly, int width, int height) {
    std::vector<unsigned char> mask(static_cast<std::size_t>(width) * height, 0);
    std::vector<std::pair<double, int>> crossings;
    const std::size_t n = poly.size();
    for (int y = 0; y < height; ++y) {
        double sy = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const point& a = poly[i];
            const point& b = poly[(i + 1) % n];
            if (a.y == b.y) continue;
            bool upward = a.y < b.y;
            double y0 = upward ? a.y : b.y, y1 = upward ? b.y : a.y;
            if (sy < y0 || sy >= y1) continue;
            double x = a.x + (sy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
            crossings.push_back({x, upward ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (std::size_t i = 0; i < crossings.size(); ++i) {
            winding += crossings[i].second;
            if (winding == 0 || i + 1 >= crossings.size()) continue;
            // Pixels whose centre lies between this crossing and the next.
            int from = static_cast<int>(std::ceil(crossings[i].first - 0.5));
            int to = static_cast<int>(std::ceil(crossings[i + 1].first - 0.5));
            from = std::max(from, 0);
            to = std::min(to, width);
            for (int x = from; x < to; ++x) mask[static_cast<std::size_t>(y) * width + x] = 1;
        }
    }
    return mask;
}

// The mask as rectangles (runs merged down rows of equal runs kept simple: one per run).
std::vector<rect> mask_rects(const std::vector<unsigned char>& mask, int width, int height) {
    std::vector<rect> out;
    for (int y = 0; y < height; ++y) {
        const unsigned char* m = mask.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width;) {
            if (!m[x]) {
                ++x;
                continue;
            }
            int start = x;
            while (x < width && m[x]) ++x;
            if (!out.empty() && out.back().left == start && out.back().right == x && out.back().bottom == y)
                out.back().bottom = y + 1;
            else
                out.push_back({start, y, x, y + 1});
        }
    }
    return out;
}

std::vector<std::vector<std::pair<int, int>>> row_runs(const std::vector<unsigned char>& mask, int width,
                                                       int height) {
    std::vector<std::vector<std::pair<int, int>>> runs(mask.empty() ? 0 : height);
    for (int y = 0; y < static_cast<int>(runs.size()); ++y) {
        const unsigned char* m = mask.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width;) {
            if (!m[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && m[x]) ++x;
            runs[y].push_back({start, x});
        }
    }
    return runs;
}

// The window's region as coverage and as runs, made anew from its outline (none: no region).
void make_mask(window_record& w) {
    if (w.region.empty())
        w.mask.clear();
    else
        w.mask = fill_polygon(w.region, w.width(), w.height());
    w.mask_runs = row_runs(w.mask, w.width(), w.height());
}

window_handle hit_children(window_record& w, point local) {
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        auto* c = find(*it);
        if (!c || !c->visible) continue;
        point p{local.x - c->area.left, local.y - c->area.top};
        if (p.x < 0 || p.y < 0 || p.x >= c->width() || p.y >= c->height()) continue;
        if (!in_region(*c, p.x, p.y)) continue;
        window_handle deeper = hit_children(*c, p);
        return deeper ? deeper : c->handle;
    }
    return 0;
}

}  // namespace

void resize_surface(window_record& w) {
    w.surface = {};  // the old pixels go first: both need not be held at once
    w.surface = large_buffer(static_cast<std::size_t>(row_bytes(w.width())) * w.height());
    if (!w.region.empty()) make_mask(w);
}

void damage_window(window_record& w, const rect& client_area) {
    rect r = intersect(client_area, {0, 0, w.width(), w.height()});
    if (r.empty()) return;
    auto& top = top_level_of(w);
    point o = frame_origin(w);
    add_damage(top.damage, {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y});
}

void damage_whole(window_record& w) { damage_window(w, {0, 0, w.width(), w.height()}); }

void compose_frame(window_record& top) {
    const int stride = row_bytes(top.width());
    const std::size_t bytes = static_cast<std::size_t>(stride) * top.height();
    if (top.frame.size() != bytes) {
        top.frame.assign(bytes, 0);
        top.damage.assign(1, {0, 0, top.width(), top.height()});
    }
    for (auto& d : top.damage) {
        rect r = intersect(d, {0, 0, top.width(), top.height()});
        if (r.empty()) continue;
        // Outside a region the frame is black.
        if (!top.mask.empty())
            for (int y = r.top; y < r.bottom; ++y)
                for_each_gap(top, y, 0, r.left, r.right, [&](int l, int right) {
                    std::memset(top.frame.data() + y * stride + 3 * l, 0, 3 * (right - l));
                });
        compose_into(top, {0, 0}, r, top.frame.data(), stride);
    }
}

// A top-level window with no region and no shown children is its own frame.
bool frame_is_surface(const window_record& w) {
    if (!w.mask.empty()) return false;
    for (auto h : w.children)
        if (auto* c = find(h); c && c->visible) return false;
    return true;
}

void present_damage() {
    auto& s = sys();
    for (auto h : s.z_order) {
        auto* w = find(h);
        if (!w || w->damage.empty()) continue;
        if (!w->visible || w->minimized) continue;
        std::vector<rect> damage;
        for (auto& d : w->damage) {
            rect r = intersect(d, {0, 0, w->width(), w->height()});
            if (!r.empty()) damage.push_back(r);
        }
        pixel_view frame;
        if (frame_is_surface(*w)) {
            w->damage.clear();
            w->frame.clear();  // composed again in full when it is needed
            frame = w->surface_view();
        } else {
            compose_frame(*w);
            w->damage.clear();
            frame = {w->frame.data(), w->width(), w->height(), row_bytes(w->width())};
        }
        if (damage.empty()) continue;
        s.display->present(h, frame, damage);
        ++w->presents;
    }
}

void apply_shape(window_record& w) {
    make_mask(w);
    if (w.top_level()) {
        std::vector<rect> shape;
        if (!w.mask.empty()) {
            shape = mask_rects(w.mask, w.width(), w.height());
            if (shape.empty()) shape.push_back({0, 0, 0, 0});
        }
        sys().display->set_shape(w.handle, shape);
    }
}

bool in_region(const window_record& w, int x, int y) {
    if (w.mask.empty()) return true;
    if (x < 0 || y < 0 || x >= w.width() || y >= w.height()) return false;
    return w.mask[static_cast<std::size_t>(y) * w.width() + x] != 0;
}

window_handle hit_test(point screen) {
    for (auto h : sys().z_order) {
        auto* w = find(h);
        if (!w || !w->visible || w->minimized) continue;
        point p{screen.x - w->area.left, screen.y - w->area.top};
        if (p.x < 0 || p.y < 0 || p.x >= w->width() || p.y >= w->height()) continue;
        if (!in_region(*w, p.x, p.y)) continue;
        window_handle child = hit_children(*w, p);
        return child ? child : h;
    }
    return 0;
}

bool make_paint_message(message& out, window_handle filter) {
    for (auto& [handle, w] : sys().windows) {
        if (w->destroyed || w->invalid.empty() || (filter && handle != filter)) continue;
        if (!shown_on_screen(*w)) continue;
        out = message{};
        out.window = handle;
        out.id = msg::paint;
        out.time = now();
        return true;
    }
    return false;
}

}  // namespace platform::detail

namespace platform {

using namespace detail;

rect begin_paint(window_handle window) {
    auto* w = find(window);
    if (!w) return {};
    rect area = w->invalid;
    bool erase = w->erase;
    w->invalid = {};
    w->erase = false;
    w->in_paint = true;
    if (erase) send_message(window, msg::erase_background, 0, 0);
    return area;
}

void end_paint(window_handle window) {
    if (auto* w = find(window)) w->in_paint = false;
}

bool has_invalid_area(window_handle window) {
    auto* w = find(window);
    return w && !w->invalid.empty();
}

std::vector<point> get_window_region(window_handle window) {
    auto* w = find(window);
    return w ? w->region : std::vector<point>{};
}

void blit_to_window(window_handle window, const pixel_view& pixels, int dx, int dy, int w, int h,
                    int sx, int sy) {
    auto* rec = find(window);
    if (!rec || !pixels.data) return;
    // Clip against the source and the window, shifting both sides together.
    if (sx < 0) dx -= sx, w += sx, sx = 0;
    if (sy < 0) dy -= sy, h += sy, sy = 0;
    if (dx < 0) sx -= dx, w += dx, dx = 0;
    if (dy < 0) sy -= dy, h += dy, dy = 0;
    w = std::min({w, pixels.width - sx, rec->width() - dx});
    h = std::min({h, pixels.height - sy, rec->height() - dy});
    if (w <= 0 || h <= 0) return;
    auto view = rec->surface_view();
    for (int y = 0; y < h; ++y)
        std::memcpy(view.data + (dy + y) * view.stride + 3 * dx,
                    pixels.data + (sy + y) * pixels.stride + 3 * sx, 3 * w);
    damage_window(*rec, {dx, dy, dx + w, dy + h});
}

void invalidate_rect(window_handle window, const rect& area, bool erase) {
    auto* w = find(window);
    if (!w) return;
    rect r = intersect(area, {0, 0, w->width(), w->height()});
    if (r.empty()) return;
    w->invalid = unite(w->invalid, r);
    w->erase = w->erase || erase;
}

void invalidate_window(window_handle window, bool erase) {
    auto* w = find(window);
    if (w) invalidate_rect(window, {0, 0, w->width(), w->height()}, erase);
}

void validate_rect(window_handle window, const rect& area) {
    auto* w = find(window);
    if (!w || w->invalid.empty()) return;
    rect r = intersect(area, {0, 0, w->width(), w->height()});
    // The invalid area is one rectangle; validating a part that covers it whole (or a
    // full band across it) shrinks it, anything else leaves it for the next paint.
    rect& inv = w->invalid;
    if (r.left <= inv.left && r.right >= inv.right) {
        if (r.top <= inv.top && r.bottom >= inv.bottom) inv = {};
        else if (r.top <= inv.top && r.bottom > inv.top) inv.top = r.bottom;
        else if (r.bottom >= inv.bottom && r.top < inv.bottom) inv.bottom = r.top;
    }
    if (inv.empty()) inv = {};
}

bool set_window_region(window_handle window, const std::vector<point>& polygon, bool redraw) {
    auto* w = find(window);
    if (!w || polygon.size() < 3) return false;
    w->region = polygon;
    apply_shape(*w);
    if (w->top_level()) {
        damage_whole(*w);
    } else if (auto* parent = find(w->parent)) {
        damage_window(*parent, w->area);
    }
    if (redraw) invalidate_window(window, false);
    return true;
}

}  // namespace platform
