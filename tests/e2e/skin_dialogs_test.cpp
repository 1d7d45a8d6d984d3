// The main window's dialogs and settings as a user reaches them with the pointer and keys:
// the options window and each option's effect, the language for the next start, the about
// window, the help page, the message boxes and the pause and stop keys.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The check box of a switch that is on: its tick's colour.
constexpr unsigned ticked = 0x28783C;

class dialogs : public desktop {
protected:
    std::string option(const std::string& name) { return get("Script", "PY_Options", "Option.Toggle." + name); }
    ::testing::AssertionResult is_now(const std::function<std::string()>& read, const std::string& value) {
        std::string now;
        if (eventually([&] { return (now = read()) == value; }, 5s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << now << "\", not \"" << value << "\"";
    }
    std::string status(const std::string& scene) {
        const std::string answer = send({"get", "Szene", scene, "Status"});
        for (const char* word : {"open", "show", "hide", "closed"})
            if (answer.find(std::string("\n") + word + "\n") != std::string::npos) return word;
        return answer;
    }
    // The options window, opened by its button in the title strip.
    bool open_options() {
        click_on("Bitmap", "BM_OpenOptions");
        return eventually([&] { return status("S_Options") == "open" || status("S_Options") == "show"; }, 5s);
    }
    // A switch's tick box at its left, its label beside it.
    void click_switch(const std::string& name) {
        const auto p = point_in("Button", name, 40, 10);
        hands().click(p.x, p.y);
    }
    unsigned tick_pixel(const std::string& name) {
        const auto p = point_in("Button", name, 10, 10);
        return hands().pixel(p.x, p.y);
    }
    // A song of seconds of silence under the user's folder; its native path.
    std::string song(const std::string& name, int seconds) {
        const fs::path native = user_folder() / "songs" / name;
        fs::create_directories(native.parent_path());
        std::ofstream(native, std::ios::binary) << wave_bytes(1, 2, 44100, 16, std::string(176400 * seconds, '\0'));
        return native.string();
    }
};

// Switches of the options window: the option and its button.
struct switch_case {
    const char* name;
    const char* button;
};
const switch_case switches[] = {
    {"QuickTips", "B_OptQuickTips"}, {"AlwaysOnTop", "B_OptAlwaysOnTop"}, {"Animations", "B_OptAnimations"},
    {"LinkMP3", "B_OptLinkMP3"},
};

TEST_F(dialogs, each_option_switch_turns_its_option_over_takes_effect_and_is_kept) {
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_options()) << output();
    hands().state_requests();
    for (const auto& s : switches) {
        SCOPED_TRACE(s.name);
        const bool was_on = option(s.name) == "true";
        EXPECT_EQ(tick_pixel(s.button) == ticked, was_on);
        click_switch(s.button);
        EXPECT_TRUE(is_now([&] { return option(s.name); }, was_on ? "false" : "true")) << output();
        EXPECT_TRUE(eventually([&] { return (tick_pixel(s.button) == ticked) != was_on; }, 5s));
    }
    // Always on top: the window manager is asked to keep the main window above the others.
    bool above = false;
    for (const auto& r : hands().state_requests())
        above = above || (r.title == main_title && r.state == "_NET_WM_STATE_ABOVE" && r.add);
    EXPECT_TRUE(above);
    // MP3 songs: the desktop learns that ORVIX opens them.
    const fs::path entry = user_folder() / "data" / "applications" / "orvix.desktop";
    ASSERT_TRUE(eventually([&] { return fs::exists(entry); }, 5s));
    EXPECT_NE(read_file(entry).find("audio/mpeg"), std::string::npos) << read_file(entry);

    click_on("Button", "B_Close");
    ASSERT_EQ(wait_for_end(), 0) << output();

    // The next start keeps them: the main window comes up above the others, the window
    // shows the switches as they were left.
    ASSERT_TRUE(start()) << output();
    const auto states = hands().window_states(main_title);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
    ASSERT_TRUE(open_options()) << output();
    for (const auto& s : switches) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(eventually([&] { return tick_pixel(s.button) == ticked; }, 5s) ==
                    (option(s.name) == "true"));
    }
    EXPECT_EQ(option("QuickTips"), "false");
    EXPECT_EQ(option("AlwaysOnTop"), "true");
}

// Buttons of the main window and of a tool window, with their tips.
struct tip_case {
    const char* where;
    const char* typ;
    const char* name;
    const char* text;
};
const tip_case tips[] = {
    {"main", "Button", "B_Play", "Play the chosen song"},
    {"main", "Button", "B_Close", "Close ORVIX"},
    {"tools", "Bitmap", "BM_OpenEqualizer", "Shape the sound"},
};

TEST_F(dialogs, a_resting_pointer_shows_the_tip_of_the_button_under_it_until_a_key_or_a_click) {
    ASSERT_TRUE(start()) << output();
    const auto tip_text = [&] { return get("TextOutput", "TO_QuickTip", "Text"); };
    for (const auto& c : tips) {
        SCOPED_TRACE(c.text);
        if (std::string(c.where) == "tools") {
            click_on("Bitmap", "BM_OpenTools");
            ASSERT_TRUE(eventually([&] { return status("S_Tools") == "open"; }, 5s)) << output();
        }
        const auto p = centre_of(c.typ, c.name);
        hands().move(p.x - 2, p.y);
        hands().move(p.x, p.y);
        // After the delay a small bordered window just above the pointer, on its pale backdrop.
        std::optional<x_input::area> tip;
        ASSERT_TRUE(eventually([&] { return (tip = hands().window_area("QuickTip")).has_value(); }, 5s)) << output();
        EXPECT_EQ(tip_text(), c.text);
        EXPECT_EQ(tip->x, p.x + 3);
        EXPECT_EQ(tip->y + tip->height, p.y - 1);
        EXPECT_GT(tip->width, 40);
        EXPECT_LT(tip->height, 40);
        EXPECT_TRUE(eventually([&] { return hands().pixel(tip->x + 3, tip->y + tip->height / 2) == 0xFAF0C8; }, 5s))
            << std::hex << hands().pixel(tip->x + 3, tip->y + tip->height / 2);
        // A key closes it; resting on, the pointer gets it back, and a click or a key closes it again.
        hands().key("Shift_L");
        EXPECT_TRUE(eventually([&] { return !hands().window_area("QuickTip"); }, 5s)) << output();
        hands().move(p.x + 1, p.y);
        ASSERT_TRUE(eventually([&] { return hands().window_area("QuickTip").has_value(); }, 5s)) << output();
        // (A click on "Close" would end the program, one on the menu would open a tool.)
        if (std::string(c.text) == "Play the chosen song") hands().click(p.x + 1, p.y);
        else hands().key("Escape");
        EXPECT_TRUE(eventually([&] { return !hands().window_area("QuickTip"); }, 5s)) << output();
    }

    // With the option off no tip comes.
    ASSERT_TRUE(open_options()) << output();
    click_switch("B_OptQuickTips");
    ASSERT_TRUE(is_now([&] { return option("QuickTips"); }, "false"));
    const auto p = centre_of("Bitmap", "BM_OpenExplorer");  // it has a tip
    hands().move(p.x, p.y);
    std::this_thread::sleep_for(2500ms);
    EXPECT_FALSE(hands().window_area("QuickTip"));
}

TEST_F(dialogs, the_language_chosen_in_the_options_is_the_next_starts) {
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_options()) << output();
    EXPECT_TRUE(is_now([&] { return get("Bitmap", "BM_LANGUAGE_BUTTON_P", "Text.Label"); }, "English"));
    click_on("Bitmap", "BM_LanguageNext");
    EXPECT_TRUE(is_now([&] { return get("Bitmap", "BM_LANGUAGE_BUTTON_P", "Text.Label"); }, "Deutsch"));
    EXPECT_TRUE(is_now([&] { return get("Script", "PY_Options", "Option.Language"); }, "de"));
    click_on("Button", "B_Close");
    ASSERT_EQ(wait_for_end(), 0) << output();

    ASSERT_TRUE(start()) << output();
    EXPECT_EQ(get("Bitmap", "BM_OpenOptions", "Text.Label"), "Optionen");
}

TEST_F(dialogs, the_about_window_is_painted_and_closes_on_a_key_or_a_click) {
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_options()) << output();
    const std::function<void(const x_input::area&)> dismiss[] = {
        [&](const x_input::area&) { hands().key("Escape"); },
        [&](const x_input::area& a) { hands().click(a.x + a.width / 2, a.y + a.height / 2); },
    };
    for (const auto& close : dismiss) {
        SCOPED_TRACE(&close == &dismiss[0] ? "a key" : "a click");
        click_on("Bitmap", "BM_About");
        const auto about = wait_for_window("Dravena");
        ASSERT_TRUE(about) << output();
        // Its light border, not a black box.
        EXPECT_TRUE(eventually([&] { return hands().pixel(about->x, about->y) == 0x5A8CDC; }, 5s))
            << std::hex << hands().pixel(about->x, about->y);
        close(*about);
        EXPECT_TRUE(eventually([&] { return !hands().window_area("Dravena"); }, 5s)) << output();
    }
    // The player answers again.
    EXPECT_EQ(status("S_Options"), "open");
}

TEST_F(dialogs, a_message_box_has_its_title_and_takes_a_click_on_its_button) {
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_options()) << output();
    click_on("Bitmap", "BM_ArchivSize");
    ASSERT_TRUE(wait_for_window("ORVIX")) << output();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_EQ(status("S_Options"), "open");
}

// The drawn boxes and file dialogs have no frame of the window manager's: a drag on their
// drawn title moves them, the display shows them at their new place, and they answer there.
TEST_F(dialogs, a_drag_on_its_drawn_title_moves_a_message_box_or_a_file_dialog) {
    ASSERT_TRUE(start()) << output();
    // Drags the window of this title by its title strip; the window at its new place.
    const auto drag_title = [&](const std::string& title, int dx, int dy) -> std::optional<x_input::area> {
        const auto before = wait_for_window(title);
        if (!before) return std::nullopt;
        hands().drag({before->x + 60, before->y + 12}, {before->x + 60 + dx, before->y + 12 + dy});
        std::optional<x_input::area> now;
        const bool moved = eventually(
            [&] {
                now = hands().window_area(title);
                return now && now->window == before->window && now->x == before->x + dx && now->y == before->y + dy;
            },
            5s);
        EXPECT_TRUE(moved) << title << " from " << before->x << "," << before->y << " by " << dx << "," << dy
                           << " is at " << (now ? now->x : -1) << "," << (now ? now->y : -1) << "\n"
                           << hands().describe_windows();
        // Its title strip is drawn there.
        constexpr unsigned strip = 0x284678;
        EXPECT_TRUE(moved && eventually([&] { return hands().pixel(now->x + 4, now->y + 2) == strip; }, 5s))
            << std::hex << (now ? hands().pixel(now->x + 4, now->y + 2) : 0u);
        return moved ? now : std::nullopt;
    };

    // The Open dialog, taken by its title and moved; then its Cancel, where it is now.
    click_on("Button", "B_OpenList");
    const auto dialog = drag_title("Open", 140, -90);
    ASSERT_TRUE(dialog) << output();
    hands().click(dialog->x + 560 - 10 - 45, dialog->y + 420 - 10 - 12);
    EXPECT_TRUE(eventually([&] { return !hands().window_area("Open"); }, 5s)) << output();

    // A message box, twice: a managed window that the window manager lets go where it is put.
    ASSERT_TRUE(open_options()) << output();
    click_on("Bitmap", "BM_ArchivSize");
    ASSERT_TRUE(drag_title("ORVIX", -170, 130)) << output();
    ASSERT_TRUE(drag_title("ORVIX", 60, -40)) << output();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_EQ(status("S_Options"), "open");
}

TEST_F(dialogs, quit_in_the_options_ends_the_program_in_order_and_quietly) {
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_options()) << output();
    click_on("Bitmap", "BM_Quit");
    EXPECT_EQ(wait_for_end(), 0) << output();
    // Without the "debug" switch the property writes are not traced.
    EXPECT_EQ(output().find(" -> control::set ( "), std::string::npos) << output();
}

// The desktop's opener showing the page, or failing to (no browser): then a box says so and
// names the page.
struct opener_case {
    const char* what;
    int exit_code;
};
const opener_case openers[] = {{"a browser shows it", 0}, {"no browser", 3}};

TEST_F(dialogs, f1_opens_the_help_page_of_the_users_language_through_the_desktop) {
    for (const auto& c : openers) {
        SCOPED_TRACE(c.what);
        // A stand-in for the desktop's opener, first on the path: it writes down what it opens.
        const fs::path bin = user_folder() / "bin";
        const fs::path opened = user_folder() / "opened.txt";
        fs::create_directories(bin);
        fs::remove(opened);
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\nexit "
                                        << c.exit_code << "\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
        const bool started = start();
        setenv("PATH", path.c_str(), 1);
        ASSERT_TRUE(started) << output();

        const auto list = centre_of("ListView", "LV_PlaylistFileLister");
        hands().move(list.x, list.y);
        hands().key("F1");
        // The opener's shell makes the file before it writes the line.
        std::string page;
        ASSERT_TRUE(eventually([&] { return (page = read_file(opened)).find('\n') != std::string::npos; }, 5s))
            << output();
        page.erase(page.find('\n'));
        EXPECT_EQ(fs::path(page).filename(), "ombrel.html");
        EXPECT_NE(read_file(page).find("<html lang=\"en\">"), std::string::npos) << page;
        const std::string told = "no browser showed the help page " + page;
        if (c.exit_code == 0) {
            std::this_thread::sleep_for(500ms);
            EXPECT_FALSE(hands().window_area("ORVIX").has_value());
            EXPECT_EQ(output().find(told), std::string::npos) << output();
        } else {
            EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
            EXPECT_NE(output().find(told), std::string::npos) << output();
        }
        click_on("Button", "B_Close");
        ASSERT_EQ(wait_for_end(), 0) << output();
    }
}

TEST_F(dialogs, maximised_the_skin_fills_the_screen_and_its_button_brings_the_window_back) {
    ASSERT_TRUE(start()) << output();
    const auto before = hands().window_area(main_title);
    ASSERT_TRUE(before);
    const int dx = screen_width - before->width;
    const int close_x = std::atoi(get("Button", "B_Close", "X").c_str());
    const std::string list_width = get("ListView", "LV_PlaylistFileLister", "Width");
    // The window has the size and its buttons stand where the scaler put them: "Close" keeps
    // its distance from the right edge.
    const auto sized = [&](int width, int height, int close_at) {
        return eventually([&] {
            const auto now = hands().window_area(main_title);
            return now && now->width == width && now->height == height &&
                   get("Button", "B_Close", "X") == std::to_string(close_at);
        }, 10s);
    };
    click_on("Button", "B_Maximize");
    ASSERT_TRUE(sized(screen_width, screen_height, close_x + dx)) << output();
    // The backdrop reaches the far corner, the playlist and its scroll bar take the new room.
    EXPECT_TRUE(eventually([&] { return hands().pixel(screen_width - 4, screen_height - 4) != 0; }, 5s));
    EXPECT_EQ(get("ListView", "LV_PlaylistFileLister", "Width"), std::to_string(std::atoi(list_width.c_str()) + dx));
    EXPECT_EQ(get("Scroller", "SBV_PlaylistFileLister", "Height"),
              get("ListView", "LV_PlaylistFileLister", "Height"));

    click_on("Button", "B_Maximize");
    ASSERT_TRUE(sized(before->width, before->height, close_x)) << output();
    EXPECT_EQ(get("ListView", "LV_PlaylistFileLister", "Width"), list_width);

    // Left maximised, the window comes back so at the next start, and its button still
    // brings it to its own size.
    click_on("Button", "B_Maximize");
    ASSERT_TRUE(sized(screen_width, screen_height, close_x + dx)) << output();
    click_on("Button", "B_Close");
    ASSERT_EQ(wait_for_end(), 0) << output();
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(sized(screen_width, screen_height, close_x + dx)) << output();
    click_on("Button", "B_Maximize");
    EXPECT_TRUE(sized(before->width, before->height, close_x)) << output();
}

TEST_F(dialogs, pause_stays_pressed_while_paused_and_stop_clears_the_time) {
    write("temp.m3u", "#EXTM3U\r\n" + song("long.wav", 8) + "\r\n");
    ASSERT_TRUE(start()) << output();
    const auto time = [&] { return get("Bitmap", "TO_Time", "Text.Label"); };
    const auto row = row_point("PlaylistFileLister", "C_PlaylistFileLister", 0);
    hands().click(row.x, row.y);
    click_on("Button", "B_Play");
    ASSERT_TRUE(eventually([&] { return time() != "00:00"; }, 10s)) << output();

    click_on("Button", "B_Pause");
    EXPECT_TRUE(is_now([&] { return get("Button", "B_Pause", "State"); }, "Aktiv"));
    const auto list = centre_of("ListView", "LV_PlaylistFileLister");
    hands().move(list.x, list.y);  // the pointer leaves: still pressed
    const std::string paused_at = time();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(get("Button", "B_Pause", "State"), "Aktiv");
    EXPECT_EQ(time(), paused_at);

    click_on("Button", "B_Pause");  // on again
    EXPECT_TRUE(is_now([&] { return get("Button", "B_Pause", "State"); }, "Passiv")) << output();

    click_on("Button", "B_Stop");
    EXPECT_TRUE(is_now(time, "00:00")) << output();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(time(), "00:00");
}

TEST_F(dialogs, a_cd_copy_without_a_disc_ends_with_its_message_which_takes_a_click) {
    ASSERT_TRUE(start()) << output();
    send({"set", "SzeneManager", "SM_Main", "Open", "S_Grab"});
    ASSERT_TRUE(eventually([&] { return status("S_Grab") == "open"; }, 5s)) << output();
    click_on("Bitmap", "BM_CopyCD");
    // The progress dialog's frame gives way to the engine's "no CD" message: a box with the
    // red sign of an error left of its text.
    const int frame = std::atoi(get("Window", "W_Dialog", "Width").c_str());
    std::optional<x_input::area> box;
    ASSERT_TRUE(eventually([&] { return (box = hands().window_area("ORVIX")) && box->width != frame; }, 20s)) << output();
    const int sign_x = box->x + 14 + 5, sign_y = box->y + 24 + 14 + 16;
    EXPECT_TRUE(eventually([&] { return hands().pixel(sign_x, sign_y) == 0xD02020; }, 5s))
        << std::hex << hands().pixel(sign_x, sign_y);
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_EQ(status("S_Grab"), "open");
}

TEST_F(dialogs, a_long_job_shows_its_progress_dialog_painted_and_its_cancel_takes_a_click) {
    // A disc of two long tracks in a drive simulated by a folder. The grab copies WAV tracks
    // faster than the test can look at the dialog: the tracks are long enough (49 minutes each)
    // that it is still at work when Cancel is clicked, and sparse, so they take no room.
    const fs::path cd = user_folder() / "cd";
    fs::create_directories(cd);
    std::ofstream(cd / "toc.txt") << "track 1 00:02:00\ntrack 2 49:02:00\nleadout 98:02:00\n";
    const std::uint32_t samples = 176400u * 49 * 60;
    for (const char* track : {"Track01.wav", "Track02.wav"}) {
        std::string header = wave_bytes(1, 2, 44100, 16, "", samples);
        header.replace(4, 4, little_endian(static_cast<std::uint32_t>(header.size() - 8) + samples, 4));
        std::ofstream(cd / track, std::ios::binary) << header;
        fs::resize_file(cd / track, header.size() + samples);
    }
    setenv("ORVIX_DRIVES", ("E=cdrom," + cd.string()).c_str(), 1);
    const bool started = start();
    unsetenv("ORVIX_DRIVES");
    ASSERT_TRUE(started) << output();
    send({"set", "SzeneManager", "SM_Main", "Open", "S_Grab"});
    ASSERT_TRUE(eventually([&] { return status("S_Grab") == "open"; }, 5s)) << output();

    click_on("Bitmap", "BM_Grab");
    const auto dialog = wait_for_window("ORVIX");
    ASSERT_TRUE(dialog) << output();
    // While the job runs: the frame, the progress panel inside it and its Cancel key are on
    // the screen (a light rim, a light rim, the key's face), not a black box.
    const auto panel = place_of("Window", "W_Progress");
    const auto key = point_in("Button", "B_KIV_TASK_BUTTON", 5, 10);
    EXPECT_TRUE(eventually([&] {
        return hands().pixel(dialog->x + 1, dialog->y + 1) == 0x5A8CDC &&
               hands().pixel(panel.x + 1, panel.y + 1) == 0x5A8CDC && hands().pixel(key.x, key.y) == 0xA8BFE3;
    }, 5s)) << std::hex << hands().pixel(key.x, key.y);
    EXPECT_EQ(get("Bitmap", "TO_ProgressTitle", "Text.Label"), "Grabbing the CD");

    click_on("Button", "B_KIV_TASK_BUTTON");  // Cancel
    EXPECT_TRUE(eventually([&] { return !hands().window_area("ORVIX"); }, 5s)) << output();
    EXPECT_NE(output().find("stop "), std::string::npos) << output();
    // Cancelled: a track whose grab was cut short is not left half-written in the archive
    // (how far the grab got before the click depends on the machine's speed). A whole one
    // holds every sample, its tags after them.
    for (const char* track : {"Track01.wav", "Track02.wav"}) {
        const fs::path grabbed = user_folder() / "Music" / "New" / track;
        if (fs::exists(grabbed)) {
            std::string head(44, '\0');
            std::ifstream(grabbed, std::ios::binary).read(head.data(), 44);
            EXPECT_EQ(head.substr(36, 4), "data") << track;
            EXPECT_EQ(head.substr(40, 4), little_endian(samples, 4)) << track;
            EXPECT_GE(fs::file_size(grabbed), 44 + std::uintmax_t{samples}) << track;
        }
    }
}

}  // namespace
}  // namespace orvix::test
