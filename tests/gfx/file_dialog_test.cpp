/*
 * Drives the drawn file dialog through the headless platform: each test queues keys, clicks, wheel
 * turns and posted messages from the hook, then checks the path answered or its absence. The
 * fixture fills a temporary folder and resets the headless display, drives, message boxes and
 * hooks around every test, since all of them outlive a single test. Answers to message boxes are
 * queued before a run, and the boxes shown are taken afterwards. Further tests cover the filter
 * patterns alone, words taken from the program's texts, drawing and modality, and installation in
 * headless mode.
 */
#include "gfx/file_dialog_window.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "gfx/box_words.h"
#include "gfx/file_dialog_browser.h"
#include "platform/headless.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "platform/window.h"
#include "tests/support/temp_folder.h"

namespace orvix {
namespace {

namespace hl = platform::headless;
namespace vk = platform::vk;
using platform::dialog_kind;
using platform::dialog_request;

// A key types one code point: a letter beyond ASCII is one key, as on a national keyboard.
void type_text(const std::string& text) {
    // ASCII letters and digits are sent with their upper-case character as the key code; anything
    // else, including every code point past 0x7F, goes with the key code 0xBE, and the code point
    // itself is passed as the typed character.
    for (const char32_t c : platform::decode_text(text)) {
        const bool alnum = c < 0x80 && std::isalnum(static_cast<int>(c));
        hl::type_key(alnum ? std::toupper(static_cast<int>(c)) : 0xBE, static_cast<int>(c));
    }
}

void keys(std::initializer_list<int> list) {
    for (int k : list) hl::type_key(k);
}

void click_at(platform::point p) { hl::click(p.x, p.y); }
void double_click_at(platform::point p) {
    hl::click(p.x, p.y);
    hl::click(p.x, p.y);
}

// A temporary folder holding sub\c.mp3, a.mp3, b.txt and a hidden file.
class DrawnFileDialog : public testing::Test {
protected:
    void SetUp() override {
        // Resets the headless display and the drives first, so no window or drive from an earlier
        // test remains; the boxes taken at the end clear any still queued.
        hl::reset();
        platform::reset_drives();
        files.write("sub/c.mp3", "c");
        files.write("a.mp3", "a");
        files.write("b.txt", "b");
        files.write(".hidden.mp3", "h");
        // root is the folder in the form the dialog answers with, so expected paths are root plus
        // backslash-separated names.
        root = platform::from_native(files.path().string());
        platform::take_shown_message_boxes();
    }
    void TearDown() override {
        // Both hooks would outlive the test unless cleared here, and the one set by run refers to
        // locals of a call that has ended.
        drawn_dialog_shown_hook() = nullptr;
        box_word_source() = nullptr;
        platform::take_shown_message_boxes();
        platform::reset_drives();
        hl::reset();
    }

    dialog_request request(dialog_kind kind, const std::string& folder) const {
        dialog_request r;
        r.kind = kind;
        r.initial_folder = folder;
        // Open requires an existing file and save asks before replacing; the Text pattern is upper
        // case so that matching has to ignore case.
        r.must_exist = kind == dialog_kind::open_file;
        r.ask_overwrite = kind == dialog_kind::save_file;
        r.filters = {{"MP3", "*.mp3"}, {"Text", "*.TXT"}, {"All", "*.*"}};
        return r;
    }

    // Shows the dialog; `drive` queues the user's input once it is on screen.
    std::optional<std::string> run(const dialog_request& r, std::function<void(platform::window_handle)> drive) {
        platform::window_handle shown = 0;
        // The hook captures shown and drive by reference, so it is valid only during this call;
        // TearDown clears it.
        drawn_dialog_shown_hook() = [&](platform::window_handle d) {
            shown = d;
            drive(d);
        };
        auto answer = show_drawn_file_dialog(r);
        // The dialog must have appeared, and its window must be gone once show_drawn_file_dialog
        // returns.
        EXPECT_NE(shown, 0u);
        EXPECT_FALSE(platform::is_window(shown));
        return answer;
    }

    test::temp_folder files;
    std::string root;
};

TEST(FileFilter, WildcardsWithoutRegardToCase) {
    struct row {
        const char* name;
        const char* patterns;
        bool want;
    } rows[] = {
        {"a.mp3", "*.mp3", true},      {"A.MP3", "*.mp3", true},        {"a.mp3x", "*.mp3", false},
        {"a.wav", "*.mp3;*.wav", true}, {"a.wav", "*.mp3; *.wav", true}, {"README", "*.*", true},
        {"t01.cda", "t??.cda", true},  {"t1.cda", "t??.cda", false},    {"a.b.mp3", "*.*.mp3", true},
        {"mp3", "*.mp3", false},       {"x", "", false},                {"a.mp3", "*", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << " ~ " << r.patterns);
        EXPECT_EQ(matches_filter(r.name, r.patterns), r.want);
    }
}

TEST_F(DrawnFileDialog, DoubleClickOpensAFolderAndEnterAcceptsAFile) {
    const auto answer = run(request(dialog_kind::open_file, root), [](platform::window_handle d) {
        double_click_at(drawn_dialog_row_point(d, 1));  // "..", "sub", "a.mp3"
        keys({vk::down, vk::down, vk::return_key});      // "..", "c.mp3"
    });
    EXPECT_EQ(answer, root + "\\sub\\c.mp3");
}

TEST_F(DrawnFileDialog, FilterDecidesTheFilesShown) {
    struct row {
        int filter_clicks;
        const char* last_row;  // End then Enter accepts the last file listed
    } rows[] = {{0, "a.mp3"}, {1, "b.txt"}, {2, "b.txt"}, {3, "a.mp3"}};
    // The filter button cycles MP3, Text, All and back to MP3: the last row is a.mp3 under MP3
    // (c.mp3 stays inside sub), b.txt under Text, and b.txt again under All since it sorts after
    // a.mp3.
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.filter_clicks << " filter clicks");
        const auto answer = run(request(dialog_kind::open_file, root), [&](platform::window_handle d) {
            for (int i = 0; i < r.filter_clicks; ++i) click_at(drawn_dialog_part_point(d, dialog_part::filter));
            keys({vk::end, vk::return_key});
        });
        EXPECT_EQ(answer, root + "\\" + r.last_row);
    }
    // The hidden file is not listed either (it would sort before a.mp3).
    const auto answer = run(request(dialog_kind::open_file, root), [](platform::window_handle) {
        // Home selects "..", then two rows down pass "sub" and land on a.mp3.
        keys({vk::home, vk::down, vk::down, vk::return_key});
    });
    EXPECT_EQ(answer, root + "\\a.mp3");
}

TEST_F(DrawnFileDialog, SaveTakesATypedName) {
    struct row {
        const char* default_name;
        std::function<void()> input;
        std::string want;
    } rows[] = {
        {"song.wav", [] { keys({vk::return_key}); }, "\\song.wav"},
        {"song.wav", [] { type_text("new.wav"); keys({vk::return_key}); }, "\\new.wav"},
        {"song.wav", [] { keys({vk::back}); type_text("ab.wav"); keys({vk::back, vk::back}); type_text("v3");
                          // The first Backspace removes the whole default name, as the answer
                          // shows; the next two take "av" from ab.wav, leaving ab.w before v3 is
                          // typed.
                          keys({vk::return_key}); }, "\\ab.wv3"},
        {"", [] { type_text("sub"); keys({vk::return_key}); type_text("x.wav"); keys({vk::return_key}); },
         "\\sub\\x.wav"},
        {"", [] { type_text("sub/../y.wav"); keys({vk::return_key}); }, "\\y.wav"},
        // Backspace takes a whole UTF-8 character.
        {"", [] { type_text("\xC3\x9Cx"); keys({vk::back, vk::back}); type_text("z.wav"); keys({vk::return_key}); },
         "\\z.wav"},
    };
    // In row four, Return on the typed folder name opens sub instead of accepting; in row five,
    // sub/../y.wav resolves back to the starting folder.
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "default '" << r.default_name << "' -> " << r.want);
        auto req = request(dialog_kind::save_file, root);
        req.file_name = r.default_name;
        const auto answer = run(req, [&](platform::window_handle) { r.input(); });
        EXPECT_EQ(answer, root + r.want);
    }
}

TEST_F(DrawnFileDialog, CancelledByEscapeCancelOrClosing) {
    const std::function<void(platform::window_handle)> ways[] = {
        [](platform::window_handle) { keys({vk::escape}); },
        [](platform::window_handle d) { click_at(drawn_dialog_part_point(d, dialog_part::cancel)); },
        [](platform::window_handle d) { platform::post_message(d, platform::msg::close, 0, 0); },
    };
    // Escape, the Cancel part and a close message each end the dialog with no answer.
    for (const auto& way : ways) {
        EXPECT_EQ(run(request(dialog_kind::save_file, root), way), std::nullopt);
    }
}

TEST_F(DrawnFileDialog, AsksBeforeReplacingAndRefusesMissingFiles) {
    struct row {
        dialog_kind kind;
        const char* typed;
        std::optional<platform::box_answer> box;  // the answer of the question, if one is asked
        std::optional<std::string> want;
        const char* box_says;
        const char* default_extension = "";  // save: added to a name without one
    } rows[] = {
        {dialog_kind::save_file, "a.mp3", platform::box_answer::no, std::nullopt, "already exists"},
        {dialog_kind::save_file, "a.mp3", platform::box_answer::yes, "\\a.mp3", "already exists"},
        {dialog_kind::save_file, "nowhere\\a.mp3", std::nullopt, std::nullopt, "folder does not exist"},
        // "?" is legal in a Linux name: no question, the name as typed.
        {dialog_kind::save_file, "Who?.mp3", std::nullopt, "\\Who?.mp3", nullptr},
        {dialog_kind::open_file, "missing.mp3", std::nullopt, std::nullopt, "File not found"},
        // The name typed without its extension is the existing file all the same.
        {dialog_kind::save_file, "a", platform::box_answer::no, std::nullopt, "a.mp3 already exists", "mp3"},
        {dialog_kind::save_file, "a", platform::box_answer::yes, "\\a.mp3", "already exists", "mp3"},
        {dialog_kind::save_file, "fresh", std::nullopt, "\\fresh.mp3", nullptr, "mp3"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        // An answer is queued only for rows whose name triggers the replace question, and that box
        // consumes it.
        if (r.box) platform::push_message_box_answer(*r.box);
        auto req = request(r.kind, root);
        // With the default extension mp3, a typed "a" is checked as a.mp3, which exists, and
        // "fresh" comes back as fresh.mp3 without a question.
        req.default_extension = r.default_extension;
        const auto answer = run(req, [&](platform::window_handle) {
            type_text(r.typed);
            keys({vk::return_key, vk::escape});  // Escape ends a dialog that stayed open
        });
        // A row without want expects no answer: the refused name left the dialog open until
        // Escape.
        EXPECT_EQ(answer, r.want ? std::optional<std::string>(root + *r.want) : std::nullopt);
        const auto boxes = platform::take_shown_message_boxes();
        // A row with box_says shows exactly one box and any other row none: the missing folder,
        // the missing file and the replace question each show one.
        ASSERT_EQ(boxes.size(), r.box_says ? 1u : 0u);
        if (r.box_says) {
            EXPECT_NE(boxes[0].text.find(r.box_says), std::string::npos) << boxes[0].text;
        }
    }
}

// The program's texts give the dialog its words: its question, its caption and its hints come
// in the interface's language, the path in its place.
TEST_F(DrawnFileDialog, TellsItsHintsInTheWordsOfTheProgramsTexts) {
    // Keys not listed here give an empty string; the open row still expects the caption Open, and
    // each %s is filled with the typed name.
    box_word_source() = [](const std::string& key) -> std::string {
        if (key == "DialogSaveAs") return "Speichern unter";
        if (key == "DialogConfirm") return "%s: bestätigen";
        if (key == "DialogReplace") return "%s ist schon vorhanden. Ersetzen?";
        if (key == "DialogNotFound") return "%s: Datei nicht gefunden.";
        return "";
    };
    const struct {
        dialog_kind kind;
        const char* typed;
        const char* caption;
        const char* text;
    } rows[] = {
        {dialog_kind::save_file, "a.mp3", "Speichern unter: bestätigen", "a.mp3 ist schon vorhanden. Ersetzen?"},
        {dialog_kind::open_file, "missing.mp3", "Open", "missing.mp3: Datei nicht gefunden."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        // The question is answered "No"; the hint's box has OK alone.
        if (r.kind == dialog_kind::save_file) platform::push_message_box_answer(platform::box_answer::no);
        run(request(r.kind, root), [&](platform::window_handle) {
            type_text(r.typed);
            keys({vk::return_key, vk::escape});
        });
        const auto boxes = platform::take_shown_message_boxes();
        // Per row only the replace question (save) or the not-found hint (open) appears.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, r.caption);
        EXPECT_NE(boxes[0].text.find(r.text), std::string::npos) << boxes[0].text;
    }
}

TEST_F(DrawnFileDialog, FolderDialogGoesUpToTheDrives) {
    // Drive D: is a removable drive mapped onto the temporary folder, so D:\sub is the fixture's
    // sub folder.
    ASSERT_TRUE(platform::set_drive({"D:", platform::drive_kind::removable, files.path().string(), "STICK"}));
    auto req = request(dialog_kind::folder, "D:\\sub");
    // Up selects the folder we came from; OK takes the selected folder, or the current one.
    EXPECT_EQ(run(req, [](platform::window_handle d) { keys({vk::home, vk::return_key});
                                                      click_at(drawn_dialog_part_point(d, dialog_part::ok)); }),
              "D:\\sub");
    EXPECT_EQ(run(req, [](platform::window_handle d) { keys({vk::home, vk::return_key, vk::home, vk::return_key});
                                                      click_at(drawn_dialog_part_point(d, dialog_part::ok)); }),
              "D:\\");
    // Return alone answers the starting folder D:\sub.
    EXPECT_EQ(run(req, [](platform::window_handle) { keys({vk::return_key}); }), "D:\\sub");
}

TEST_F(DrawnFileDialog, WheelAndPageKeysScroll) {
    test::temp_folder many;
    for (int i = 0; i < 40; ++i) many.write("f" + std::to_string(100 + i) + ".mp3", "");
    const std::string folder = platform::from_native(many.path().string());
    // Rows: "..", f100 .. f139. One notch down scrolls three rows.
    auto answer = run(request(dialog_kind::open_file, folder), [](platform::window_handle d) {
        // Rows are "..", then f100 to f139, so index i shows f(99 + i); after one notch scrolls
        // three rows, the top row point shows index 3, f102.
        const auto p = drawn_dialog_row_point(d, 0);
        hl::move_mouse(p.x, p.y);
        hl::turn_wheel(-120);
        click_at(p);
        keys({vk::return_key});
    });
    EXPECT_EQ(answer, folder + "\\f102.mp3");
    answer = run(request(dialog_kind::open_file, folder), [](platform::window_handle) {
        // Home is index 0, two pages of 15 reach index 30, and Up reaches 29, which is f128.
        keys({vk::home, vk::next, vk::next, vk::up, vk::return_key});
    });
    EXPECT_EQ(answer, folder + "\\f128.mp3");  // two pages of 15 rows on, one up
}

TEST_F(DrawnFileDialog, ModalYetServingTheProgramAndDrawn) {
    // Static so the window procedure lambda can reach them without capturing; they are reset each
    // run, while the class is registered only once per process.
    static int other_clicks = 0, other_posts = 0;
    other_clicks = other_posts = 0;
    static const bool registered = [] {
        platform::window_class cls;
        cls.name = "dialog test other";
        cls.procedure = [](platform::window_handle w, unsigned id, platform::wparam wp, platform::lparam lp) {
            other_clicks += id == platform::msg::left_down;
            other_posts += id == platform::msg::user;
            return platform::default_window_proc(w, id, wp, lp);
        };
        return platform::register_class(cls);
    }();
    ASSERT_TRUE(registered);
    // A visible 100 x 100 popup at the origin stands for the program's window and owns the dialog.
    const auto other = platform::create_window(0, "dialog test other", "main", platform::ws::popup | platform::ws::visible,
                                               0, 0, 100, 100, 0);
    auto req = request(dialog_kind::open_file, root);
    req.owner = other;
    const auto answer = run(req, [&](platform::window_handle) {
        hl::click(5, 5);  // the program's window, outside the dialog
        platform::post_message(other, platform::msg::user, 0, 0);
        keys({vk::escape});
    });
    // While the dialog runs, the click on the owner is withheld but the message posted to it is
    // still delivered, and the owner survives.
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(other_clicks, 0);
    EXPECT_EQ(other_posts, 1);
    EXPECT_TRUE(platform::is_window(other));
    // What the user sees: the caption strip, and the clicked row selected.
    hl::pixels shown;
    platform::point row;
    EXPECT_EQ(run(req, [&](platform::window_handle d) {
                  click_at(drawn_dialog_row_point(d, 2));
                  // Pending work runs before the window is read, so its pixels show the click's
                  // selection.
                  hl::run_pending();
                  shown = hl::read_window(d);
                  platform::rect r;
                  platform::get_window_rect(d, r);
                  row = drawn_dialog_row_point(d, 2);
                  // Converts the row's screen point to window coordinates, at x 12 and 5 pixels
                  // above the row point.
                  row = {12, row.y - r.top - 5};
                  keys({vk::return_key});
              }),
              root + "\\a.mp3");
    // The width and the two colours are checked as given; (280, 2) lies in the caption strip.
    ASSERT_EQ(shown.width, 560);
    EXPECT_EQ(shown.pixel(shown.width / 2, 2), 0x284678u);
    EXPECT_EQ(shown.pixel(row.x, row.y), 0x3399FFu);
}

TEST_F(DrawnFileDialog, InstalledOnlyOutsideHeadlessMode) {
    // Under the headless display the platform's own dialog stays in use: the queued answer comes
    // back and one dialog is recorded.
    install_drawn_file_dialogs();
    platform::take_shown_dialogs();
    platform::push_dialog_answer({std::string("C:\\x.mp3"), nullptr});
    EXPECT_EQ(platform::show_dialog(request(dialog_kind::open_file, root)), "C:\\x.mp3");  // ORVIX_DISPLAY=headless
    EXPECT_EQ(platform::take_shown_dialogs().size(), 1u);
    // The drawer is reset so that later tests see the platform dialogs.
    platform::set_dialog_drawer(nullptr);
}

}  // namespace
}  // namespace orvix
