// The explorer model over a drive table of temporary folders and a simulated CD drive.
#include "models/explorer_model.h"

#include <gmock/gmock.h>

#include "tests/trees/tree_model_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;

// Copied into the CD drive's folder as toc.txt, so the disc in d: has three tracks.
constexpr const char* three_tracks = "track 1 00:02:00\ntrack 2 03:30:10\ntrack 3 07:05:40\nleadout 11:05:61\n";

// Each test maps a: and c: as fixed drives, with c: labelled SYSTEM. d: is a CD drive whose folder
// holds the three-track table of contents.
class explorer_model_test : public tree_model_test {
protected:
    void SetUp() override {
        tree_model_test::SetUp();
        platform::remove_drive("C:");
        make({"a/", "c/Music/", "c/Temp/", "c/x.mp3", "cd/", "e/", "f/", "g/", "h/"});
        folder.write("cd/toc.txt", three_tracks);
        drive("a:", platform::drive_kind::fixed, "a");
        drive("c:", platform::drive_kind::fixed, "c", "SYSTEM");
        drive("d:", platform::drive_kind::cdrom, "cd");
    }
    void drive(const char* name, platform::drive_kind kind, const char* target, const char* label = "") {
        // In this void helper, a failed ASSERT leaves only the helper, so the test goes on.
        ASSERT_TRUE(platform::set_drive({name, kind, native(target).string(), label}));
    }
    // The values of some properties of the entry at an index, joined by "|".
    static std::string values(explorer_model& m, std::uint32_t index, std::initializer_list<const char*> names) {
        // go_to fails past the last entry, so "(none)" marks the end of the list.
        if (!m.go_to(index)) return "(none)";
        std::string joined;
        // "|" goes only between values, never in front of the first.
        for (const char* name : names) joined += (joined.empty() ? "" : "|") + m.get(name);
        return joined;
    }
};

// The tree model, built with true, lists drives at level 0. Each is named label(drive), and Typ,
// MimeType and Icon follow the drive kind. The CD entry's Drive is "CDROM:d:", and cd_drive
// returns that value. For c: it returns "c:", and past the end it returns "".
TEST_F(explorer_model_test, the_tree_model_starts_with_the_drives) {
    drive("e:", platform::drive_kind::fixed, "e");
    drive("f:", platform::drive_kind::removable, "f");
    drive("g:", platform::drive_kind::remote, "g");
    drive("h:", platform::drive_kind::other, "h");
    explorer_model m(true);
    EXPECT_EQ(m.get("Current"), "Drives");
    const std::initializer_list<const char*> shown = {"Name", "Typ", "MimeType", "Icon", "Drive", "DriveName",
                                                      "Level", "TreeNodeStatus", "Browsable", "Status"};
    EXPECT_THAT(
        (std::vector<std::string>{values(m, 0, shown), values(m, 1, shown), values(m, 2, shown), values(m, 3, shown),
                                  values(m, 4, shown), values(m, 5, shown), values(m, 6, shown)}),
        ElementsAre("SYSTEM(c:)|Fixed|drive/fixed|BM_DRIVE||c:|0|Plus|y|Open",
                    "Cdrom(d:)|Cdrom|drive/cdrom.audio|BM_CDROM|CDROM:d:|d:|0|Plus|y|Open",
                    "(e:)|Fixed|drive/fixed|BM_DRIVE||e:|0|Plus|y|Open",
                    "(f:)|Removable|drive/removeable|BM_DRIVE||f:|0|Plus|y|Open",
                    "(g:)|Network|drive/network|BM_NETWORK||g:|0|Plus|y|Open",
                    "(h:)|Unknown|drive/unknown|BM_NETWORK||h:|0|Plus|y|Open", "(none)"));
    EXPECT_THAT(child_names(*m.resolve("1")),
                ElementsAre("Address", "Text", "Name", "Extension", "Value", "Typ", "Icon", "MimeType", "Open",
                            "Drive", "DriveName", "FullPath", "Browsable", "Status", "ShowStatus", "TreeNodeStatus",
                            "TreeNodeIcon", "Level"));
    EXPECT_EQ(m.cd_drive("1"), "CDROM:d:");
    EXPECT_EQ(m.cd_drive("0"), "c:");
    EXPECT_EQ(m.cd_drive("7"), "");

    // Built with false, the lister starts with no entries, though Current still reads "Drives".
    explorer_model lister(false);
    EXPECT_EQ(lister.count(), 0);
    EXPECT_EQ(lister.get("Current"), "Drives");
}

// Expanding c: inserts its folders as 0.0 and 0.1, and the CD's selection mark moves from 1 to 3.
// On collapse, the marks inside the branch, such as the one on 0.0.1, move to the collapsed entry,
// and the mark on 5 moves back to 1.
TEST_F(explorer_model_test, opening_a_drive_lists_its_folders_below_it) {
    make({"c/Music/Rock/", "c/Music/Jazz/"});
    explorer_model m(true);
    m.selection.insert(0);
    m.selection.insert(1);
    m.go_to(0);
    m.expand("TreeNodeStatus");
    EXPECT_THAT(listed(m), ElementsAre("0 SYSTEM(c:)", "0.0 Music", "0.1 Temp", "1 Cdrom(d:)"));
    EXPECT_THAT(selected(m), ElementsAre(0, 3));
    EXPECT_EQ(values(m, 1, {"Level", "FullPath", "Typ", "Icon", "IconOpen", "TreeNodeIcon"}),
              "1|c:\\Music|Folder|BM_FOLDER|BM_FOLDER_OPEN|BM_PLUS_EXPLORER");
    // For a folder, cd_drive gives its full path.
    EXPECT_EQ(m.cd_drive("1"), "c:\\Music");
    EXPECT_EQ(values(m, 0, {"TreeNodeStatus", "TreeNodeIcon"}), "Minus|BM_MINUS_EXPLORER");

    m.go_to(1);
    m.expand("TreeNodeStatus");  // 0 0.0 0.0.0 0.0.1 0.1 1
    m.selection.clear();
    m.selection.insert(3);  // 0.0.1
    m.selection.insert(5);  // 1
    m.go_to(0);
    m.collapse("TreeNodeStatus");
    EXPECT_THAT(listed(m), ElementsAre("0 SYSTEM(c:)", "1 Cdrom(d:)"));
    EXPECT_THAT(selected(m), ElementsAre(0, 1));
}

// Reloading c: picks up the new Alpha folder. Music had been expanded but comes back closed,
// because only c: is reopened.
TEST_F(explorer_model_test, reload_reopens_only_the_outermost_open_entries) {
    explorer_model m(true);
    m.go_to(0);
    m.expand("TreeNodeStatus");
    m.go_to(1);
    m.expand("TreeNodeStatus");  // Music, empty, but open
    make({"c/Alpha/"});
    m.reload("0");
    EXPECT_THAT(listed(m), ElementsAre("0 SYSTEM(c:)", "0.0 Alpha", "0.1 Music", "0.2 Temp", "1 Cdrom(d:)"));
    EXPECT_EQ(values(m, 2, {"TreeNodeStatus"}), "Plus");

    // "12" names no entry, so the reload leaves the list as it was.
    m.reload("x9");  // not a valid index: read as 0, which exists
    EXPECT_EQ(m.count(), 5);
    const auto before = listed(m);
    m.reload("12");
    EXPECT_EQ(listed(m), before);
}

// fill_folder keeps only wav, mp3 and cda files, sorted without regard to case. Subfolders and ogg
// files are left out. The mime type uses the lower-cased extension. A cda entry's Drive is the
// bare drive letter.
TEST_F(explorer_model_test, the_lister_shows_the_playable_files_of_a_folder) {
    make({"c/music/B.MP3", "c/music/a.wav", "c/music/x.ogg", "c/music/sub/", "c/music/Track07.cda"});
    explorer_model m(false);
    m.fill_folder("c:\\music");
    EXPECT_EQ(m.get("Current"), "c:\\music");
    EXPECT_THAT(listed(m), ElementsAre("0 a.wav", "1 B.MP3", "2 Track07.cda"));
    EXPECT_EQ(values(m, 1, {"Text", "Extension", "MimeType", "Icon", "FullPath", "TreeNodeStatus", "Browsable"}),
              "B|mp3|audio/mp3|BM_MP3|c:\\music\\B.MP3||");
    EXPECT_EQ(values(m, 0, {"MimeType"}), "audio/wav");
    EXPECT_EQ(values(m, 2, {"Track", "Drive", "MimeType", "Icon"}), "Track07.cda|c|audio/cdda|BM_CDDA");
    EXPECT_THAT(child_names(*m.resolve("2")),
                ElementsAre("Address", "Text", "Name", "Extension", "Value", "Typ", "Icon", "MimeType", "Track",
                            "Drive", "FullPath", "Status", "ShowStatus", "Level"));

    make({"c/music/c.mp3"});
    // fill_children rereads the Current folder, so c.mp3 now appears.
    m.fill_children();
    EXPECT_THAT(listed(m), ElementsAre("0 a.wav", "1 B.MP3", "2 c.mp3", "3 Track07.cda"));
}

// Entries get their properties when first read: what was written to an entry before that
// stays, and the selection's marks hold for entries read only afterwards.
TEST_F(explorer_model_test, what_is_written_before_an_entry_is_read_stays) {
    make({"c/music/a.mp3", "c/music/b.mp3", "c/music/c.mp3", "c/music/d.mp3"});
    explorer_model m(false);
    m.fill_folder("c:\\music");
    m.go_to(2);
    m.set("Name", "renamed.mp3");
    m.selection.insert(1);
    m.expand("ShowStatus");
    const std::initializer_list<const char*> shown = {"Name", "ShowStatus", "FullPath", "Level"};
    // The entries are read from last to first, so every read comes after the rename and the
    // selection. The rename changes Name but not FullPath, and only the selected entry shows
    // ShowOpen.
    EXPECT_THAT((std::vector<std::string>{values(m, 3, shown), values(m, 2, shown), values(m, 1, shown),
                                          values(m, 0, shown)}),
                ElementsAre("d.mp3|ShowClosed|c:\\music\\d.mp3|0", "renamed.mp3|ShowClosed|c:\\music\\c.mp3|0",
                            "b.mp3|ShowOpen|c:\\music\\b.mp3|0", "a.mp3|ShowClosed|c:\\music\\a.mp3|0"));
    EXPECT_EQ(child_names(*m.resolve("3")).size(), child_names(*m.resolve("0")).size());

    // A refill lists the folder as it is now, whatever was written before.
    make({"c/music/0.wav"});
    // The refill drops both the rename and the ShowOpen mark.
    m.fill_children();
    EXPECT_THAT(listed(m), ElementsAre("0 0.wav", "1 a.mp3", "2 b.mp3", "3 c.mp3", "4 d.mp3"));
    EXPECT_EQ(values(m, 3, {"FullPath", "ShowStatus"}), "c:\\music\\c.mp3|ShowClosed");
}

// With no cache entry for the disc, Current becomes "d:" and the tracks are listed by number.
// FullPath joins the drive and the file name, while Drive holds just the letter.
TEST_F(explorer_model_test, an_audio_cd_without_titles_shows_its_track_files) {
    explorer_model m(false);
    m.fill_folder("CDROM:d:");
    EXPECT_EQ(m.get("Current"), "d:");
    EXPECT_THAT(listed(m), ElementsAre("0 Track01.cda", "1 Track02.cda", "2 Track03.cda"));
    EXPECT_EQ(values(m, 1, {"Track", "Drive", "FullPath"}), "Track02.cda|d|d:\\Track02.cda");
}

// cddb_id_text writes the disc's id the way cache entries store it. With that entry in place, each
// name becomes "Album - title". Text adds the two-digit track number and the full disc title, and
// the Builder fields come from the split title.
TEST_F(explorer_model_test, an_audio_cd_with_titles_shows_named_tracks) {
    cd_toc toc;
    ASSERT_TRUE(toc.read("d:"));
    folder.write("cddb.db", "ID:" + cddb_id_text(toc.disc_id) +
                                "\r\nTITLE:Artist / Album\r\nBEGIN:3\r\nTRACK[0]:Intro\r\nTRACK[1]:Two\r\n"
                                "TRACK[2]:Three\r\nEND:3\r\n");
    explorer_model m(false);
    m.fill_folder("CDROM:d:");
    EXPECT_EQ(m.get("Current"), "d:");
    EXPECT_THAT(listed(m), ElementsAre("0 Album - Intro", "1 Album - Two", "2 Album - Three"));
    EXPECT_EQ(values(m, 0, {"Text", "CDDBName", "Value", "FullPath", "Track", "Drive", "BuilderCDInterpret",
                            "BuilderCDName", "BuilderSongNr", "BuilderSongTitle", "Level"}),
              "01 - Artist / Album - Intro|Album - Intro|Album - Intro|Album - Intro|Track01.cda|d:|Artist|Album|01|"
              "Intro|0");
    // The lister's refresh reads the same disc again.
    m.fill_children();
    EXPECT_EQ(m.count(), 3);
}

TEST_F(explorer_model_test, numbered_tracks) {
    explorer_model m(false);
    struct row {
        int count;
        std::size_t entries;
        const char* last;
    };
    // Each build replaces the root's children rather than adding to them. Numbers are padded to
    // two digits, so 100 gives "Track100.cda". With 0 entries the index wraps to the largest
    // uint32, go_to finds nothing, and text() is expected to be "".
    for (const row& r : {row{3, 3, "Track03.cda"}, row{100, 100, "Track100.cda"}, row{0, 0, ""}}) {
        SCOPED_TRACE(r.count);
        m.name_tracks("d:", r.count);
        m.build_track_nodes(*m.root, 0, true);
        EXPECT_EQ(m.addresses.size(), r.entries);
        EXPECT_EQ(m.root->children().size(), r.entries);
        m.go_to(static_cast<std::uint32_t>(r.entries - 1));
        EXPECT_EQ(m.text(), r.last);
    }
    m.name_tracks("d:", 3);
    m.build_track_nodes(*m.root, 0, true);
    // A numbered track's Text has no extension, while Track and FullPath keep ".cda".
    EXPECT_EQ(values(m, 0, {"Text", "Drive", "Extension", "MimeType", "Browsable", "Level", "FullPath", "Track",
                            "TreeNodeStatus"}),
              "Track01|d:|cda|audio/cdda|n|0|d:\\Track01.cda|Track01.cda|");
}

// One entry is built per key in key order, and the track number is the key plus one, so key 2
// becomes Track03 and "03". Missing keys produce no entries, and an empty map leaves the list
// empty.
TEST_F(explorer_model_test, named_tracks_follow_the_track_map) {
    explorer_model m(false);
    m.cd_info.title = "A / B";
    m.cd_info.album = "B";
    m.cd_info.drive = "d:";
    m.cd_info.track_titles = {{0, "one"}, {2, "three"}};
    m.build_cddb_track_nodes(*m.root, 0, true);
    EXPECT_THAT(listed(m), ElementsAre("0 B - one", "1 B - three"));
    EXPECT_EQ(values(m, 1, {"Text", "Track", "BuilderSongNr"}), "03 - A / B - three|Track03.cda|03");
    m.cd_info.track_titles.clear();
    m.build_cddb_track_nodes(*m.root, 0, true);
    EXPECT_EQ(m.count(), 0);
}

}  // namespace
}  // namespace orvix::test
