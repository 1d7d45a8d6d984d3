#pragma once
// The program on a private X display, used as a user uses it: real pointer and key input
// through XTest, results read from the screen, from files and through the engine's message
// channel (`technik --send`).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_input.h"
#include "tests/support/xvfb.h"

namespace orvix::test {

class desktop : public ::testing::Test {
protected:
    // A desktop of today, on which the player's window fits with room around it.
    static constexpr int screen_width = 1280, screen_height = 1024;
    static constexpr const char* main_title = "Ombrel ORVIX";

    void SetUp() override;
    void TearDown() override;

    // Starts the program on the display and waits for its main window; false when it never
    // came.
    bool start(const std::vector<std::string>& arguments = {});
    // The program's standard output so far.
    std::string output() const { return run_ ? run_->output() : std::string(); }
    // Waits for the program's end; its exit code, or -1.
    int wait_for_end();
    // Runs the program once more, on this display with the same folders, to its end: a second
    // start that hands its files over, or one that refuses to start. Its output (standard
    // output and error); the exit code in `code`.
    std::string run_again(const std::vector<std::string>& arguments, int& code);
    // The running program's process id; -1 before start().
    pid_t program_pid() const { return run_ ? run_->pid() : -1; }

    // A set or get through the program's message server; the answer's value line for a get.
    std::string send(const std::vector<std::string>& request);
    std::string get(const std::string& typ, const std::string& name, const std::string& property);
    // A scene's state word: "open", "show", "hide" or "closed" (the whole answer when none).
    std::string scene_status(const std::string& scene);
    // Waits until the scene shows: "open" when it is made, "show" when it is shown again.
    bool scene_shown(const std::string& scene);
    // A question to a control: the property written with the question, then its answer read
    // ("Model", "Count").
    std::string ask(const std::string& typ, const std::string& name, const std::string& property,
                    const std::string& question);

    // Waits for a top-level window with this title; its place on the screen.
    std::optional<x_input::area> wait_for_window(const std::string& title);
    // Clicks a button of the drawn message box with this caption: 0 the first, 1 the second...
    bool click_box_button(const std::string& caption, int index, int buttons);

    // The main window's top-left corner on the screen (stays put when it is not shown).
    x_input::point main_origin();
    // A point of the main window, in its own pixels.
    x_input::point at(int x, int y) { auto o = main_origin(); return {o.x + x, o.y + y}; }
    void click(int x, int y) { auto p = at(x, y); hands().click(p.x, p.y); }

    // Skin controls found by name, so that a test keeps working when the skin moves them: the
    // program is asked for the control's X/Y/Width/Height and for those of the windows it sits
    // in, up to its top-level or popup window, whose place the display tells.
    // The screen place of a control (of a Window control: its whole client area).
    x_input::area place_of(const std::string& typ, const std::string& name);
    x_input::point centre_of(const std::string& typ, const std::string& name);
    // A point of a control, in its own pixels from its top-left corner.
    x_input::point point_in(const std::string& typ, const std::string& name, int x, int y);
    void click_on(const std::string& typ, const std::string& name) { auto p = centre_of(typ, name); hands().click(p.x, p.y); }
    // The screen place of a point of a Window control, in its own pixels.
    x_input::point on_window(const std::string& window, int x, int y);
    // A point of the window that holds this control, in that window's pixels (where lists
    // report their rows: "Model" "Y.<row>").
    x_input::point beside(const std::string& typ, const std::string& name, int x, int y) {
        return on_window(fixed(typ, name, "Window"), x, y);
    }
    // A point in a row of a tree or lister (its view is named by its "View"): `x` pixels from
    // the view's left edge, a few below the row's top.
    x_input::point row_point(const std::string& typ, const std::string& name, int row, int x = 40);
    x_input& hands() { return *hands_; }
    // The X display the program runs on, for a test that acts as another program there.
    std::string display_name() const;

    // A file below the program's copy of its folder.
    void write(const std::string& name, const std::string& content);
    std::filesystem::path program_folder() const { return dir_; }
    std::filesystem::path user_folder() const { return folder_.path(); }
    // Variables added to the program's environment at start() ("ORVIX_DRIVES").
    std::map<std::string, std::string> extra_environment;
    // The `ulimit -f` of start() and run_again(), in bytes; none when unset.
    std::optional<std::uint64_t> file_size_limit;
    // The whole environment a start() gives the program, for a second program of this user.
    std::map<std::string, std::string> environment() const;

protected:
    // The display's size and depth ("1280x1024x24").
    virtual std::string screen_geometry() const {
        return std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24";
    }

private:
    // One request through the message channel: its answer, or nothing when none came.
    std::optional<std::string> exchange(const std::vector<std::string>& request);
    // A number the program is asked for until it answers.
    int number(const std::string& typ, const std::string& name, const std::string& property);
    // A property that stays as the skin set it for the whole run (a window's parent, style
    // and title, a control's window): asked once per start.
    std::string fixed(const std::string& typ, const std::string& name, const std::string& property);
    std::map<std::string, std::string> fixed_;

    kernel_scope scope_;
    temp_folder folder_;
    std::filesystem::path dir_;
    std::unique_ptr<xvfb> server_;
    std::unique_ptr<x_input> hands_;
    std::unique_ptr<program_run> run_;
    x_input::point last_origin_;
};

}  // namespace orvix::test
