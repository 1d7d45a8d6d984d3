#pragma once
// What the lister tests share: `listener`, a stand-in that logs the writes a lister sends,
// and a fixture around one lister drawn by a real ListView in a scene of the headless window
// system, with the ways a user reaches it (presses, keys, drags).
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/drag_drop_control.h"
#include "graphics/list_view_control.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {

// Logs "Name:Property=Value" for every write to the properties it binds; a test's stand-in
// names them.
class listener : public recording_control<listener> {
protected:
    explicit listener(std::initializer_list<const char*> properties) {
        for (const char* property : properties) bind(property, &listener::record);
    }
};

// A drag that starts with `shown_selected` as the ListView's "Selected" and `selection` as
// the model's, on the rows or left of them, and what its record then carries ("" typ: no drag).
struct drag_case {
    const char* name;
    const char* shown_selected;
    std::vector<int> selection;
    bool inside;
    std::string typ, what, icon;
};

template <class Lister>
class lister_fixture : public scene_fixture {
protected:
    ListView& view() { return *lister->view; }
    model& entries() { return *lister->list_model; }
    int pitch() { return view().row_height + view().row_gap; }
    void select(std::initializer_list<int> rows) {
        entries().selection.clear();
        for (int r : rows) entries().selection.insert(r);
    }
    std::vector<int> selected() { return {entries().selection.indices.begin(), entries().selection.indices.end()}; }
    // Window y in the middle of the k-th shown row.
    int row_y(int k) { return view().y + view().row_gap / 2 + k * pitch() + pitch() / 2; }
    // A left press on the k-th shown row (or at any window point).
    bool press_row(int k, int double_click = 0) { return press(view().x + 20, row_y(k), double_click); }
    bool press(int x, int y, int double_click = 0) {
        auto e = base::make<base::mousedownevent>();
        e.x = x;
        e.y = y;
        e.button = base::button_left;
        e.double_click = double_click;
        return lister->dispatch(e);
    }
    bool key(int code, int modifier = base::key_none) {
        auto e = base::make<base::keydownevent>();
        e.key_code = code;
        e.modifier = modifier;
        return lister->dispatch(e);
    }
    // A drop record from the control `typ`.`source`, on the rows or left of them: a moving
    // pointer (`over`) or the release.
    drop_request drop_from(const std::string& typ, const std::string& source, bool over, bool inside) {
        drop_request d;
        d.type = base::type_of<base::dropevent>();
        d.x = inside ? view().x + 5 : 0;
        d.y = view().y + 5;
        d.typ = typ;
        d.name = source;
        d.dragging = d.over = over;
        d.dropped = !over;
        return d;
    }
    // Runs each drag case on the lister, whose name a drag record carries.
    void check_drags(std::initializer_list<drag_case> cases, const std::string& lister_name) {
        for (const drag_case& c : cases) {
            SCOPED_TRACE(c.name);
            view().set("Selected", c.shown_selected);
            select({});
            for (int s : c.selection) entries().selection.insert(s);
            drag_request g;
            g.type = base::type_of<base::dragevent>();
            g.x = c.inside ? view().x + 5 : 0;
            g.y = view().y + 5;
            EXPECT_TRUE(lister->dispatch(g));
            EXPECT_EQ(g.source_typ, c.typ);
            EXPECT_EQ(g.source_name, c.typ.empty() ? "" : lister_name);
            EXPECT_EQ(g.source_what, c.what);
            EXPECT_EQ(g.icon, c.icon);
        }
    }

    Lister* lister = nullptr;
};

}  // namespace orvix::test
