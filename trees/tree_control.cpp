// The tree controls' life cycle and display: "Engine", "Visible", "Browse", "Goto", and the
// steps the other topic files share.
#include "trees/tree_control.h"

#include <algorithm>
#include <climits>

#include "core/path_utils.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "graphics/list_view_control.h"
#include "models/explorer_model.h"
#include "models/folder_tree_model.h"

namespace orvix {

namespace {

// The number made of the leading digits of a text; 0 when it starts with none.
std::int32_t leading_digits(const std::string& text) {
    // Example: "12ab" gives 12, "x3" gives 0, and a run of digits past INT32_MAX stays at
    // INT32_MAX.
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        n = std::min<std::int64_t>(n * 10 + (c - '0'), INT32_MAX);
    }
    return static_cast<std::int32_t>(n);
}

// True when `prefix` is the start of `text` (an empty prefix always is).
bool starts_with(const std::string& text, const std::string& prefix) {
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Every tree starts with control::no_tick_work as tick_need; PlaylistTree replaces it.
tree_control::tree_control(const tree_traits& traits) : traits(traits) { tick_need = &control::no_tick_work; }

// --- shared steps ---------------------------------------------------------------------------

std::string tree_control::entry_path(const std::string& index_text) {
    // After "Engine" = "new", exactly one of explorer and folders is set, so each of these
    // dispatch steps reaches the one typed pointer into `model`; with neither set, an entry has no
    // path.
    if (explorer) return explorer->cd_drive(index_text);
    if (folders) return folders->full_path(index_text);
    return {};
}

void tree_control::fill_lister(const std::string& path) {
    control_manager::instance().set(traits.lister_typ, traits.lister_name, "Fill", path);
}

void tree_control::reread() {
    if (explorer) explorer->fill_children();
    if (folders) folders->refresh();
}

void tree_control::reload_open(const std::string& index_text) {
    if (explorer) explorer->reload(index_text);
    if (folders) folders->reload(index_text);
}

void tree_control::expand(const std::string& what) {
    if (explorer) explorer->expand(what);
    if (folders) folders->expand(what);
}

void tree_control::collapse(const std::string& what) {
    if (explorer) explorer->collapse(what);
    if (folders) folders->collapse(what);
}

void tree_control::reattach() {
    if (view) view->model = model.get();
}

void tree_control::redraw() { control_manager::instance().set(view_typ, view_name, "Visible", "screenupdate"); }

std::int32_t tree_control::view_number(const char* property) const {
    return view ? decimal_value(view->get(property)) : 0;
}

// Read through the control manager by the view's type and name, not through the view pointer.
std::string tree_control::view_selected() const { return get_property(view_typ, view_name, "Selected"); }

// Lets the view select the row at a point, as a real click would; view must be set.
void tree_control::synthetic_click(std::int32_t px, std::int32_t py) {
    auto click = base::make<base::mousedownevent>();
    click.x = px;
    click.y = py;
    view->mouse_select(click);
}

// --- actions --------------------------------------------------------------------------------

bool tree_control::Engine(const std::string&, const std::string& value) {
    if (value == "new") {
        drag_scroll = false;
        // The typed pointers alias the old model, so they and the view's pointer are cleared
        // before `model` is replaced and the old model is destroyed.
        if (view && view->model == model.get()) view->model = nullptr;
        folders = archive = nullptr;
        explorer = nullptr;
        switch (traits.kind) {
        case tree_model_kind::archiv: {
            auto made = std::make_unique<archiv_model>(true);
            // For the archive, folders and archive both point at the same model.
            folders = archive = made.get();
            model = std::move(made);
            break;
        }
        case tree_model_kind::playlist: {
            auto made = std::make_unique<playlist_tree_model>(true);
            folders = made.get();
            model = std::move(made);
            break;
        }
        case tree_model_kind::explorer: {
            auto made = std::make_unique<explorer_model>(true);
            explorer = made.get();
            model = std::move(made);
            break;
        }
        }
        const std::string view_property = get("View");
        // The "View" property names the list view as a type and a name, split at the first dot.
        // For example, "ListView.Files" gives type "ListView" and name "Files"; a text without a
        // dot leaves the name empty.
        const auto dot = view_property.find('.');
        view_typ = view_property.substr(0, dot);
        view_name = dot == std::string::npos ? std::string() : view_property.substr(dot + 1);
        // Anything but a list view leaves the tree without one: it then does nothing.
        view = dynamic_cast<ListView*>(control_manager::instance().get_control(view_typ, view_name));
        if (!view) return true;
        // The list view gets this tree's window, and the tree takes the view's position and size
        // before layout().
        control_manager::instance().set(view_typ, view_name, "Window", get("Window"));
        reattach();
        set_int("X", view->x);
        set_int("Y", view->y);
        set_int("Width", view->width);
        set_int("Height", view->height);
        layout();
    } else if (value == "delete") {
        // The list view must not go on drawing a model that is gone.
        if (view && model && view->model == model.get()) view->model = nullptr;
        model.reset();
        folders = archive = nullptr;
        explorer = nullptr;
    }
    return true;
}

bool tree_control::Visible(const std::string&, const std::string& value) {
    if (!ready()) return true;
    if (value == "true") {
        control_manager::instance().set(view_typ, view_name, "Visible", "true");
    } else if (value == "activate") {
        if (!traits.handles_activate) return true;
        const std::string s = view_selected();
        if (s.empty()) return true;
        model->go_to_text(s);
        fill_lister(entry_path(s));
    } else if (value == "screenupdate") {
        redraw();
    } else if (starts_with(value, "reload")) {
        const auto dot = value.find('.');
        // A plain reload starts over from the top.
        if (dot == std::string::npos) {
            model->selection.clear();
            reread();
            view->reset_scroll();
            reattach();
            redraw();
            return true;
        }
        // With "reload.k", the k-th selected row is reread in place, and the row after it must
        // exist; otherwise the row above is reloaded and the selection is dropped. Example,
        // selection {4}: with 10 rows, row 4 reloads and the lister refills from it. With 5 rows,
        // go_to(5) fails, so row 3 reloads and the lister is left alone. A result below 1 rereads
        // everything instead.
        std::int32_t i = model->selection.nth(static_cast<std::uint32_t>(leading_digits(value.substr(dot + 1))));
        if (!model->go_to(static_cast<std::uint32_t>(i + 1))) {
            --i;
            model->selection.clear();
        }
        if (i < 1) {
            reread();
            reattach();
            redraw();
            return true;
        }
        reload_open(std::to_string(i));
        expand("ShowStatus");
        if (model->selection.count() > 0) fill_lister(entry_path(model->selection.nth(0)));
        reattach();
        redraw();
    }
    return true;
}

bool tree_control::Browse(const std::string&, const std::string& value) {
    if (!ready()) return true;
    // Only folder models of kinds that take a folder receive the value; every kind then rereads
    // from the top with an empty selection.
    if (traits.browse_takes_folder && folders) folders->browse(value);
    model->selection.clear();
    reread();
    view->reset_scroll();
    reattach();
    redraw();
    return true;
}

bool tree_control::Goto(const std::string&, const std::string& value) {
    if (!ready()) return true;
    std::string target = normalize_path(value);
    to_lower(target);
    // rows is the page height in rows. Matching compares lowercased paths, checking each listed
    // full path against the start of the target.
    const std::int32_t rows = view_number("Ysize");
    std::int32_t prev = -1, top = -1;
    // Each matching ancestor is opened, so the walk descends one level per match.
    for (model->first(); !model->at_end(); model->next()) {
        std::string f = model->get("FullPath");
        to_lower(f);
        if (!starts_with(target, f)) continue;
        const std::int32_t cur = model->current_index();
        // top keeps the match before the latest one when the two lie less than a page apart.
        if (prev >= 0 && cur - prev < rows) top = prev;
        prev = cur;
        if (f.size() != target.size() && model->get("TreeNodeStatus") == "Plus") {
            expand("TreeNodeStatus");
            // The cursor is put back on row cur, so the walk carries on right after the row just
            // opened.
            model->first();
            model->go_to(static_cast<std::uint32_t>(cur));
        }
    }
    if (prev < 0) {
        // Only the archive falls back to its first row; the other kinds just redraw.
        if (traits.goto_falls_back) {
            view->set_int("Ystart", 0);
            model->selection.clear();
            model->selection.insert(0);
            view->set_int("Selected", 0);
            model->go_to_text("0");
            fill_lister(entry_path(0));
        }
        redraw();
        return true;
    }
    // The previous match (normally the parent) stays in view when it is less than a page up.
    const std::int32_t match = prev;
    // top is checked again because a later match far down leaves it behind. Matches at rows 2, 5
    // and 20 with 10 rows per page give top 2 at row 5, but 20 - 2 is not below 10, so row 20
    // itself becomes the top row.
    const std::int32_t top_row = top >= 0 && match - top < rows ? top : match;
    model->selection.clear();
    model->selection.insert(match);
    model->go_to(static_cast<std::uint32_t>(match));
    // The cursor is set again after expand, so the following reads use the matched row whatever
    // expand left.
    expand("ShowStatus");
    model->go_to(static_cast<std::uint32_t>(match));
    view->set_int("Selected", match);
    view->set_int("Ystart", top_row);
    fill_lister(entry_path(match));
    reattach();
    // Only the explorer keeps the matched row's number in lister_index.
    if (traits.keeps_lister_index) lister_index = std::to_string(match);
    redraw();
    return true;
}

}  // namespace orvix
