/*
 * Holds the setup steps a list or tree view runs when it is made. They set its scroll properties,
 * cut a background tile from the Bitmap it names, build its row font and write its scroll bars'
 * entries into the control manager's database.
 */
#include "graphics/view_setup.h"

#include "framework/control.h"
#include "framework/control_manager.h"

namespace orvix {

void reset_view_scrolling(control& view) {
    for (const char* axis : {"X", "Y"}) {
        view.set_int(std::string(axis) + "start", 0);
        view.set_int(std::string(axis) + "end", 0);
        view.set_int(std::string(axis) + "total", 1);
    }
}

void cut_view_background(const control& view, bitmap& tile) {
    // Releasing first means any early return leaves an empty tile rather than the one from before.
    tile.release();
    const std::string background = view.get("Background");
    if (background.empty()) return;
    control_manager& manager = control_manager::instance();
    // Unlike TextOutput's background, there is no fallback to the picture's size here.
    const int width = control::decimal_value(manager.get("Bitmap", background, "PatternX"));
    const int height = control::decimal_value(manager.get("Bitmap", background, "PatternY"));
    // The tile is created before File is checked, which gives a missing file a tile of the
    // pattern's size.
    tile.create(width, height);
    const std::string file = manager.get("Bitmap", background, "File");
    if (file.empty()) return;
    bitmap picture;
    picture.load(file);
    tile.copy_rect(picture, 0, 0, width, height, 0, 0);
}

std::unique_ptr<font> make_view_font(const control& view) {
    auto made = std::make_unique<font>();
    made->face = view.get_path("Font.Name");
    if (made->face.empty()) made->face = "Arial";
    const std::string size = view.get_path("Font.Size");
    made->height = size.empty() ? 16 : control::decimal_value(size);
    made->create();
    return made;
}

namespace {

void place_scroll_bar(const std::string& address, int bx, int by, const char* length_key, int length,
                      const std::string& owner, const char* orientation) {
    control_manager& manager = control_manager::instance();
    manager.set_value(address + ".X", std::to_string(bx));
    manager.set_value(address + ".Y", std::to_string(by));
    manager.set_value(address + "." + length_key, std::to_string(length));
    manager.set_value(address + ".Control", owner);
    manager.set_value(address + ".Orientation", orientation);
}

}  // namespace

void place_view_scroll_bars(const control& view) {
    const auto scrollers = view.get_map("Scroller");
    // Written into each bar's Control entry as "typ.name", so the bar can find this view.
    const std::string owner = view.typ + "." + view.name;
    if (auto v = scrollers.find("Vertical"); v != scrollers.end() && !v->second.empty())
        place_scroll_bar(v->second, view.x + view.width, view.y, "Height", view.height, owner, "vertical");
    if (auto h = scrollers.find("Horizontal"); h != scrollers.end() && !h->second.empty())
        place_scroll_bar(h->second, view.x, view.y + view.height, "Width", view.width, owner, "horizontal");
}

}  // namespace orvix
