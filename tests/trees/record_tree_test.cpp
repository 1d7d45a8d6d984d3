// The record model and the "RecordTree" control over simulated CD drives, in a scene of the
// headless window system, with a stand-in "PC_PlayerCommand" that asks the tree for the
// tracks to grab as the player does.
#include "trees/record_tree_control.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "graphics/list_view_control.h"
#include "models/cd_toc.h"
#include "platform/paths.h"
#include "tests/framework/scene_skin.h"
#include "tests/support/cd_image.h"
#include "tests/trees/tree_model_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;

// A simulated disc of n audio tracks, three minutes apart.
std::string toc_of(int tracks) {
    // Track i, counted from zero, starts at 3*i minutes and two seconds; e.g. toc_of(2) gives
    // "track 1 0:02:00", "track 2 3:02:00" and "leadout 6:02:00".
    std::string text;
    for (int i = 0; i < tracks; ++i) text += "track " + std::to_string(i + 1) + " " + std::to_string(3 * i) + ":02:00\n";
    return text + "leadout " + std::to_string(3 * tracks) + ":02:00\n";
}

// Its first track is marked data; the model test expects a drive holding only this to get no
// entry.
const char* const data_disc = "track 1 00:02:00 data\ntrack 2 03:02:00\nleadout 06:02:00\n";

// Records "Play" and asks the tree for the tracks on "Grab", as the player's grab does.
class player_probe : public control {
public:
    // The bound names are the commands the tree sends to PC_PlayerCommand.
    player_probe() {
        bind("Play", &player_probe::play);
        bind("Grab", &player_probe::grab);
    }
    // The log is one function-local static shared by every probe and every test, which is why
    // SetUp clears it.
    static std::vector<std::string>& log() {
        static std::vector<std::string> lines;
        return lines;
    }
    bool play(const std::string&, const std::string& value) {
        log().push_back("Play=" + value);
        return true;
    }
    bool grab(const std::string&, const std::string& value) {
        // `value` names the control that asked (C_Record here), and each query reads that
        // control's "DragDrop" property back through call_own_typ.
        auto ask = [&](const std::string& query) { return call_own_typ(value, "DragDrop", query); };
        // Builds one line such as "Grab=C_Record drive d | audio/cdda Track01.cda Track01", with
        // one "|" part per index below Count.
        std::string line = "Grab=" + value + " drive " + ask("Drive.0");
        const int count = decimal_value(ask("Count"));
        for (int k = 0; k < count; ++k) {
            const std::string i = std::to_string(k);
            line += " | " + ask("MimeType." + i) + " " + ask("Track." + i) + " " + ask("Text." + i);
        }
        log().push_back(line);
        return true;
    }
};

// All six bitmaps share icon.bmp, which open() paints. The three RecordTree controls differ only
// in their View text, and only C_Record names the list view fully and takes events.
const char* const skin =
    "(Window\n(W_Grab\n.Title = Grab\n.Width = 260\n.Height = 240\n)\n)\n"
    "(Szene\n(S_Grab\n.Window = W_Grab\n)\n)\n"
    "(Bitmap\n"
    "(BM_CHECKED\n.File = icon.bmp\n)\n(BM_UNCHECKED\n.File = icon.bmp\n)\n(BM_CDROM\n.File = icon.bmp\n)\n"
    "(BM_CDDA\n.File = icon.bmp\n)\n(BM_PLUS_EXPLORER\n.File = icon.bmp\n)\n(BM_MINUS_EXPLORER\n.File = icon.bmp\n)\n"
    ")\n"
    "(ListView\n(LV_Record\n.Window = W_Grab\n.X = 10\n.Y = 20\n.Width = 200\n.Height = 200\n.Font.Size = 12\n)\n)\n"
    "(RecordTree\n"
    "(C_Record\n.View = ListView.LV_Record\n.Window = W_Grab\n(Events\n: MouseDown\n: KeyDown\n: Command\n)\n)\n"
    "(C_Dotted\n.View = ListView.LV_Record.Extra\n)\n"
    "(C_Bare\n.View = ListView\n)\n"
    ")\n"
    "(PlayerCommand\n(PC_PlayerCommand\n.X = 0\n)\n)\n";

class record_test : public scene_fixture {
protected:
    void SetUp() override {
        // Runs the base setup first, so the folder exists before drives are made in it.
        scene_fixture::SetUp();
        player_probe::log().clear();
        // Replaces any C: drive with a fixed drive "c:" on an empty folder, so drive listings see
        // one drive that is not a CD drive.
        platform::remove_drive("C:");
        std::filesystem::create_directories(folder.path() / "c");
        drive("c:", platform::drive_kind::fixed, "c");
        // titles_known is static and outlives each model, so it is reset here; otherwise titles
        // from an earlier test would carry over.
        record_model::titles_known = false;
    }
    void TearDown() override {
        // Drives are global platform state; resetting them keeps one test's simulated CDs out of
        // the next.
        platform::reset_drives();
        scene_fixture::TearDown();
    }
    // A CD drive on a simulated drive folder; an empty toc text leaves the drive empty.
    void cd(const std::string& name, const std::string& toc) {
        // The folder takes the drive's first letter, so "d:" lives in "cd_d".
        const std::string target = "cd_" + name.substr(0, 1);
        std::filesystem::create_directories(folder.path() / target);
        // Without toc.txt the drive reads as holding no disc. cd() never deletes an old toc.txt,
        // so tests remove the folders themselves.
        if (!toc.empty()) folder.write(target + "/toc.txt", toc);
        drive(name, platform::drive_kind::cdrom, target);
    }
    void drive(const std::string& name, platform::drive_kind kind, const std::string& target) {
        // The fields are name, kind, path and label; these drives get an empty label.
        ASSERT_TRUE(platform::set_drive({name, kind, (folder.path() / target).string(), ""}));
    }
    // Titles of the disc in d: in the title cache, "Artist / Album" with tracks "Song 1" ...
    void titles_in_cache(int tracks) {
        cd_toc toc;
        // The cache entry is keyed by the ID of the disc read from d:, so cd("d:", ...) must come
        // first.
        ASSERT_TRUE(toc.read("d:"));
        // Track indices in the cache are zero-based: TRACK[0] titles the first track, "Song 1".
        std::string text = "ID:" + cddb_id_text(toc.disc_id) + "\r\nTITLE:Artist / Album\r\nBEGIN:" +
                           std::to_string(tracks) + "\r\n";
        for (int i = 0; i < tracks; ++i)
            text += "TRACK[" + std::to_string(i) + "]:Song " + std::to_string(i + 1) + "\r\n";
        folder.write("cddb.db", text + "END:" + std::to_string(tracks) + "\r\n");
    }
    // The values of some properties of the row, joined by "|".
    static std::string values(model& m, std::uint32_t row, std::initializer_list<const char*> names) {
        // A property missing on an existing row still gives an empty part, so "12 - |" means Name
        // "12 - " and an empty CDDBName.
        if (!m.go_to(row)) return "(none)";
        std::string joined;
        for (const char* name : names) joined += (joined.empty() ? "" : "|") + m.get(name);
        return joined;
    }
    // Opens the scene with the tree on it; the tree's rows are drawn.
    RecordTree& open() {
        // Paints the 16x12 bitmap that the skin's icons load, before the skin is read.
        picture("icon.bmp", 16, 12, 0x3050A0);
        load(skin);
        scene("S_Grab")->activate("Visible", "true");
        // Runs the work the headless window system queued when the scene was shown. After this the
        // list view has drawn and each row holds X and Y before the tree is used.
        platform::headless::run_pending();
        RecordTree& t = tree();
        t.activate("Visible", "true");
        return t;
    }
    RecordTree& tree(const std::string& name = "C_Record") {
        // The cast and dereference are unchecked: the named control must exist and be a
        // RecordTree.
        return *dynamic_cast<RecordTree*>(manager().get_control("RecordTree", name));
    }
    ListView& view() { return *dynamic_cast<ListView*>(manager().get_control("ListView", "LV_Record")); }
    record_model& rows() { return *tree().tree_model; }
    // "Checked" rows as "+", "Unchecked" as "-", the drive as "D".
    std::string ticks() {
        std::string out;
        // Walks the model's cursor over every shown row, so the string has one character per row,
        // drive first.
        for (rows().first(); !rows().at_end(); rows().next()) {
            const std::string s = rows().get("TreeNodeStatus");
            out += s == "Checked" ? '+' : s == "Unchecked" ? '-' : 'D';
        }
        return out;
    }
    // A press on the row's check box (icon) or on its text, as the list view last drew it.
    void click(int row, bool on_icon, bool double_click = false) {
        ASSERT_TRUE(rows().go_to(static_cast<std::uint32_t>(row)));
        // X and Y are where the list view last drew the row's text, so a click only lands where it
        // should after a draw.
        const int text_x = std::stoi(rows().get("X"));
        auto e = base::make<base::mousedownevent>();
        // A check-box press lands 27 pixels left of the text (24 plus 3); e.g. text at x 40 gives
        // a press at 13, while a text press lands at 44.
        e.x = on_icon ? text_x - 3 - 24 : text_x + 4;
        e.y = std::stoi(rows().get("Y")) + 1;
        e.button = base::button_left;
        e.double_click = double_click ? 1 : 0;
        // The event goes straight to the tree's handler.
        tree().on_mousedown(e);
    }
    void key(int code, unsigned char character = 0) {
        auto e = base::make<base::keydownevent>();
        e.key_code = code;
        // A character of 1 with no key code is how these tests send Ctrl+A.
        e.character = character;
        tree().on_keydown(e);
    }
    void command(const std::string& text) {
        auto e = base::make<base::commandevent>();
        e.command = text;
        tree().on_command(e);
    }
    std::string ask(const std::string& property, const std::string& value) {
        // Reads a property of C_Record with `value` as the query, e.g. "Model" with "Name.2".
        return tree().call("RecordTree", "C_Record", property, value);
    }
    // Copies the model's selection indices, in their stored order, into a vector that gtest can
    // compare.
    std::vector<int> selected() { return {rows().selection.indices.begin(), rows().selection.indices.end()}; }
    static std::vector<std::string>& player() { return player_probe::log(); }

    // While the fixture lives, PlayerCommand controls in the skin are created as player_probe, so
    // PC_PlayerCommand records what the tree sends.
    class_override player_class{"PlayerCommand", &make_control<player_probe>};
};

// --- the record model -----------------------------------------------------------------------

TEST_F(record_test, only_the_first_drive_with_an_audio_cd_gets_an_entry) {
    // Each row gives the disc text for d:, e: and f: ("" for an empty drive) and the one entry
    // expected.
    struct row {
        const char* name;
        const char* d;
        const char* e;
        const char* f;
        const char* listed;  // "" when no entry
    };
    // The texts are kept in named strings because the rows hold only their c_str pointers.
    const std::string three = toc_of(3), twelve = toc_of(12);
    const row rows[] = {
        {"empty drive and data disc before the audio CD", "", data_disc, three.c_str(), "0 Cdrom(f:)"},
        {"two audio CDs: the first in drive order", three.c_str(), twelve.c_str(), "", "0 Cdrom(d:)"},
        {"no audio CD at all", "", data_disc, "", ""},
    };
    // The first row shows that an empty drive and a data disc are skipped, so f: is listed though
    // it comes last.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        cd("d:", r.d);
        cd("e:", r.e);
        cd("f:", r.f);
        record_model m(true);
        const std::vector<std::string> shown = listed(m);
        EXPECT_EQ(shown.empty() ? "" : shown.front(), r.listed);
        // Whatever the discs, at most one drive is listed.
        EXPECT_LE(shown.size(), 1u);
        EXPECT_EQ(m.get("Current"), "Drives");
        // The folders are removed after each row because cd() only writes toc.txt and never
        // deletes one; an old disc would otherwise stay in the next row's empty drive.
        std::filesystem::remove_all(folder.path() / "cd_d");
        std::filesystem::remove_all(folder.path() / "cd_e");
        std::filesystem::remove_all(folder.path() / "cd_f");
    }
}

TEST_F(record_test, without_titles_the_tracks_keep_their_file_names) {
    cd("d:", toc_of(3));
    record_model m(true);
    // The drive entry's properties, in their order, before it has been opened.
    EXPECT_THAT(child_names(*m.resolve("0")),
                ElementsAre("Address", "Text", "Name", "Extension", "Value", "MimeType", "Icon", "Open", "Typ", "Drive",
                            "DriveName", "TreeNodeStatus", "TreeNodeIcon", "FullPath", "Status", "ShowStatus",
                            "Level"));
    EXPECT_EQ(values(m, 0, {"Name", "Text", "Value", "MimeType", "Icon", "Typ", "Drive", "DriveName", "TreeNodeStatus",
                            "TreeNodeIcon", "FullPath", "Level"}),
              "Cdrom(d:)|d:|d:|drive/cdrom.audio|BM_CDROM|Cdrom|CDROM:d:|d:|Plus|BM_PLUS_EXPLORER|d:|0");

    // Opening the selected drive puts its tracks below it; the drive stays the one selected.
    m.selection.insert(0);
    // The cursor must be on the drive row for expand to toggle it.
    m.go_to(0);
    m.expand("TreeNodeStatus");
    EXPECT_THAT(listed(m), ElementsAre("0 Cdrom(d:)", "0.0 Track01.cda", "0.1 Track02.cda", "0.2 Track03.cda"));
    EXPECT_THAT(orvix::test::selected(m), ElementsAre(0));
    EXPECT_EQ(values(m, 0, {"TreeNodeStatus", "TreeNodeIcon"}), "Minus|BM_MINUS_EXPLORER");
    // Row 2 is the second track: its name comes from its number, its path joins drive and name
    // with a backslash, and in a bare model it starts unticked.
    EXPECT_EQ(values(m, 2, {"Name", "Text", "Extension", "Value", "Track", "Drive", "MimeType", "Icon",
                            "TreeNodeStatus", "TreeNodeIcon", "Progress", "FullPath", "Level", "CDDBName"}),
              "Track02.cda|Track02|cda|d:\\Track02.cda|Track02.cda|d|audio/cdda|BM_CDDA|Unchecked|BM_UNCHECKED|10|"
              "d:\\Track02.cda|1|");
    // The empty last part of the line above comes from a missing CDDBName node, which get reads as
    // "".
    EXPECT_EQ(m.resolve("0.1")->child("CDDBName"), nullptr);
    // The cursor is left on row 2, a track, which sits one level below the drive.
    EXPECT_EQ(m.level(), 1);

    // Folders, other files and drives other than CD drives never become entries.
    m.listing.entries = {{"sub", "sub", "<dir>", "d:\\sub", kind_folder},
                         file_entry_of("a.mp3", "d:\\a.mp3"),
                         {"c:", "c:", "", "c:", kind_fixed_drive},
                         file_entry_of("Track09.CDA", "d:\\Track09.CDA")};
    // Building the root at level 0 from this listing keeps only the CDA file.
    m.build_nodes(*m.root, 0, true);
    EXPECT_THAT(listed(m), ElementsAre("0 Track09.CDA"));
    // The file name keeps its case, but Extension and Track get the extension in lower case.
    EXPECT_EQ(values(m, 0, {"Extension", "Track", "Level"}), "cda|Track09.cda|0");
}

TEST_F(record_test, titles_from_the_cache_name_the_drive_and_every_track) {
    cd("d:", toc_of(12));
    titles_in_cache(11);  // the twelfth track has no title
    record_model m(true);
    m.go_to(0);
    m.expand("TreeNodeStatus");
    // One drive row and twelve track rows.
    ASSERT_EQ(m.count(), 13);
    const std::initializer_list<const char*> shown = {"Name", "Text", "Value", "Track", "Drive", "CDDBName",
                                                      "BuilderCDInterpret", "BuilderCDName", "BuilderSongNr",
                                                      "BuilderSongTitle", "Extension", "FullPath"};
    EXPECT_EQ(values(m, 0, {"Name"}), "Artist / Album(d:)");
    // Row 7 is the seventh track. The cache's "Artist / Album" title is split at " / " into
    // BuilderCDInterpret and BuilderCDName, and the track number is padded to two digits.
    EXPECT_EQ(values(m, 7, shown),
              "07 - Song 7|07 - Artist / Album - Song 7|Song 7|Track07.cda|d:|Song 7|Artist|Album|07|Song 7|cda|"
              "d:\\Track07.cda");
    // The twelfth track has no cache title, so it keeps the number prefix with nothing after it.
    EXPECT_EQ(values(m, 12, {"Name", "CDDBName"}), "12 - |");
    EXPECT_EQ(m.cd_info.track_titles.count(11), 0u);  // reading a missing title adds none
    // With titles, the track rows carry their extra properties in this order.
    EXPECT_THAT(child_names(*m.resolve("0.0")),
                ElementsAre("Address", "Text", "Name", "Extension", "Value", "Typ", "MimeType", "Icon", "Drive",
                            "CDDBName", "Track", "BuilderCDInterpret", "BuilderCDName", "BuilderSongNr",
                            "BuilderSongTitle", "TreeNodeStatus", "TreeNodeIcon", "Progress", "FullPath", "Status",
                            "ShowStatus", "Level"));

    // A rebuild with the same disc finds the titles held and keeps them everywhere.
    std::filesystem::remove(folder.path() / "cddb.db");
    // With the cache file gone, the rebuilt names can only come from what the model kept.
    m.make_root();
    m.go_to(0);
    m.expand("TreeNodeStatus");
    EXPECT_EQ(values(m, 0, {"Name"}), "Artist / Album(d:)");
    EXPECT_EQ(values(m, 3, {"Text", "BuilderCDInterpret", "BuilderCDName"}),
              "03 - Artist / Album - Song 3|Artist|Album");
}

// A disc that no title source knows is named by what it carries itself: its CD-Text titles,
// else the drive's label (what "GetDriveName" tells the scripts); titles a lookup finds come
// first.
TEST_F(record_test, a_disc_no_title_source_knows_is_named_by_its_cd_text_or_the_drives_label) {
    struct row {
        const char* name;
        const char* disc_title;
        std::vector<std::string> track_titles;
        const char* label;
        bool cached;
        const char* listed;  // the names of the drive and its tracks, joined by "|"
        const char* text;    // the second track's text, which names its grabbed file
    };
    // Each row gives the image's disc and track CD-Text titles, the drive label, whether the title
    // cache holds the disc, and the names and second-track text expected.
    const row rows[] = {
        {"CD-Text names the disc and its tracks", "Our Disc", {"Opening", "Encore"}, "SPARE", false,
         "Our Disc(d:)|01 - Opening|02 - Encore", "02 - Our Disc - Encore"},
        {"a track CD-Text leaves unnamed", "Our Disc", {"Opening", ""}, "", false,
         "Our Disc(d:)|01 - Opening|02 - Track 02", "02 - Our Disc - Track 02"},
        {"tracks named, the disc not: the label", "", {"Opening", "Encore"}, "SPARE", false,
         "SPARE(d:)|01 - Opening|02 - Encore", "02 - Encore"},
        {"only the disc named", "Our Disc", {}, "SPARE", false, "Our Disc(d:)|Track01.cda|Track02.cda", "Track02"},
        {"no CD-Text: the drive's label", "", {}, "SPARE", false, "SPARE(d:)|Track01.cda|Track02.cda", "Track02"},
        {"no CD-Text and no label", "", {}, "", false, "Cdrom(d:)|Track01.cda|Track02.cda", "Track02"},
        {"the title cache before CD-Text", "Our Disc", {"Opening", "Encore"}, "SPARE", true,
         "Artist / Album(d:)|01 - Song 1|02 - Song 2", "02 - Artist / Album - Song 2"},
    };
    int n = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A counter gives each row its own image name, so rows do not overwrite each other's
        // files.
        const auto cue = write_cd_image(folder.path(), "disc" + std::to_string(n++), {44100, 22050}, r.disc_title,
                                        r.track_titles);
        // The drive points at the image's cue file and carries the row's label.
        ASSERT_TRUE(platform::set_drive({"d:", platform::drive_kind::cdrom, cue.string(), r.label}));
        // The cache names two tracks, matching the image's two tracks.
        if (r.cached) titles_in_cache(2);
        record_model m(true);
        m.go_to(0);
        m.expand("TreeNodeStatus");
        ASSERT_EQ(m.count(), 3);
        EXPECT_EQ(values(m, 0, {"Name"}) + "|" + values(m, 1, {"Name"}) + "|" + values(m, 2, {"Name"}), r.listed);
        EXPECT_EQ(values(m, 2, {"Text"}), r.text);
        // Removed after each row so that only the row marked cached sees the cache.
        std::filesystem::remove(folder.path() / "cddb.db");
    }
}

// --- the RecordTree control -----------------------------------------------------------------

TEST_F(record_test, a_new_tree_opens_the_drive_and_ticks_every_track) {
    cd("d:", toc_of(3));
    // Opening shows the drive expanded with every track ticked, the focus on the model, and the
    // tree placed where its list view is.
    RecordTree& t = open();
    EXPECT_EQ(ticks(), "D+++");
    EXPECT_TRUE(rows().focused);
    EXPECT_EQ(t.view, &view());
    EXPECT_EQ(view().model, t.tree_model.get());
    EXPECT_EQ(view().get("Window"), "W_Grab");
    EXPECT_EQ(t.get("X") + " " + t.get("Y") + " " + t.get("Width") + " " + t.get("Height"), "10 20 200 200");
    EXPECT_EQ(values(rows(), 1, {"TreeNodeIcon"}), "BM_CHECKED");
    // Ytotal counts rows: the drive and three tracks.
    EXPECT_EQ(view().get("Ytotal"), "4");
    EXPECT_EQ(ask("Model", "Count"), "4");
    EXPECT_EQ(ask("Model", "Name.2"), "Track02.cda");
    // An index past the last row answers empty.
    EXPECT_EQ(ask("Model", "Name.9"), "");
    // Nothing has been handed to grab yet.
    EXPECT_EQ(ask("DragDrop", "Count"), "0");

    // "View" is cut at its first dot only; without a dot the whole text is the type.
    EXPECT_EQ(tree("C_Dotted").view_typ + "|" + tree("C_Dotted").view_name, "ListView|LV_Record.Extra");
    EXPECT_EQ(tree("C_Bare").view_typ + "|" + tree("C_Bare").view_name, "ListView|");
    // C_Bare finds no list view, because its view name is empty.
    EXPECT_EQ(tree("C_Bare").view, nullptr);
    EXPECT_FALSE(tree("C_Bare").Start("Start", ""));  // no list view: the tree does nothing

    // Deleting the engine frees the model and detaches it from the view.
    t.activate("Engine", "delete");
    EXPECT_EQ(t.tree_model, nullptr);
    EXPECT_EQ(view().model, nullptr);
}

TEST_F(record_test, the_mouse_ticks_selects_and_plays_rows) {
    cd("d:", toc_of(3));
    open();
    struct row {
        const char* name;
        int row;
        bool on_icon;
        bool double_click;  // a press, then its double-click press
        const char* ticks;
        std::vector<int> selected;
        const char* played;
    };
    // The rows run in order on one tree, each starting from the ticks the one before left; e.g.
    // the sixth row ticks all only because the fifth unticked them.
    const row rows_[] = {
        {"a track's check box flips it", 2, true, false, "D+-+", {}, ""},
        {"a double-click on a check box flips it twice", 2, true, true, "D+-+", {}, ""},
        {"a track's text selects it", 1, false, false, "D+-+", {1}, ""},
        {"a double-click on a track's text plays it", 3, false, true, "D+-+", {3}, "Play=C_Record"},
        {"the drive row unticks every track while one is ticked", 0, false, false, "D---", {}, ""},
        {"and ticks every track when none is", 0, false, false, "D+++", {}, ""},
        {"the drive's own icon neither opens nor closes it", 0, true, false, "D+++", {}, ""},
        {"a double-click on the drive row toggles twice and plays", 0, false, true, "D+++", {}, "Play=C_Record"},
    };
    for (const row& r : rows_) {
        SCOPED_TRACE(r.name);
        player().clear();
        click(r.row, r.on_icon);
        // A double-click is sent as a plain press followed by a press marked double, so the row's
        // action runs twice; a check box goes + then -, back where it started.
        if (r.double_click) click(r.row, r.on_icon, true);
        EXPECT_EQ(ticks(), r.ticks);
        EXPECT_EQ(selected(), r.selected);
        EXPECT_EQ(player().empty() ? "" : player().back(), r.played);
        // No click opens or closes the drive, so four rows stay shown.
        EXPECT_EQ(rows().count(), 4);
    }
    // Outside the list view nothing happens.
    auto e = base::make<base::mousedownevent>();
    // x 240 lies right of the list view, which spans x 10 to 210.
    e.x = 240;
    e.y = 30;
    tree().on_mousedown(e);
    EXPECT_EQ(ticks(), "D+++");
}

TEST_F(record_test, arrow_and_page_keys_move_the_selection_and_the_view) {
    cd("d:", toc_of(12));
    open();
    // The pitch is the vertical distance between the tops of two rows.
    const int pitch = view().row_height + view().row_gap;
    ASSERT_GT(pitch, 4);
    // Rows 0 to 4 fit whole and row 5 only by two pixels; row 5 is the row at the lower edge when
    // Ystart is 0.
    view().set_int("Height", 5 * pitch + 2);
    view().layout();
    struct row {
        const char* name;
        int selected;  // -1: none
        int ystart;
        int key;
        int selected_after;
        int ystart_after;
        bool plays;
    };
    // Selected and Ystart are row indices. With 13 rows and five whole rows shown, Ystart goes no
    // further than 8, as the last Page Down row expects. Page keys scroll by one row and leave the
    // selection alone.
    const row rows_[] = {
        {"Down with nothing selected: the row at the lower edge", -1, 0, base::key_down, 5, 0, true},
        {"Down within the view: the next row, played", 2, 0, base::key_down, 3, 0, true},
        {"Down on the row at the lower edge scrolls one row", 5, 0, base::key_down, 6, 1, true},
        {"Down below the view: the first row shown", 9, 2, base::key_down, 2, 2, true},
        {"Down on the last row does nothing", 12, 8, base::key_down, 12, 8, false},
        {"Right moves like Down, never plays", 2, 0, base::key_right, 3, 0, false},
        {"Up onto the drive row selects it without playing", 1, 0, base::key_up, 0, 0, false},
        {"Up at the top of the list does nothing", 0, 0, base::key_up, 0, 0, false},
        {"Up at the top of the view scrolls one row up", 3, 3, base::key_up, 2, 2, true},
        {"Left moves like Up, never plays", 4, 0, base::key_left, 3, 0, false},
        {"Up with nothing selected: the row at the lower edge", -1, 0, base::key_up, 5, 0, true},
        {"Page Up at the top does nothing", -1, 0, base::key_page_up, -1, 0, false},
        {"Page Up moves one row", -1, 4, base::key_page_up, -1, 3, false},
        {"Page Down moves one row", -1, 0, base::key_page_down, -1, 1, false},
        {"Page Down at the end does nothing", -1, 8, base::key_page_down, -1, 8, false},
    };
    for (const row& r : rows_) {
        SCOPED_TRACE(r.name);
        // Each row resets the selection and the scroll and redraws, so row positions match the new
        // Ystart before the key.
        rows().selection.clear();
        if (r.selected >= 0) rows().selection.insert(r.selected);
        view().set_int("Ystart", r.ystart);
        view().draw();
        player().clear();
        key(r.key);
        EXPECT_EQ(selected(), r.selected_after < 0 ? std::vector<int>{} : std::vector<int>{r.selected_after});
        // The view's Selected is compared only when the key moved the selection.
        if (r.selected_after >= 0 && r.selected_after != r.selected) {
            EXPECT_EQ(view().get("Selected"), std::to_string(r.selected_after));
        }
        EXPECT_EQ(view().get("Ystart"), std::to_string(r.ystart_after));
        // Only a move that plays sends Play, and none of the keys grab.
        EXPECT_EQ(player(), r.plays ? std::vector<std::string>{"Play=C_Record"} : std::vector<std::string>{});
    }
    EXPECT_EQ(ticks(), "D++++++++++++");  // moves tick nothing
}

TEST_F(record_test, space_ctrl_a_and_f5_tick_tracks) {
    cd("d:", toc_of(3));
    RecordTree& t = open();
    // Space flips the selected track only; with no selection it does nothing.
    key(base::key_space);  // nothing selected
    EXPECT_EQ(ticks(), "D+++");
    click(2, false);
    key(base::key_space);
    EXPECT_EQ(ticks(), "D+-+");
    key(base::key_space);
    EXPECT_EQ(ticks(), "D+++");
    view().set("Selected", "0");  // the drive row never flips
    key(base::key_space);
    EXPECT_EQ(ticks(), "D+++");

    // Two check-box clicks untick tracks 1 and 3, which Ctrl+A then ticks again.
    click(1, true);
    click(3, true);
    key(0, 1);  // Ctrl+A
    EXPECT_EQ(ticks(), "D+++");

    // F5 restores every tick, even on a selected and unticked track, and leaves nothing selected.
    click(2, true);
    click(2, false);
    key(base::key_f5);
    EXPECT_EQ(ticks(), "D+++");
    EXPECT_THAT(selected(), ElementsAre());

    // The whole list fits: Down with nothing selected takes the last row, not one past it.
    key(base::key_down);
    EXPECT_THAT(selected(), ElementsAre(3));

    // While the tree is disabled, clicks and Space change nothing; enabling it again rebuilds the
    // rows.
    t.activate("Visible", "disable");
    click(2, false);
    key(base::key_space);
    EXPECT_EQ(ticks(), "D+++");
    t.activate("Visible", "enable");  // a rebuild
    EXPECT_THAT(selected(), ElementsAre());
}

TEST_F(record_test, start_hands_the_ticked_tracks_to_grab) {
    cd("d:", toc_of(3));
    RecordTree& t = open();
    // Track 2 is unticked and track 1 selected before Start.
    click(2, true);
    click(1, false);
    // Start sends Grab with the ticked tracks, not the selection, and then selects exactly those
    // rows.
    EXPECT_TRUE(t.Start("Start", ""));
    EXPECT_THAT(player(), ElementsAre("Grab=C_Record drive d | audio/cdda Track01.cda Track01 | "
                                      "audio/cdda Track03.cda Track03"));
    EXPECT_THAT(selected(), ElementsAre(1, 3));
    EXPECT_EQ(ask("DragDrop", "Count"), "2");
    EXPECT_EQ(ask("DragDrop", "FullPath.1"), "d:\\Track03.cda");
    // FullPath without an index answers for the first track handed over.
    EXPECT_EQ(ask("DragDrop", "FullPath"), "d:\\Track01.cda");
    EXPECT_EQ(ask("DragDrop", "FullPath.2"), "");
    EXPECT_EQ(ask("Selection", "Name.1"), "Track03.cda");
    // Read as a plain property, DragDrop answers with the name of the last track handed over.
    EXPECT_EQ(t.get("DragDrop"), "Track03.cda");

    player().clear();
    click(0, false);  // unticks every track
    // With nothing ticked, Start answers false, sends nothing and clears the selection.
    EXPECT_FALSE(t.Start("Start", ""));
    EXPECT_TRUE(player().empty());
    EXPECT_THAT(selected(), ElementsAre());
}

TEST_F(record_test, inserting_and_removing_a_cd_rebuilds_the_tree) {
    cd("d:", toc_of(3));
    open();
    click(2, true);
    click(1, false);
    // A timer command leaves the ticks as they were.
    command("timer");
    EXPECT_EQ(ticks(), "D+-+");
    // cdchanged rebuilds the tree: every tick comes back, the selection clears and the scroll
    // returns to the top.
    command("cdchanged");
    EXPECT_EQ(ticks(), "D+++");
    EXPECT_THAT(selected(), ElementsAre());
    EXPECT_EQ(view().get("Ystart"), "0");

    // A new disc with five tracks, picked up by the next cdchanged.
    folder.write("cd_d/toc.txt", toc_of(5));
    command("cdchanged");
    EXPECT_EQ(ticks(), "D+++++");

    std::filesystem::remove(folder.path() / "cd_d/toc.txt");
    // With no disc left, cdremoved empties the tree: no rows, Start fails, and Down selects
    // nothing.
    command("cdremoved");
    EXPECT_EQ(ticks(), "");
    EXPECT_EQ(ask("Model", "Count"), "0");
    EXPECT_FALSE(tree().Start("Start", ""));
    key(base::key_down);
    EXPECT_THAT(selected(), ElementsAre());

    folder.write("cd_d/toc.txt", toc_of(2));
    // Showing the tree again reads the drives afresh and finds the new two-track disc.
    tree().activate("Visible", "true");
    EXPECT_EQ(ticks(), "D++");
}

}  // namespace
}  // namespace orvix::test
