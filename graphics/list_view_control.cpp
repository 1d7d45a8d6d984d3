/*
 * Draws the rows of an attached model into an off-screen surface and copies the visible part into
 * the window's back buffer. Engine "new" sets up the background tile, font, text colour and scroll
 * bars; serve attaches a model to the ListView named by another control's "View" and hands that
 * control the view's rectangle. draw renders a page from "Ystart" and writes Ysize, Ytotal, Yend,
 * Xtotal and Xend for the scroll bars; draw_row redraws one row in place, and measure sizes the
 * whole list. The model's cursor is shared: each drawing method moves it with go_to and next and
 * writes "X" and "Y" into the entry it stands on.
 */
#include "graphics/list_view_control.h"

#include <algorithm>

#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "gfx/gc.h"
#include "graphics/bitmap_control.h"
#include "graphics/view_setup.h"

namespace orvix {

namespace {

using list_view_action = bool (ListView::*)(const std::string&, const std::string&);

const std::pair<const char*, list_view_action> list_view_actions[] = {
    {"Visible", &ListView::Visible},
    {"Engine", &ListView::Engine},
};

}  // namespace

// Looks up a Bitmap control by name and reloads it before use; an empty name, or a control of
// another class, gives null.
Bitmap* icon_control(const std::string& icon) {
    if (icon.empty()) return nullptr;
    auto* b = dynamic_cast<Bitmap*>(control_manager::instance().get_control("Bitmap", icon));
    if (b) b->reload();
    return b;
}

// The playing-row colour of one draw: entries whose attribute `attribute`, lowered, equals
// `value` are drawn in `color`.
struct ListView::playing_row {
    bool on = false;
    std::string attribute;
    std::string value;
    // White unless "Active.Color" is set.
    std::uint32_t color = 0xFFFFFF;
};

ListView::ListView() {
    for (const auto& [property, handler] : list_view_actions) bind(property, handler);
    bind("Scroll", &control::accept_action);
    set_handler(base::type_of<base::resizeevent>(), &ListView::on_resize);
}

ListView::~ListView() = default;

// --- actions --------------------------------------------------------------------------------

bool ListView::Engine(const std::string&, const std::string& value) {
    // "delete" releases the font; with row_font null, draw, draw_row and measure return early.
    if (value == "delete") {
        if (row_font) row_font->release();
        row_font.reset();
        return true;
    }
    if (value != "new") return true;
    // Scrolling starts over at the top left.
    set_int("Hilite", -1);
    reset_view_scrolling(*this);
    cut_view_background(*this, tile);
    row_font = make_view_font(*this);
    const std::string color = get_path("Font.Color");
    // "Font.Color" is read as hex, "FFFFFFFF" when unset.
    text_color = parse_hex(color.empty() ? "FFFFFFFF" : color);
    // The pitch is the line height plus 2, and the first row starts row_gap / 2, that is 1 pixel,
    // down.
    row_gap = 2;
    // No model until serve attaches one; row_height stays -1 until a draw measures it.
    model = nullptr;
    row_height = -1;
    surface.create(width, height);
    place_view_scroll_bars(*this);
    // Engine leaves "screenupdate" stored as the group's Visible command.
    group.set_command("Visible", "screenupdate");
    return true;
}

bool ListView::Visible(const std::string&, const std::string& value) {
    // Each case names the command it passes on: the group keeps the last one stored.
    if (value == "true") {
        // "true" draws and invalidates only; the group is not told.
        draw();
        invalidate();
    } else if (value == "screencopy") {
        if (gc* window = get_window()) window->blit(x, y, width, height);
        group.set_command("Visible", "screencopy");
        group.send();
    } else if (value == "attached.true") {
        group.set_command("Visible", "true");
        group.send();
    } else if (value == "screenupdate") {
        redraw_on_screen();
    }
    return true;
}

void ListView::redraw_on_screen() {
    // Unlike "true", this also blits at once and then passes "screenupdate" to the group.
    draw();
    invalidate();
    if (gc* window = get_window()) window->blit(x, y, width, height);
    group.set_command("Visible", "screenupdate");
    group.send();
}

// --- events ---------------------------------------------------------------------------------

bool ListView::on_resize(base::event& e) {
    // The surface follows the new size; rows are drawn only when enabled and the event's flag_b is
    // nonzero.
    surface.create(width, height);
    if (enabled && base::as<base::resizeevent>(e).flag_b != 0) draw();
    return true;
}

void ListView::reset_scroll() {
    set_int("Xstart", 0);
    set_int("Ystart", 0);
}

ListView* ListView::serve(control& owner, orvix::model* rows, std::string& typ, std::string& name) {
    control_manager& manager = control_manager::instance();
    // name is cleared first, so a failed split leaves it empty; typ and name are returned even
    // when no ListView is found.
    name.clear();
    split_name_rest(owner.get("View"), typ, name);
    auto* view = dynamic_cast<ListView*>(manager.get_control(typ, name));
    if (!view) return nullptr;
    // The view takes the owner's "Window", and the owner takes the view's rectangle.
    manager.set(typ, name, "Window", owner.get("Window"));
    view->model = rows;
    owner.set_int("X", view->x);
    owner.set_int("Y", view->y);
    owner.set_int("Width", view->width);
    owner.set_int("Height", view->height);
    return view;
}

// --- rows -----------------------------------------------------------------------------------

ListView::row_kind ListView::kind_of_current_entry() {
    row_kind kind;
    // The icon width of one entry is used for every row of the draw that asks for it.
    if (Bitmap* icon = icon_control(model->icon())) kind.icon_width = icon->width;
    kind.tree = !model->get("TreeNodeIcon").empty();
    return kind;
}

void ListView::draw_icons(const row_kind& kind, int indent, int row_y) {
    auto draw_icon = [&](const std::string& icon_name, int at) {
        Bitmap* icon = icon_control(icon_name);
        if (!icon) return;
        Bitmap* mask = icon_control(icon->get("Alpha"));
        // An icon without a mask is drawn whole rather than not at all.
        if (mask)
            surface.blend_masked(icon->surface, mask->surface, at, row_y);
        else
            surface.paste(icon->surface, at, row_y);
    };
    if (kind.tree) {
        // A tree row puts the node icon at the indent and the entry's icon one icon width to the
        // right.
        draw_icon(model->get("TreeNodeIcon"), indent);
        draw_icon(model->icon(), indent + kind.icon_width);
    } else {
        draw_icon(model->icon(), indent);
    }
}

void ListView::brighten_row(int indent, int row_y, int xs) {
    const int pitch = row_height + row_gap;
    // Each channel of the band is doubled, from the indent to the surface's right edge; the height
    // is clipped at the bottom: pitch 16, height 100, row_y 97 gives min(16, 2) = 2.
    surface.scale_channels(indent, row_y, xs + width - indent, std::min(pitch, height - row_gap / 2 - row_y), 2.0f,
                           2.0f, 2.0f);
}

ListView::playing_row ListView::prepare_playing_row() {
    playing_row rule;
    // The rule stays off unless an attribute is named, this lister is the playing one,
    // "Active.Variable" splits and its value is non-empty.
    rule.attribute = get_path("Active.Attribute");
    if (rule.attribute.empty()) return rule;
    // Only the lister the player plays from marks its playing row.
    control_manager& manager = control_manager::instance();
    if (manager.get("PlayerCommand", skin::PC_PlayerCommand, "PlayingLister") != get_path("Active.Controller"))
        return rule;
    const std::string color = get_path("Active.Color");
    if (!color.empty()) rule.color = parse_hex(color);
    std::string vtyp, vname, vproperty;
    if (!split_typ_name_property(get_path("Active.Variable"), vtyp, vname, vproperty)) return rule;
    rule.value = manager.get(vtyp, vname, vproperty);
    rule.on = !rule.value.empty();
    return rule;
}

void ListView::draw() {
    const int xs = get_decimal("Xstart");
    int ys = get_decimal("Ystart");
    // The surface is xs wider than the control, so the copy at the end can start at column xs.
    surface.create(xs + width, height);
    surface.refill_from(tile);
    // Without a window the rows are still drawn into the surface, with a context of their own.
    gc* window = get_window();
    gc own;
    gc& context = window ? *window : own;
    context.set_text_color(text_color);
    // Without a font the surface holds only the tile, and the back buffer is left untouched.
    if (!row_font) return;
    row_height = context.text_line_height(*row_font);
    const int pitch = row_height + row_gap;
    // As many rows as fit in full.
    const int ysize = height / pitch;
    set_int("Ysize", ysize);
    // Keep the start within the last full page.
    const int n = model ? model->count() : 0;
    // Example: with ysize 6, n 20 and ys 30 clamp to 14, and n 4 gives 0.
    if (n - ysize < 0)
        ys = 0;
    else if (ys >= n - ysize)
        ys = n - ysize;
    set_int("Ystart", ys);
    // A start the model cannot go to (a negative one) shows no rows.
    int row_y = row_gap / 2;
    int i = ys;
    int widest = 0;
    const bool has_rows = model && model->go_to(static_cast<std::uint32_t>(ys));
    row_kind kind;
    // The row kind of the first drawn row is used for all rows of the page.
    if (has_rows) kind = kind_of_current_entry();
    const int c = kind.icons_width();
    const playing_row playing = prepare_playing_row();
    // Rows are drawn while entries remain and a row's top is inside the height, so the last one
    // may be cut.
    while (has_rows && !model->at_end() && row_y < height) {
        const int indent = model->level() * kind.icon_width;
        draw_icons(kind, indent, row_y);
        // Selection brightens only while the model has focus, and a brightened row is never given
        // the playing colour.
        const bool brightened = model->focused && model->selection.contains(i);
        bool coloured = false;
        if (playing.on && !brightened) {
            std::string attribute = model->get(playing.attribute);
            if (!attribute.empty()) {
                to_lower(attribute);
                if (attribute == playing.value) {
                    context.set_text_color(playing.color);
                    coloured = true;
                }
            }
        }
        const int tw = context.draw_text(surface, indent + c + 3, row_y, *row_font, model->text(), xs + width - c + 3,
                                         height - row_gap / 2 - row_y);
        // "X" is the text's left on screen after horizontal scrolling, never left of the control's
        // x.
        model->set("X", std::to_string(std::max(x, x - xs + indent + c + 3)));
        model->set("Y", std::to_string(y + row_y));
        // The widest text plus indent and icons becomes "Xtotal".
        widest = std::max(widest, tw + 4 + indent + c);
        if (brightened) brighten_row(indent, row_y, xs);
        if (coloured) context.set_text_color(text_color);
        row_y += pitch;
        ++i;
        model->next();
    }
    // A row cut off at the bottom does not count as shown.
    if (row_y > height && i > 0) --i;
    set_int("Ytotal", n);
    set_int("Yend", i);
    set_int("Xtotal", widest);
    set_int("Xend", std::min(xs + width, widest));
    // The part of the surface from column xs goes to (x, y) in the back buffer.
    if (window) window->back_buffer.copy_rect(surface, x, y, width, height, xs, 0);
}

std::int32_t ListView::draw_row(std::int32_t r, bool highlight, std::int32_t& out_x, std::int32_t& out_y,
                                std::int32_t& out_w, std::int32_t& out_h) {
    out_x = out_y = out_w = out_h = 0;
    if (!model || !row_font) return 0;
    const int ys = get_decimal("Ystart"), xs = get_decimal("Xstart");
    gc* window = get_window();
    gc own;
    gc& context = window ? *window : own;
    context.set_text_color(text_color);
    row_height = context.text_line_height(*row_font);
    const int pitch = row_height + row_gap;
    // Example: ys 3, r 5, pitch 16 gives row_y 33.
    const int row_y = pitch * (r - ys) + row_gap / 2;
    // A row outside the model has nothing to redraw.
    if (r < ys || !model->go_to(static_cast<std::uint32_t>(ys))) return 0;
    int i = ys;
    // The cursor walks from the first shown row to r.
    for (; i < r && !model->at_end(); ++i) model->next();
    if (model->at_end()) return 0;
    const row_kind kind = kind_of_current_entry();
    const int c = kind.icons_width();
    const int indent = model->level() * kind.icon_width;
    // Without a tile the band goes back to the black of a new surface.
    if (tile.empty())
        surface.scale_channels(0, row_y, surface.width(), pitch, 0.0f, 0.0f, 0.0f);
    else
        surface.tile_rect(tile, 0, row_y, surface.width(), pitch);
    draw_icons(kind, indent, row_y);
    const int tw = context.draw_text(surface, indent + c + 3, row_y, *row_font, model->text(), xs + width - c + 3,
                                     height - row_gap / 2 - row_y);
    // Scripts read where the row's text stands.
    model->set("X", std::to_string(x - xs + indent + c + 3));
    model->set("Y", std::to_string(y + row_y));
    // Unlike draw, the selection brightens here without the focus check.
    if (model->selection.contains(i) || highlight) brighten_row(indent, row_y, xs);
    // Widen the scroll range for a row longer than any drawn so far.
    if (tw + 4 > get_decimal("Xtotal")) {
        set_int("Xtotal", tw + 4);
        set_int("Xend", std::min(width + xs, tw + 4));
    }
    out_x = x;
    out_y = y + row_y;
    out_w = width;
    // The returned rectangle is clipped at the bottom as in brighten_row.
    out_h = std::min(pitch, height - row_gap / 2 - row_y);
    if (window) window->back_buffer.copy_rect(surface, out_x, out_y, out_w, out_h, xs, row_y);
    // Returns the text width plus 4, or 0 when nothing was drawn.
    return tw + 4;
}

void ListView::measure(std::int32_t& out_width, std::int32_t& out_height) {
    // Without a font the size is 2 by 2.
    out_width = out_height = 2;
    if (!row_font) return;
    // The line height does not depend on a window: the popup measures before it has one.
    gc own;
    row_height = own.text_line_height(*row_font);
    const int pitch = row_height + row_gap;
    // Fonts of 10 or more are measured at four times their size and scaled back.
    font measuring(*row_font);
    const bool enlarged = measuring.height >= 10;
    // Example: a text 203 wide at four times the size measures (203 + 3) / 4 = 51, rounded up.
    if (enlarged) measuring.height *= 4;
    measuring.create();
    int widest = 0;
    const int n = model ? model->count() : 0;
    if (model && model->go_to(0)) {
        const row_kind kind = kind_of_current_entry();
        const int c = kind.icons_width();
        for (; !model->at_end(); model->next()) {
            int tw = 0, th = 0;
            measuring.measure(model->text(), tw, th);
            if (enlarged) tw = (tw + 3) / 4;
            // The width counts indent and icons as draw does.
            widest = std::max(widest, tw + model->level() * kind.icon_width + c + 4);
        }
    }
    measuring.release();
    // Example: 10 entries at pitch 16 give a height of 162.
    out_height = n * pitch + 2;
    out_width = widest + 2;
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("ListView", orvix::ListView);
