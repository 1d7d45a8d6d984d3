// The "ListView" control class and its mouse selection, on a small model of our own, in a
// scene of the headless window system.
#include "graphics/list_view_control.h"

#include "gfx/gc.h"
#include "tests/graphics/graphics_fixture.h"

namespace orvix::test {
namespace {

// Entries are nodes "0", "1", ... below the root with "Text", "Icon", "Level" and, for tree
// rows, "TreeNodeIcon".
class list_model : public model {
public:
    data_node* add(const std::string& text, const std::string& icon = "BM_Song", int level = 0,
                   const std::string& node_icon = "") {
        const std::string key = std::to_string(addresses.size());
        data_node* entry = root->append_child(key);
        entry->set_child("Text", text);
        entry->set_child("Icon", icon);
        entry->set_child("Level", std::to_string(level));
        if (!node_icon.empty()) entry->set_child("TreeNodeIcon", node_icon);
        addresses.push_back(key);
        return entry;
    }
    void fill(int n) {
        for (int i = 0; i < n; ++i) add("Song " + std::to_string(i));
    }
    std::string text() override { return get("Text"); }
    std::string icon() override { return get("Icon"); }
    void first() override { cursor = 0; }

    std::string property_of(int index, const std::string& property) {
        go_to(static_cast<std::uint32_t>(index));
        return get(property);
    }
};

constexpr unsigned tile_color = 0x204060;
constexpr unsigned bright_tile = 0x4080C0;
constexpr unsigned song_color = 0x3050A0;
constexpr unsigned node_color = 0x602010;
constexpr unsigned green = 0x00FF00;
constexpr unsigned red = 0xFF0000;

const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 240\n.Height = 160\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n)\n)\n"
    "(Probe\n(P_Bar\n.X = 0\n)\n(P_Other\n.X = 0\n)\n)\n"
    "(Bitmap\n"
    "(BM_Tile\n.File = tile.bmp\n.PatternX = 8\n.PatternY = 8\n)\n"
    "(BM_Song\n.File = song.bmp\n.Alpha = BM_Mask\n)\n"
    "(BM_Node\n.File = node.bmp\n.Alpha = BM_Mask\n)\n"
    "(BM_Half\n.File = song.bmp\n.Alpha = BM_HalfMask\n)\n"
    "(BM_Mask\n.File = mask.bmp\n)\n"
    "(BM_HalfMask\n.File = half.bmp\n)\n"
    "(BM_Bare\n.File = node.bmp\n)\n"
    ")\n"
    "(ListView\n(LV_Test\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 150\n.Height = 100\n"
    ".Background = BM_Tile\n.Font.Size = 12\n.Font.Color = 00FF00\n"
    "(Scroller\n.Vertical = Scroller.SBV_Test\n.Horizontal = Scroller.SBH_Test\n)\n)\n"
    "(LV_Plain\n.Window = W_Test\n.Width = 40\n.Height = 30\n.Font.Size = x12\n)\n"
    ")\n";

class list_view_test : public window_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        picture("tile.bmp", 8, 8, tile_color);
        picture("song.bmp", 16, 12, song_color);
        picture("node.bmp", 16, 12, node_color);
        picture("mask.bmp", 16, 12, 0xFFFFFF);
        picture("half.bmp", 16, 12, 0x808080);
    }
    // Loads the skin (plus further entries), opens the scene and binds the model.
    ListView& open(const std::string& more = "") {
        load(std::string(skin) + more);
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        ListView& lv = view();
        lv.model = &entries;
        return lv;
    }
    ListView& view(const std::string& name = "LV_Test") {
        return *dynamic_cast<ListView*>(manager().get_control("ListView", name));
    }
    const bitmap& back_buffer() { return window("W_Test")->native.gc.back_buffer; }
    unsigned pixel(int x, int y) { return pixel_of(back_buffer(), x, y); }
    // Pixels of exactly this colour in [x0, x1) x [y0, y1) of the back buffer.
    int count_color(int x0, int y0, int x1, int y1, unsigned color) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pixel(x, y) == color;
        return n;
    }
    // A full mask weighs by 255 of 256: an icon pixel comes out a little under its colour.
    static bool near(unsigned a, unsigned b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (d < -2 || d > 2) return false;
        }
        return true;
    }
    // The row pitch of the last draw.
    static int pitch(const ListView& lv) { return lv.row_height + lv.row_gap; }
    // Window y of the top of the row k places below the first shown row.
    static int row_top(const ListView& lv, int k) { return lv.y + lv.row_gap / 2 + k * pitch(lv); }
    static void resize_to(ListView& lv, int w, int h) {
        lv.set_int("Width", w);
        lv.set_int("Height", h);
        lv.layout();
    }
    static base::mousedownevent press(int x, int y, int modifier = base::mouse_none, int double_click = 0) {
        auto e = base::make<base::mousedownevent>();
        e.x = x;
        e.y = y;
        e.modifier = modifier;
        e.double_click = double_click;
        e.button = base::button_left;
        return e;
    }
    static std::vector<std::int32_t> held(const model& m) {
        return {m.selection.indices.begin(), m.selection.indices.end()};
    }

    list_model entries;
};

TEST_F(list_view_test, new_reads_its_settings_and_places_its_scroll_bars) {
    ListView& lv = open();
    const std::pair<const char*, const char*> written[] = {
        {"Hilite", "-1"}, {"Xstart", "0"}, {"Xend", "0"}, {"Xtotal", "1"},
        {"Ystart", "0"},  {"Yend", "0"},   {"Ytotal", "1"},
    };
    for (const auto& [property, value] : written) EXPECT_EQ(lv.get(property), value) << property;
    EXPECT_EQ(lv.tile.width(), 8);
    EXPECT_EQ(lv.tile.height(), 8);
    EXPECT_EQ(lv.text_color, 0x00FF00u);  // COLORREF: green either way
    EXPECT_EQ(lv.row_font->height, 12);
    EXPECT_EQ(lv.row_font->face, "Arial");
    EXPECT_EQ(lv.row_height, -1);
    EXPECT_EQ(lv.row_gap, 2);
    EXPECT_EQ(lv.surface.width(), 150);
    EXPECT_EQ(lv.group.property, "Visible");
    EXPECT_EQ(lv.group.value, "screenupdate");
    const std::pair<const char*, const char*> bars[] = {
        {"Scroller.SBV_Test.X", "160"},           {"Scroller.SBV_Test.Y", "20"},
        {"Scroller.SBV_Test.Height", "100"},      {"Scroller.SBV_Test.Control", "ListView.LV_Test"},
        {"Scroller.SBV_Test.Orientation", "vertical"}, {"Scroller.SBH_Test.X", "10"},
        {"Scroller.SBH_Test.Y", "120"},           {"Scroller.SBH_Test.Width", "150"},
        {"Scroller.SBH_Test.Control", "ListView.LV_Test"}, {"Scroller.SBH_Test.Orientation", "horizontal"},
    };
    for (const auto& [key, value] : bars) EXPECT_EQ(manager().get_value(key), value) << key;

    // Defaults: no background, no colour; a size that is not a number gives height 0.
    ListView& plain = view("LV_Plain");
    EXPECT_TRUE(plain.tile.empty());
    EXPECT_EQ(plain.text_color, 0xFFFFFFFFu);
    EXPECT_EQ(plain.row_font->height, 0);
    manager().set_value("ListView.LV_Plain.Font.Size", "");
    plain.activate("Engine", "new");
    EXPECT_EQ(plain.row_font->height, 16);
    plain.activate("Engine", "delete");
    EXPECT_EQ(plain.row_font, nullptr);
}

TEST_F(list_view_test, a_draw_clamps_the_first_row_and_writes_the_extents) {
    ListView& lv = open();
    entries.fill(1);
    lv.draw();
    const int p = pitch(lv);
    ASSERT_GT(p, 4);
    struct row {
        const char* name;
        int count;
        int height;  // in pixels, from the pitch
        int ystart;
        int ystart_after, ysize, yend;
    };
    const row rows[] = {
        {"fewer entries than rows: always from the top", 5, 5 * p + 10, 3, 0, 5, 5},
        {"scrolled past the end: the last full page", 30, 5 * p + 10, 40, 25, 5, 30},
        {"a partly shown last row does not count", 30, 5 * p + 10, 0, 0, 5, 5},
        {"exactly full rows", 30, 5 * p + 1, 2, 2, 5, 7},
        {"lower than one row: one partly shown row", 30, p - 4, 7, 7, 0, 7},
        {"lower than one row, past the end", 30, p - 4, 40, 30, 0, 30},
        {"empty model", 0, 5 * p, 0, 0, 5, 0},
        {"a negative start is kept and shows no rows", 30, 5 * p, -3, -3, 5, -3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        entries.root->clear();
        entries.addresses.clear();
        entries.fill(r.count);
        resize_to(lv, 150, r.height);
        lv.set_int("Ystart", r.ystart);
        lv.draw();
        EXPECT_EQ(lv.get("Ystart"), std::to_string(r.ystart_after));
        EXPECT_EQ(lv.get("Ysize"), std::to_string(r.ysize));
        EXPECT_EQ(lv.get("Yend"), std::to_string(r.yend));
        EXPECT_EQ(lv.get("Ytotal"), std::to_string(r.count));
        EXPECT_EQ(lv.surface.height(), r.height);
        if (r.yend <= r.ystart_after) continue;
        // The first shown entry is placed in the first row.
        EXPECT_EQ(entries.property_of(r.ystart_after, "Y"), std::to_string(row_top(lv, 0)));
        const int xtotal = std::stoi(lv.get("Xtotal"));
        EXPECT_GT(xtotal, 16 + 4);
        EXPECT_EQ(lv.get("Xend"), std::to_string(std::min(150, xtotal)));
    }
    EXPECT_EQ(lv.get("Xtotal"), "0");  // a draw that shows no row has no width
}

TEST_F(list_view_test, rows_show_icons_indent_and_text_where_the_entries_say) {
    ListView& lv = open();
    entries.add("Folder", "BM_Song", 1, "BM_Node");
    entries.add("Track", "BM_Song", 2, "BM_Node");
    lv.activate("Visible", "true");
    const int p = pitch(lv);
    // Tree rows: the node icon at the indent, the entry's icon after it, the text after both.
    EXPECT_TRUE(near(pixel(10 + 16, row_top(lv, 0)), node_color));
    EXPECT_TRUE(near(pixel(10 + 32, row_top(lv, 0)), song_color));
    EXPECT_EQ(pixel(10 + 15, row_top(lv, 0)), tile_color);
    EXPECT_TRUE(near(pixel(10 + 32, row_top(lv, 1)), node_color));
    EXPECT_EQ(entries.property_of(0, "X"), std::to_string(10 + 16 + 32 + 3));
    EXPECT_EQ(entries.property_of(1, "X"), std::to_string(10 + 32 + 32 + 3));
    EXPECT_EQ(entries.property_of(1, "Y"), std::to_string(20 + 1 + p));
    EXPECT_GT(count_color(10 + 51, row_top(lv, 0), 160, row_top(lv, 1), green), 5);
    EXPECT_EQ(count_color(10, row_top(lv, 0), 10 + 51, row_top(lv, 1), green), 0);

    // A list row; its mask weighs the icon against the background; an icon without a mask
    // is drawn whole.
    entries.root->clear();
    entries.addresses.clear();
    entries.add("Half", "BM_Half");
    entries.add("Bare", "BM_Bare");
    lv.draw();
    const unsigned half = pixel(10, row_top(lv, 0));
    EXPECT_FALSE(near(half, song_color));
    EXPECT_FALSE(near(half, tile_color));
    EXPECT_EQ(pixel(10, row_top(lv, 1)), node_color);
    EXPECT_EQ(entries.property_of(0, "X"), std::to_string(10 + 16 + 3));

    // Scrolled right by 50: the row's first 50 columns are out of view, "X" stays at the
    // control's own X; a single-row redraw does not raise it.
    lv.set_int("Xstart", 50);
    lv.draw();
    EXPECT_EQ(lv.surface.width(), 200);
    EXPECT_EQ(pixel(10, row_top(lv, 1)), tile_color);
    EXPECT_EQ(entries.property_of(1, "X"), "10");
    std::int32_t rx, ry, rw, rh;
    lv.draw_row(1, false, rx, ry, rw, rh);
    EXPECT_EQ(entries.property_of(1, "X"), std::to_string(10 - 50 + 16 + 3));
}

TEST_F(list_view_test, selected_rows_are_brightened_while_focused_and_by_a_row_redraw) {
    ListView& lv = open();
    entries.fill(4);
    entries.selection.insert(1);
    lv.draw();
    const int far = 150;  // right of every text
    EXPECT_EQ(pixel(far, row_top(lv, 1) + 2), tile_color);
    entries.focused = true;
    lv.draw();
    EXPECT_EQ(pixel(far, row_top(lv, 1) + 2), bright_tile);
    EXPECT_EQ(pixel(far, row_top(lv, 0) + 2), tile_color);
    // The icon and the text are brightened with the row.
    EXPECT_TRUE(near(pixel(10, row_top(lv, 1)), 0x60A0FFu));

    // draw_row brightens a selected row whatever the focus, an unselected one on request,
    // and repaints the band from the tile when the highlight goes.
    entries.focused = false;
    std::int32_t rx, ry, rw, rh;
    const std::int32_t width = lv.draw_row(2, true, rx, ry, rw, rh);
    EXPECT_GT(width, 4);
    EXPECT_EQ(rx, 10);
    EXPECT_EQ(ry, row_top(lv, 2));
    EXPECT_EQ(rw, 150);
    EXPECT_EQ(rh, pitch(lv));
    EXPECT_EQ(pixel(far, row_top(lv, 2) + 2), bright_tile);
    lv.draw_row(2, false, rx, ry, rw, rh);
    EXPECT_EQ(pixel(far, row_top(lv, 2) + 2), tile_color);
    lv.draw_row(1, false, rx, ry, rw, rh);
    EXPECT_EQ(pixel(far, row_top(lv, 1) + 2), bright_tile);
    // A row past the model's end is not drawn.
    EXPECT_EQ(lv.draw_row(9, true, rx, ry, rw, rh), 0);
    EXPECT_EQ(rh, 0);
}

// Without a background pattern the rows lie on the black of a new surface; a row redrawn on
// its own (a hover coming and going) lies on that same black, so the row looks as the whole
// draw made it, never brightened twice or left bright.
TEST_F(list_view_test, a_row_redrawn_without_a_pattern_looks_as_the_whole_draw_made_it) {
    ListView& lv = open("(ListView\n(LV_Bare\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 150\n.Height = 100\n"
                        ".Font.Size = 12\n.Font.Color = 00FF00\n)\n)\n");
    ListView& bare = view("LV_Bare");
    ASSERT_NE(&bare, &lv);
    bare.model = &entries;
    entries.fill(3);
    bare.draw();
    auto band = [&] {
        std::vector<unsigned> pixels;
        for (int y = row_top(bare, 1); y < row_top(bare, 2); ++y)
            for (int x = bare.x; x < bare.x + bare.width; ++x) pixels.push_back(pixel(x, y));
        return pixels;
    };
    const std::vector<unsigned> drawn = band();
    EXPECT_EQ(pixel(bare.x + 140, row_top(bare, 1) + 2), 0u);  // right of the text: the black
    std::int32_t rx, ry, rw, rh;
    bare.draw_row(1, true, rx, ry, rw, rh);
    EXPECT_NE(band(), drawn);
    for (int i = 0; i < 3; ++i) {
        bare.draw_row(1, false, rx, ry, rw, rh);
        EXPECT_EQ(band(), drawn);
    }
}

TEST_F(list_view_test, the_playing_row_takes_its_colour_only_when_every_part_matches) {
    struct row {
        const char* name;
        const char* playing_lister;
        const char* variable;  // the address of the value
        const char* value;
        const char* color;
        unsigned expected;  // text colour of the row of "Song.MP3"
    };
    const row rows[] = {
        {"matches in lower case", "PL_Lister", "Probe.P_Other.Song", "c:\\song.mp3", "FF", red},
        {"an empty colour is white", "PL_Lister", "Probe.P_Other.Song", "c:\\song.mp3", "", 0xFFFFFF},
        {"the value's case must be lower", "PL_Lister", "Probe.P_Other.Song", "c:\\Song.MP3", "FF", green},
        {"another lister plays", "PL_Else", "Probe.P_Other.Song", "c:\\song.mp3", "FF", green},
        {"the address needs three parts", "PL_Lister", "P_Other.Song", "c:\\song.mp3", "FF", green},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        list_model songs;
        songs.add("Other")->set_child("Path", "c:\\other.mp3");
        songs.add("Playing")->set_child("Path", "c:\\Song.MP3");
        ListView& lv = open(std::string("(PlayerCommand\n(PC_PlayerCommand\n.PlayingLister = ") + r.playing_lister +
                            "\n)\n)\n");
        lv.model = &songs;
        manager().set_value("Probe.P_Other.Song", r.value);
        manager().set_value("ListView.LV_Test.Active.Attribute", "Path");
        manager().set_value("ListView.LV_Test.Active.Controller", "PL_Lister");
        manager().set_value("ListView.LV_Test.Active.Variable", r.variable);
        manager().set_value("ListView.LV_Test.Active.Color", r.color);
        lv.draw();
        const int top1 = row_top(lv, 1), top2 = row_top(lv, 2);
        EXPECT_GT(count_color(10, top1, 160, top2, r.expected), 5);
        EXPECT_EQ(count_color(10, row_top(lv, 0), 160, top1, green) > 5, true);  // the other row
        if (r.expected != green) {
            EXPECT_EQ(count_color(10, top1, 160, top2, green), 0);
        }
        // A selected row of a focused model is brightened instead of coloured.
        songs.focused = true;
        songs.selection.insert(1);
        lv.draw();
        if (r.expected == red) {
            EXPECT_EQ(count_color(10, top1, 160, top2, red), 0);
        }
        lv.model = nullptr;
    }
}

TEST_F(list_view_test, visible_draws_copies_and_passes_on_to_the_attached_controls) {
    ListView& lv = open();
    entries.fill(3);
    manager().get_control("Probe", "P_Bar");
    lv.activate("Attach", "P_Bar");
    calls().clear();
    // "attached.true" draws nothing itself.
    lv.activate("Visible", "attached.true");
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Bar:Visible=true"}));
    EXPECT_NE(pixel(12, 30), tile_color);
    // "true" draws into the back buffer only.
    lv.activate("Visible", "true");
    EXPECT_EQ(pixel(150, 30), tile_color);
    EXPECT_NE(screen(150, 30), tile_color);
    // "screencopy" copies the back buffer as it is.
    calls().clear();
    lv.activate("Visible", "screencopy");
    EXPECT_EQ(screen(150, 30), tile_color);
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Bar:Visible=screencopy"}));
    // "screenupdate" draws and copies; the attached controls get "screenupdate" again.
    calls().clear();
    entries.focused = true;
    entries.selection.insert(0);
    lv.activate("Visible", "screenupdate");
    EXPECT_EQ(screen(150, row_top(lv, 0) + 2), bright_tile);
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Bar:Visible=screenupdate"}));
    // A disabled view draws nothing.
    entries.selection.clear();
    lv.activate("Visible", "disable");
    lv.activate("Visible", "screenupdate");
    EXPECT_EQ(screen(150, row_top(lv, 0) + 2), bright_tile);
}

TEST_F(list_view_test, a_resize_makes_a_new_surface_and_a_final_one_draws) {
    ListView& lv = open();
    entries.fill(3);
    resize_to(lv, 100, 60);
    auto resize = [&](int kind) {
        auto e = base::make<base::resizeevent>();
        e.flag_b = kind;
        lv.dispatch(e);
    };
    resize(0);
    EXPECT_EQ(lv.surface.width(), 100);
    EXPECT_EQ(lv.surface.height(), 60);
    EXPECT_EQ(lv.get("Ytotal"), "1");  // not drawn
    resize(1);
    EXPECT_EQ(lv.get("Ytotal"), "3");
}

TEST_F(list_view_test, measure_gives_the_size_that_shows_every_entry) {
    ListView& lv = open();
    std::int32_t w = 0, h = 0;
    lv.measure(w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_GT(lv.row_height, 0);
    entries.add("Play");
    entries.add("A much longer command");
    lv.measure(w, h);
    EXPECT_EQ(h, 2 * pitch(lv) + 2);
    const int list_width = w;
    EXPECT_GT(list_width, 16 + 4 + 2 + 40);
    // Indenting the widest entry by two levels widens by two icons; a tree row by one more.
    entries.go_to(1);
    entries.set("Level", "2");
    lv.measure(w, h);
    EXPECT_EQ(w, list_width + 32);
    entries.go_to(0);
    entries.set("TreeNodeIcon", "BM_Node");
    lv.measure(w, h);
    EXPECT_EQ(w, list_width + 32 + 16);

    // A view without a window measures without complaint.
    testing::internal::CaptureStdout();
    ListView& plain = view("LV_Plain");
    manager().set_value("ListView.LV_Plain.Window", "");
    plain.model = &entries;
    plain.measure(w, h);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(list_view_test, row_at_is_plain_integer_arithmetic_on_the_last_row_height) {
    ListView& lv = open();
    resize_to(lv, 150, 100);
    lv.set_int("Y", 100);
    lv.layout();
    lv.set_int("Ystart", 10);
    lv.row_height = 16;
    struct row {
        int y, boundary, expected;
    };
    const row rows[] = {
        {136, 0, 12}, {136, 1, 12}, {127, 1, 11}, {100, 0, 10}, {95, 0, 10}, {80, 0, 9}, {5000, 0, 10 + 4900 / 18},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.y) + "/" + std::to_string(r.boundary));
        EXPECT_EQ(lv.row_at(0, r.y, r.boundary), r.expected);
    }
    lv.row_height = 0;
    EXPECT_EQ(lv.row_at(0, 137, 1), 47);
}

TEST_F(list_view_test, a_click_selects_by_its_modifier_and_selection_mode) {
    ListView& lv = open();
    entries.fill(12);
    lv.set_int("Ystart", 2);
    lv.draw();
    const int p = pitch(lv);
    auto click_row = [&](int k, int modifier = base::mouse_none, int double_click = 0) {
        auto e = press(40, row_top(lv, k) + 1, modifier, double_click);
        return lv.mouse_select(e);
    };
    struct row {
        const char* name;
        const char* selection_mode;
        std::vector<std::int32_t> before;
        int k;  // row clicked, from the first shown row (Ystart 2)
        int modifier;
        int double_click;
        std::vector<std::int32_t> after;
        const char* selected;
        const char* action;
        const char* multi;
    };
    const row rows[] = {
        {"plain click", "", {3, 4}, 3, 0, 0, {5}, "5", "", ""},
        {"plain click on a selected entry keeps all", "MultiSelection", {3, 4, 7}, 2, 0, 0, {3, 4, 7}, "", "", ""},
        {"double click", "", {5}, 3, 0, 1, {5}, "5", "5", ""},
        {"shift joins runs", "MultiSelection", {3, 4, 6, 7}, 3, 1, 0, {3, 4, 5, 6, 7}, "", "", "true"},
        {"shift on a selected run removes it", "MultiSelection", {3, 4, 7}, 1, 1, 0, {7}, "", "", "true"},
        {"ctrl toggles", "MultiSelection", {3, 4}, 2, 2, 0, {3}, "", "", "true"},
        {"ctrl adds", "MultiSelection", {3}, 5, 2, 0, {3, 7}, "", "", "true"},
        {"shift in single mode is a plain click", "", {3, 4}, 3, 1, 0, {5}, "5", "", ""},
        {"alt is a plain click", "MultiSelection", {3}, 5, 3, 0, {7}, "7", "", ""},
        {"below the last entry nothing changes", "", {3}, 10, 0, 0, {3}, "", "", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        manager().set_value("ListView.LV_Test.Selection", r.selection_mode);
        for (const char* property : {"Selected", "Action", "MultiSelected"}) lv.set(property, "");
        lv.set("Action", "stale");
        entries.selection.clear();
        for (std::int32_t i : r.before) entries.selection.insert(i);
        EXPECT_TRUE(click_row(r.k, r.modifier, r.double_click));
        EXPECT_EQ(held(entries), r.after);
        EXPECT_EQ(lv.get("Selected"), r.selected);
        EXPECT_EQ(lv.get("Action"), r.action);
        EXPECT_EQ(lv.get("MultiSelected"), r.multi);
        EXPECT_EQ(lv.get("TreeNodeAction"), "");
        EXPECT_EQ(lv.get("Ystart"), "2");
    }

    // Without a row height every click clears the selection and "Selected".
    lv.row_height = 0;
    lv.set("Selected", "4");
    auto e = press(40, 20 + 5 * p);
    EXPECT_FALSE(lv.mouse_select(e));
    EXPECT_TRUE(held(entries).empty());
    EXPECT_EQ(lv.get("Selected"), "");
}

TEST_F(list_view_test, a_click_on_the_tree_node_icon_asks_to_open_the_entry) {
    ListView& lv = open();
    entries.add("Root", "BM_Song", 0, "BM_Node");
    entries.add("Folder", "BM_Song", 1, "BM_Node");
    lv.draw();
    // Level 1 with 16-pixel icons: indent 16, the node icon covers 16 .. 31, the icons end at 48.
    struct row {
        int dx;
        const char* tree_node_action;
        const char* selected;
    };
    const row rows[] = {{15, "", ""}, {16, "", "1"}, {17, "1", ""}, {32, "1", ""}, {33, "", "1"}, {60, "", "1"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.dx);
        entries.selection.clear();
        lv.set("Selected", "");
        auto e = press(10 + r.dx, row_top(lv, 1) + 1);
        EXPECT_TRUE(lv.mouse_select(e));
        EXPECT_EQ(lv.get("TreeNodeAction"), r.tree_node_action);
        EXPECT_EQ(lv.get("Selected"), r.selected);
        EXPECT_EQ(entries.selection.contains(1), *r.selected != '\0');
    }
}

TEST_F(list_view_test, before_the_first_draw_a_click_counts_pixels_as_rows) {
    ListView& lv = open();
    entries.fill(40);
    ASSERT_EQ(lv.row_height, -1);
    manager().set_value("ListView.LV_Test.Ystart", "0");
    auto e = press(40, 20 + 7);
    EXPECT_TRUE(lv.mouse_select(e));
    EXPECT_EQ(held(entries), std::vector<std::int32_t>{7});
}

}  // namespace
}  // namespace orvix::test
