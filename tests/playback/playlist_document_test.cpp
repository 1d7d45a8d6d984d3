// The playlist document: the M3U file, the info line and the edits of the current playlist.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/path_utils.h"
#include "models/m3u_file.h"
#include "models/playlist_document.h"
#include "platform/paths.h"
#include "tests/playback/m3u_fuzz.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

// "key:path|info" per entry, in key order.
std::vector<std::string> rows(const playlist_document& doc) {
    std::vector<std::string> out;
    for (const auto& [key, e] : doc.entries()) out.push_back(std::to_string(key) + ":" + e.path + "|" + e.info);
    return out;
}

// The document's entries, changed within an edit that lasts for the statement:
// `edited(doc)[0] = ...`.
class entries_edit {
public:
    explicit entries_edit(playlist_document& doc) : editing_(doc) {}
    playlist_entry& operator[](int key) { return editing_.entries()[key]; }
    void erase(int key) { editing_.entries().erase(key); }

private:
    playlist_document::edit editing_;
};
entries_edit edited(playlist_document& doc) { return entries_edit(doc); }

// A WAV file of `seconds` of 8-bit silence.
std::string wave_of_seconds(std::uint32_t seconds) {
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::uint32_t byte_rate = 4000;
    return "RIFF" + u32(36 + byte_rate * seconds) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(4000) + u32(byte_rate) + u16(1) +
           u16(8) + "data" + u32(byte_rate * seconds) + std::string(byte_rate * seconds, '\x80');
}

std::uint64_t inode_of(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

class m3u_test : public ::testing::Test {
protected:
    playlist_document read(const std::string& bytes) {
        folder.write("list.m3u", bytes);
        playlist_document doc;
        EXPECT_TRUE(doc.read_m3u("list.m3u"));
        return doc;
    }

    temp_folder folder;
    working_directory cwd{folder.path()};
};

TEST_F(m3u_test, reads_lines_by_the_format_rules) {
    struct row {
        const char* what;
        std::string bytes;
        std::vector<std::string> expected;
    };
    const row cases[] = {
        {"header, info and path",
         "#EXTM3U\r\n#EXTINF:100,A\r\na.mp3\r\nb.mp3\r\n",
         {"0:a.mp3|#EXTINF:100,A", "1:b.mp3|"}},
        {"no header, LF ends", "a.mp3\nb.mp3\n", {"0:a.mp3|", "1:b.mp3|"}},
        {"a second header is skipped", "#EXTM3U\na.mp3\n#EXTM3U\nb.mp3\n", {"0:a.mp3|", "1:b.mp3|"}},
        {"last line without a line end is kept", "#EXTINF:100,A\na.mp3\nb.mp3", {"0:a.mp3|#EXTINF:100,A", "1:b.mp3|"}},
        {"info line at the end is dropped", "a.mp3\n#EXTINF:1,x\n", {"0:a.mp3|"}},
        {"two info lines: the second is the path",
         "#EXTINF:1,x\n#EXTINF:2,y\na.mp3\n",
         {"0:#EXTINF:2,y|#EXTINF:1,x", "1:a.mp3|"}},
        {"a comment names no song", "# mine\na.mp3\n", {"0:a.mp3|"}},
        {"another player's list lines before the info line",
         "#EXTM3U\n#PLAYLIST:Mix\n#EXTALB:Album\n#EXTART:Artist\n#EXTINF:100,A\na.mp3\n"
         "#EXTGRP:Rock\n#EXTINF:200,B\nb.mp3\n",
         {"0:a.mp3|#EXTINF:100,A", "1:b.mp3|#EXTINF:200,B"}},
        {"two comments in a row, before and after the info line",
         "# one\n# two\n#EXTINF:100,A\n#EXTALB:Album\n#EXTGRP:Rock\na.mp3\n# three\n# four\nb.mp3\n",
         {"0:a.mp3|#EXTINF:100,A", "1:b.mp3|"}},
        {"comments at the end leave no entry", "a.mp3\n#EXTALB:x\n# y\n", {"0:a.mp3|"}},
        {"an info line in small letters still takes the path",
         "#extinf:5,x\n#EXTALB:y\na.mp3\n",
         {"0:a.mp3|#extinf:5,x"}},
        {"option lines after an info line are passed over",
         "#EXTINF:5,x\n#EXTVLCOPT:start-time=3\n#EXTVLCOPT:no-video\na.mp3\nb.mp3\n",
         {"0:a.mp3|#EXTINF:5,x", "1:b.mp3|"}},
        {"option lines up to the end leave no entry", "a.mp3\n#EXTINF:5,x\n#EXTVLCOPT:no-video\n", {"0:a.mp3|"}},
        {"empty line is an entry without path", "a.mp3\n\nb.mp3\n", {"0:a.mp3|", "1:|", "2:b.mp3|"}},
        {"lone CR ends lines", "#EXTM3U\ra.mp3\rb.mp3\r", {"0:a.mp3|", "1:b.mp3|"}},
        {"empty file", "", {}},
        {"binary bytes stay in their line", std::string("a\0b\xff\n", 5), {std::string("0:a\0b\xff|", 7)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        playlist_document doc = read(c.bytes);
        EXPECT_EQ(rows(doc), c.expected);
        EXPECT_EQ(doc.next_position, static_cast<int>(c.expected.size()));
    }
}

// A list made by another program names its songs relative to itself and may start with
// a UTF-8 byte-order mark; opened by the user, its entries become full paths. The working
// copy keeps what it holds as it is.
TEST_F(m3u_test, a_list_from_another_program_is_read_below_its_own_folder) {
    folder.write("lists/sub/mix.m3u8", "\xEF\xBB\xBF#EXTM3U\n#EXTINF:3,Who\n../songs/Who?.wav\nlocal.wav\n"
                                        "dir\\x.wav\n/abs/x.wav\nC:\\y.wav\nhttp://h:1/x.mp3\n\\root.wav\n");
    const auto below = [&](const std::string& relative) {
        return platform::from_native((std::filesystem::canonical(folder.path()) / relative).string());
    };
    playlist_document opened;
    ASSERT_TRUE(opened.read_m3u("lists/sub/mix.m3u8", true));
    EXPECT_EQ(rows(opened), (std::vector<std::string>{
                                "0:" + below("lists/songs/Who?.wav") + "|#EXTINF:3,Who",
                                "1:" + below("lists/sub/local.wav") + "|",
                                "2:" + below("lists/sub/dir/x.wav") + "|",
                                "3:" + platform::from_native("/abs/x.wav") + "|",
                                "4:C:\\y.wav|",
                                "5:http://h:1/x.mp3|",
                                "6:\\root.wav|",
                            }));
    playlist_document kept;
    ASSERT_TRUE(kept.read_m3u("lists/sub/mix.m3u8"));
    EXPECT_EQ(rows(kept)[0], "0:../songs/Who?.wav|#EXTINF:3,Who");
}

// Songs on drive M: (the music folder), read from a list of another program or from one of
// ours, come back in the drive form whatever form the file names them in.
class travelling_list_test : public m3u_test {
protected:
    void SetUp() override {
        music = std::filesystem::canonical(folder.path()) / "music";
        std::filesystem::create_directories(music);
        platform::set_drive({"M:", platform::drive_kind::fixed, music.string(), ""});
    }
    void TearDown() override { platform::reset_drives(); }
    std::filesystem::path music;
};

TEST_F(travelling_list_test, every_way_of_naming_a_song_reads_as_the_song) {
    const std::string m = music.string();
    struct row {
        const char* what;
        std::string line;
        std::string expected;
    };
    const row cases[] = {
        {"our old drive form", "M:\\Tone C 523 long.wav", "M:\\Tone C 523 long.wav"},
        {"our old form with slashes", "M:/Tone.wav", "M:/Tone.wav"},
        {"native absolute", m + "/a b.wav", "M:\\a b.wav"},
        {"native absolute, non-ASCII", m + "/Caf\xC3\xA9.mp3", "M:\\Caf\xC3\xA9.mp3"},
        {"relative to the list", "../music/sub/x.wav", "M:\\sub\\x.wav"},
        {"file URI with %20 and UTF-8 escapes", "file://" + m + "/My%20Song%20%C3%A9.mp3", "M:\\My Song \xC3\xA9.mp3"},
        {"file URI, capital scheme and escapes", "FILE://" + m + "/a%2cb.mp3", "M:\\a,b.mp3"},
        {"file URI on localhost", "file://localhost" + m + "/x.mp3", "M:\\x.mp3"},
        {"file URI without host part", "file:" + m + "/x.mp3", "M:\\x.mp3"},
        {"file URI of another host stays", "file://nas/music/x.mp3", "file://nas/music/x.mp3"},
        {"file URI hiding a line break stays", "file:///a%0Ab.mp3", "file:///a%0Ab.mp3"},
        {"a stream stays", "http://radio:8000/live.mp3", "http://radio:8000/live.mp3"},
    };
    for (const char* name : {"lists/mix.m3u", "lists/mix.m3u8"})
        for (const char* end : {"\n", "\r\n"})
            for (const bool mark : {false, true}) {
                SCOPED_TRACE(std::string(name) + (mark ? " with mark" : "") + (*end == '\r' ? " CRLF" : " LF"));
                std::string bytes = mark ? "\xEF\xBB\xBF#EXTM3U" : "#EXTM3U";
                bytes += end;
                std::vector<std::string> expected;
                for (const auto& c : cases) {
                    bytes += "#EXTINF:7," + std::string(c.what) + end + c.line + end;
                    expected.push_back(std::to_string(expected.size()) + ":" + c.expected + "|#EXTINF:7," + c.what);
                }
                folder.write(name, bytes);
                playlist_document doc;
                ASSERT_TRUE(doc.read_m3u(name, true));
                EXPECT_EQ(rows(doc), expected);
            }
}

TEST_F(travelling_list_test, the_working_copy_keeps_relative_entries_but_reads_the_other_forms) {
    folder.write("temp.m3u", "x.wav\r\nfile://" + music.string() + "/a%20b.wav\r\n" + music.string() + "/c.wav\r\n");
    playlist_document doc;
    ASSERT_TRUE(doc.read_m3u("temp.m3u"));
    EXPECT_EQ(rows(doc), (std::vector<std::string>{"0:x.wav|", "1:M:\\a b.wav|", "2:M:\\c.wav|"}));
}

// What a plain M3U reader makes of a file: every line not starting with "#" is a path,
// relative to the file's folder unless it starts with "/".
std::vector<std::filesystem::path> plainly_read(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> out;
    std::string text = read_file(file);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        out.push_back(line[0] == '/' ? std::filesystem::path(line) : file.parent_path() / line);
    }
    return out;
}

TEST_F(travelling_list_test, a_written_list_names_native_paths_that_exist) {
    folder.write("music/Tone C 523 long.wav", "");
    folder.write("music/sub/b.wav", "");
    folder.write("music/lists/below.wav", "");
    folder.write("elsewhere/c.wav", "");
    folder.write("music/lists/#1.wav", "");
    const std::string elsewhere = platform::from_native((std::filesystem::canonical(folder.path()) / "elsewhere").string());
    playlist_document doc;
    edited(doc)[0] = {"M:\\Tone C 523 long.wav", "#EXTINF:3,Tone,FADE(2,500)"};
    edited(doc)[1] = {"M:/sub/b.wav", ""};
    edited(doc)[2] = {"M:\\lists\\below.wav", ""};
    edited(doc)[3] = {elsewhere + "\\c.wav", ""};
    edited(doc)[4] = {"M:\\lists\\#1.wav", ""};  // relative, it would read as an info line
    edited(doc)[5] = {"http://radio:8000/live.mp3", "#EXTINF:0,-"};
    const auto list = music / "lists" / "My Mix.m3u";
    ASSERT_TRUE(doc.write_m3u(list.string(), true));
    const std::string written = read_file(list);
    EXPECT_EQ(written.find("M:"), std::string::npos) << written;
    EXPECT_NE(written.find("#EXTINF:3,Tone,FADE(2,500)\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\r\nbelow.wav\r\n"), std::string::npos) << "a song below the list is named relative";
    EXPECT_NE(written.find("\r\nhttp://radio:8000/live.mp3\r\n"), std::string::npos) << written;
    const auto named = plainly_read(list);
    ASSERT_EQ(named.size(), 6u) << written;
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(std::filesystem::exists(named[i])) << named[i];

    // Read back, the entries are the songs they were.
    playlist_document back;
    ASSERT_TRUE(back.read_m3u(list.string(), true));
    EXPECT_EQ(rows(back), (std::vector<std::string>{"0:M:\\Tone C 523 long.wav|#EXTINF:3,Tone,FADE(2,500)",
                                                    "1:M:\\sub\\b.wav|", "2:M:\\lists\\below.wav|",
                                                    "3:" + elsewhere + "\\c.wav|", "4:M:\\lists\\#1.wav|",
                                                    "5:http://radio:8000/live.mp3|#EXTINF:0,-"}));

    // The working copy names every song by its full native path.
    ASSERT_TRUE(doc.write_m3u("temp.m3u"));
    const auto full = plainly_read(folder.path() / "temp.m3u");
    ASSERT_EQ(full.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(full[i].is_absolute()) << full[i];
        EXPECT_TRUE(std::filesystem::exists(full[i])) << full[i];
    }
}

// A native name holding a "\\" is read as that name where it exists; a line of an earlier
// version naming no such file, but one with the "\\" as separators, keeps them as separators,
// absolute or relative.
TEST_F(travelling_list_test, a_backslash_is_part_of_a_native_name_unless_only_separators_name_a_file) {
    folder.write("music/back\\slash.wav", "");
    folder.write("music/sub/a.mp3", "");
    const std::string m = music.string(), native = m + "/back\\slash.wav";
    folder.write("music/lists/mix.m3u", "#EXTM3U\r\n" + native + "\r\n../back\\slash.wav\r\n" + m +
                                            "/sub\\a.mp3\r\n..\\sub\\a.mp3\r\nM:\\sub\\a.mp3\r\n");
    playlist_document doc;
    ASSERT_TRUE(doc.read_m3u((music / "lists" / "mix.m3u").string(), true));
    EXPECT_EQ(rows(doc), (std::vector<std::string>{"0:" + native + "|", "1:" + native + "|", "2:M:\\sub\\a.mp3|",
                                                   "3:M:\\sub\\a.mp3|", "4:M:\\sub\\a.mp3|"}));
    // Written, relative below the list or not, the name is the native path other players read.
    for (const auto& [list, below] : {std::pair{music / "lists" / "again.m3u", true}, {music / "temp.m3u", false}}) {
        SCOPED_TRACE(list);
        ASSERT_TRUE(doc.write_m3u(list.string(), below));
        const auto named = plainly_read(list);
        ASSERT_EQ(named.size(), 5u);
        EXPECT_EQ(named[0], native);
        EXPECT_EQ(named[1], native);
        playlist_document back;
        ASSERT_TRUE(back.read_m3u(list.string(), true));
        EXPECT_EQ(rows(back), rows(doc));
    }
    // Gone (a disk not plugged in), and named by nothing else: the name stays itself, read
    // and written again as it was.
    std::filesystem::remove(music / "back\\slash.wav");
    const auto list = music / "lists" / "gone.m3u";
    const std::string gone_list = "#EXTM3U\r\n" + native + "\r\n";
    folder.write("music/lists/gone.m3u", gone_list);
    playlist_document gone;
    ASSERT_TRUE(gone.read_m3u(list.string(), true));
    EXPECT_EQ(rows(gone), std::vector<std::string>{"0:" + native + "|"});
    ASSERT_TRUE(gone.write_m3u(list.string(), true));
    EXPECT_EQ(read_file(list), gone_list);
    // Where a plain line would read back as another file, the one through a folder "back", the
    // name is written as a file URI: read back, it is still that name.
    folder.write("music/back/slash.wav", "");
    for (playlist_document* written : {&doc, &gone}) {
        ASSERT_TRUE(written->write_m3u(list.string(), true));
        EXPECT_NE(read_file(list).find("\r\nfile://" + m + "/back%5Cslash.wav\r\n"), std::string::npos);
        playlist_document back;
        ASSERT_TRUE(back.read_m3u(list.string(), true));
        EXPECT_EQ(rows(back), rows(*written));
    }
}

TEST_F(travelling_list_test, an_unknown_length_is_written_as_measured) {
    folder.write("music/a.wav", wave_of_seconds(12));
    duration_cache.clear();
    playlist_document doc;
    edited(doc)[0] = {"M:\\a.wav", "#EXTINF:0,-,FADE(1,300)"};
    edited(doc)[1] = {"M:\\b.wav", "#EXTINF:0,-"};  // never measured: stays unknown
    ASSERT_TRUE(doc.write_m3u("before.m3u"));
    EXPECT_NE(read_file(folder.path() / "before.m3u").find("#EXTINF:0,-,FADE(1,300)"), std::string::npos);
    EXPECT_EQ(song_length_ms("M:\\a.wav"), 12000);
    ASSERT_TRUE(doc.write_m3u("after.m3u"));
    const std::string written = read_file(folder.path() / "after.m3u");
    EXPECT_NE(written.find("#EXTINF:12,-,FADE(1,300)\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("#EXTINF:0,-\r\n"), std::string::npos) << written;
    duration_cache.clear();
}

TEST_F(m3u_test, a_huge_line_is_cut_and_the_next_line_still_read) {
    playlist_document doc = read(std::string(1 << 20, 'x') + "\nb.mp3\n");
    ASSERT_EQ(doc.entries().size(), 2u);
    EXPECT_LT(doc.entries().at(0).path.size(), 100000u);
    EXPECT_EQ(doc.entries().at(1).path, "b.mp3");
}

TEST_F(m3u_test, a_file_that_cannot_be_read_leaves_the_document_empty) {
    playlist_document doc = read("a.mp3\n");
    doc.modified = true;
    EXPECT_FALSE(doc.read_m3u(""));
    EXPECT_EQ(doc.entries().size(), 1u) << "an empty name leaves the document alone";
    EXPECT_FALSE(doc.read_m3u("missing.m3u"));
    EXPECT_TRUE(doc.entries().empty());
    EXPECT_EQ(doc.next_position, 0);
    EXPECT_FALSE(doc.read_m3u("."));
    ASSERT_EQ(mkfifo((folder.path() / "pipe.m3u").c_str(), 0600), 0);
    EXPECT_FALSE(doc.read_m3u("pipe.m3u")) << "a pipe is not waited on";
}

TEST_F(m3u_test, writes_entries_with_a_path_in_key_order_and_reads_them_back) {
    playlist_document doc;
    edited(doc)[5] = {"b.mp3", ""};
    edited(doc)[2] = {"a.mp3", "#EXTINF:215,Song,FADE(2,500)"};
    edited(doc)[7] = {"", "#EXTINF:1,gone"};
    edited(doc)[9] = {"x.mp3\n#EXTINF:1,y", ""};  // would turn into other entries
    doc.modified = true;
    ASSERT_TRUE(doc.write_m3u("out.m3u"));
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(read_file(folder.path() / "out.m3u"), "#EXTM3U\r\n#EXTINF:215,Song,FADE(2,500)\r\na.mp3\r\nb.mp3\r\n");
    playlist_document back;
    ASSERT_TRUE(back.read_m3u("out.m3u"));
    EXPECT_EQ(rows(back), (std::vector<std::string>{"0:a.mp3|#EXTINF:215,Song,FADE(2,500)", "1:b.mp3|"}));

    playlist_document empty;
    ASSERT_TRUE(empty.write_m3u("empty.m3u"));
    EXPECT_EQ(read_file(folder.path() / "empty.m3u"), "#EXTM3U\r\n");
}


TEST(m3u_path_line, names_a_native_path_in_its_normal_form_and_relative_only_below_the_folder) {
    struct row {
        const char* path;
        const char* relative_to;
        const char* expected;
    };
    const row cases[] = {
        {"/a/b/c.wav", "", "/a/b/c.wav"},
        {"/a/./b//c.wav", "", "/a/b/c.wav"},
        {"/a/x/../b/c.wav", "", "/a/b/c.wav"},
        {"/a/b/c.wav", "/a", "b/c.wav"},
        {"/a/b/c.wav", "/a/", "b/c.wav"},
        {"/a/b/c.wav", "/a/./b", "c.wav"},
        {"/a/b/../c.wav", "/a", "c.wav"},
        {"/a/b/c.wav", "/", "a/b/c.wav"},
        {"/a/bc.wav", "/a/b", "/a/bc.wav"},
        {"/a/b", "/a/b", "/a/b"},
        {"/a/c.wav", "/a/b", "/a/c.wav"},
        {"/a/b/#1.wav", "/a/b", "/a/b/#1.wav"},
        {"/a/b/file:x.wav", "/a/b", "/a/b/file:x.wav"},
        {"/a/b/x:y.wav", "/a/b", "/a/b/x:y.wav"},
        {"x/y.wav", "/a", "x/y.wav"},
        {"http://radio:8000/live.mp3", "", "http://radio:8000/live.mp3"},
        {"/a/Track01.CDA", "", "/a/Track01.CDA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.relative_to);
        EXPECT_EQ(m3u_path_line(c.path, c.relative_to), c.expected);
    }
}

TEST_F(m3u_test, a_list_longer_than_a_write_block_is_written_whole_and_in_order) {
    playlist_document doc;
    std::string expected = "#EXTM3U\r\n";
    for (int i = 0; i < 5000; ++i) {
        edited(doc)[i] = {"/music/album " + std::to_string(i / 12) + "/song " + std::to_string(i) + ".mp3",
                          i % 3 ? "#EXTINF:" + std::to_string(i) + ",Song " + std::to_string(i) : ""};
        if (!doc.entries().at(i).info.empty()) expected += doc.entries().at(i).info + "\r\n";
        expected += doc.entries().at(i).path + "\r\n";
    }
    ASSERT_TRUE(doc.write_m3u("long.m3u"));
    EXPECT_EQ(read_file(folder.path() / "long.m3u"), expected);
}
TEST_F(m3u_test, a_failed_write_reports_false_and_keeps_the_modified_flag) {
    playlist_document doc;
    edited(doc)[0] = {"a.mp3", ""};
    doc.modified = true;
    EXPECT_FALSE(doc.write_m3u("no such folder/out.m3u"));
    EXPECT_TRUE(doc.modified);
}

// A full disk (a file-size limit, in a child of its own): the write of the working copy after
// an insert or a save fails, is reported once, keeps the old file, and the screen keeps what
// the user did, also through a reload; once there is room again the next edit writes all of it.
TEST_F(m3u_test, a_full_disk_keeps_the_old_working_copy_and_reports_the_write) {
    const std::string old_text = "#EXTM3U\r\na.mp3\r\nb.mp3\r\n";
    folder.write("temp.m3u", old_text);
    auto on_a_full_disk = [&] {
        // The death test's own capture of standard error is a file too.
        if (!std::freopen("/dev/null", "w", stderr)) return 9;
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{16, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &small);
        playlist_document doc;
        doc.set_file_name("temp.m3u");
        if (!doc.load()) return 10;
        if (!doc.insert("new.mp3", 1) || doc.finish_saving()) return 11;
        // Named by its full path, with the system's cause.
        const playlist_write_failure failure = playlist_take_failed_write();
        if (failure.file.empty() || failure.file[0] != '/' || !failure.file.ends_with("/temp.m3u") ||
            failure.reason != std::strerror(EFBIG))
            return 12;
        if (!playlist_take_failed_write().file.empty()) return 13;
        if (doc.entries().size() != 3 || doc.entries().at(1).path.find("new.mp3") == std::string::npos) return 14;
        bool ok = true;
        edited(doc).erase(0);
        ok = ok && doc.save() && !doc.finish_saving() && playlist_take_failed_write().file.ends_with("/temp.m3u");
        if (!ok || read_file(folder.path() / "temp.m3u") != old_text) return 15;
        // A reload (the lister's) reads no stale file over the list shown.
        if (!doc.load() || doc.entries().size() != 2 ||
            doc.entries().begin()->second.path.find("new.mp3") == std::string::npos)
            return 16;
        const rlimit room{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &room);
        if (!doc.insert("later.mp3", -1) || !doc.finish_saving() || doc.behind) return 17;
        std::vector<std::string> paths;
        for (const auto& [key, entry] : doc.entries())
            paths.push_back(entry.path.substr(entry.path.find_last_of("\\/") + 1));
        return paths == std::vector<std::string>{"new.mp3", "b.mp3", "later.mp3"} ? 0 : 18;
    };
    EXPECT_EXIT(std::exit(on_a_full_disk()), ::testing::ExitedWithCode(0), "");
}

// The failure's line reaches standard error in one write: a line written in pieces is torn by
// what other threads and the engines write to the same log meanwhile. Standard error is a
// packet socket here, which keeps each write a packet of its own.
TEST_F(m3u_test, a_failed_write_is_told_in_one_whole_line) {
    folder.write("temp.m3u", "#EXTM3U\r\na.mp3\r\n");
    auto told_whole = [&] {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0 || dup2(ends[0], 2) != 2) return 9;
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{16, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &small);
        playlist_document doc;
        doc.set_file_name("temp.m3u");
        if (!doc.load() || !doc.insert("new.mp3", -1) || doc.finish_saving()) return 10;
        const playlist_write_failure failure = playlist_take_failed_write();
        char packet[4096];
        const ssize_t n = recv(ends[1], packet, sizeof packet, MSG_DONTWAIT);
        const std::string line = n > 0 ? std::string(packet, static_cast<std::size_t>(n)) : std::string();
        return line == "cannot write the playlist " + failure.file + ": " + std::strerror(EFBIG) + "\n" ? 0 : 11;
    };
    EXPECT_EXIT(std::exit(told_whole()), ::testing::ExitedWithCode(0), "");
}

// A full disk during an add at the end of a list the program wrote: what was written of the new lines
// goes again, the working copy keeps its old bytes, and the screen keeps the add.
TEST_F(m3u_test, an_add_appended_on_a_full_disk_leaves_the_working_copy_as_it_was) {
    const std::string old_text = "#EXTM3U\r\na.mp3\r\nb.mp3\r\n";
    folder.write("temp.m3u", old_text);
    auto on_a_full_disk = [&] {
        if (!std::freopen("/dev/null", "w", stderr)) return 9;
        std::signal(SIGXFSZ, SIG_IGN);
        playlist_document doc;
        doc.set_file_name("temp.m3u");
        if (!doc.load() || !doc.save() || !doc.finish_saving() || !doc.load()) return 10;
        const rlimit small{old_text.size() + 8, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &small);
        if (!doc.insert("a rather long name.mp3", -1) || doc.finish_saving()) return 11;
        if (read_file(folder.path() / "temp.m3u") != old_text) return 12;
        return doc.entries().size() == 3 && doc.behind ? 0 : 13;
    };
    EXPECT_EXIT(std::exit(on_a_full_disk()), ::testing::ExitedWithCode(0), "");
}

// The checked-in fuzz inputs.
TEST_F(m3u_test, the_m3u_corpus_reads_safely) {
    int inputs = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::filesystem::path(ORVIX_SOURCE_DIR) / "tests/playback/m3u_corpus")) {
        SCOPED_TRACE(file.path().filename().string());
        const std::string bytes = read_file(file.path());
        check_m3u_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

TEST(extinf_line, splits_into_its_four_parts) {
    struct row {
        const char* info;
        const char* duration;
        const char* title;
        const char* fade_type;
        const char* fade_time;
    };
    const row cases[] = {
        {"#EXTINF:215,Artist - Song,FADE(3,2000)", "215", "Artist - Song", "3", "2000"},
        {"#EXTINF:215,Artist, Song", "215", "Artist", "", ""},
        {"#EXTINF:-1,Stream", "", "", "", ""},
        {"#extinf:215,Song", "", "", "", ""},
        {"#EXTINF:,Song", "", "Song", "", ""},
        {"#EXTINF:215,", "215", "", "", ""},
        {"#EXTINF:1,a,FADE(12,500)", "1", "a", "", ""},
        {"#EXTINF:1,a,FADE(1, 500)", "1", "a", "", ""},
        {"#EXTINF:1,a,FADE(1,-500)", "1", "a", "1", "-500"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        std::string duration = "x", title = "x", fade_type = "x", fade_time = "x";
        parse_extinf_line(playlist_entry{"a.mp3", c.info}, duration, title, fade_type, fade_time);
        EXPECT_EQ(duration, c.duration);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(fade_type, c.fade_type);
        EXPECT_EQ(fade_time, c.fade_time);
    }
}

TEST(extinf_line, is_built_from_its_parts) {
    struct row {
        const char* duration;
        const char* title;
        const char* fade_type;
        const char* fade_time;
        const char* info;
    };
    const row cases[] = {
        {"215", "Song", "2", "500", "#EXTINF:215,Song,FADE(2,500)"},
        {"215", "Song", "2", "", "#EXTINF:215,Song"},
        {"", "", "", "", "#EXTINF:0,-"},
    };
    for (const auto& c : cases) {
        playlist_entry e;
        build_extinf_line(e, c.duration, c.title, c.fade_type, c.fade_time);
        EXPECT_EQ(e.info, c.info);
    }
}

// The current playlist with its working copy in a fresh folder.
class current_playlist_test : public m3u_test {
protected:
    void SetUp() override {
        // Lengths are kept by path for the whole run: the tests' relative names repeat.
        duration_cache.clear();
        current_playlist = playlist_document();
        current_playlist.set_file_name("temp.m3u");
        current_playlist_file.clear();
    }
    void TearDown() override { current_playlist = playlist_document(); }
    // The working copy holding the paths a0.mp3 ... a(n-1).mp3, read into the document.
    void start_with(int n) {
        std::string text = "#EXTM3U\r\n";
        for (int i = 0; i < n; ++i) text += "#EXTINF:" + std::to_string(i) + ",t" + std::to_string(i) + "\r\na" +
                                            std::to_string(i) + ".mp3\r\n";
        folder.write("temp.m3u", text);
        ASSERT_TRUE(current_playlist.load());
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& [key, e] : current_playlist.entries()) out.push_back(e.path);
        return out;
    }
    std::string working_copy() const { return read_file(folder.path() / "temp.m3u"); }
};

TEST_F(current_playlist_test, insert_into_an_empty_list_writes_three_lines) {
    folder.write("song.wav", wave_of_seconds(215));
    start_with(0);
    playlist_insert_file("song.wav", 7);
    EXPECT_EQ(working_copy(), "#EXTM3U\r\n#EXTINF:215,-\r\nsong.wav\r\n");
    EXPECT_TRUE(playlist_is_modified());
    EXPECT_EQ(rows(current_playlist), std::vector<std::string>{"0:song.wav|#EXTINF:215,-"});
}

TEST_F(current_playlist_test, insert_puts_the_entry_before_the_position_or_last) {
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {"new", "a0.mp3", "a1.mp3", "a2.mp3"}},  {1, {"a0.mp3", "new", "a1.mp3", "a2.mp3"}},
        {3, {"a0.mp3", "a1.mp3", "a2.mp3", "new"}},  {99, {"a0.mp3", "a1.mp3", "a2.mp3", "new"}},
        {-1, {"a0.mp3", "a1.mp3", "a2.mp3", "new"}},
    };
    for (const auto& [position, expected] : cases) {
        SCOPED_TRACE(position);
        start_with(3);
        EXPECT_TRUE(current_playlist.insert("new", position));
        EXPECT_EQ(paths(), expected);
        EXPECT_EQ(current_playlist.entries().begin()->first, 0);
    }
}

TEST_F(current_playlist_test, insert_copies_the_lines_as_read) {
    folder.write("temp.m3u", "#EXTINF:1,lone\n\na.mp3\n");
    ASSERT_TRUE(current_playlist.insert("b.mp3", 5));
    EXPECT_EQ(working_copy(), "#EXTM3U\r\n#EXTINF:1,lone\r\na.mp3\r\n#EXTINF:0,-\r\nb.mp3\r\n");
}

TEST_F(current_playlist_test, insert_without_working_copy_fails_and_changes_nothing_on_disk) {
    playlist_document doc;
    EXPECT_FALSE(doc.insert("a.mp3", 0)) << "no own file";
    EXPECT_FALSE(current_playlist.insert("a.mp3", 0)) << "own file missing";
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp.m3u"));
    start_with(1);
    EXPECT_FALSE(current_playlist.insert("x.mp3\r\ny.mp3", 0)) << "a path that spans lines";
    EXPECT_EQ(paths(), std::vector<std::string>{"a0.mp3"});
}

TEST_F(current_playlist_test, appending_twice_takes_the_next_keys_and_writes_no_info_lines) {
    start_with(2);
    current_playlist.modified = false;
    playlist_append_file("C:/x.mp3");
    playlist_append_file("C:/y.mp3");
    EXPECT_EQ(current_playlist.entries().rbegin()->first, 3);
    EXPECT_EQ(current_playlist.next_position, 4);
    EXPECT_TRUE(playlist_is_modified());
    EXPECT_EQ(working_copy(),
              "#EXTM3U\r\n#EXTINF:0,t0\r\na0.mp3\r\n#EXTINF:1,t1\r\na1.mp3\r\n/x.mp3\r\n/y.mp3\r\n");
}

TEST_F(current_playlist_test, many_songs_go_in_together_in_order_with_their_lengths) {
    folder.write("s1.wav", wave_of_seconds(61));
    start_with(3);
    std::vector<std::string> added;
    for (int i = 0; i < 300; ++i) added.push_back(i == 1 ? "s1.wav" : "n" + std::to_string(i) + ".mp3");
    std::vector<std::size_t> steps;
    EXPECT_EQ(playlist_insert_files(added, 1, [&](std::size_t done) { return steps.push_back(done), true; }), 300u);
    EXPECT_EQ(steps.size(), 300u);
    EXPECT_EQ(steps.back(), 299u);
    const auto now = paths();
    ASSERT_EQ(now.size(), 303u);
    EXPECT_EQ(now[0], "a0.mp3");
    EXPECT_EQ(now[1], "n0.mp3");
    EXPECT_EQ(now[300], "n299.mp3");
    EXPECT_EQ(now[301], "a1.mp3");
    EXPECT_EQ(current_playlist.entries().at(2).info, "#EXTINF:61,-");
    EXPECT_TRUE(playlist_is_modified());
    playlist_document again;
    ASSERT_TRUE(again.read_m3u("temp.m3u"));
    EXPECT_EQ(rows(again), rows(current_playlist)) << "the working copy holds the same list";
}

TEST_F(current_playlist_test, a_stopped_add_keeps_the_songs_measured_until_then) {
    start_with(1);
    const std::vector<std::string> added = {"x.mp3", "y.mp3", "z.mp3"};
    EXPECT_EQ(playlist_insert_files(added, -1, [](std::size_t done) { return done < 2; }), 2u);
    EXPECT_EQ(paths(), (std::vector<std::string>{"a0.mp3", "x.mp3", "y.mp3"}));
    current_playlist.modified = false;
    EXPECT_EQ(playlist_insert_files(added, -1, [](std::size_t) { return false; }), 0u);
    EXPECT_FALSE(playlist_is_modified()) << "nothing added, nothing changed";
    EXPECT_EQ(paths().size(), 3u);
}

TEST_F(current_playlist_test, removals_in_a_row_address_the_list_before_the_first) {
    start_with(5);
    playlist_remove_entry("1");
    playlist_remove_entry(" 3");
    playlist_remove_entry("none");
    playlist_remove_entry("17");
    EXPECT_TRUE(playlist_is_modified());
    ASSERT_TRUE(current_playlist.load());
    EXPECT_EQ(rows(current_playlist),
              (std::vector<std::string>{"0:a0.mp3|#EXTINF:0,t0", "1:a2.mp3|#EXTINF:2,t2", "2:a4.mp3|#EXTINF:4,t4"}));
}

TEST_F(current_playlist_test, a_moved_entry_lands_before_the_row_and_gets_a_fresh_info_line) {
    folder.write("a0.mp3", wave_of_seconds(12));
    start_with(5);
    playlist_move_entry(0, 3);
    EXPECT_EQ(paths(), (std::vector<std::string>{"a1.mp3", "a2.mp3", "a0.mp3", "a3.mp3", "a4.mp3"}));
    EXPECT_EQ(current_playlist.entries().at(2).info, "#EXTINF:12,-");
    playlist_move_entry(9, 0);
    EXPECT_EQ(paths().size(), 5u);
}

TEST_F(current_playlist_test, fade_settings_go_into_the_info_line) {
    start_with(1);
    edited(current_playlist)[0].info = "#EXTINF:215,Song";
    edited(current_playlist)[1] = {"C:\\Music\\a.mp3", ""};
    current_playlist.save();
    testing::internal::CaptureStdout();
    playlist_set_fade_type(0, 2);
    EXPECT_EQ(current_playlist.entries().at(0).info, "#EXTINF:215,Song,FADE(2,0)");
    playlist_set_fade_time(0, 500);
    EXPECT_EQ(current_playlist.entries().at(0).info, "#EXTINF:215,Song,FADE(2,500)");
    playlist_set_fade_time(1, 300);
    EXPECT_EQ(current_playlist.entries().at(1).info, "#EXTINF:0,-,FADE(0,300)");
    playlist_set_fade_type(1, 4);
    playlist_set_fade_type(7, 1);
    // The writer's thread logs each write whenever it is done.
    std::string said = testing::internal::GetCapturedStdout();
    for (std::size_t at; (at = said.find("playlist saved: temp.m3u\n")) != std::string::npos;) said.erase(at, 25);
    EXPECT_EQ(said,
              "set fade on a0.mp3\nset fade time on a0.mp3\nset fade time on C:\\Music\\a.mp3\n"
              "set fade on C:\\Music\\a.mp3\n");
    EXPECT_TRUE(playlist_is_modified());
    EXPECT_NE(working_copy().find("#EXTINF:0,-,FADE(4,300)\r\n/Music/a.mp3\r\n"), std::string::npos);
}

// Once the program has written the working copy, an add at the end of the list goes onto the
// end of the file: the lines before it are neither read nor written again, and the lister's
// reload has nothing to read. The first add to a file of another program (or of an earlier
// version) rewrites it in this program's form; an insert elsewhere rewrites the list.
TEST_F(current_playlist_test, an_add_at_the_end_of_a_written_list_is_appended_to_the_working_copy) {
    folder.write("temp.m3u", "#EXTM3U\r\nC:\\music\\old.mp3\r\n#EXTINF:0,t1\r\na1.mp3\r\n");
    ASSERT_TRUE(current_playlist.load());
    playlist_insert_file("first.mp3", -1);
    const std::string before = working_copy();
    EXPECT_EQ(before, "#EXTM3U\r\n/music/old.mp3\r\n#EXTINF:0,t1\r\na1.mp3\r\n#EXTINF:0,-\r\nfirst.mp3\r\n");
    const auto inode = inode_of(folder.path() / "temp.m3u");
    playlist_insert_file("new.mp3", -1);
    EXPECT_EQ(inode_of(folder.path() / "temp.m3u"), inode) << "appended, not replaced";
    playlist_insert_file("C:/music/more.mp3", 99);
    EXPECT_EQ(inode_of(folder.path() / "temp.m3u"), inode) << "appended, not replaced";
    EXPECT_EQ(working_copy(), before + "#EXTINF:0,-\r\nnew.mp3\r\n#EXTINF:0,-\r\n/music/more.mp3\r\n");
    EXPECT_TRUE(playlist_is_modified());
    // As the file gives them back: keys 0, 1, 2, ... and the path in the program's form.
    const std::vector<std::string> added = {"3:new.mp3|#EXTINF:0,-", "4:C:\\music\\more.mp3|#EXTINF:0,-"};
    auto shown = rows(current_playlist);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 3, shown.end()), added);
    const auto generation = current_playlist.generation;
    ASSERT_TRUE(current_playlist.load());
    EXPECT_EQ(current_playlist.generation, generation) << "the reload had nothing to read";
    playlist_document fresh;
    ASSERT_TRUE(fresh.read_m3u("temp.m3u"));
    EXPECT_EQ(rows(fresh), rows(current_playlist));
    // An edit that saves leaves the list appendable.
    playlist_set_fade_type(0, 2);
    ASSERT_TRUE(current_playlist.finish_saving());
    const auto saved = inode_of(folder.path() / "temp.m3u");
    playlist_insert_file("after.mp3", -1);
    EXPECT_EQ(inode_of(folder.path() / "temp.m3u"), saved) << "appended after a save";
    playlist_remove_entry("5");
    // The lister's reload closes the removal's gap; the file never held it.
    ASSERT_TRUE(current_playlist.load());
    ASSERT_TRUE(current_playlist.finish_saving());
    const auto removed = inode_of(folder.path() / "temp.m3u");
    playlist_insert_file("tail.mp3", -1);
    EXPECT_EQ(inode_of(folder.path() / "temp.m3u"), removed) << "appended after a removal";

    playlist_insert_file("mid.mp3", 1);
    EXPECT_EQ(paths(), (std::vector<std::string>{"C:\\music\\old.mp3", "mid.mp3", "a1.mp3", "first.mp3", "new.mp3",
                                                 "C:\\music\\more.mp3", "tail.mp3"}));
}

// A working copy kept as a link (a dotfile manager's): a rewrite and an add at the end both
// go to the file the link names, which keeps its mode; the link stays.
TEST_F(current_playlist_test, a_linked_working_copy_is_written_through_its_link) {
    const auto kept = folder.write("dotfiles/list.m3u", "#EXTM3U\r\n#EXTINF:0,t0\r\na0.mp3\r\n");
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink("dotfiles/list.m3u", folder.path() / "temp.m3u");
    ASSERT_TRUE(current_playlist.load());
    playlist_insert_file("first.mp3", 0);
    playlist_insert_file("last.mp3", -1);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "temp.m3u"));
    EXPECT_EQ(read_file(kept),
              "#EXTM3U\r\n#EXTINF:0,-\r\nfirst.mp3\r\n#EXTINF:0,t0\r\na0.mp3\r\n"
              "#EXTINF:0,-\r\nlast.mp3\r\n");
    EXPECT_EQ(std::filesystem::status(kept).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(paths(), (std::vector<std::string>{"first.mp3", "a0.mp3", "last.mp3"}));
}

// Whatever the working copy holds, an add at its end gives the list that rewriting it gives:
// a changed file is read afresh, and a file that does not end after a whole entry is rewritten.
TEST_F(current_playlist_test, an_add_at_the_end_reads_a_changed_or_unfinished_working_copy) {
    struct row {
        const char* what;
        std::string changed_to;  // written over the working copy after it was read ("" : none)
        std::vector<std::string> expected;
        std::string file;
    };
    const row cases[] = {
        {"unchanged",
         "",
         {"a0.mp3", "a1.mp3", "new"},
         "#EXTM3U\r\n#EXTINF:0,t0\r\na0.mp3\r\n#EXTINF:1,t1\r\na1.mp3\r\n#EXTINF:0,-\r\nnew\r\n"},
        {"replaced by another program",
         "#EXTM3U\r\nb.mp3\r\n",
         {"b.mp3", "new"},
         "#EXTM3U\r\nb.mp3\r\n#EXTINF:0,-\r\nnew\r\n"},
        {"no line end after the last path", "a.mp3", {"a.mp3", "new"}, "#EXTM3U\r\na.mp3\r\n#EXTINF:0,-\r\nnew\r\n"},
        {"an info line without its path at the end",
         "a.mp3\n#EXTINF:1,x\n",
         {"a.mp3", "new"},
         "#EXTM3U\r\na.mp3\r\n#EXTINF:0,-\r\nnew\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_with(2);
        // The working copy as this program writes it.
        ASSERT_TRUE(current_playlist.save());
        ASSERT_TRUE(current_playlist.load());
        ASSERT_TRUE(current_playlist.finish_saving());
        if (!c.changed_to.empty()) {
            // Written where the file lies, as an editor does.
            std::ofstream(folder.path() / "temp.m3u", std::ios::binary | std::ios::trunc) << c.changed_to;
        }
        ASSERT_TRUE(current_playlist.load());
        playlist_insert_file("new", -1);
        EXPECT_EQ(paths(), c.expected);
        EXPECT_EQ(working_copy(), c.file);
    }
}

// A long working copy as this program writes it, with "inserted.mp3" before entry `at` when
// `at` is not negative.
std::string long_list(int entries, int at = -1) {
    std::string text = "#EXTM3U\r\n";
    for (int i = 0; i < entries; ++i) {
        if (i == at) text += "#EXTINF:0,-\r\ninserted.mp3\r\n";
        text += "#EXTINF:" + std::to_string(100 + i % 300) + ",Song " + std::to_string(i) + "\r\nalbum " +
                std::to_string(i / 12) + "/song " + std::to_string(i) + ".mp3\r\n";
    }
    return text;
}

// Killed (SIGKILL) while it writes a long list after an insert, at any moment, the program
// leaves the working copy whole: the old list or the new one.
TEST_F(current_playlist_test, a_program_killed_while_it_saves_leaves_a_whole_list) {
    constexpr int entries = 100000;
    const std::string old_text = long_list(entries), new_text = long_list(entries, entries / 2);
    for (int delay_ms : {0, 3, 15, 40, 120}) {
        SCOPED_TRACE(delay_ms);
        folder.write("temp.m3u", old_text);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            if (!current_playlist.load()) ::_exit(1);
            playlist_insert_file("inserted.mp3", entries / 2);
            // The write is under way when the parent hears of the insert.
            if (::write(ready[1], "x", 1) != 1) ::_exit(2);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char done = 0;
        ASSERT_EQ(::read(ready[0], &done, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string left = working_copy();
        EXPECT_TRUE(left == old_text || left == new_text) << left.size() << " bytes, " << old_text.size() << " before";
    }
}

// A program that ends right after an insert into a long list ends once the list is written.
TEST_F(current_playlist_test, an_end_right_after_an_insert_keeps_the_insert) {
    constexpr int entries = 100000;
    folder.write("temp.m3u", long_list(entries));
    EXPECT_EXIT(
        {
            current_playlist.load();
            playlist_insert_file("inserted.mp3", entries / 2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Compared whole: a failure's line-by-line difference of two long lists takes gigabytes.
    EXPECT_TRUE(working_copy() == long_list(entries, entries / 2));
}

// The working copy as it is on disk now, without waiting for the program's writes.
std::string on_disk(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A document assigned over another: a copy waits for the replaced document's write and
// starts without its state; a move carries the pending write over.
TEST_F(current_playlist_test, an_assignment_settles_or_carries_over_the_pending_write) {
    start_with(1);
    playlist_append_file("b.mp3");
    const playlist_document copy(current_playlist);
    current_playlist = copy;
    EXPECT_EQ(on_disk(folder.path() / "temp.m3u"), "#EXTM3U\r\n#EXTINF:0,t0\r\na0.mp3\r\nb.mp3\r\n")
        << "the replaced document's write is done";
    EXPECT_EQ(current_playlist.saving, nullptr);
    EXPECT_FALSE(current_playlist.mirrors_own_file()) << "a copy reads the file before it trusts it";
    EXPECT_EQ(paths(), (std::vector<std::string>{"a0.mp3", "b.mp3"}));

    playlist_append_file("c.mp3");
    const auto pending = current_playlist.saving;
    ASSERT_NE(pending, nullptr);
    playlist_document taken(std::move(current_playlist));
    EXPECT_EQ(taken.saving, pending);
    EXPECT_TRUE(current_playlist.entries().empty());
    EXPECT_EQ(current_playlist.saving, nullptr);
    current_playlist = std::move(taken);
    EXPECT_EQ(current_playlist.saving, pending);
    EXPECT_TRUE(current_playlist.finish_saving());
    EXPECT_TRUE(current_playlist.mirrors_own_file()) << "the carried write is the document's own";
    EXPECT_EQ(paths(), (std::vector<std::string>{"a0.mp3", "b.mp3", "c.mp3"}));
}

// The writer's thread writes the entries of the save; edits after it change the document's
// own copy, never what the write reads.
// Edits while a write makes the file's lines from the entries: the file ends holding the
// entries of the last save, or newer ones, whole: never lines from before an edit beside lines
// from after it.
TEST_F(current_playlist_test, a_write_edited_under_it_ends_whole_with_the_last_save_or_newer) {
    constexpr int entries = 50000;
    folder.write("temp.m3u", long_list(entries));
    ASSERT_TRUE(current_playlist.load());
    // The list with every path of round `round`, as the file holds it.
    const auto list_of_round = [&](int round) {
        if (round < 0) return long_list(entries);
        std::string text = "#EXTM3U\r\n";
        for (const auto& [key, entry] : current_playlist.entries())
            text += entry.info + "\r\nround " + std::to_string(round) + "/" + std::to_string(key) + ".mp3\r\n";
        return text;
    };
    // Each edit comes at another moment of the write, the first ones before it starts.
    const int delays_us[] = {0, 0, 100, 200, 400, 700, 1000, 1500, 2000, 3000, 5000, 8000};
    constexpr int rounds = std::size(delays_us);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(current_playlist.save());
        std::this_thread::sleep_for(std::chrono::microseconds(delays_us[round]));
        {
            // From the end, against the writer's way: they would meet within the list.
            playlist_document::edit editing(current_playlist);
            for (auto it = editing.entries().rbegin(); it != editing.entries().rend(); ++it)
                it->second.path = "round " + std::to_string(round) + "/" + std::to_string(it->first) + ".mp3";
        }
        ASSERT_TRUE(current_playlist.finish_saving());
        const std::string left = working_copy();
        EXPECT_TRUE(left == list_of_round(round - 1) || left == list_of_round(round))
            << "a torn write: " << left.size() << " bytes";
    }
    ASSERT_TRUE(current_playlist.save());
    ASSERT_TRUE(current_playlist.finish_saving());
    EXPECT_TRUE(working_copy() == list_of_round(rounds - 1)) << "the last save";
}

// A child forked while the writer makes the lines of the entries can still edit them: it has
// no writer thread to give them back.
TEST_F(current_playlist_test, a_child_forked_during_a_write_can_edit_the_entries) {
    folder.write("temp.m3u", long_list(100000));
    ASSERT_TRUE(current_playlist.load());
    // Forked at moments of the write, the first ones while the writer starts.
    for (int delay_ms : {0, 1, 2, 4, 8}) {
        SCOPED_TRACE(delay_ms);
        ASSERT_TRUE(current_playlist.save());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            { playlist_document::edit editing(current_playlist); }
            ::_exit(0);
        }
        int status = -1;
        pid_t ended = 0;
        for (int waited_ms = 0; waited_ms < 5000 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; waited_ms += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        EXPECT_EQ(ended, child) << "the child hangs in its edit";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(current_playlist.finish_saving());
    }
}

TEST_F(current_playlist_test, clear_and_save_as_set_the_path_and_the_modified_flag) {
    start_with(2);
    playlist_append_file("b.mp3");
    ASSERT_TRUE(playlist_save_as((folder.path() / "party.m3u").string()));
    EXPECT_FALSE(playlist_is_modified());
    EXPECT_EQ(read_file(folder.path() / "party.m3u"),
              "#EXTM3U\r\n#EXTINF:0,t0\r\na0.mp3\r\n#EXTINF:1,t1\r\na1.mp3\r\nb.mp3\r\n");
    EXPECT_EQ(current_playlist_path(), normalize_path((folder.path() / "party.m3u").string()));

    playlist_append_file("c.mp3");
    EXPECT_FALSE(playlist_save_as("no such folder/x.m3u"));
    EXPECT_TRUE(playlist_is_modified()) << "a failed save keeps the edits marked";
    EXPECT_EQ(current_playlist_path(), normalize_path((folder.path() / "party.m3u").string()));

    playlist_clear();
    EXPECT_TRUE(current_playlist.entries().empty());
    EXPECT_EQ(working_copy(), "#EXTM3U\r\n");
    EXPECT_EQ(current_playlist_path(), "");
    EXPECT_FALSE(playlist_is_modified());
}

}  // namespace
}  // namespace orvix::test
