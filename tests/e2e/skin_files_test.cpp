// The explorer's files as a user works on them with pointer and keys: the context menu of the
// song list and of the folder tree (deleting to the trash, renaming in place, new folders,
// adding to the playlist), songs dragged onto a folder, and songs dropped from a file manager.
// After each step the whole music folder is listed: only the chosen files changed.
#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

// After gtest: Xlib's macros would clash with its names.
#include <X11/Xlib.h>

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class files : public desktop {
protected:
    void SetUp() override {
        desktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        int fill = 1;
        for (const char* name : {"Who?.wav", "a*b.wav", "Who_.wav", "a_b.wav"}) song(music / name, fill++);
        fs::create_directories(music / "Live");
    }
    static void song(const fs::path& native, int fill) {
        fs::create_directories(native.parent_path());
        std::ofstream(native, std::ios::binary) << wave_bytes(1, 2, 44100, 16, std::string(88200, char(fill)));
    }
    static std::string win(const fs::path& native) { return platform::from_native(native.string()); }
    fs::path trash() const { return user_folder() / "data" / "Trash" / "files"; }

    // The program with its explorer open on the music folder.
    void open_explorer() {
        ASSERT_TRUE(start()) << output();
        click_on("Bitmap", "BM_OpenExplorer");
        // The explorer opens inside the main window, below its title strip.
        ASSERT_TRUE(eventually([&] { return get("Szene", "S_Explorer", "Status") == "open"; }, 5s)) << output();
        send({"set", "ExplorerTree", "C_Explorer", "Goto", win(music)});
        ASSERT_TRUE(eventually([&] { return row_of("ExplorerLister", "C_ExplorerLister", music / "Who?.wav") >= 0; },
                               5s))
            << output();
    }
    // The row of the song list that shows this path, or -1.
    int row_of(const char* typ, const char* name, const fs::path& native) {
        const int rows = std::atoi(ask(typ, name, "Model", "Count").c_str());
        for (int k = 0; k < rows; ++k)
            if (ask(typ, name, "Model", "FullPath." + std::to_string(k)) == win(native)) return k;
        return -1;
    }
    x_input::point song_row(const fs::path& native) {
        const int k = row_of("ExplorerLister", "C_ExplorerLister", native);
        EXPECT_GE(k, 0) << native;
        return row_point("ExplorerLister", "C_ExplorerLister", k, 38);
    }
    // The tree's row of a folder, which the tree goes to; the song list then shows `listed`.
    x_input::point folder_row(const fs::path& native, const fs::path& listed) {
        send({"set", "ExplorerTree", "C_Explorer", "Goto", win(native)});
        const int k = std::atoi(get("ListView", "LV_Explorer", "Selected").c_str());
        EXPECT_EQ(ask("ExplorerTree", "C_Explorer", "Model", "FullPath." + std::to_string(k)), win(native));
        if (native != listed) send({"set", "ExplorerLister", "C_ExplorerLister", "Fill", win(listed)});
        return row_point("ExplorerTree", "C_Explorer", k, 52);
    }
    // Opens the context menu on the row and chooses its entry number `entry` with the keys.
    void choose(const x_input::point& row, int entry) {
        hands().click(row.x, row.y, 3);
        ASSERT_TRUE(wait_for_window("Menu").has_value()) << output();
        for (int i = 0; i <= entry; ++i) hands().key("Down");
        hands().key("Return");
        ASSERT_TRUE(eventually([&] { return !hands().window_area("Menu").has_value(); }, 5s));
    }
    // Types a name into the edit field that opened in place (it empties its "Relativ" once it
    // is open; the message channel answers an empty value as "$%$").
    void type_name(const std::string& text) {
        std::string relativ;
        ASSERT_TRUE(eventually([&] { return (relativ = get("TextEdit", "TE_TextEdit", "Relativ")) == "$%$"; }, 5s))
            << relativ;
        hands().type(text);
        hands().key("Return");
    }
    // Waits until the music folder holds exactly these items (besides the songs' bytes).
    ::testing::AssertionResult music_is(const std::map<std::string, std::string>& expected) {
        std::map<std::string, std::string> now;
        if (eventually([&] { return (now = list_tree(music)) == expected; }, 5s)) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "the music folder holds:";
        for (const auto& [name, what] : now) failure << " \"" << name << "\"";
        return failure;
    }

    fs::path music = user_folder() / "music";
};

// The song list's menu: Play, Add to playlist, Wave editor, Rename, Delete, New folder.
TEST_F(files, the_song_lists_menu_deletes_to_the_trash_renames_and_adds_to_the_playlist) {
    // A Linux name may hold a "\\": it is no separator.
    song(music / "back\\slash.wav", 5);
    open_explorer();
    auto expected = list_tree(music);
    // Send a path's item elsewhere in the expected listing.
    auto moved = [&](const std::string& from, const std::string& to) {
        expected[to] = expected.at(from);
        expected.erase(from);
    };

    choose(song_row(music / "Who?.wav"), 4);
    EXPECT_TRUE(eventually([&] { return fs::exists(trash() / "Who?.wav"); }, 5s)) << output();
    expected.erase("Who?.wav");
    EXPECT_TRUE(music_is(expected));

    // Renamed to a name that is taken once cleaned: the next free one, the twin untouched.
    send({"set", "TextEdit", "TE_TextEdit", "Relativ", "-"});
    choose(song_row(music / "a*b.wav"), 3);
    type_name("a/b");
    moved("a*b.wav", "a_b (2).wav");
    EXPECT_TRUE(music_is(expected)) << output();

    choose(song_row(music / "a_b.wav"), 1);
    EXPECT_TRUE(eventually([&] { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "FullPath.0") ==
                                        win(music / "a_b.wav"); }, 5s))
        << output();
    EXPECT_TRUE(music_is(expected));

    // Added as it is named, the song is there under that name.
    choose(song_row(music / "back\\slash.wav"), 1);
    const auto playlist = [&](const std::string& what) {
        return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", what + ".1");
    };
    EXPECT_TRUE(eventually([&] { return playlist("FullPath") == (music / "back\\slash.wav").string(); }, 5s))
        << playlist("FullPath") << output();
    EXPECT_EQ(playlist("File"), "back\\slash.wav");
    EXPECT_NE(playlist("Missing"), "true");  // the song is there
}

// The folder tree's menu on a folder: Add to playlist, Rename, Delete, New folder inside.
TEST_F(files, the_folder_trees_menu_makes_renames_and_deletes_folders) {
    open_explorer();
    auto expected = list_tree(music);

    send({"set", "TextEdit", "TE_TextEdit", "Relativ", "-"});
    choose(folder_row(music, music), 3);
    type_name("Demos");
    expected["Demos"] = "folder";
    EXPECT_TRUE(music_is(expected)) << output();

    send({"set", "TextEdit", "TE_TextEdit", "Relativ", "-"});
    choose(folder_row(music / "Live", music / "Live"), 1);
    type_name("Concerts");
    expected.erase("Live");
    expected["Concerts"] = "folder";
    EXPECT_TRUE(music_is(expected)) << output();

    choose(folder_row(music / "Demos", music / "Demos"), 2);
    EXPECT_TRUE(eventually([&] { return fs::exists(trash() / "Demos"); }, 5s)) << output();
    expected.erase("Demos");
    EXPECT_TRUE(music_is(expected)) << output();
}

// Ctrl+A in the name field selects the whole name, as in every text field: what is typed then
// replaces it.
TEST_F(files, ctrl_a_in_the_name_field_selects_the_whole_name) {
    open_explorer();
    auto expected = list_tree(music);
    send({"set", "TextEdit", "TE_TextEdit", "Relativ", "-"});
    choose(folder_row(music / "Live", music / "Live"), 1);
    ASSERT_TRUE(eventually([&] { return get("TextEdit", "TE_TextEdit", "Relativ") == "$%$"; }, 5s)) << output();
    // The name comes selected: End leaves the caret behind it, Ctrl+A selects it again.
    hands().key("End");
    hands().key("a", {"Control"});
    type_name("Concerts");
    expected.erase("Live");
    expected["Concerts"] = "folder";
    EXPECT_TRUE(music_is(expected)) << output();
}

// The wheel over the song list scrolls it, one row a notch, down and back up.
TEST_F(files, the_wheel_scrolls_the_song_list) {
    for (int k = 0; k < 20; ++k) song(music / ("Song " + std::to_string(k + 10) + ".wav"), k);
    open_explorer();
    auto top = [&] { return get("ListView", "LV_ExplorerLister", "Ystart"); };
    const auto over_list = centre_of("ListView", "LV_ExplorerLister");
    hands().wheel(over_list.x, over_list.y, -3);
    EXPECT_TRUE(eventually([&] { return top() == "3"; }, 5s)) << top();
    hands().wheel(over_list.x, over_list.y, 3);
    EXPECT_TRUE(eventually([&] { return top() == "0"; }, 5s)) << top();
}

// A song dragged from the list onto a folder of the tree is copied there.
TEST_F(files, a_song_dragged_onto_a_folder_is_copied_into_it) {
    open_explorer();
    auto expected = list_tree(music);
    const auto to = folder_row(music / "Live", music);
    ASSERT_TRUE(eventually([&] { return row_of("ExplorerLister", "C_ExplorerLister", music / "Who?.wav") >= 0; }, 5s));
    const auto from = song_row(music / "Who?.wav");
    hands().drag(from, to);
    expected["Live/Who?.wav"] = expected.at("Who?.wav");
    EXPECT_TRUE(music_is(expected)) << output();
}

// The file manager's side of XDND: it owns the selection with a uri-list, enters, moves over
// the playlist and drops; then it hands the list over when asked, until the drop is finished.
class file_manager {
public:
    explicit file_manager(const std::string& display) : x_(XOpenDisplay(display.c_str())) {}
    ~file_manager() {
        if (x_) XCloseDisplay(x_);
    }
    bool drop(int x, int y, const std::string& uri_list) {
        if (!x_) return false;
        const Window root = DefaultRootWindow(x_);
        // The window under the point that takes drops (XdndAware): inside the window
        // manager's frame, as a file manager looks for it.
        Window target = root, child = 0;
        int tx = 0, ty = 0;
        while (XTranslateCoordinates(x_, root, target, x, y, &tx, &ty, &child) && child) {
            target = child;
            if (drop_aware(target)) break;
        }
        if (target == root) return false;
        const Window source = XCreateSimpleWindow(x_, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom uris = atom("text/uri-list");
        XSetSelectionOwner(x_, atom("XdndSelection"), source, CurrentTime);
        message(target, "XdndEnter", source, 5L << 24, long(uris), 0, 0);
        message(target, "XdndPosition", source, 0, (long(x) << 16) | y, CurrentTime, long(atom("XdndActionCopy")));
        message(target, "XdndDrop", source, 0, CurrentTime, 0, 0);
        return eventually([&] { return serve(uris, uri_list); }, 5s);
    }

private:
    Atom atom(const char* name) { return XInternAtom(x_, name, False); }
    bool drop_aware(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(x_, w, atom("XdndAware"), 0, 1, False, AnyPropertyType, &type, &format, &count, &left, &data);
        if (data) XFree(data);
        return type != 0;
    }
    void message(Window to, const char* type, long l0, long l1, long l2, long l3, long l4) {
        XClientMessageEvent c{};
        c.type = ClientMessage;
        c.window = to;
        c.message_type = atom(type);
        c.format = 32;
        c.data.l[0] = l0, c.data.l[1] = l1, c.data.l[2] = l2, c.data.l[3] = l3, c.data.l[4] = l4;
        XSendEvent(x_, to, False, NoEventMask, reinterpret_cast<XEvent*>(&c));
        XFlush(x_);
    }
    // Answers the requests that came; true once the drop is finished.
    bool serve(Atom uris, const std::string& list) {
        while (XPending(x_)) {
            XEvent e;
            XNextEvent(x_, &e);
            if (e.type == SelectionRequest) {
                auto& r = e.xselectionrequest;
                XChangeProperty(x_, r.requestor, r.property, uris, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
                XSelectionEvent s{};
                s.type = SelectionNotify;
                s.requestor = r.requestor, s.selection = r.selection, s.target = r.target;
                s.property = r.property, s.time = r.time;
                XSendEvent(x_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&s));
                XFlush(x_);
            } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
                return true;
            }
        }
        return false;
    }

    Display* x_;
};

// Songs that come from a file manager: "Who?.wav" (escaped as the file manager sends it)
// and "a_b.wav" dropped on the playlist.
class dropping : public files {
protected:
    bool drop_two_songs() {
        file_manager manager(display_name());
        const auto over_playlist = centre_of("ListView", "LV_PlaylistFileLister");
        return manager.drop(over_playlist.x, over_playlist.y,
                            "file://" + (music / "Who%3F.wav").string() + "\r\nfile://" + (music / "a_b.wav").string() +
                                "\r\n");
    }
    std::string entry(int k) {
        return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "FullPath." + std::to_string(k));
    }
};

TEST_F(dropping, songs_dropped_from_a_file_manager_join_the_playlist_as_they_are_named) {
    ASSERT_TRUE(start()) << output();
    const auto expected = list_tree(music);
    ASSERT_TRUE(drop_two_songs()) << output();
    EXPECT_TRUE(eventually([&] { return entry(0) == win(music / "Who?.wav") && entry(1) == win(music / "a_b.wav"); },
                           5s))
        << output();
    EXPECT_EQ(list_tree(music), expected);
}

// The current playlist's menu (Play, Wave editor, Delete, New playlist): Delete takes the row
// out of the list and leaves the file where it is.
TEST_F(dropping, the_playlists_menu_removes_an_entry_and_never_the_file) {
    ASSERT_TRUE(start()) << output();
    const auto expected = list_tree(music);
    ASSERT_TRUE(drop_two_songs()) << output();
    ASSERT_TRUE(eventually([&] { return entry(1) == win(music / "a_b.wav"); }, 5s)) << output();
    choose(row_point("PlaylistFileLister", "C_PlaylistFileLister", 0, 44), 2);
    EXPECT_TRUE(eventually([&] { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count") == "1"; }, 5s))
        << output();
    EXPECT_EQ(entry(0), win(music / "a_b.wav"));
    EXPECT_EQ(list_tree(music), expected);
}

}  // namespace
}  // namespace orvix::test
