// The file-system node builder over a drive table of temporary folders.
#include "models/node_builder.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "models/node_builder_link.h"
#include "tests/models/node_builder_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;

// Lets the fixture's database create "M_Tree" as a probe control.
ORVIX_REGISTER_CONTROL_CLASS("NodeHolder", probe);

struct expected_node {
    const char* key;
    std::string properties;
};

// Checks only the listed keys; a missing child shows as "(none)".
void check_nodes(const data_node& parent, const std::vector<expected_node>& rows) {
    for (const expected_node& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(properties(parent.child(row.key)), row.properties);
    }
}

TEST(node_key, lower_cases_and_turns_full_stops_into_underscores) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"My.Music", "my_music"}, {"Song.MP3", "song_mp3"}, {"C:", "c:"}, {"Music\\A.b.C", "music\\a_b_c"}, {"", ""}};
    for (const auto& [text, key] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(node_key(text), key);
    }
}

TEST_F(node_builder_test, drives_become_closed_nodes_except_cd_rom_drives) {
    // Removing all drives first leaves the table below as the only drives seen.
    for (const auto& drive : platform::drives()) platform::remove_drive(drive.name);
    make({"c/", "d/", "e/", "f/", "g/", "h/"});
    const std::vector<platform::drive_entry> table = {
        {"C:", platform::drive_kind::fixed, native("c").string(), "SYSTEM"},
        {"D:", platform::drive_kind::cdrom, native("d").string(), ""},
        {"E:", platform::drive_kind::removable, native("e").string(), ""},
        {"F:", platform::drive_kind::remote, native("f").string(), ""},
        {"G:", platform::drive_kind::other, native("g").string(), ""},
        {"H:", platform::drive_kind::other, native("h").string(), ""}};
    for (const auto& drive : table) ASSERT_TRUE(platform::set_drive(drive));
    // A node whose FullPath is "Drives" is built as the list of drives.
    add_node("pc", "Drives");

    build_file_system_node("M_Tree", "Model.pc", "AudioCD");

    const std::string tail = "|NodeTyp=node|NodeState=closed|Namespace=AudioCD|MimeType=drive/";
    // The CD-ROM drive D: gets no node. G: and H: both map to the key "unknown". Only the fixed
    // drive has a label, which gives "SYSTEM(C:)", while the others show "(E:)" and so on.
    EXPECT_THAT(child_names(*node("pc")), ElementsAre("FullPath", "c:", "e:", "f:", "unknown"));
    // Only "drive/fixed" has an icon in AudioCD, so the other drives get an empty Icon. The MIME
    // suffixes are spelled as these expectations show.
    check_nodes(*node("pc"),
                {{"c:", "Name=SYSTEM(C:)|Typ=Drive|SubTyp=Fixed|DriveName=C:|FullPath=C:" + tail + "fixed|Icon=BM_DRIVE"},
                 {"e:", "Typ=Drive|SubTyp=Removable|Name=(E:)|DriveName=E:|FullPath=E:" + tail + "removeable|Icon="},
                 {"f:", "Typ=Drive|SubTyp=Network|Name=(F:)|DriveName=F:|FullPath=F:" + tail + "network|Icon="},
                 // Both drives of unknown type write into one node; the later one's values stay.
                 {"unknown", "Typ=Drive|SubTyp=Unknown|Name=(H:)|DriveName=H:|FullPath=H:" + tail + "unknown|Icon="}});
}

TEST_F(node_builder_test, a_folder_builds_one_level_with_the_properties_of_each_kind) {
    make({"music/My.Music/", "music/My.Music/inner.mp3", "music/Song.MP3", "music/b.wav", "music/c.ogg",
          "music/list.m3u", "music/notes.txt"});
    add_node("music", "C:\\music");

    build_file_system_node("M_Tree", "Model.music", "AudioCD");

    // Keys come from node_key, so "My.Music" becomes "my_music" and "Song.MP3" becomes "song". In
    // this example the folder comes before the files.
    EXPECT_THAT(child_names(*node("music")), ElementsAre("FullPath", "my_music", "b", "c", "list", "song"));
    // Every file node gets these fade defaults.
    const std::string fades = "|FadeTyp=1|FadeTime=2000|FadeTrackID=0";
    check_nodes(
        *node("music"),
        {{"my_music", "PlaylistFolder=true|Typ=Folder|Name=My.Music|FullPath=C:\\music\\My.Music|NodeTyp=node"
                      "|NodeState=closed|Namespace=AudioCD|MimeType=filesystem/folder|Icon=BM_FOLDER"},
         {"song", "Name=Song|Typ=File" + fades +
                      "|Extension=mp3|FullPath=C:\\music\\Song.MP3|Namespace=AudioCD|MimeType=audio/mp3|Icon=BM_MP3"},
         {"b", "Name=b|Typ=File" + fades +
                   "|Extension=wav|FullPath=C:\\music\\b.wav|Namespace=AudioCD|MimeType=audio/wav|Icon="},
         {"c", "Name=c|Typ=File" + fades + "|Extension=ogg"},
         // "Typ" keeps the place where "File" was written first.
         {"list", "Name=list|Typ=Playlist" + fades +
                      "|Extension=m3u|FullPath=C:\\music\\list.m3u|NodeTyp=node|NodeState=closed"
                      "|Namespace=AudioCD|MimeType=audio/m3u|Icon=BM_LIST"}});
}

TEST_F(node_builder_test, the_file_filter_decides_on_files_only) {
    make({"music/Sub/", "music/Song.MP3"});
    // The sub-folder is built under every namespace, including one without a filter. The file is
    // built only where the filter lists "mp3".
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"AudioCD", {"FullPath", "sub", "song"}},
        {"Upper", {"FullPath", "sub"}},  // "MP3" never equals a lower-cased extension
        {"Empty", {"FullPath", "sub"}},
    };
    for (const auto& [namespace_name, children] : rows) {
        SCOPED_TRACE(namespace_name);
        add_node(namespace_name, "C:\\music");
        build_file_system_node("M_Tree", "Model." + namespace_name, namespace_name);
        EXPECT_EQ(child_names(*node(namespace_name)), children);
    }
}

TEST_F(node_builder_test, folders_below_the_playlist_archive_path_are_playlist_folders) {
    make({"music/My.Music/"});
    const std::vector<std::pair<std::string, bool>> rows = {
        {"", true}, {"c:\\MUSIC\\my", true}, {"C:\\music\\Other", false}, {"C:\\music\\My.Music\\deeper", false}};
    for (const auto& [archive, playlist_folder] : rows) {
        SCOPED_TRACE(archive);
        manager().set_value("PlaylistTree.C_Playlist.ArchivPath", archive);
        // Cleared for each row, since a PlaylistFolder flag left by an earlier row would otherwise
        // stay on the node.
        model().clear();
        add_node("music", "C:\\music");
        build_file_system_node("M_Tree", "Model.music", "AudioCD");
        const data_node* flag = node("music.my_music.PlaylistFolder");
        EXPECT_EQ(flag != nullptr, playlist_folder);
        // When present, the flag is the node's first property.
        EXPECT_EQ(node("music.my_music")->children().front()->name, playlist_folder ? "PlaylistFolder" : "Typ");
    }
}

TEST_F(node_builder_test, building_again_rewrites_nodes_in_place_and_equal_keys_share_a_node) {
    make({"music/a.mp3", "music/a.wav", "music/b.mp3"});
    add_node("music", "C:\\music");
    build_file_system_node("M_Tree", "Model.music", "AudioCD");
    node("music.a")->set_child("Name", "changed");
    node("music.b")->set_child("Name", "changed");

    // After the file is removed, rebuilding rewrites a's Name but leaves b's node as it was.
    std::filesystem::remove(native("music/b.mp3"));
    build_file_system_node("M_Tree", "Model.music", "AudioCD");

    EXPECT_EQ(node("music.a.Name")->value, "a");
    EXPECT_EQ(node("music.b.Name")->value, "changed") << "the vanished file's node stays as it was";
    EXPECT_THAT(child_names(*node("music")), ElementsAre("FullPath", "a", "b"));
    // a.mp3 and a.wav share the key a: every property belongs to one of the two files.
    const std::string extension = node("music.a.Extension")->value;
    EXPECT_EQ(node("music.a.FullPath")->value, "C:\\music\\a." + extension);
    EXPECT_EQ(node("music.a.MimeType")->value, "audio/" + extension);
}

TEST_F(node_builder_test, a_missing_control_node_or_path_builds_nothing) {
    make({"music/a.mp3"});
    add_node("nopath", "");
    model().set_value("bare.Name", "Bare");
    add_node("gone", "C:\\no such folder");
    const std::string before = dump(model());
    struct row {
        std::string control_name, address;
        bool target_exists;
    };
    // The rows cover a missing control, a missing node, an address outside "Model", an empty
    // FullPath, no FullPath and a folder that doesn't exist. For the first three, building from a
    // path is tried as well.
    for (const row& r : std::vector<row>{{"M_None", "Model", false},
                                         {"M_Tree", "Model.missing", false},
                                         {"M_Tree", "Other", false},
                                         {"M_Tree", "Model.nopath", true},
                                         {"M_Tree", "Model.bare", true},
                                         {"M_Tree", "Model.gone", true}}) {
        SCOPED_TRACE(r.control_name + " " + r.address);
        build_file_system_node(r.control_name, r.address, "AudioCD");
        if (!r.target_exists) build_nodes_for_path("C:\\music", r.control_name, r.address, "AudioCD");
        // The whole model tree must be unchanged after each call.
        EXPECT_EQ(dump(model()), before);
    }
}

TEST_F(node_builder_test, a_dropped_folder_builds_its_audio_files_flat_and_depth_first) {
    make({"drop/a.mp3", "drop/b.wav", "drop/c.ogg", "drop/sub/d.mp3", "drop/sub/e.txt"});
    // A link back to the folder itself is never entered.
    std::filesystem::create_directory_symlink(native("drop"), native("drop/sub/loop"));

    build_nodes_for_path("C:\\drop", "M_Tree", "Model", "AudioCD");

    // "Name" was already on Model. d from the sub-folder comes before a and b, and c.ogg and e.txt
    // are not built.
    EXPECT_THAT(child_names(model()), ElementsAre("Name", "d", "a", "b"));
    EXPECT_EQ(node("d.FullPath")->value, "C:\\drop\\sub\\d.mp3");
    EXPECT_EQ(node("b.MimeType")->value, "audio/wav");
}

TEST_F(node_builder_test, a_dropped_file_becomes_one_node_when_the_filter_accepts_it) {
    make({"drop/c.ogg", "drop/Song.Mp3"});
    // The forward-slash path keeps its slashes in FullPath with the doubled one merged, and "Mp3"
    // becomes "mp3". The "Upper" filter refuses the ogg file, and a missing file builds nothing.
    const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
        {"C:\\drop\\c.ogg", "AudioCD", "Name=c|Typ=File|FadeTyp=1|FadeTime=2000|FadeTrackID=0|Extension=ogg"},
        {"C:/drop//Song.Mp3", "AudioCD",
         "Name=Song|Typ=File|FadeTyp=1|FadeTime=2000|FadeTrackID=0|Extension=mp3|FullPath=C:/drop/Song.Mp3"
         "|Namespace=AudioCD|MimeType=audio/mp3|Icon=BM_MP3"},
        {"C:\\drop\\c.ogg", "Upper", "(none)"},
        {"C:\\drop\\missing.mp3", "AudioCD", "(none)"},
    };
    for (const auto& [path, namespace_name, expected] : rows) {
        SCOPED_TRACE(path + " " + namespace_name);
        model().clear();
        build_nodes_for_path(path, "M_Tree", "Model", namespace_name);
        const data_node* built = model().children().empty() ? nullptr : model().children().front().get();
        EXPECT_EQ(properties(built), expected);
        // A single dropped file adds at most one node.
        EXPECT_LE(model().children().size(), 1u);
    }
}

TEST_F(node_builder_test, the_tree_views_hooks_reach_both_builders) {
    make({"drop/a.mp3"});
    folder.write("drop/list.m3u", "C:\\x\\b.wav\n");
    install_node_builder_links();
    const node_builder_link links = node_builder_links();
    // The links are copied and then the global table is emptied, so nothing installed here carries
    // into later tests.
    node_builder_links() = {};
    ASSERT_TRUE(links.build_nodes_for_path && links.build_playlist_file_nodes);

    links.build_nodes_for_path("C:\\drop", "M_Tree", "Model", "AudioCD");
    links.build_playlist_file_nodes("C:\\drop\\list.m3u", "M_Tree", "Model", "AudioCD");

    // The playlist's line is built even though no such file was made. Its key is its path without
    // the drive, with the full stop turned into an underscore.
    EXPECT_THAT(child_names(model()), ElementsAre("Name", "a", "x\\b_wav"));
}

}  // namespace
}  // namespace orvix::test
