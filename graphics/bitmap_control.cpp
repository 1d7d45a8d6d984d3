/*
 * Implements the "Bitmap" control: a surface of the control's size, built from the picture named
 * by "File". The surface is either filled from the whole picture or tiled with a pattern cut from
 * it, and may carry a label drawn over it; show pastes it into the skin window's back buffer.
 * Engine "new" and Load build the surface only while loaded is false, and ChangeFile clears that
 * flag so the new file is read. pattern_fill rebuilds from the file on every call, as SetText and
 * resize events do. Clicks and wheel turns inside the control run its functions or send the wheel
 * delta to an address.
 */
#include "graphics/bitmap_control.h"

#include <iostream>

#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/class_registry.h"
#include "gfx/font.h"
#include "gfx/gc.h"

namespace orvix {

namespace {

using bitmap_action = bool (Bitmap::*)(const std::string&, const std::string&);

const std::pair<const char*, bitmap_action> bitmap_actions[] = {
    {"Visible", &Bitmap::Visible},     {"Engine", &Bitmap::Engine},   {"Load", &Bitmap::Load},
    {"ChangeFile", &Bitmap::ChangeFile}, {"SetText", &Bitmap::SetText},
};

// The label "SetText" makes of its value.
std::string new_label(const std::string& base_label, const std::string& value, const std::string& mode,
                      const std::string& lower) {
    // A value of one blank is joined without a hyphen: base "Play", value " " and lower "all" give
    // "play ".
    const std::string separator = value == " " ? "" : "-";
    // With lower "all" the whole label is lowered; with mode and lower both "append" only the
    // added tail is. For example, base "Play" and value "Fast" give "play-fast" in the first case
    // and "Play-fast" in the second.
    if (lower == "all") {
        std::string label = base_label + separator + value;
        to_lower(label);
        return label;
    }
    if (mode == "append" && lower == "append") {
        std::string tail = separator + value;
        to_lower(tail);
        return base_label + tail;
    }
    // Any other setting replaces the label with the value as given.
    return value;
}

}  // namespace

Bitmap::Bitmap() {
    for (const auto& [property, handler] : bitmap_actions) bind(property, handler);
    set_handler(base::type_of<base::resizeevent>(), &Bitmap::on_resize);
    set_handler(base::type_of<base::mousedownevent>(), &Bitmap::on_mousedown);
    set_handler(base::type_of<base::mousewheelevent>(), &Bitmap::on_mousewheel);
}

// --- actions --------------------------------------------------------------------------------

bool Bitmap::Visible(const std::string&, const std::string& value) {
    // show(false) only pastes into the back buffer, "screenupdate" also blits the area to the
    // screen, and other values do nothing.
    if (value == "true") show(false);
    else if (value == "screenupdate") show(true);
    return true;
}

bool Bitmap::Engine(const std::string&, const std::string& value) {
    if (value != "new") return true;
    // The label read at "new" becomes the base that SetText builds on, and its presence decides
    // whether any label is drawn from then on.
    base_label = get_path("Text.Label");
    has_text = !base_label.empty();
    reload();
    return true;
}

bool Bitmap::Load(const std::string&, const std::string&) {
    reload();
    return true;
}

bool Bitmap::ChangeFile(const std::string&, const std::string& value) {
    set("File", value);
    // Dropping the surface and clearing loaded lets reload, which otherwise returns at once, read
    // the new file.
    surface.release();
    loaded = false;
    reload();
    return true;
}

bool Bitmap::SetText(const std::string&, const std::string& value) {
    const std::string label = new_label(base_label, value, get_path("Text.Mode"), get_path("Text.Lower"));
    // The label is stored under Text.Label so that the rebuilt surface draws it.
    set_path("Text.Label", label);
    pattern_fill();
    if (get_path("Text.ScreenUpdate") == "true") show(true);
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool Bitmap::on_mousedown(base::event& e) {
    auto& m = base::as<base::mousedownevent>(e);
    // Events outside the control's area pass untouched; every handler returns true.
    if (!hit_test(m.x, m.y)) return true;
    if (get("Calling") == "list")
        execute_list("Functions");
    else
        call_function();
    return true;
}

bool Bitmap::on_mousewheel(base::event& e) {
    auto& w = base::as<base::mousewheelevent>(e);
    if (!hit_test(w.x, w.y)) return true;
    const std::string address = get_path("Action.MouseWheel");
    // The delta is sent as decimal text, and nothing is sent when no address is configured.
    if (!address.empty()) send(address, std::to_string(w.delta));
    return true;
}

bool Bitmap::on_resize(base::event& e) {
    const int kind = base::as<base::resizeevent>(e).flag_b;
    // Resize kinds 3 and 4 are ignored, and kind 0 rebuilds the surface without showing it.
    if (kind == 3 || kind == 4) return true;
    pattern_fill();
    if (enabled && kind != 0) show(false);
    return true;
}

// --- the surface ----------------------------------------------------------------------------

void Bitmap::reload() {
    if (loaded) return;
    const std::string file = get("File");
    if (file.empty()) {
        std::cout << "Bitmap missing" << typ << name << std::endl;
        return;
    }
    // An unreadable file has no size: the control keeps the one it has (the image
    // cache has reported the file).
    bitmap work;
    work.load(file);
    // Width and Height follow the picture only when no "Size" is given and the picture loaded.
    if (get("Size").empty()) {
        if (!work.empty()) {
            set_int("Width", work.width());
            set_int("Height", work.height());
        }
    }
    width = get_decimal("Width");
    height = get_decimal("Height");
    build_surface(work);
    // This is set even when the picture did not load, so a later Load does not try again.
    loaded = true;
}

void Bitmap::pattern_fill() {
    // Without a file the surface keeps its size but gets no pixels; "Bitmap missing" was
    // said once, at the first build.
    bitmap work;
    const std::string file = get("File");
    if (!file.empty()) work.load(file);
    build_surface(work);
}

void Bitmap::build_surface(const bitmap& work) {
    int px = get_decimal("PatternX"), py = get_decimal("PatternY");
    // A negative PatternY gives the tile height by its magnitude and sets bottom_anchored: -8
    // means 8-pixel tiles with bottom_anchored on.
    const bool from_bottom = py < 0;
    if (from_bottom) py = -py;
    int ox = 0, oy = 0;
    // OffsetY is read only when OffsetX is given; together they pick where in the picture the tile
    // is cut.
    if (!get("OffsetX").empty()) {
        ox = get_decimal("OffsetX");
        oy = get_decimal("OffsetY");
    }
    // Without a pattern the picture itself fills the control; with one, the pattern cut from it is tiled.
    if (px < 1 || py < 1) {
        surface.bottom_anchored = false;
        surface.create(width, height);
        surface.refill_from(work);
    } else {
        bitmap tile;
        tile.create(px, py);
        tile.copy_rect(work, 0, 0, px, py, ox, oy);
        surface.create(width, height);
        surface.bottom_anchored = from_bottom;
        surface.refill_from(tile);
        // With an offset, the whole picture is then copied over the tiles at the top-left corner.
        if (ox != 0 || oy != 0) surface.copy_rect(work, 0, 0, work.width(), work.height(), 0, 0);
    }
    if (has_text) draw_text_overlay();
}

void Bitmap::draw_text_overlay() {
    font f;
    f.face = get_path("Text.Font.Name");
    if (f.face.empty()) f.face = "Arial";
    const std::string size = get_path("Text.Font.Size");
    // Without Text.Font.Size the height is 12, below the 13 at which draw_text supersamples.
    f.height = size.empty() ? 12 : decimal_value(size);
    if (get_path("Text.Font.Style") == "Italic") f.set_italic(1);
    f.create();
    // Without a window the label is still drawn, with a context of its own.
    gc* window = get_window();
    gc own;
    gc& target = window ? *window : own;
    target.set_text_color(get_path_hex("Text.Color", 0));
    const int tx = decimal_value(get_path("Text.X")), ty = decimal_value(get_path("Text.Y"));
    // text_center and text_no_antialiasing are namespace-level flags read by draw_text; they are
    // set for this label and reset right after it, so other text is not affected.
    if (get_path("Text.Center") == "true") text_center = true;
    if (get_path("Text.AntiAliasing") == "false") text_no_antialiasing = true;
    const std::string label = get_path("Text.Label");
    // The field named skin::BM_CommentField is drawn once at x 0 and again at the usual place.
    if (name == skin::BM_CommentField) target.draw_text(surface, 0, ty, f, label, width, height);
    // Centred text starts at 0; both draws are clipped to the control's width and height.
    target.draw_text(surface, text_center ? 0 : tx, ty, f, label, width, height);
    text_center = false;
    text_no_antialiasing = false;
    f.release();
}

void Bitmap::show(bool to_screen) {
    gc* window = get_window();
    // Without a skin window nothing is shown.
    if (!window) return;
    window->paste(surface, x, y);
    if (to_screen) window->blit(x, y, width, height);
}

}  // namespace orvix

// Makes the class known under the control class name "Bitmap".
ORVIX_REGISTER_CONTROL_CLASS("Bitmap", orvix::Bitmap);
