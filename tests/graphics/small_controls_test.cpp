// The small control classes: the "Cursor" control on a window of the headless window system,
// and the "Shell" control against a stand-in desktop opener and program on PATH.
#include "graphics/small_controls.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/graphics/graphics_fixture.h"
#include "tests/support/cursor_bytes.h"

namespace orvix::test {
namespace {

using platform::cursor_shape;

// A 3 x 2 hand: blue with a see-through corner, pointing at (1, 0); and a two-frame animation
// of a red and a green square.
std::uint32_t hand_pixel(int x, int y) { return x == 2 && y == 1 ? 0u : 0xFF2040C0u; }

// The 3 x 2 hand with its hotspot at (1, 0); only pixel (2, 1) is 0, so in row order the pointer
// test sees five blue pixels and then the see-through one.
std::string hand_file() { return cursor_file_bytes({{3, 2, 24, 1, 0, hand_pixel}}); }

std::string busy_file() {
    auto square = [](std::uint32_t colour) {
        return cursor_file_bytes({{2, 2, 32, 0, 0, [colour](int, int) { return colour; }}});
    };
    // Red then green; the pointer test expects the second frame with a 50 ms delay.
    return animation_bytes{{square(0xFFFF0000u), square(0xFF00FF00u)}, 0, 3}.file();
}

const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 120\n.Height = 80\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: Bitmap.BM_Back\n: Probe.P_Link\n)\n)\n)\n"
    "(Bitmap\n(BM_Back\n.File = green.bmp\n.Size = fixed\n.Width = 120\n.Height = 80\n)\n)\n"
    "(Probe\n(P_Link\n.X = 10\n.Y = 10\n.Width = 30\n.Height = 20\n.Cursor = CU_Hand\n(Events\n: MouseMove\n)\n)\n)\n"
    "(Cursor\n(CU_Hand\n.Window = W_Test\n.File = hand.cur\n)\n(CU_Animated\n.Window = W_Test\n.File = busy.ani\n)\n"
    "(CU_Picture\n.Window = W_Test\n.File = green.bmp\n)\n(CU_Missing\n.Window = W_Test\n.File = none.cur\n)\n"
    "(CU_Cut\n.Window = W_Test\n.File = cut.cur\n)\n)\n"
    "(Shell\n(SH_Open\n.X = 0\n)\n)\n";

class small_controls_test : public window_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        picture("green.bmp", 30, 20, 0x00C040);
        folder.write("hand.cur", hand_file());
        folder.write("busy.ani", busy_file());
        // cut.cur is only the first 40 bytes of a valid cursor file, which gives the "image 0 lies
        // past the end of the file" message.
        folder.write("cut.cur", hand_file().substr(0, 40));
        load(skin);
        manager().get_control("Window", "W_Test");
        // Opening the scene shows W_Test with BM_Back and P_Link, so the mouse tests have a window
        // and a control to move over.
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
    }
    // The error test captures stdout around this lookup and expects the file's load message, so
    // the message is printed while the control is fetched.
    Cursor& cursor(const std::string& name) { return *dynamic_cast<Cursor*>(manager().get_control("Cursor", name)); }
    platform::window_handle handle() { return window("W_Test")->native.handle; }
    // The window's class cursor, read by putting it straight back.
    platform::cursor_handle class_cursor() {
        // set_class_cursor returns the cursor it replaces; setting 0 and putting that value
        // straight back reads the class cursor and leaves it unchanged.
        const platform::cursor_handle now = platform::set_class_cursor(handle(), 0);
        platform::set_class_cursor(handle(), now);
        return now;
    }
};

TEST_F(small_controls_test, a_cursor_is_set_on_the_window_class_and_put_back) {
    const auto arrow = platform::load_cursor(cursor_shape::arrow);
    Cursor& c = cursor("CU_Hand");
    const auto hand = c.cursor;
    ASSERT_NE(hand, 0u);
    // Reset with nothing set returns false and leaves the arrow in place.
    EXPECT_FALSE(c.Reset("Reset", "true"));  // nothing set yet
    EXPECT_EQ(class_cursor(), arrow);
    EXPECT_TRUE(c.Set("Set", "true"));
    EXPECT_EQ(class_cursor(), hand);
    EXPECT_TRUE(c.Reset("Reset", "true"));
    EXPECT_EQ(class_cursor(), arrow);
    // The second "Set" remembers the first one's cursor; "Reset" puts that back.
    EXPECT_TRUE(cursor("CU_Animated").Set("Set", "true"));
    EXPECT_TRUE(c.Set("Set", "true"));
    EXPECT_TRUE(c.Reset("Reset", "true"));
    EXPECT_EQ(class_cursor(), cursor("CU_Animated").cursor);
    // A deleted cursor is gone from the window too, and a later "Reset" to it shows the arrow.
    EXPECT_TRUE(c.Set("Set", "true"));
    // Deleting a set cursor takes it off the window (the arrow comes back), and a later Set on it
    // fails.
    c.activate("Engine", "delete");
    EXPECT_FALSE(c.Set("Set", "true"));
    EXPECT_EQ(class_cursor(), arrow);
    // The remembered cursor is deleted too, so the Reset returns true but shows the arrow.
    cursor("CU_Animated").activate("Engine", "delete");
    EXPECT_TRUE(c.Reset("Reset", "true"));
    EXPECT_EQ(class_cursor(), arrow);
}

TEST_F(small_controls_test, a_file_that_is_no_cursor_loads_nothing_says_why_and_set_fails) {
    struct row {
        const char* control;
        const char* message;
    } rows[] = {
        {"CU_Picture", "cannot read cursor file green.bmp: not a cursor file"},
        {"CU_Missing", "cannot read cursor file none.cur: cannot open the file"},
        {"CU_Cut", "cannot read cursor file cut.cur: image 0 lies past the end of the file"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.control);
        testing::internal::CaptureStdout();
        // The failing load is expected to print its message during this fetch.
        Cursor& c = cursor(r.control);
        EXPECT_NE(testing::internal::GetCapturedStdout().find(r.message), std::string::npos);
        // With no cursor loaded, Set fails and the window keeps the arrow.
        EXPECT_FALSE(c.Set("Set", "true"));
        EXPECT_EQ(class_cursor(), platform::load_cursor(cursor_shape::arrow));
    }
}

TEST_F(small_controls_test, the_pointer_over_a_control_with_a_cursor_shows_its_pictures) {
    // Both moves fall inside P_Link, which spans x 10..40 and y 10..30.
    move(20, 20);
    move(22, 20);
    const auto& shown = platform::headless::shown_cursor_frames();
    // A still cursor shows one frame: width 3 and hotspot x 1 from hand_file.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].width, 3);
    EXPECT_EQ(shown[0].hotspot.x, 1);
    EXPECT_EQ(shown[0].pixels, (std::vector<std::uint32_t>{0xFF2040C0u, 0xFF2040C0u, 0xFF2040C0u,
                                                           0xFF2040C0u, 0xFF2040C0u, 0u}));
    // Outside P_Link, over the background, the arrow is shown and no frames are recorded.
    move(80, 60);
    move(82, 60);
    EXPECT_EQ(platform::headless::shown_cursor(), cursor_shape::arrow);
    EXPECT_TRUE(platform::headless::shown_cursor_frames().empty());
    // An animation shows every step with its delay.
    manager().set("Probe", "P_Link", "Cursor", "CU_Animated");
    move(20, 20);
    move(22, 20);
    const auto& animated = platform::headless::shown_cursor_frames();
    ASSERT_EQ(animated.size(), 2u);
    EXPECT_EQ(animated[0].pixels[0], 0xFFFF0000u);
    EXPECT_EQ(animated[1].pixels[0], 0xFF00FF00u);
    EXPECT_EQ(animated[1].delay_ms, 50u);
}

// --- Shell ----------------------------------------------------------------------------------

// PATH holds a stand-in opener for the test's lifetime; it writes its arguments, one a line,
// to "opened.txt". The program "tool" writes its arguments and working folder to "ran.txt".
class shell_test : public small_controls_test {
protected:
    void SetUp() override {
        small_controls_test::SetUp();
        const char* path = std::getenv("PATH");
        // A missing PATH is saved as the empty string, which TearDown then writes back.
        old_path = path ? path : "";
        const std::string base = folder.path().string();
        script("bin/xdg-open", base + "/opened.txt", false);
        script("tool", base + "/ran.txt", true);
        setenv("PATH", (base + "/bin").c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", old_path.c_str(), 1);
        small_controls_test::TearDown();
    }
    void script(const std::string& name, const std::string& log, bool with_folder) {
        // Each script writes to "<log>.part" and then moves it to "<log>", so wait_for never reads
        // a half-written file.
        const auto file = folder.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + log +
                                                 ".part\n" + (with_folder ? "pwd >> " + log + ".part\n" : "") +
                                                 "/bin/mv " + log + ".part " + log + "\n");
        // owner_all makes the script executable for the owner.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    // The lines a started process wrote, waiting up to five seconds for it.
    std::string wait_for(const std::string& log) {
        const auto file = folder.path() / log;
        // Up to 500 checks 10 ms apart, which is the five seconds.
        for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string text = read_file(file);
        // The log is removed so the next row waits for its own fresh file.
        std::filesystem::remove(file);
        return text;
    }
    Shell& shell() { return *dynamic_cast<Shell*>(manager().get_control("Shell", "SH_Open")); }

    std::string old_path;
};

TEST_F(shell_test, documents_and_addresses_go_to_the_desktop_and_programs_run) {
    const std::string base = folder.path().string();
    // A base of "/tmp/x" becomes "C:\tmp\x"; the fourth row expects such a Windows path to come
    // back as base + "/lang/readme.txt".
    std::string windows_base = "C:" + base;
    for (char& c : windows_base)
        if (c == '/') c = '\\';
    struct row {
        const char* action;
        std::string value;
        const char* log;
        std::string expected;
    };
    // An address goes to the opener unchanged, shell characters included; relative names, "-x.txt"
    // among them, reach it as full paths under base. Execute takes verb, file, parameters and
    // folder: the parameters are split into words, ";rm" arrives as a plain word, and the folder
    // "sub" becomes the working folder, while an empty folder gives base.
    const row rows[] = {
        {"Open", "http://example.org/a?b=1&c=$(x)", "opened.txt", "http://example.org/a?b=1&c=$(x)\n"},
        {"Open", "readme.txt", "opened.txt", base + "/readme.txt\n"},
        {"Open", "-x.txt", "opened.txt", base + "/-x.txt\n"},
        {"Open", windows_base + "\\lang\\readme.txt", "opened.txt", base + "/lang/readme.txt\n"},
        {"Execute", "open,readme.txt,,,", "opened.txt", base + "/readme.txt\n"},
        {"Execute", "open,tool.exe,one \"two three\" ;rm,sub,", "ran.txt", "one\ntwo three\n;rm\n" + base + "/sub\n"},
        {"Execute", "open,tool.exe,,,", "ran.txt", base + "\n"},
        // Only "name.exe" names a program: an executable document is opened, not run.
        {"Open", "tool", "opened.txt", base + "/tool\n"},
    };
    // "sub" has to exist before it can be the working folder of the tool row.
    std::filesystem::create_directory(folder.path() / "sub");
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        if (std::string(r.action) == "Open") EXPECT_TRUE(shell().Open("Open", r.value));
        else EXPECT_TRUE(shell().Execute("Execute", r.value));
        EXPECT_EQ(wait_for(r.log), r.expected);
    }
}

TEST_F(shell_test, what_cannot_be_started_is_said_and_still_succeeds) {
    struct row {
        const char* value;
        bool opener;
    };
    // The Z: path is tried with the opener on PATH, and readme.txt with PATH pointing nowhere;
    // both print "cannot open <value>" while Open still returns true.
    for (const row& r : {row{"Z:\\unknown\\drive.txt", true}, row{"readme.txt", false}}) {
        SCOPED_TRACE(r.value);
        // Because this row comes last, its PATH change affects no other row, and TearDown restores
        // the saved PATH.
        if (!r.opener) setenv("PATH", "/nonexistent", 1);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(shell().Open("Open", r.value));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("cannot open ") + r.value + "\n");
    }
}

TEST(shell_words, parameters_split_at_blanks_outside_quotes) {
    struct row {
        const char* text;
        std::vector<std::string> words;
    };
    // Quotes group blanks into one word and are dropped, text next to a quote joins the same word,
    // "" gives an empty word, and an unclosed quote runs to the end of the text.
    const row rows[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"pre\"fix mid\"post", {"prefix midpost"}},
        {"\"\" empty", {"", "empty"}},
        {"unclosed \"quote here", {"unclosed", "quote here"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(split_parameters(r.text), r.words);
    }
}

TEST(shell_words, an_address_has_a_scheme_of_two_letters_or_more) {
    struct row {
        const char* text;
        bool address;
    };
    // A scheme may contain '+', as in "svn+ssh"; "C:" with one letter reads as a drive, and "-x:y"
    // and "my file:x" have characters before the ':' that keep them from being addresses.
    const row rows[] = {
        {"http://example.org", true}, {"mailto:ann@example.org", true}, {"svn+ssh://host/x", true},
        {"C:\\music\\a.mp3", false},  {"readme.txt", false},            {"-x:y", false},
        {"my file:x", false},         {"", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(is_address(r.text), r.address);
    }
}

}  // namespace
}  // namespace orvix::test
