// The folder tree models over real folders: base folders, entries, opening and closing.
#include "models/folder_tree_model.h"

#include <gmock/gmock.h>

#include "platform/user_folders.h"
#include "tests/trees/tree_model_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;

// A tree control that records the folders the models tell it.
class folder_probe : public probe {
public:
    // Binding both path properties to record puts every "WorkingPath" or "ArchivPath" write a
    // model makes into calls() as "control:Property=value", which is the form the tests below
    // filter and compare.
    folder_probe() {
        bind("WorkingPath", &folder_probe::record);
        bind("ArchivPath", &folder_probe::record);
    }
};

// Each test starts with a "prog" folder as the program folder, an archive start-folder text and a
// playlist tree type. Both tree classes are replaced by folder_probe so that the models' writes to
// their controls can be checked.
class folder_model_test : public tree_model_test {
protected:
    void SetUp() override {
        tree_model_test::SetUp();
        make({"prog/"});
        // The expected bases "C:\prog\Archive" and "C:\prog\Playlist" show that the unset base
        // folders go into "C:\prog", the folder holding this path's last part.
        program_path = "C:\\prog\\orvix";
        manager().set_value("ArchivTree.C_Archiv.Folder.StartArchive.Text", "Archive");
        manager().set_value("PlaylistTree.C_Playlist.Typ", "PlaylistTree");
    }
    // Sets the two base-folder options the models read when they are constructed. The rows below
    // show that an empty value and "." both count as unset.
    void base_folders(const std::string& archive, const std::string& playlists) {
        manager().set_value("Script.PY_Options.Option.ArchivPath", archive);
        manager().set_value("Script.PY_Options.Option.PlaylistPath", playlists);
    }
    // Reads an option back after a model may have replaced it with the folder it settled on.
    std::string option(const char* name) { return manager().get_value(std::string("Script.PY_Options.Option.") + name); }

    // These overrides live as long as the fixture, so every control of these two classes created
    // during a test is a folder_probe.
    class_override archiv_tree{"ArchivTree", &make_control<folder_probe>};
    class_override playlist_tree{"PlaylistTree", &make_control<folder_probe>};
};

TEST_F(folder_model_test, an_unset_base_folder_is_made_below_the_program_folder) {
    // option is written to both base options, archive picks the model class, folders_only is the
    // constructor argument (tree or lister mode), writes are the recorded path writes in order,
    // and current is the expected "Current".
    struct row {
        const char* option;
        bool archive;
        bool folders_only;
        const char* base;
        std::vector<std::string> writes;
        const char* current;
    };
    // The archive model writes WorkingPath before ArchivPath, while the playlist model writes them
    // the other way round. In tree mode "Current" is the base folder, and in lister mode it is the
    // "New" folder below it.
    const row rows[] = {
        {"", true, true, "C:\\prog\\Archive",
         {"C_Archiv:WorkingPath=C:\\prog\\Archive\\New", "C_Archiv:ArchivPath=C:\\prog\\Archive"},
         "C:\\prog\\Archive"},
        {".", false, true, "C:\\prog\\Playlist",
         {"C_Playlist:ArchivPath=C:\\prog\\Playlist", "C_Playlist:WorkingPath=C:\\prog\\Playlist\\New"},
         "C:\\prog\\Playlist"},
        {".", false, false, "C:\\prog\\Playlist",
         {"C_Playlist:ArchivPath=C:\\prog\\Playlist", "C_Playlist:WorkingPath=C:\\prog\\Playlist\\New"},
         "C:\\prog\\Playlist\\New"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.base + std::string(r.folders_only ? " tree" : " lister"));
        // Resetting for each row keeps options and control values from the previous row out. Reset
        // also drops the fixture's two values, so they are set again.
        manager().reset();
        manager().set_value("ArchivTree.C_Archiv.Folder.StartArchive.Text", "Archive");
        manager().set_value("PlaylistTree.C_Playlist.Typ", "PlaylistTree");
        base_folders(r.option, r.option);
        // Cleared after the options are written, so that only the writes made while the model is
        // constructed are compared.
        calls().clear();
        std::unique_ptr<folder_tree_model> m;
        if (r.archive)
            m = std::make_unique<archiv_model>(r.folders_only);
        else
            m = std::make_unique<playlist_tree_model>(r.folders_only);
        EXPECT_EQ(option(r.archive ? "ArchivPath" : "PlaylistPath"), r.base);
        // Besides the option, each model creates the "New" folder below the base on disk.
        EXPECT_TRUE(std::filesystem::is_directory(platform::to_native(r.base + std::string("\\New"))));
        std::vector<std::string> writes;
        // Only path writes are kept; any other recorded calls are left out of the comparison.
        for (const std::string& line : calls())
            if (line.find("Path=") != std::string::npos) writes.push_back(line);
        EXPECT_EQ(writes, r.writes);
        EXPECT_EQ(m->get("Current"), r.current);
    }
}

// The fallback is a folder the user can make: in his data folder, not at the root.
TEST_F(folder_model_test, a_base_folder_that_cannot_be_made_falls_back_to_the_users_data_folder) {
    platform::user_folders folders;
    folders.program = native("prog").string();
    folders.config = native("config").string();
    folders.data = native("data").string();
    folders.music = native("music").string();
    // The user folders stay in force until stop_user_folders, which runs right after construction,
    // so the fallback must be settled inside the constructor.
    platform::use_user_folders(folders);
    // The archive base points into a chain of folders that doesn't exist. The expectations show
    // that the chain is not created and that the option, the control's ArchivPath and its
    // WorkingPath are all rewritten to an "Ombrel" folder in the data folder.
    base_folders("C:\\missing\\deeper\\Music", "");
    archiv_model m(true);
    platform::stop_user_folders();
    EXPECT_EQ(option("ArchivPath"), "C:\\data\\Ombrel");
    EXPECT_EQ(manager().get("ArchivTree", "C_Archiv", "ArchivPath"), "C:\\data\\Ombrel");
    EXPECT_EQ(manager().get("ArchivTree", "C_Archiv", "WorkingPath"), "C:\\data\\Ombrel\\New");
    EXPECT_TRUE(std::filesystem::is_directory(native("data/Ombrel/New")));
    EXPECT_FALSE(std::filesystem::exists(native("missing")));
    EXPECT_EQ(m.get("Current"), "C:\\data\\Ombrel");
}

TEST_F(folder_model_test, tree_mode_lists_folders_with_their_properties_in_order) {
    // The files are left out in tree mode, and the model's own "New" folder is listed. The order
    // "A", "b", "New" is case-insensitive: plain byte order would put "New" before "b".
    make({"music/b/", "music/A/", "music/x.mp3", "music/list.m3u"});
    base_folders("C:\\music", "C:\\music");
    archiv_model archive(true);
    EXPECT_THAT(listed(archive), ElementsAre("0 A", "1 b", "2 New"));
    // Archive entries carry "Text" and "Count", which the playlist entries below lack, and the two
    // models give their properties in different orders.
    EXPECT_THAT(child_names(*archive.resolve("0")),
                ElementsAre("Address", "Text", "Name", "Extension", "Value", "Count", "Typ", "Icon", "MimeType",
                            "IconOpen", "Open", "FullPath", "Browsable", "TreeNodeStatus", "TreeNodeIcon", "Status",
                            "ShowStatus", "Level"));
    archive.go_to(1);
    EXPECT_EQ(archive.get("FullPath"), "C:\\music\\b");
    EXPECT_EQ(archive.get("Extension"), "<dir>");
    EXPECT_EQ(archive.get("MimeType"), "filesystem/folder");
    // The folder and plus icons end in "_ARCHIV" here and in "_PLAYLIST" for the playlist model.
    EXPECT_EQ(archive.icon(), "BM_FOLDER_ARCHIV");
    EXPECT_EQ(archive.get("TreeNodeIcon"), "BM_PLUS_ARCHIV");
    EXPECT_EQ(archive.level(), 0);

    // PlaylistPath is the same folder here, so both models list the same three folders.
    playlist_tree_model playlists(true);
    EXPECT_THAT(listed(playlists), ElementsAre("0 A", "1 b", "2 New"));
    EXPECT_THAT(child_names(*playlists.resolve("1")),
                ElementsAre("Address", "Extension", "Name", "Value", "Typ", "MimeType", "Icon", "IconOpen", "Open",
                            "FullPath", "Browsable", "TreeNodeStatus", "TreeNodeIcon", "Status", "ShowStatus",
                            "Level"));
    playlists.go_to(1);
    EXPECT_EQ(playlists.get("TreeNodeIcon"), "BM_PLUS_PLAYLIST");
    EXPECT_EQ(playlists.icon(), "BM_FOLDER_PLAYLIST");
}

TEST_F(folder_model_test, lister_mode_lists_the_admitted_files_only) {
    // Only t.cda, x.MP3 and z.wav pass the archive lister. y.txt, the sub-folder and the playlist
    // file are dropped, and the "MP3" extension is matched regardless of case.
    make({"music/x.MP3", "music/y.txt", "music/z.wav", "music/t.cda", "music/sub/", "music/list.m3u"});
    base_folders("C:\\music", "C:\\music");
    archiv_model archive(false);
    archive.fill_folder("C:\\music");
    EXPECT_THAT(listed(archive), ElementsAre("0 t.cda", "1 x.MP3", "2 z.wav"));
    struct row {
        std::uint32_t index;
        const char* text, *extension, *mime, *icon;
    };
    // Each row gives the name without its extension and the extension in lower case ("x.MP3" gives
    // "x" and "mp3"), along with the MIME type and icon for that extension.
    const row rows[] = {{0, "t", "cda", "audio/cdda", "BM_CDDA"},
                        {1, "x", "mp3", "audio/mp3", "BM_MP3"},
                        {2, "z", "wav", "audio/wav", "BM_WAV"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        ASSERT_TRUE(archive.go_to(r.index));
        EXPECT_EQ(archive.get("Text"), r.text);
        EXPECT_EQ(archive.get("Extension"), r.extension);
        EXPECT_EQ(archive.get("MimeType"), r.mime);
        EXPECT_EQ(archive.icon(), r.icon);
        // Files can't be opened, so their tree node status is empty.
        EXPECT_EQ(archive.get("TreeNodeStatus"), "");
    }
    // A lister entry has none of the tree properties such as IconOpen, Open, Browsable,
    // TreeNodeStatus or TreeNodeIcon.
    EXPECT_THAT(child_names(*archive.resolve("1")),
                ElementsAre("Address", "Text", "Name", "Extension", "Value", "Count", "Typ", "Icon", "MimeType",
                            "FullPath", "Status", "ShowStatus", "Level"));

    // The playlist lister keeps only the playlist file and lists it by its name without the
    // extension.
    playlist_tree_model playlists(false);
    playlists.fill_folder("C:\\music");
    EXPECT_THAT(listed(playlists), ElementsAre("0 list"));
    playlists.first();
    EXPECT_EQ(playlists.get("Extension"), "m3u");
    EXPECT_EQ(playlists.icon(), "BM_MUSIC_PLAYLIST");
    EXPECT_EQ(playlists.get("MimeType"), "text/m3u");
    EXPECT_EQ(playlists.get("FullPath"), "C:\\music\\list.m3u");
}

TEST_F(folder_model_test, browse_and_full_path) {
    make({"music/A/", "music/B/"});
    base_folders("C:\\music", "");
    archiv_model m(true);
    // An empty or non-numeric index answers entry 0, and an index equal to count() is past the end
    // and answers "".
    EXPECT_EQ(m.full_path(""), "C:\\music\\A");
    EXPECT_EQ(m.full_path("junk"), "C:\\music\\A");
    EXPECT_EQ(m.full_path(std::to_string(m.count())), "");
    // Browsing to a folder that doesn't exist still succeeds: it empties the listing and records
    // the folder as "Current".
    EXPECT_TRUE(m.browse("C:\\nowhere"));
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(m.get("Current"), "C:\\nowhere");
    // A has no sub-folders, so it lists nothing; browsing back to the base lists its three folders
    // again.
    EXPECT_TRUE(m.browse("C:\\music\\A"));
    EXPECT_THAT(listed(m), ElementsAre());
    m.browse("C:\\music");
    EXPECT_THAT(listed(m), ElementsAre("0 A", "1 B", "2 New"));
}

class opened_tree_test : public folder_model_test {
protected:
    void SetUp() override {
        folder_model_test::SetUp();
        // f2 has three sub-folders, and its s1 has one more below it. "New" already exists here,
        // so it is listed once.
        make({"music/f0/", "music/f1/", "music/f2/s0/", "music/f2/s1/t0/", "music/f2/s2/", "music/f3/",
              "music/f4/", "music/New/"});
        base_folders("C:\\music", "C:\\music");
    }
};

TEST_F(opened_tree_test, opening_and_closing_move_the_selection_along) {
    archiv_model m(true);
    // Selects f1 and f3 before f2 is opened.
    m.selection.insert(1);
    m.selection.insert(3);
    ASSERT_TRUE(m.go_to(2));
    // Opening f2 inserts its three children after it and moves the cursor onto the first of them.
    m.expand("TreeNodeStatus");
    EXPECT_EQ(m.text(), "s0");  // the cursor on the first child
    EXPECT_THAT(listed(m), ElementsAre("0 f0", "1 f1", "2 f2", "2.0 s0", "2.1 s1", "2.2 s2", "3 f3", "4 f4", "5 New"));
    // f3 moves from index 3 to 6 because three entries were inserted before it, and f1 keeps index
    // 1.
    EXPECT_THAT(selected(m), ElementsAre(1, 6));
    m.go_to(2);
    EXPECT_EQ(m.get("TreeNodeStatus"), "Minus");
    EXPECT_EQ(m.get("TreeNodeIcon"), "BM_MINUS_ARCHIV");
    EXPECT_EQ(m.get("Count"), "3");

    // Index 4 is now s1. Opening it inserts t0 at index 5, with address "2.1.0".
    m.go_to(4);
    m.expand("TreeNodeStatus");
    ASSERT_TRUE(m.go_to_address("2.1.0"));
    EXPECT_EQ(m.get("Level"), "2");
    EXPECT_EQ(m.level(), 2);

    // The listing is now f0 f1 f2 s0 s1 t0 s2 f3 f4 New.
    m.selection.clear();
    m.selection.insert(5);  // 2.1.0
    m.selection.insert(7);  // 3
    m.go_to(2);
    // Closing f2 removes its four listed descendants (s0, s1, t0 and s2). The selected t0 moves up
    // to the closed f2 (5 to 2), and f3 shifts down by four (7 to 3).
    m.collapse("TreeNodeStatus");
    EXPECT_EQ(m.text(), "f2");  // the cursor stays on the closed entry
    EXPECT_EQ(m.get("TreeNodeIcon"), "BM_PLUS_ARCHIV");
    EXPECT_THAT(listed(m), ElementsAre("0 f0", "1 f1", "2 f2", "3 f3", "4 f4", "5 New"));
    EXPECT_THAT(selected(m), ElementsAre(2, 3));
    EXPECT_NE(m.resolve("2.1.0"), nullptr);  // closed entries keep their nodes

    // Opened again, the parent counts its children once.
    m.go_to(2);
    // Reopening lists only f2's direct children, so t0 is not shown again and the listing has 9
    // entries.
    m.expand("TreeNodeStatus");
    m.go_to(2);
    EXPECT_EQ(m.get("Count"), "3");

    // A folder without sub-folders opens to nothing.
    m.go_to(0);
    // f0 has no sub-folders, so it is marked "Minus" but nothing is inserted.
    m.expand("TreeNodeStatus");
    EXPECT_EQ(m.count(), 9);
    m.go_to(0);
    EXPECT_EQ(m.get("TreeNodeStatus"), "Minus");
    // Opening with a name other than "TreeNodeStatus" and closing with "ShowStatus" leave the
    // listing unchanged.
    m.expand("Other");
    m.collapse("ShowStatus");
    EXPECT_EQ(m.count(), 9);
}

TEST_F(opened_tree_test, show_status_flags_the_selected_entries) {
    playlist_tree_model m(true);
    m.selection.insert(0);
    m.selection.insert(3);
    m.go_to(1);
    // No folder opens here. Each selected entry (0 and 3) shows "ShowOpen" with the open-folder
    // icon, and every other entry, including the one under the cursor, stays "ShowClosed".
    m.expand("ShowStatus");
    std::vector<std::string> shown;
    for (m.first(); !m.at_end(); m.next()) shown.push_back(m.get("ShowStatus") + " " + m.icon());
    EXPECT_THAT(shown, ElementsAre("ShowOpen BM_FOLDER_OPEN_PLAYLIST", "ShowClosed BM_FOLDER_PLAYLIST",
                                   "ShowClosed BM_FOLDER_PLAYLIST", "ShowOpen BM_FOLDER_OPEN_PLAYLIST",
                                   "ShowClosed BM_FOLDER_PLAYLIST", "ShowClosed BM_FOLDER_PLAYLIST"));
}

TEST_F(opened_tree_test, reload_reopens_the_outermost_open_entries_with_fresh_children) {
    archiv_model m(true);
    m.go_to(2);
    m.expand("TreeNodeStatus");
    m.go_to_address("2.1");
    m.expand("TreeNodeStatus");
    // r is created on disk after f2 and s1 were opened.
    make({"music/f2/r/"});
    // f2 is reopened with its fresh children, so r sorts first. s1, now at "2.2", comes back
    // closed ("Plus") because only the outermost open entries are reopened.
    m.reload("0");
    EXPECT_THAT(listed(m),
                ElementsAre("0 f0", "1 f1", "2 f2", "2.0 r", "2.1 s0", "2.2 s1", "2.3 s2", "3 f3", "4 f4", "5 New"));
    m.go_to_address("2.2");
    EXPECT_EQ(m.get("TreeNodeStatus"), "Plus");

    const std::vector<std::string> before = listed(m);
    // An index past the end leaves the listing as it was.
    m.reload("99");
    EXPECT_EQ(listed(m), before);
    // f2 holds only folders, so the lister starts empty, and reloading does not pick up the file
    // added afterwards: the count stays 0.
    archiv_model lister(false);
    lister.fill_folder("C:\\music\\f2");
    make({"music/f2/new.mp3"});
    lister.reload("0");
    EXPECT_EQ(lister.count(), 0);
}

TEST_F(opened_tree_test, prune_selection_keeps_the_outermost_selected_entries) {
    archiv_model m(true);
    m.go_to(2);
    m.expand("TreeNodeStatus");  // 0 1 2 2.0 2.1 2.2 3 ...
    m.selection.insert(2);       // 2
    m.selection.insert(3);       // 2.0
    m.selection.insert(6);       // 3
    // 2.0 is dropped because its parent 2 is selected; 3 has no selected parent and stays.
    m.prune_selection();
    EXPECT_THAT(selected(m), ElementsAre(2, 6));
    m.selection.clear();
    // 2.1 stays selected on its own because its parent is not selected.
    m.selection.insert(4);
    m.prune_selection();
    EXPECT_THAT(selected(m), ElementsAre(4));
}

}  // namespace
}  // namespace orvix::test
