// The playlist-entry node builder over M3U files in a temporary folder.
#include "models/playlist_node_builder.h"

#include <gmock/gmock.h>

#include "tests/models/node_builder_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;

// The list mixes an absolute path, a path relative to the list, a CD track, two MP3 streams (one
// with a port), a web page and a nested list. Only the first three entries have info lines, each
// with a FADE(type,time) suffix.
const std::string mix_m3u =
    "#EXTM3U\r\n"
    "#EXTINF:215,Song,FADE(2,5000)\r\n"
    "C:\\Music\\Song.mp3\r\n"
    "#EXTINF:10,Rel,FADE(1,0)\r\n"
    "Song.wav\r\n"
    "#EXTINF:10,Track,FADE(0,3000)\r\n"
    "D:\\cd\\Track01.cda\r\n"
    "http://radio.example/live/live.mp3\r\n"
    "http://radio.example:8000/x/Other.MP3\r\n"
    "http://radio.example/page.html\r\n"
    "sub\\nested.m3u\r\n";

class playlist_node_builder_test : public node_builder_test {
protected:
    // Writes the list into the temporary folder, where the tests open it as C:\lists\mix.m3u.
    void SetUp() override {
        node_builder_test::SetUp();
        folder.write("lists/mix.m3u", mix_m3u);
    }
};

TEST_F(playlist_node_builder_test, every_entry_becomes_a_leaf_node_with_its_fades) {
    // The last argument ends up as the Namespace property of the song entries.
    build_playlist_file_nodes("C:\\lists\\mix.m3u", "M_Tree", "Model", "AudioCD");

    // Node names lower-case the entry, turn dots into underscores and drop the drive. Relative
    // entries gain the list's folder "lists", streams become "(host) file", and the Name child
    // comes first.
    EXPECT_THAT(child_names(model()),
                ElementsAre("Name", "music\\song_mp3", "lists\\song_wav", "track01_cda", "(radio_example) live_mp3",
                            "(radio_example) other_mp3", "http://radio_example/page_html", "lists\\sub\\nested_m3u"));
    const std::string head = "|FadeTrackID=0|PlaylistFile=true|PlaylistM3U=C:\\lists\\mix.m3u|";
    // The remaining rows start from FadeTyp 1 and FadeTime 2000, followed by the head that every
    // entry shares.
    const std::string defaults = "FadeTyp=1|FadeTime=2000" + head;
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"music\\song_mp3", "FadeTyp=2|FadeTime=5000" + head +
                                "Name=Music\\Song.mp3|File=Music\\Song.mp3|Path=|FullPath=C:\\Music\\Song.mp3"
                                "|Extension=mp3|Drive=C|Typ=File|MimeType=audio/mp3|Icon=BM_MP3|Namespace=AudioCD"},
        // Entries relative to the list are found below its folder.
        {"lists\\song_wav", "FadeTyp=1|FadeTime=2" + head +
                                 "Name=lists\\Song.wav|File=lists\\Song.wav|Path=|FullPath=C:\\lists\\Song.wav"
                                 "|Extension=wav|Drive=C|Typ=File|MimeType=audio/wav|Icon=|Namespace=AudioCD"},
        {"track01_cda", defaults +
                            "Name=Track01.cda|File=Track01.cda|Path=D:/cd|FullPath=D:\\cd\\Track01.cda|Extension=cda"
                            "|Typ=File|Track=Track01.cda|MimeType=audio/cdda|Icon=BM_CD|Namespace=AudioCD"},
        {"(radio_example) live_mp3",
         defaults +
             "Name=(radio.example) live.mp3|File=(radio.example) live.mp3|Path=|FullPath=http://radio.example/live/live.mp3"
             "|Extension=mp3|Http=true|Host=radio.example|Port=80|Url=http://radio.example/live/live.mp3|Typ=File"
             "|MimeType=audio/mp3|Icon=BM_MP3|Namespace=AudioCD"},
        {"(radio_example) other_mp3",
         defaults +
             "Name=(radio.example) Other.MP3|File=(radio.example) Other.MP3|Path="
             "|FullPath=http://radio.example:8000/x/Other.MP3|Extension=mp3|Http=true|Host=radio.example|Port=8000"
             "|Url=http://radio.example:8000/x/Other.MP3|Typ=File|MimeType=audio/mp3|Icon=BM_MP3|Namespace=AudioCD"},
        // Only an MP3 address is a stream; this one is no song, but its URL stays as it is.
        {"http://radio_example/page_html",
         defaults + "Name=http://radio.example/page.html|File=http://radio.example/page.html|Path="
                    "|FullPath=http://radio.example/page.html|Extension=html|Typ=File"},
        {"lists\\sub\\nested_m3u", defaults + "Name=lists\\sub\\nested.m3u|File=lists\\sub\\nested.m3u|Path="
                                               "|FullPath=C:\\lists\\sub\\nested.m3u|Extension=m3u|Drive=C|Typ=File"},
    };
    // Each expected string lists a node's properties as name=value joined by "|", so one
    // comparison checks both the values and their order.
    for (const auto& [key, expected] : rows) {
        SCOPED_TRACE(key);
        EXPECT_EQ(properties(model().child(key)), expected);
    }
}

TEST_F(playlist_node_builder_test, entries_that_differ_only_in_case_share_the_later_values) {
    folder.write("lists/twice.m3u",
                 "#EXTINF:1,A,FADE(3,700)\nC:\\Music\\a.mp3\n#EXTINF:1,A,FADE(2,900)\nc:\\music\\A.MP3\n");
    // Both entries lower-case to music\a_mp3, so a single node results. The second entry's fade,
    // name, full path and drive replace the first's.
    build_playlist_file_nodes("C:\\lists\\twice.m3u", "M_Tree", "Model", "Empty");

    EXPECT_THAT(child_names(model()), ElementsAre("Name", "music\\a_mp3"));
    EXPECT_EQ(properties(model().child("music\\a_mp3")),
              "FadeTyp=2|FadeTime=900|FadeTrackID=0|PlaylistFile=true|PlaylistM3U=C:\\lists\\twice.m3u"
              "|Name=music\\A.MP3|File=music\\A.MP3|Path=|FullPath=c:\\music\\A.MP3|Extension=mp3|Drive=c|Typ=File"
              "|MimeType=audio/mp3|Icon=|Namespace=Empty");
}

TEST_F(playlist_node_builder_test, a_playlist_node_is_filled_from_its_full_path) {
    add_node("mix", "C:\\lists\\mix.m3u");
    add_node("empty", "");
    add_node("gone", "C:\\lists\\gone.m3u");
    // The dump taken here lets each case that should do nothing prove that it changed nothing.
    const std::string before = dump(model());
    // A namespace whose filter accepts nothing still gets every entry.
    for (const char* address : {"Model.empty", "Model.gone", "Model.missing"}) {
        SCOPED_TRACE(address);
        // An empty full path, a list file that does not exist, and an address with no node each
        // leave the model as it was.
        build_playlist_node("M_Tree", address, "Upper");
        EXPECT_EQ(dump(model()), before);
    }
    // Under M_None the mix list adds nothing either, unlike the same call under M_Tree below.
    build_playlist_node("M_None", "Model.mix", "Upper");
    EXPECT_EQ(dump(model()), before);

    build_playlist_node("M_Tree", "Model.mix", "Upper");
    EXPECT_EQ(node("mix")->children().size(), 8u);  // "FullPath" and the seven entries
    ASSERT_NE(node("mix.music\\song_mp3.PlaylistM3U"), nullptr);
    // Each entry node records the list it came from in PlaylistM3U.
    EXPECT_EQ(node("mix.music\\song_mp3.PlaylistM3U")->value, "C:\\lists\\mix.m3u");
}

}  // namespace
}  // namespace orvix::test
