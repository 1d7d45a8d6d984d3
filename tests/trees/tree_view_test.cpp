// The "TreeView" control class on a small skin of the headless window system. Its nodes live
// below "Model" in the entry of a recording model control, as a script's namespace would.
#include "trees/tree_view_control.h"

#include <functional>

#include "gfx/gc.h"
#include "graphics/drag_drop_control.h"
#include "models/node_builder_link.h"
#include "platform/window.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {
namespace {

// The model control: records the writes the tree performs on it as "Property=Value"; a test
// may answer a write through `reaction`.
class model_probe : public control {
public:
    // Each listed property the tree writes to its model is bound to record; writes to any other
    // property are not recorded.
    model_probe() {
        for (const char* n : {"Open", "Status", "Selection", "Walker", "WalkerBegin", "WalkerEnd", "CollectBegin",
                              "Collect", "CollectEnd"})
            bind(n, &model_probe::record);
    }
    bool record(const std::string& property, const std::string& value) {
        writes().push_back(property + "=" + value);
        // The reaction runs after the write is listed, so a test that adds nodes or reads the
        // cursor there already sees the write in the list.
        if (reaction()) reaction()(*this, property, value);
        return true;
    }
    // Function-local statics shared by every probe, M_Tree and M_Other alike; SetUp clears the
    // list and TearDown the reaction, so neither carries over between tests.
    static std::vector<std::string>& writes() {
        static std::vector<std::string> list;
        return list;
    }
    static std::function<void(model_probe&, const std::string&, const std::string&)>& reaction() {
        static std::function<void(model_probe&, const std::string&, const std::string&)> f;
        return f;
    }
};

// Colours of the pictures SetUp writes; pixel checks compare back-buffer pixels against them.
constexpr unsigned tile_color = 0x204060;
// Each channel of tile_color doubled: the shade the tile shows on a lit row.
constexpr unsigned bright_tile = 0x4080C0;
constexpr unsigned file_color = 0x3050A0;
constexpr unsigned node_color = 0x602010;
constexpr unsigned open_color = 0x10A010;
constexpr unsigned closed_color = 0xA01010;

// Two models: M_Tree with open and closed state icons, and M_Other as a drag source. TV_Tree sits
// at 10, 20 and is 150 by 100, with a tile, a 12-pixel green font and two scroll bars; TV_Plain
// has no model, font, colour or background.
const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 240\n.Height = 160\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n)\n)\n"
    "(Bitmap\n"
    "(BM_Tile\n.File = tile.bmp\n.PatternX = 8\n.PatternY = 8\n)\n"
    "(BM_FILE\n.File = file.bmp\n.Alpha = BM_Mask\n)\n"
    "(BM_Node\n.File = node.bmp\n.Alpha = BM_Mask\n)\n"
    "(BM_Open\n.File = open.bmp\n.Alpha = BM_Mask\n)\n"
    "(BM_Closed\n.File = closed.bmp\n.Alpha = BM_Mask\n)\n"
    "(BM_Mask\n.File = mask.bmp\n)\n"
    ")\n"
    "(TreeModel\n(M_Tree\n.X = 0\n(Node\n.open = BM_Open\n.closed = BM_Closed\n)\n(Model\n)\n)\n"
    "(M_Other\n.X = 0\n(Model\n)\n)\n)\n"
    "(TreeView\n(TV_Tree\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 150\n.Height = 100\n.Model = M_Tree\n"
    ".Background = BM_Tile\n.Font.Size = 12\n.Font.Color = 00FF00\n"
    "(Scroller\n.Vertical = Scroller.SBV_Tree\n.Horizontal = Scroller.SBH_Tree\n)\n)\n"
    "(TV_Plain\n.Window = W_Test\n.Width = 40\n.Height = 30\n)\n)\n";

class tree_view_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        picture("tile.bmp", 8, 8, tile_color);
        picture("file.bmp", 10, 10, file_color);
        picture("node.bmp", 10, 10, node_color);
        picture("open.bmp", 10, 10, open_color);
        picture("closed.bmp", 10, 10, closed_color);
        // An all-white mask, so every icon is drawn at near full weight.
        picture("mask.bmp", 10, 10, 0xFFFFFF);
        model_probe::writes().clear();
        model_probe::reaction() = nullptr;
        // Builder links set by one test would otherwise reach the next.
        node_builder_links() = {};
    }
    void TearDown() override {
        model_probe::reaction() = nullptr;
        node_builder_links() = {};
        scene_fixture::TearDown();
    }
    // Loads the skin, makes the model control live and the tree.
    TreeView& open(const std::string& more = "") {
        load(std::string(skin) + more);
        // The scene must be visible, and its pending window work run, before the tree can draw
        // into W_Test.
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        // M_Tree is asked for so that its probe exists before the tree looks up its model.
        manager().get_control("TreeModel", "M_Tree");
        return tree();
    }
    TreeView& tree(const std::string& name = "TV_Tree") {
        // The named control is assumed to exist and to be a TreeView.
        return *dynamic_cast<TreeView*>(manager().get_control("TreeView", name));
    }
    control& model(const std::string& name = "M_Tree") { return *manager().get_control("TreeModel", name); }
    // A node of the namespace (its address is its path below the model control's entry).
    void node(const std::string& address, const std::string& text, bool inner = false, const std::string& state = "",
              const std::string& icon = "BM_FILE", const std::string& model_name = "M_Tree") {
        // The node is made at the address below the model control's entry; without text it gets no
        // Name, and that is what keeps a node from taking a row.
        data_node* n = model(model_name).entry->set_value(address, "");
        if (!text.empty()) n->set_child("Name", text);
        // Inner nodes are typed node and others leaf; an empty state leaves NodeState out, which
        // the key tests use for a node that is neither open nor closed.
        n->set_child("NodeTyp", inner ? "node" : "leaf");
        if (!state.empty()) n->set_child("NodeState", state);
        n->set_child("Icon", icon);
    }
    // Alpha (open: X-ray, a nameless open node with Hidden, Yankee), Bravo (closed: Zulu),
    // Charlie (a leaf marked open, with Kilo).
    void sample_tree() {
        node("Model.a", "Alpha", true, "open", "BM_Node");
        node("Model.a.x", "X-ray");
        node("Model.a.h", "", true, "open");
        node("Model.a.h.q", "Hidden");
        node("Model.a.y", "Yankee");
        node("Model.b", "Bravo", true, "closed", "BM_Node");
        node("Model.b.z", "Zulu");
        node("Model.c", "Charlie", false, "open");
        node("Model.c.k", "Kilo");
    }
    // n top-level leaves "Row 0" .. named r0 ..
    void flat_tree(int n) {
        for (int i = 0; i < n; ++i) node("Model.r" + std::to_string(i), "Row " + std::to_string(i));
    }
    std::string prop(const std::string& path) { return model().get_path(path); }
    // Makes exactly `rows` rows fit (after a first draw has measured the font).
    void fit_rows(TreeView& t, int rows) {
        // The first draw measures the font, which row_pitch needs.
        t.activate("Visible", "true");
        // The height is rows and a half pitches, so exactly `rows` full rows fit: with a pitch of
        // 14 and 5 rows, that is 77 pixels.
        t.set_int("Height", rows * t.row_pitch() + t.row_pitch() / 2);
        t.layout();
    }
    std::vector<std::string> shown(const TreeView& t) {
        std::vector<std::string> out;
        // row_addresses is keyed by shown row, so this lists the addresses from the top row down.
        for (const auto& [row, address] : t.row_addresses) out.push_back(address);
        return out;
    }
    const bitmap& back_buffer() { return window("W_Test")->native.gc.back_buffer; }
    unsigned pixel(int x, int y) {
        // 0xDEAD matches none of the colours used, so a point off the buffer fails any comparison.
        if (x >= back_buffer().width() || y >= back_buffer().height()) return 0xDEAD;
        // Three bytes a pixel, stored blue, green, red, and packed here as 0xRRGGBB.
        const std::uint8_t* p = back_buffer().row(y) + 3 * x;
        return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
    }
    // A full mask weighs by 255 of 256: an icon pixel comes out a little under its colour.
    static bool near(unsigned a, unsigned b) {
        for (int shift = 0; shift < 24; shift += 8) {
            // Each channel may differ by at most 2.
            const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (d < -2 || d > 2) return false;
        }
        return true;
    }
    // Window y in the middle of shown row k.
    static int row_y(const TreeView& t, int k) { return t.y + k * t.row_pitch() + t.row_pitch() / 2; }
    static base::mousedownevent press(int x, int y, int modifier = base::mouse_none) {
        auto e = base::make<base::mousedownevent>();
        e.x = x;
        e.y = y;
        e.modifier = modifier;
        e.button = base::button_left;
        return e;
    }
    static base::keydownevent key(int code, unsigned char character = 0) {
        auto e = base::make<base::keydownevent>();
        e.key_code = code;
        e.character = character;
        return e;
    }
    static base::fokusevent focus(bool gained, int cause) {
        auto e = base::make<base::fokusevent>();
        e.gained = gained ? 1 : 0;
        e.cause = cause;
        return e;
    }
    // For the fixture's lifetime, TreeModel controls are made as model_probe.
    class_override model_class{"TreeModel", &make_control<model_probe>};

    // One timer command drives one pulse step.
    static void tick(TreeView& t) {
        auto e = base::make<base::commandevent>();
        e.command = "timer";
        t.dispatch(e);
    }
};

// --- creation -------------------------------------------------------------------------------

TEST_F(tree_view_test, new_sets_the_scroll_state_the_tile_the_font_and_the_scroll_bar_places) {
    TreeView& t = open();
    // The scroll state written at creation: nothing is scrolled, and each total is one.
    const std::pair<const char*, const char*> written[] = {{"Xstart", "0"}, {"Xend", "0"}, {"Xtotal", "1"},
                                                           {"Ystart", "0"}, {"Yend", "0"}, {"Ytotal", "1"}};
    for (const auto& [property, value] : written) EXPECT_EQ(t.get(property), value) << property;
    // The pulse starts at 2.0; line_height stays -1 until a draw measures the font, and the work
    // surface is as wide as the control.
    EXPECT_EQ(t.pulse_alpha, 2.0f);
    EXPECT_EQ(t.background_tile.width(), 8);
    EXPECT_EQ(t.font->height, 12);
    EXPECT_EQ(t.text_colour, 0x00FF00u);
    EXPECT_EQ(t.line_height, -1);
    EXPECT_EQ(t.work_surface.width(), 150);
    // The vertical bar goes right of the control (10 + 150 = 160), from its top at 20 and as high
    // as it (100); the horizontal bar goes under it (20 + 100 = 120), from x 10 and as wide as it
    // (150). Each bar is told which control it scrolls.
    const std::pair<const char*, const char*> bars[] = {
        {"Scroller.SBV_Tree.X", "160"},        {"Scroller.SBV_Tree.Y", "20"},
        {"Scroller.SBV_Tree.Height", "100"},   {"Scroller.SBV_Tree.Control", "TreeView.TV_Tree"},
        {"Scroller.SBV_Tree.Orientation", "vertical"}, {"Scroller.SBH_Tree.X", "10"},
        {"Scroller.SBH_Tree.Y", "120"},        {"Scroller.SBH_Tree.Width", "150"},
        {"Scroller.SBH_Tree.Orientation", "horizontal"}};
    for (const auto& [key, value] : bars) EXPECT_EQ(manager().get_value(key), value) << key;
    // Without settings: 16-pixel Arial in white, and a tile without pixels.
    TreeView& plain = tree("TV_Plain");
    EXPECT_EQ(plain.font->height, 16);
    EXPECT_EQ(plain.font->face, "Arial");
    EXPECT_EQ(plain.text_colour, 0xFFFFFFFFu);
    EXPECT_TRUE(plain.background_tile.empty());
    // Deleting the control releases its font.
    plain.activate("Engine", "delete");
    EXPECT_EQ(plain.font, nullptr);
}

// --- drawing --------------------------------------------------------------------------------

TEST_F(tree_view_test, the_draw_shows_named_rows_and_writes_where_each_was_drawn) {
    TreeView& t = open();
    sample_tree();
    t.activate("Visible", "true");
    // The nameless node and all below it take no row; the leaf marked open shows its child,
    // but only rows below open inner nodes are counted.
    EXPECT_EQ(shown(t), (std::vector<std::string>{"Model.a", "Model.a.x", "Model.a.y", "Model.b", "Model.c",
                                                  "Model.c.k"}));
    // Five rows under open inner nodes count for scrolling, while six are drawn: Kilo, below the
    // leaf Charlie, is drawn but not counted.
    EXPECT_EQ(t.get("Ytotal"), "5");
    EXPECT_EQ(t.get("Yend"), "6");
    EXPECT_EQ(t.rows_walked, 6);
    // The root gets its own address; the nameless node and its child are never drawn and get none.
    EXPECT_EQ(prop("Model.Address"), "Model");
    EXPECT_EQ(prop("Model.a.h.Address"), "");
    EXPECT_EQ(prop("Model.a.h.q.Address"), "");
    const int pitch = t.row_pitch();
    ASSERT_GT(t.line_height, 0);
    struct row {
        const char* address;
        std::map<std::string, std::string> properties;
    };
    // Alpha's sign spans x 0 to 10, its icon starts at 10 and its text at 23; X and Y add the
    // control's corner 10, 20, so X is 33 and Y of row k is 20 + k × pitch. X-ray, a leaf, gets an
    // empty NodeActionX0.
    const row rows[] = {
        {"Model.a",
         {{"Parent", "Model"}, {"NodeActionX0", "0"}, {"NodeActionX1", "10"}, {"Xicon", "10"}, {"Yicon", "0"},
          {"Xtext", "23"}, {"Ytext", "0"}, {"X", "33"}, {"Y", "20"}, {"Xquick", "30"},
          {"Yquick", std::to_string(20 + pitch)}, {"Xinrange", "true"}}},
        {"Model.a.x",
         {{"Address", "Model.a.x"}, {"Parent", "Model.a"}, {"NodeActionX0", ""}, {"Xicon", "10"},
          {"Yicon", std::to_string(pitch)}, {"Xtext", "23"}, {"X", "33"}, {"Y", std::to_string(20 + pitch)}}},
        {"Model.c.k", {{"Parent", "Model.c"}, {"Xicon", "10"}, {"Y", std::to_string(20 + 5 * pitch)}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.address);
        for (const auto& [property, value] : r.properties)
            EXPECT_EQ(prop(std::string(r.address) + "." + property), value) << property;
    }
    // The state icon, the own icon and the leaf icon on the back buffer; the tile elsewhere.
    EXPECT_TRUE(near(pixel(10 + 2, 20 + 2), open_color));
    EXPECT_TRUE(near(pixel(10 + 12, 20 + 2), node_color));
    EXPECT_TRUE(near(pixel(10 + 2, 20 + 3 * pitch + 2), closed_color));
    EXPECT_TRUE(near(pixel(10 + 12, 20 + pitch + 2), file_color));
    // The far corner of the control holds only tile.
    EXPECT_EQ(pixel(10 + 145, 20 + 95), tile_color);
    EXPECT_EQ(pixel(10 + 2, 20 + 2 * pitch + 2), tile_color) << "no state icon left of a leaf";
}

TEST_F(tree_view_test, a_text_ending_on_the_right_edge_is_in_range) {
    TreeView& t = open();
    node("Model.a", "Wide enough to measure");
    t.activate("Visible", "true");
    // right = 10 + w + 4 for a top-level leaf; make the control exactly that wide, then 1 less.
    const int right = t.text_right_max;
    ASSERT_GT(right, 20);
    // Xtotal is the rightmost text edge.
    EXPECT_EQ(t.get("Xtotal"), std::to_string(right));
    // At exactly that width the text counts as in range; one pixel narrower, it does not.
    for (const auto& [w, expected] : {std::pair{right, "true"}, std::pair{right - 1, "false"}}) {
        t.set_int("Width", w);
        t.activate("Visible", "true");
        EXPECT_EQ(prop("Model.a.Xinrange"), expected) << w;
    }
}

TEST_F(tree_view_test, scrolled_past_the_end_the_refresh_pulls_back_to_the_last_page) {
    struct row {
        int ystart;
        int fit;
        int expected_start;
        std::size_t rows_shown;
    };
    // With 30 rows and 10 fitting, the last full page starts at row 20.
    const row rows[] = {
        {25, 10, 20, 10},  // rows 25..29 drawn first, then the last full page
        {40, 10, 30, 0},   // beyond the last row: one correction per refresh
        {5, 10, 5, 10},
        {3, 0, 3, 0},      // lower than one row: nothing fits
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.ystart);
        // Each case needs a fresh scene, since the scroll state would otherwise stay from the last
        // one.
        fresh();
        TreeView& t = open();
        flat_tree(30);
        fit_rows(t, r.fit);
        // In the last case the height is one pixel less than a row, so not one row fits.
        if (r.fit == 0) {
            t.set_int("Height", t.row_pitch() - 1);
            t.layout();
        }
        t.set_int("Ystart", r.ystart);
        t.activate("Visible", "true");
        EXPECT_EQ(t.get("Ystart"), std::to_string(r.expected_start));
        EXPECT_EQ(t.row_addresses.size(), r.rows_shown);
        if (r.rows_shown) {
            EXPECT_EQ(t.row_addresses.begin()->second, "Model.r" + std::to_string(r.expected_start));
        }
        // In every case Yend is checked as Ystart plus the rows shown, and Ytotal as all 30 rows.
        EXPECT_EQ(t.get("Yend"), std::to_string(r.expected_start + static_cast<int>(r.rows_shown)));
        EXPECT_EQ(t.get("Ytotal"), "30");
    }
}

TEST_F(tree_view_test, the_horizontal_scroll_shows_the_wider_surface_from_xstart) {
    TreeView& t = open();
    node("Model.a", "A text wider than the view is, for sure, by far and away");
    t.activate("Visible", "true");
    const int widest = t.text_right_max;
    // The text must end beyond the control's 150 pixels for the horizontal scroll to matter.
    ASSERT_GT(widest, 170);
    // The view starts at column 5 of the surface: the icon's right half, then the tile.
    t.set_int("Xstart", 5);
    t.activate("Visible", "true");
    // The work surface grows to the width plus Xstart, 150 + 5 = 155, and Xend is that right edge.
    EXPECT_EQ(t.work_surface.width(), 155);
    EXPECT_EQ(t.get("Xend"), "155");
    EXPECT_TRUE(near(pixel(10 + 2, 20 + 2), file_color)) << "icon column 7 shown at 2";
    EXPECT_EQ(pixel(10 + 6, 20 + 2), tile_color) << "column 11, right of the icon";
    // Beyond every text edge only the tile shows and Xend is the widest edge.
    t.set_int("Xstart", widest + 50);
    t.activate("Visible", "true");
    EXPECT_EQ(t.get("Xend"), std::to_string(widest));
    for (int px = 10; px < 160; px += 7) ASSERT_EQ(pixel(px, 20 + 4), tile_color) << px;
}

TEST_F(tree_view_test, the_selection_is_lit_only_with_the_focus_and_published_by_refresh) {
    TreeView& t = open();
    sample_tree();
    t.activate("Visible", "true");
    // Before anything is selected, the draw names no current node and writes nothing to the model.
    EXPECT_EQ(t.current_address, "");
    EXPECT_TRUE(model_probe::writes().empty());
    // Near the top of Bravo's row 3, at the far right where no icon or text lies, so only the
    // tile's shade shows.
    const int lit_y = 20 + 3 * t.row_pitch() + 2;
    t.selected_addresses = {"Model.b"};
    t.activate("Visible", "true");
    // The refresh makes the first selected address current and writes it to the model as
    // Selection.
    EXPECT_EQ(t.current_address, "Model.b");
    EXPECT_EQ(model_probe::writes(), (std::vector<std::string>{"Selection=Model.b"}));
    // Without the focus, the selected row is not lit.
    EXPECT_EQ(pixel(10 + 140, lit_y), tile_color);
    // Gaining the focus by a click or "SetFokus" repaints nothing; by Tab it repaints lit.
    auto f = focus(true, base::fokus_mouse);
    t.dispatch(f);
    EXPECT_TRUE(t.has_focus);
    EXPECT_EQ(pixel(10 + 140, lit_y), tile_color);
    f = focus(true, base::fokus_tab);
    t.dispatch(f);
    EXPECT_EQ(pixel(10 + 140, lit_y), bright_tile);
    // Only the selected row is lit; the row above keeps the plain tile.
    EXPECT_EQ(pixel(10 + 140, lit_y - t.row_pitch()), tile_color);
    // Losing it repaints unlit.
    f = focus(false, base::fokus_mouse);
    t.dispatch(f);
    EXPECT_FALSE(t.has_focus);
    EXPECT_EQ(pixel(10 + 140, lit_y), tile_color);
}

TEST_F(tree_view_test, without_a_live_model_or_a_root_nothing_is_drawn) {
    TreeView& t = open();
    sample_tree();
    t.activate("Visible", "true");
    const auto before = shown(t);
    // An empty model name, and one naming no control, both leave the last rows in place.
    for (const char* model_name : {"", "M_Nobody"}) {
        SCOPED_TRACE(model_name);
        t.set("Model", model_name);
        t.activate("Visible", "true");
        EXPECT_EQ(shown(t), before);
    }
    // An empty root keeps the last picture and scroll state; ClearAll needs a refresh to show.
    t.set("Model", "M_Tree");
    t.activate("Visible", "true");
    // ClearAll empties the root's children at once, but the shown rows stay until a refresh.
    t.activate("ClearAll", "true");
    EXPECT_EQ(model().entry->find("Model")->children().size(), 0u);
    EXPECT_EQ(shown(t), before);
    // After a new node and a refresh only that node shows, so a root that gains children again is
    // drawn again.
    node("Model.n", "New");
    t.activate("Visible", "true");
    EXPECT_EQ(shown(t), (std::vector<std::string>{"Model.n"}));
}

// --- wheel and pulse ------------------------------------------------------------------------

TEST_F(tree_view_test, the_wheel_moves_the_first_row_by_one_or_four) {
    struct row {
        int delta;
        int ystart;
        int expected;
    };
    // Traced from these cases: 120 and 240 move one row, 360 and 480 move four, up for positive
    // values and down for negative ones, never above row 0; 0 leaves Ystart where it is. With 50
    // rows and 10 fitting, 38 + 4 passes the last full page at 40, so the view lands on 40.
    const row rows[] = {
        {120, 5, 4}, {240, 5, 4}, {360, 5, 1}, {360, 3, 0}, {120, 1, 0}, {-120, 5, 6}, {-240, 5, 6}, {-480, 5, 9},
        // Near the end the view jumps to the last full page.
        {-480, 38, 40}, {0, 5, 5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.delta) + " from " + std::to_string(r.ystart));
        fresh();
        TreeView& t = open();
        flat_tree(50);
        fit_rows(t, 10);
        t.set_int("Ystart", r.ystart);
        t.activate("Visible", "true");
        auto w = base::make<base::mousewheelevent>();
        w.x = 20;
        w.y = 30;
        w.delta = r.delta;
        // Inside the control the wheel is handled; at x 200, right of the control, it is not, and
        // Ystart stays.
        EXPECT_TRUE(t.dispatch(w));
        EXPECT_EQ(t.get("Ystart"), std::to_string(r.expected));
        w.x = 200;
        EXPECT_FALSE(t.dispatch(w)) << "outside the control";
        EXPECT_EQ(t.get("Ystart"), std::to_string(r.expected));
    }
}

TEST_F(tree_view_test, the_current_icon_pulses_only_while_shown_with_the_focus) {
    TreeView& t = open();
    flat_tree(20);
    fit_rows(t, 5);
    // r1 is selected and shown in row 1, and the focus is set directly, so the pulse may step.
    t.selected_addresses = {"Model.r1"};
    t.has_focus = true;
    t.activate("Visible", "true");
    // pulse_direction is static and shared by all trees, so it is set before the steps are
    // counted.
    TreeView::pulse_direction = 1.0f;
    // From 2.0 the step goes down by 0.1 and turns the direction to -1.
    tick(t);
    EXPECT_FLOAT_EQ(t.pulse_alpha, 1.9f);
    EXPECT_EQ(TreeView::pulse_direction, -1.0f);
    // At 1.9 the doubled icon shows through the mask (clamped at 255 per channel).
    const int icon_y = 20 + t.row_pitch() + 2;
    EXPECT_TRUE(near(pixel(10 + 2, icon_y), 0x60A0FF)) << std::hex << pixel(10 + 2, icon_y);
    // Down to nothing, then up again.
    for (int i = 0; i < 19; ++i) tick(t);
    EXPECT_NEAR(t.pulse_alpha, 0.0f, 1e-4);
    EXPECT_EQ(pixel(10 + 2, icon_y), tile_color);
    tick(t);
    tick(t);
    EXPECT_EQ(TreeView::pulse_direction, 1.0f);
    // No step without the focus, while not active, or with the node scrolled out of view.
    const float held = t.pulse_alpha;
    t.has_focus = false;
    tick(t);
    t.has_focus = true;
    t.enabled = false;
    tick(t);
    EXPECT_EQ(t.pulse_alpha, held);
    t.enabled = true;
    // Scrolling to row 3 takes r1 out of view; after the refresh alpha reads 2.0, and a tick does
    // not change it.
    t.set_int("Ystart", 3);
    t.activate("Visible", "true");
    const float after_refresh = t.pulse_alpha;
    EXPECT_EQ(after_refresh, 2.0f);
    tick(t);
    EXPECT_EQ(t.pulse_alpha, 2.0f);
}

// --- pointer --------------------------------------------------------------------------------

TEST_F(tree_view_test, a_press_on_the_sign_opens_or_closes_and_elsewhere_selects) {
    TreeView& t = open();
    sample_tree();
    t.activate("Visible", "true");
    // The middle of Bravo's row 3.
    const int bravo = row_y(t, 3);
    struct row {
        int x;  // distance from the control's left edge
        const char* state;
        std::vector<std::string> selection;
    };
    // NodeActionX0 = 0 and NodeActionX1 = 10 are both outside the sign.
    const row rows[] = {{0, "closed", {"Model.b"}}, {10, "closed", {"Model.b"}}, {5, "open", {"Model.b"}},
                        {5, "closed", {"Model.b"}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.x);
        auto e = press(10 + r.x, bravo);
        t.dispatch(e);
        EXPECT_EQ(prop("Model.b.NodeState"), r.state);
        EXPECT_EQ(t.selected_addresses, r.selection);
    }
    // The model hears Open only for the press that opened Bravo; closing it sends no Open.
    EXPECT_EQ(model_probe::writes(),
              (std::vector<std::string>{"Selection=Model.b", "Selection=Model.b", "Open=Model.b", "Selection=Model.b",
                                        "Selection=Model.b"}));
    // Ctrl on an unselected row replaces the selection; on a selected one takes it away.
    auto c = press(40, row_y(t, 0), base::mouse_ctrl);
    t.dispatch(c);
    EXPECT_EQ(t.selected_addresses, (std::vector<std::string>{"Model.a"}));
    t.dispatch(c);
    EXPECT_TRUE(t.selected_addresses.empty());
    // Below the drawn rows, or outside, nothing happens.
    auto below = press(40, row_y(t, 6));
    t.dispatch(below);
    auto outside = press(5, row_y(t, 0));
    t.dispatch(outside);
    EXPECT_TRUE(t.selected_addresses.empty());
    // A "node" without NodeActionX0 never toggles.
    model().entry->find("Model.a")->remove_child(model().entry->find("Model.a.NodeActionX0"));
    model().entry->find("Model.a")->set_child("NodeActionX1", "200");
    auto sign = press(10 + 5, row_y(t, 0));
    t.set("Model", "");  // keep the drawn properties as they are
    t.dispatch(sign);
    EXPECT_EQ(prop("Model.a.NodeState"), "open");
}

TEST_F(tree_view_test, an_opened_node_moves_to_the_top_only_when_its_rows_do_not_fit) {
    struct row {
        int children;
        int expected_start;
    };
    // Three rows, then the closed Folder at row 3, then three more rows; six rows fit. With 2
    // children, Folder and its children fill rows 3 to 5 and the view stays at 0; with 8 children
    // they need 9 rows, so Folder moves to the top, Ystart 3.
    const row rows[] = {{2, 0}, {8, 3}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.children);
        fresh();
        TreeView& t = open();
        for (int i = 0; i < 3; ++i) node("Model.r" + std::to_string(i), "Row " + std::to_string(i));
        node("Model.n", "Folder", true, "closed", "BM_Node");
        for (int i = 0; i < r.children; ++i) node("Model.n.c" + std::to_string(i), "Child " + std::to_string(i));
        for (int i = 3; i < 6; ++i) node("Model.r" + std::to_string(i), "Row " + std::to_string(i));
        fit_rows(t, 6);
        t.activate("Visible", "true");
        // The model hears "Open" under the wait cursor; the cursor is put back after.
        const platform::cursor_handle before = platform::get_cursor();
        platform::cursor_handle during = before;
        // The reaction reads the cursor at the moment the model hears Open.
        model_probe::reaction() = [&](model_probe&, const std::string& property, const std::string&) {
            if (property == "Open") during = platform::get_cursor();
        };
        auto e = press(10 + 5, row_y(t, 3));
        t.dispatch(e);
        EXPECT_EQ(prop("Model.n.NodeState"), "open");
        EXPECT_EQ(t.get("Ystart"), std::to_string(r.expected_start));
        EXPECT_EQ(during, platform::load_cursor(platform::cursor_shape::wait));
        // Once the press is handled, the cursor is again the one from before.
        EXPECT_EQ(platform::get_cursor(), before);
    }
}

// --- keys -----------------------------------------------------------------------------------

TEST_F(tree_view_test, plus_and_minus_open_and_close_the_current_node) {
    TreeView& t = open();
    sample_tree();
    node("Model.d", "Delta", true, "", "BM_Node");  // neither open nor closed
    t.activate("Visible", "true");
    struct row {
        const char* current;
        unsigned char character;
        const char* state;  // of the current node afterwards
        bool opened;        // the model heard "Open"
    };
    // Bravo starts closed: + opens it and the model hears Open, and a second + sends nothing; -
    // closes it, and a second - leaves it closed. Delta has no NodeState, and neither key gives it
    // one.
    const row rows[] = {
        {"Model.b", '+', "open", true}, {"Model.b", '+', "open", false}, {"Model.b", '-', "closed", false},
        {"Model.b", '-', "closed", false}, {"Model.d", '+', "", false}, {"Model.d", '-', "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.current) + " " + char(r.character));
        // The first selected address is the current node the keys act on.
        t.selected_addresses = {r.current};
        model_probe::writes().clear();
        auto k = key(0, r.character);
        t.dispatch(k);
        EXPECT_EQ(prop(std::string(r.current) + ".NodeState"), r.state);
        const auto& heard = model_probe::writes();
        // Only the first write after the key is checked.
        EXPECT_EQ(!heard.empty() && heard.front() == "Open=" + std::string(r.current), r.opened);
    }
    // Not active: no key does anything.
    t.enabled = false;
    t.selected_addresses = {"Model.b"};
    auto k = key(0, '+');
    t.dispatch(k);
    EXPECT_EQ(prop("Model.b.NodeState"), "closed");
}

TEST_F(tree_view_test, del_removes_the_current_node_and_selects_the_next_one_up_to_the_root) {
    TreeView& t = open();
    node("Model.a", "A", true, "open");
    node("Model.a.x", "X");
    node("Model.a.x.inner", "Inner");
    t.activate("Visible", "true");
    // X is selected. Each Del removes the selected node and selects its parent, then the root; Del
    // on the root leaves nothing selected.
    t.selected_addresses = {"Model.a.x"};
    const std::vector<std::string> expected_selection[] = {{"Model.a"}, {"Model"}, {}};
    for (const auto& expected : expected_selection) {
        model_probe::writes().clear();
        auto del = key(base::key_delete);
        t.dispatch(del);
        EXPECT_EQ(t.selected_addresses, expected);
        ASSERT_FALSE(model_probe::writes().empty());
        // For each Del the model hears Status=del before any other write.
        EXPECT_EQ(model_probe::writes().front(), "Status=del");
    }
    // Everything is gone; the emptied nodes keep their places under their names.
    EXPECT_TRUE(t.row_addresses.empty());
    EXPECT_EQ(model().entry->find("Model")->children().size(), 4u) << "the root's own properties again";
    EXPECT_EQ(model().entry->find("Model.a"), nullptr);
    // With an empty selection Del does nothing.
    model_probe::writes().clear();
    auto del = key(base::key_delete);
    t.dispatch(del);
    // With nothing selected, Del writes nothing to the model.
    EXPECT_TRUE(model_probe::writes().empty());
}

TEST_F(tree_view_test, page_and_arrow_keys_scroll_and_move_the_selection) {
    struct row {
        const char* name;
        int ystart;
        std::vector<std::string> selection;
        int key_code;
        int expected_start;
        std::vector<std::string> expected_selection;
    };
    // With 20 rows and 5 fitting, the last page starts at 15. PgUp and PgDn move the view by one
    // row, held within 0 to 15. Up and Down move the selection one row and scroll by one when it
    // would leave the view; a selection outside the view jumps to the top shown row on Down and to
    // the bottom one on Up.
    const row rows[] = {
        {"PgUp at the top", 0, {}, base::key_page_up, 0, {}},
        {"PgUp", 4, {}, base::key_page_up, 3, {}},
        {"PgDn", 4, {}, base::key_page_down, 5, {}},
        {"PgDn at the end", 15, {}, base::key_page_down, 15, {}},
        {"Down inside the view", 0, {"Model.r2"}, base::key_down, 0, {"Model.r3"}},
        {"Down on the last shown row", 0, {"Model.r4"}, base::key_down, 1, {"Model.r5"}},
        {"Down on the last row of the tree", 15, {"Model.r19"}, base::key_down, 15, {"Model.r19"}},
        {"Down from outside the view", 0, {"Model.r9"}, base::key_down, 0, {"Model.r0"}},
        {"Down without a selection", 0, {}, base::key_down, 0, {}},
        {"Up inside the view", 3, {"Model.r5"}, base::key_up, 3, {"Model.r4"}},
        {"Up on the top row", 3, {"Model.r3"}, base::key_up, 2, {"Model.r2"}},
        {"Up on the top row at the top", 0, {"Model.r0"}, base::key_up, 0, {"Model.r0"}},
        {"Up from outside the view", 0, {"Model.r9"}, base::key_up, 0, {"Model.r4"}},
        {"F2 does nothing", 3, {"Model.r5"}, base::key_f2, 3, {"Model.r5"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each case gets a fresh scene, since scroll and selection would otherwise stay.
        fresh();
        TreeView& t = open();
        flat_tree(20);
        fit_rows(t, 5);
        t.set_int("Ystart", r.ystart);
        t.selected_addresses = r.selection;
        t.activate("Visible", "true");
        auto k = key(r.key_code);
        t.dispatch(k);
        EXPECT_EQ(t.get("Ystart"), std::to_string(r.expected_start));
        EXPECT_EQ(t.selected_addresses, r.expected_selection);
    }
}

// --- drag and drop --------------------------------------------------------------------------

TEST_F(tree_view_test, a_drag_offers_the_node_under_the_pointer_or_refuses_it) {
    struct row {
        const char* name;
        const char* typ;
        const char* icon;
        bool playlist_folder;
        bool iso;
        const char* expected_what;
        const char* expected_icon;
    };
    // File, Folder and Playlist nodes are offered, except a Playlist while the burn script's Mode
    // is iso and a Folder marked PlaylistFolder; other typs are refused with the BM_NOP icon. An
    // accepted node without an icon offers nothing, not even the refusal icon.
    const row rows[] = {
        {"a file", "File", "BM_FILE", false, false, "Model.n", "BM_FILE"},
        {"a folder", "Folder", "BM_FILE", false, true, "Model.n", "BM_FILE"},
        {"a playlist", "Playlist", "BM_FILE", false, false, "Model.n", "BM_FILE"},
        {"a playlist while burning an image", "Playlist", "BM_FILE", false, true, "", "BM_NOP"},
        {"a playlist folder", "Folder", "BM_FILE", true, false, "", "BM_NOP"},
        {"another kind", "Song", "BM_FILE", false, false, "", "BM_NOP"},
        {"an accepted node without an icon", "File", "", false, false, "", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        TreeView& t = open();
        node("Model.n", "Node", false, "", r.icon);
        data_node* n = model().entry->find("Model.n");
        n->set_child("Typ", r.typ);
        if (r.playlist_folder) n->set_child("PlaylistFolder", "true");
        // The burn mode is a global value, so each case starts from a fresh scene.
        if (r.iso) manager().set_value("Script.PY_BurnSzene.Mode", "iso");
        t.activate("Visible", "true");
        drag_request g;
        g.type = base::type_of<base::dragevent>();
        g.x = 40;
        g.y = row_y(t, 0);
        // The tree prints the dragged node's typ to standard output, which is captured here to
        // check it.
        testing::internal::CaptureStdout();
        t.dispatch(g);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "tree drag typ" + std::string(r.typ) + "\n");
        EXPECT_EQ(g.source_what, r.expected_what);
        EXPECT_EQ(g.icon, r.expected_icon);
        // The source name and typ are filled whenever an icon is, so a refused node still names
        // its model and typ.
        EXPECT_EQ(g.source_name, *r.expected_icon ? "M_Tree" : "");
        EXPECT_EQ(g.source_typ, *r.expected_icon ? r.typ : "");
    }
    // A row without a node is refused the same way.
    TreeView& t = tree();
    drag_request g;
    g.type = base::type_of<base::dragevent>();
    g.x = 40;
    g.y = row_y(t, 3);
    testing::internal::CaptureStdout();
    t.dispatch(g);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tree drag typ\n");
    EXPECT_EQ(g.icon, "BM_NOP");
    EXPECT_EQ(g.source_what, "");
}

class tree_view_drop_test : public tree_view_test {
protected:
    // M_Tree gets the sample tree and M_Other the source node s with its child part; the writes
    // made by the first draw are cleared.
    TreeView& prepare() {
        TreeView& t = open();
        sample_tree();
        manager().get_control("TreeModel", "M_Other");
        node("Model.s", "Song", false, "", "BM_FILE", "M_Other");
        node("Model.s.part", "Part", false, "", "BM_FILE", "M_Other");
        t.activate("Visible", "true");
        model_probe::writes().clear();
        return t;
    }
    // The release of a drag from `source` over shown row `row`.
    void drop(TreeView& t, int row, const std::string& source = "M_Other", const std::string& what = "Model.s",
              bool dropped = true) {
        drop_request d;
        d.type = base::type_of<base::dropevent>();
        d.x = 40;
        d.y = row_y(t, row);
        d.name = source;
        d.what = what;
        // dropped false stands for a drag moving over the tree, not its release.
        d.dropped = dropped;
        t.dispatch(d);
    }
    std::size_t children_named(const std::string& address, const std::string& child) {
        std::size_t n = 0;
        // Counts the children with that name, to check that a drop did not copy twice.
        for (const auto& c : model().entry->find(address)->children()) n += c->name == child;
        return n;
    }
};

TEST_F(tree_view_drop_test, a_dropped_node_is_copied_once_under_the_row_or_the_root) {
    TreeView& t = prepare();
    // Drawn in its own tree, the source knows its addresses there.
    model("M_Other").entry->find("Model.s")->set_child("Address", "Model.s");
    model("M_Other").entry->find("Model.s.part")->set_child("Address", "Model.s.part");
    drop(t, 0);  // on Alpha
    EXPECT_EQ(children_named("Model.a", "s"), 1u);
    EXPECT_EQ(prop("Model.a.s.part.Name"), "Part");
    // The copy is drawn at its new place; its hidden child has no address until it is.
    EXPECT_EQ(prop("Model.a.s.Address"), "Model.a.s");
    EXPECT_EQ(prop("Model.a.s.part.Address"), "");
    // The model hears Status=add first.
    EXPECT_EQ(model_probe::writes().front(), "Status=add");
    // The copy is the model's own: the source's later changes do not reach it.
    model("M_Other").entry->find("Model.s")->set_child("Name", "Changed");
    EXPECT_EQ(prop("Model.a.s.Name"), "Song");
    // The same name again is not copied, but the model still hears "add".
    model_probe::writes().clear();
    drop(t, 0);
    EXPECT_EQ(children_named("Model.a", "s"), 1u);
    EXPECT_EQ(model_probe::writes().front(), "Status=add");
    // Below the rows the root takes it.
    model().entry->find("Model.a")->set_child("NodeState", "closed");
    t.activate("Visible", "true");
    ASSERT_EQ(t.row_addresses.size(), 4u);
    drop(t, 4);
    EXPECT_EQ(children_named("Model", "s"), 1u);
}

TEST_F(tree_view_drop_test, drops_that_cannot_be_resolved_are_refused_silently) {
    TreeView& t = prepare();
    struct row {
        const char* name;
        const char* source;
        const char* what;
        bool dropped;
    };
    // Each case fails at a different point: a source in the tree's own model, a drag not yet
    // released, an empty node address, a source name that is no control, and a node the source
    // lacks.
    const row rows[] = {
        {"from the same model", "M_Tree", "Model.b", true}, {"a move, not the release", "M_Other", "Model.s", false},
        {"nothing dragged", "M_Other", "", true},           {"an unknown source", "M_Gone", "Model.s", true},
        {"an unknown node", "M_Other", "Model.zz", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        drop(t, 0, r.source, r.what, r.dropped);
        // No case reaches the model or copies anything.
        EXPECT_TRUE(model_probe::writes().empty());
        EXPECT_EQ(children_named("Model.a", "s"), 0u);
        EXPECT_EQ(children_named("Model.a", "b"), 0u);
    }
}

TEST_F(tree_view_drop_test, collecting_hands_files_and_playlists_to_the_builders) {
    TreeView& t = prepare();
    std::vector<std::string> built;
    // Each recorder appends which builder ran, with its four arguments, so the calls can be
    // compared as text.
    auto recorder = [&](const char* which) {
        return [&built, which](const std::string& path, const std::string& control_name, const std::string& address,
                               const std::string& space) {
            built.push_back(std::string(which) + ":" + path + "," + control_name + "," + address + "," + space);
        };
    };
    node_builder_links().build_nodes_for_path = recorder("path");
    node_builder_links().build_playlist_file_nodes = recorder("playlist");
    // In collect mode a drop goes to a builder or is copied, depending on the source's Extension
    // and PlaylistFile.
    t.set("DropMode", "collect");
    data_node* source = model("M_Other").entry->find("Model.s");
    source->set_child("FullPath", "C:\\Music\\mix.m3u");
    struct row {
        const char* extension;
        const char* playlist_file;
        const char* expected;  // "" when the node is copied instead
    };
    // m3u with an empty PlaylistFile goes to the playlist builder and mp3 with false to the path
    // builder, each given the tree's model M_Tree, address Model and space AudioCD; m3u with
    // PlaylistFile true is copied under the target instead.
    const row rows[] = {
        {"m3u", "", "playlist:C:\\Music\\mix.m3u,M_Tree,Model,AudioCD"},
        {"mp3", "false", "path:C:\\Music\\mix.m3u,M_Tree,Model,AudioCD"},
        {"m3u", "true", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.extension) + "/" + r.playlist_file);
        built.clear();
        model_probe::writes().clear();
        source->set_child("Extension", r.extension);
        source->set_child("PlaylistFile", r.playlist_file);
        drop(t, 1);  // on X-ray: the target plays no part when collecting
        EXPECT_EQ(built, *r.expected ? std::vector<std::string>{r.expected} : std::vector<std::string>{});
        // A copy lands under X-ray only in the case that builds nothing.
        EXPECT_EQ(children_named("Model.a.x", "s"), *r.expected ? 0u : 1u);
        EXPECT_EQ(model_probe::writes().front(), "Status=add");
    }
    // FillPlaylist builds from the working copy of the current playlist and reports "add".
    built.clear();
    model_probe::writes().clear();
    // FillPlaylist calls the playlist builder with temp.m3u and the same model, address and space.
    t.activate("FillPlaylist", "true");
    EXPECT_EQ(built, std::vector<std::string>{"playlist:temp.m3u,M_Tree,Model,AudioCD"});
    EXPECT_EQ(model_probe::writes(), std::vector<std::string>{"Status=add"});
    // With the links emptied, FillPlaylist still reports add to the model.
    node_builder_links() = {};
    model_probe::writes().clear();
    t.activate("FillPlaylist", "true");
    EXPECT_EQ(model_probe::writes(), std::vector<std::string>{"Status=add"});
}

// --- quick tip ------------------------------------------------------------------------------

TEST_F(tree_view_test, the_quick_tip_shows_the_full_text_of_a_cut_row) {
    TreeView& t = open();
    node("Model.a", "Short");
    node("Model.b", "A name far too long for this narrow tree");
    // At 80 pixels wide, Bravo's long text is cut, so its Xinrange is false, while Alpha's short
    // text fits.
    t.set_int("Width", 80);
    t.activate("Visible", "true");
    ASSERT_EQ(prop("Model.b.Xinrange"), "false");
    struct row {
        int row;
        const char* value;
        const char* tip;
    };
    // QuickTipFunction with true writes DynamicQuickTip: the full text of a cut row under
    // QuickTip.Y, or false for a row that fits or where there is no row.
    const row rows[] = {
        {1, "true", "A name far too long for this narrow tree"},
        {0, "true", "false"},  // fits
        {4, "true", "false"},  // below the rows
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.row);
        // Cleared in each case, so every answer is the one just written.
        t.set("DynamicQuickTip", "");
        t.set_path("QuickTip.Y", std::to_string(row_y(t, r.row)));
        t.activate("QuickTipFunction", r.value);
        EXPECT_EQ(t.get("DynamicQuickTip"), r.tip);
    }
    t.set_path("QuickTip.Y", std::to_string(row_y(t, 1)));
    t.activate("QuickTipFunction", "true");
    // The tip is placed at the row's Xquick and at the top of the next row, 20 + 2 × pitch for row
    // 1.
    EXPECT_EQ(t.get_path("QuickTip.WX"), prop("Model.b.Xquick"));
    EXPECT_EQ(t.get_path("QuickTip.WY"), std::to_string(20 + 2 * t.row_pitch()));
    t.set("DynamicQuickTip", "");
    // With false the function writes nothing, so the cleared value stays.
    t.activate("QuickTipFunction", "false");
    EXPECT_EQ(t.get("DynamicQuickTip"), "");
}

// --- walker ---------------------------------------------------------------------------------

TEST_F(tree_view_test, the_walker_reports_every_named_node_with_its_destination) {
    TreeView& t = open();
    // A is open; b is closed and holds S; n has no name; m is named Model.
    node("Model.a", "A", true, "open");
    node("Model.a.b", "b", true, "closed");
    node("Model.a.b.s", "S");
    node("Model.a.n", "", true, "open");
    node("Model.a.n.q", "Q");
    node("Model.a.m", "Model", true, "open");
    node("Model.a.m.t", "T");
    t.activate("Visible", "true");
    // WalkerFunction names the reports: Collect, framed by CollectBegin and CollectEnd.
    model().set("WalkerFunction", "Collect");
    // The model fills the closed node when asked to open it.
    model_probe::reaction() = [&](model_probe&, const std::string& property, const std::string& value) {
        if (property == "Open" && value == "Model.a.b") node("Model.a.b.u", "U");
    };
    model_probe::writes().clear();
    t.activate("Walker", "Model");
    // Named nodes reached through open nodes are reported as Collect; b is opened for the walk and
    // its children come as Walker, while n and Q are skipped.
    EXPECT_EQ(model_probe::writes(),
              (std::vector<std::string>{"CollectBegin=Model", "Collect=Model.a", "Collect=Model.a.b", "Open=Model.a.b",
                                        "Walker=Model.a.b.s", "Walker=Model.a.b.u", "Collect=Model.a.m",
                                        "Collect=Model.a.m.t", "CollectEnd=Model"}));
    // Destination is the backslash path of the names between the start and the node: A's is \, b's
    // is \A and S's is \A\b.
    const std::pair<const char*, const char*> destinations[] = {
        {"Model.a", "\\"}, {"Model.a.b", "\\A"}, {"Model.a.b.s", "\\A\\b"}, {"Model.a.m", "\\A"},
        {"Model.a.m.t", "\\"},  // a node named "Model" starts the paths below it afresh
        {"Model.a.n.q", ""},     // below a nameless node: never visited
    };
    for (const auto& [address, destination] : destinations)
        EXPECT_EQ(prop(std::string(address) + ".Destination"), destination) << address;
    // Nodes reached inside b are given Address and Parent, though they were never drawn.
    EXPECT_EQ(prop("Model.a.b.s.Address"), "Model.a.b.s");
    EXPECT_EQ(prop("Model.a.b.s.Parent"), "Model.a.b");
    EXPECT_EQ(prop("Model.Destination"), "") << "the start node gets nothing";
    // b is opened for the walk but stays closed in its state.
    EXPECT_EQ(prop("Model.a.b.NodeState"), "closed");
}

TEST_F(tree_view_test, the_walker_frames_its_reports_and_keeps_a_cursor_the_script_took) {
    TreeView& t = open();
    node("Model.a", "A");
    t.activate("Visible", "true");
    // Without "WalkerFunction" the reports are "Walker..."; a leaf start has no node reports.
    model_probe::writes().clear();
    t.activate("Walker", "Model.a");
    EXPECT_EQ(model_probe::writes(), (std::vector<std::string>{"WalkerBegin=Model.a", "WalkerEnd=Model.a"}));
    model_probe::writes().clear();
    // A start address with no node writes nothing.
    t.activate("Walker", "Model.zz");
    EXPECT_TRUE(model_probe::writes().empty());
    // "WaitCursor": the wait cursor covers the walk and goes, unless the script changed it.
    const platform::cursor_handle wait = platform::load_cursor(platform::cursor_shape::wait);
    const platform::cursor_handle before = platform::get_cursor();
    // A cursor other than the wait cursor is needed to see the change.
    ASSERT_NE(before, wait);
    model().set("WaitCursor", "true");
    platform::cursor_handle during = 0;
    // Reads the cursor during the walk; on WalkerEnd, if Release is set, turns WaitCursor off as a
    // script would.
    model_probe::reaction() = [&](model_probe& m, const std::string& property, const std::string&) {
        if (property == "Walker") during = platform::get_cursor();
        if (property == "WalkerEnd" && m.get("Release") == "true") m.set("WaitCursor", "false");
    };
    t.activate("Walker", "Model");
    EXPECT_EQ(during, wait);
    // Without Release, the tree puts back the cursor it found.
    EXPECT_EQ(platform::get_cursor(), before);
    model().set("Release", "true");
    t.activate("Walker", "Model");
    // Once WaitCursor is turned off during the walk, the tree leaves the wait cursor in place.
    EXPECT_EQ(platform::get_cursor(), wait);
    // Restores the earlier cursor for the tests that follow.
    platform::set_cursor(before);
}

}  // namespace
}  // namespace orvix::test
