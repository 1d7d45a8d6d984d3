// TreeView: the row walk that draws the named nodes, the wheel and the icon pulse.
#include <algorithm>
#include <cstdlib>

#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "gfx/gc.h"
#include "graphics/bitmap_control.h"
#include "models/node_tree.h"
#include "trees/tree_view_control.h"

namespace orvix {

namespace {

// A property of a node; "" when missing. Never creates.
std::string value_of(const data_node& node, const char* property) {
    const data_node* child = node.child(property);
    return child ? child->value : std::string();
}

// The Bitmap control of an icon name, its picture (re)loaded; null for an empty name or a
// control the database does not have.
Bitmap* icon_bitmap(const std::string& icon) {
    if (icon.empty()) return nullptr;
    auto* b = dynamic_cast<Bitmap*>(control_manager::instance().get_control("Bitmap", icon));
    if (b) b->reload();
    return b;
}

}  // namespace

// --- drawing --------------------------------------------------------------------------------

void TreeView::draw(data_node& root) {
    if (root.children().empty() || !font) return;
    const int xstart = get_decimal("Xstart");
    text_right_max = 0;
    work_surface.create(width + xstart, height);
    work_surface.refill_from(background_tile);
    gc& drawing = context();
    drawing.set_text_color(text_colour);
    line_height = drawing.text_line_height(*font);
    row_addresses.clear();
    const int ystart = get_decimal("Ystart");
    rows_walked = draw_nodes(root, 0, 0, ystart);
    // The root counts itself but is no row.
    int rows = 0;
    count_shown_nodes(root, rows);
    --rows;
    set_int("Ytotal", rows);
    set_int("Yend", ystart + static_cast<int>(row_addresses.size()));
    set_int("Xend", std::min(width + xstart, text_right_max));
    set_int("Xtotal", text_right_max);
    if (gc* window = get_window()) window->back_buffer.copy_rect(work_surface, x, y, width, height, xstart, 0);
}

int TreeView::blend_icon(const std::string& icon, int at_x, int at_y) {
    Bitmap* picture = icon_bitmap(icon);
    if (!picture) return 0;
    // An icon without a mask is drawn whole rather than not at all.
    if (Bitmap* mask = icon_bitmap(picture->get("Alpha")))
        work_surface.blend_masked(picture->surface, mask->surface, at_x, at_y);
    else
        work_surface.paste(picture->surface, at_x, at_y);
    return picture->surface.width();
}

int TreeView::draw_nodes(data_node& node, int level, int row, int ystart) {
    const Bitmap* file_icon = icon_bitmap(skin::BM_FILE);
    const int indent_step = file_icon ? file_icon->width : 0;
    const std::string parent = value_of(node, "Address");
    const int pitch = row_pitch();
    const int fit = height / pitch;
    gc& drawing = context();
    // By index: a child list that grows while we draw stays valid.
    for (std::size_t i = 0; i < node.children().size(); ++i) {
        data_node& child = *node.children()[i];
        const std::string text = value_of(child, "Name");
        if (text.empty()) continue;
        const int vis = row - ystart;
        if (vis > fit - 1) return row;
        const bool open = value_of(child, "NodeState") == "open";
        if (row < ystart) {
            ++row;
            if (open) row = draw_nodes(child, level + 1, row, ystart);
            continue;
        }
        // Each row learns its address and its parent's, for scripts and for the events.
        const std::string address = parent + "." + child.name;
        child.set_child("Address", address);
        child.set_child("Parent", parent);
        row_addresses[vis] = address;
        const int left = level * indent_step, top = vis * pitch;
        const bool inner = value_of(child, "NodeTyp") == "node";
        const int offset = inner ? 2 * indent_step : indent_step;
        if (inner) {
            const std::string state_icon = model_control->get_path("Node." + value_of(child, "NodeState"));
            const int state_width = blend_icon(state_icon, left, top);
            child.set_child("NodeActionX0", std::to_string(left));
            child.set_child("NodeActionX1", std::to_string(left + state_width));
            blend_icon(value_of(child, "Icon"), left + indent_step, top);
            child.set_child("Xicon", std::to_string(left + indent_step));
        } else {
            blend_icon(value_of(child, "Icon"), left, top);
            child.set_child("Xicon", std::to_string(left));
        }
        child.set_child("Yicon", std::to_string(top));
        const int w = drawing.draw_text(work_surface, left + offset + 3, top, *font, text, width - offset + 3,
                                        height - row_gap / 2 - top);
        const int right = left + offset + w + 4;
        child.set_child("Xinrange", right > width ? "false" : "true");
        // Scripts read where the row's icon and text stand.
        child.set_child("Xquick", std::to_string(x + left + offset));
        child.set_child("Yquick", std::to_string(y + pitch + top));
        child.set_child("Xtext", std::to_string(left + offset + 3));
        child.set_child("Ytext", std::to_string(top));
        child.set_child("X", std::to_string(std::max(x, x + left + offset + 3)));
        child.set_child("Y", std::to_string(y + top));
        text_right_max = std::max(text_right_max, right);
        if (has_focus && std::find(selected_addresses.begin(), selected_addresses.end(), address) !=
                             selected_addresses.end())
            work_surface.scale_channels(left, top, width - left, std::min(pitch, height - row_gap / 2 - top), 2.0f,
                                        2.0f, 2.0f);
        ++row;
        if (open) row = draw_nodes(child, level + 1, row, ystart);
    }
    return row;
}

// --- wheel ----------------------------------------------------------------------------------

bool TreeView::on_mousewheel(base::event& e) {
    const auto& w = base::as<base::mousewheelevent>(e);
    if (!hit_test(w.x, w.y)) return false;
    if (w.delta == 0) return true;
    const int step = std::abs(w.delta) <= 240 ? 1 : 4;
    const int ys = get_decimal("Ystart");
    if (w.delta > 0) {
        set_int("Ystart", ys <= step ? 0 : ys - step);
    } else {
        // Near the end the refresh pulls the view back to the last full page.
        const int ye = get_decimal("Yend"), yt = get_decimal("Ytotal");
        set_int("Ystart", ye >= yt - step ? yt : ys + step);
    }
    redraw();
    return true;
}

// --- icon pulse -----------------------------------------------------------------------------

bool TreeView::on_command(base::event& e) {
    if (base::as<base::commandevent>(e).command == "timer") pulse_icon();
    return true;
}

void TreeView::pulse_icon() {
    // Only the current row pulses, and only while it is shown and the view has the focus.
    if (current_address.empty() || !enabled || !has_focus || !model_control) return;
    layout();
    const bool shown = std::any_of(row_addresses.begin(), row_addresses.end(),
                                   [&](const auto& row) { return row.second == current_address; });
    if (!shown) return;
    const data_node* node = node_at(current_address);
    if (!node) return;
    // The brightness swings between 0 and 1 in tenths.
    if (pulse_alpha <= 0.0f) pulse_direction = 1.0f;
    if (pulse_alpha >= 1.0f) pulse_direction = -1.0f;
    pulse_alpha = static_cast<float>(static_cast<double>(pulse_alpha) + 0.1 * static_cast<double>(pulse_direction));
    const int xi = decimal_value(value_of(*node, "Xicon")), yi = decimal_value(value_of(*node, "Yicon"));
    Bitmap* icon = icon_bitmap(value_of(*node, "Icon"));
    if (!icon) return;
    Bitmap* mask = icon_bitmap(icon->get("Alpha"));
    // The icon twice as bright, faded through the scaled mask against the plain tile.
    bitmap back, faded_mask, face;
    back.create(icon->width, icon->height);
    back.refill_from(background_tile);
    face.create(icon->width, icon->height);
    face.copy_from(icon->surface);
    face.scale_channels(0, 0, face.width(), face.height(), 2.0f, 2.0f, 2.0f);
    if (mask) {
        faded_mask.create(mask->width, mask->height);
        faded_mask.copy_from(mask->surface);
        faded_mask.scale_channels(0, 0, faded_mask.width(), faded_mask.height(), pulse_alpha, pulse_alpha,
                                  pulse_alpha);
        back.blend_masked(face, faded_mask, 0, 0);
    } else {
        back.blend_alpha(face, static_cast<int>(std::clamp(pulse_alpha, 0.0f, 1.0f) * 255.0f), 0, 0);
    }
    if (gc* window = get_window()) {
        window->paste(back, x + xi, y + yi);
        window->blit(x + xi, y + yi, icon->width, icon->height);
    }
}

}  // namespace orvix
