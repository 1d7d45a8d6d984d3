#pragma once
// The control class "TreeView": shows a tree of data nodes that live in the database entry
// of another control, the model control named by its "Model" property, below that entry's
// child "Model". It keeps no model object: it reads the nodes, draws the named ones row by
// row (icons, indentation, text), writes back into every drawn node where it was drawn, and
// tells the model control's script what the user did by property writes on it ("Open",
// "Status", "Selection" and the walker's reports).
//
// The handlers are spread over topic files:
//   tree_view_control.cpp  bindings, "Engine", "Visible", refresh, resize and focus
//   tree_view_draw.cpp     the row walk that draws, the wheel and the icon pulse
//   tree_view_events.cpp   mouse down, keys, drag, drop and the quick tip
//   tree_view_walk.cpp     the subtree walk, destination paths, "Walker", "FillPlaylist",
//                          "ClearAll"
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/control.h"
#include "gfx/bitmap.h"
#include "gfx/font.h"

namespace orvix {

class gc;

class TreeView : public control {
public:
    TreeView();
    ~TreeView() override;

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool Walker(const std::string& property, const std::string& value);
    bool QuickTipFunction(const std::string& property, const std::string& value);
    bool FillPlaylist(const std::string& property, const std::string& value);
    bool ClearAll(const std::string& property, const std::string& value);

    // Events.
    bool on_resize(base::event& e);
    bool on_drag(base::event& e);
    bool on_drop(base::event& e);
    bool on_mousedown(base::event& e);
    bool on_mousewheel(base::event& e);
    bool on_keydown(base::event& e);
    bool on_fokus(base::event& e);
    bool on_command(base::event& e);

    // Rebinds the model control and draws the tree into the window's back buffer (not to
    // the screen).
    void refresh();
    // Draws the rows below the namespace root; nothing when the root has no child.
    void draw(data_node& root);
    // The recursive row walk: draws the children of `node` that fall into the view and
    // returns the row counter (rows above the view included).
    int draw_nodes(data_node& node, int level, int row, int ystart);
    // Visits every named node below `node`, depth first, writing "Destination" and
    // reporting each to the model control. Needs a bound model control.
    void walk_subtree(data_node& node);
    // "\" and the Names of the node's ancestors below the namespace root and its own.
    std::string destination_path(const data_node& node);

    int row_pitch() const { return line_height + row_gap; }

    bitmap background_tile;
    bitmap work_surface;
    std::int32_t line_height = -1;
    std::int32_t row_gap = 2;
    std::unique_ptr<orvix::font> font;
    std::uint32_t text_colour = 0;
    std::map<int, std::string> row_addresses;     // shown row (0 = top) -> node Address
    std::vector<std::string> selected_addresses;  // the first is the current node
    std::int32_t rows_walked = -1;
    std::int32_t text_right_max = 0;
    control* model_control = nullptr;  // not owned
    bool has_focus = false;
    std::string current_address;
    float pulse_alpha = 0.0f;
    std::string walker_function;

    // The fade direction of the icon pulse, one for every TreeView of the process.
    static inline float pulse_direction = -1.0f;

private:
    // The node at an address below the model control's entry; null when unbound or missing.
    data_node* node_at(const std::string& address) const;
    // A node property read or written through the model control ("address.property").
    std::string node_property(const std::string& address, const std::string& property) const;
    void set_node_property(const std::string& address, const std::string& property, const std::string& value);
    // The Address drawn on the shown row under a window y; "" for a row without a node.
    std::string address_at(int py) const;
    int row_at(int py) const;
    // The window's drawing context, or a context of our own when the window has none.
    gc& context();
    // Blends the icon named `icon` through its "Alpha" mask onto the work surface; returns
    // the icon's image width (0 when there is no such icon).
    int blend_icon(const std::string& icon, int x, int y);
    void redraw() { activate("Visible", "screenupdate"); }
    void select_only(const std::string& address);
    void open_by_press(const std::string& address);
    void key_down_row();
    void key_up_row();
    bool drop_into_model(const std::string& source_name, const std::string& source_item,
                         const std::string& target_address);
    void pulse_icon();
    // The current node's icon pulses while the view has the focus.
    bool wants_ticks() const { return !current_address.empty() && enabled && has_focus && model_control; }

    std::unique_ptr<gc> own_context_;
};

}  // namespace orvix
