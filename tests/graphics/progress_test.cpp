// The "Progress" control class: the progress dialog shown through the Dialog control, its
// texts in the scene "S_Progress", one window message per step, the stop function and the
// process-wide progress_open.
#include "graphics/progress_control.h"

#include "core/process_values.h"
#include "tests/graphics/dialog_skin.h"

namespace orvix::test {
namespace {

// A button stand-in: a click inside it runs its "Function".
class clicker : public probe {
public:
    clicker() { set_handler(base::type_of<base::mousedownevent>(), &clicker::on_click); }
    bool on_click(base::event& e) {
        auto& m = base::as<base::mousedownevent>(e);
        if (!hit_test(m.x, m.y)) return true;
        log().push_back(name + ":click");
        call_function();
        return true;
    }
};

// The progress scene shows the task button and one other button; every text it is given
// is reported to P_Watch.
const char* const progress_skin =
    "(Window\n(W_Progress\n.Title = Progress\n.Parent = W_Dialog\n.Style = Popup\n.X = 15\n.Y = 15\n.Width = 120\n"
    ".Height = 60\n)\n)\n"
    "(Clicker\n"
    "(B_KIV_TASK_BUTTON\n.X = 0\n.Y = 0\n.Width = 20\n.Height = 20\n.Function = Progress.P_Progress.Stop\n"
    ".Functionvalue = true\n(Events\n: MouseDown\n)\n)\n"
    "(B_Other\n.X = 40\n.Y = 0\n.Width = 20\n.Height = 20\n.Function = P_Watch.Show\n.Functionvalue = other\n"
    "(Events\n: MouseDown\n)\n)\n)\n"
    "(Probe\n(P_Watch\n.X = 0\n)\n"
    "(P_Job\n(Progress\n.Title = Grab\n.Text = Track 1\n.Pulse = 2\n)\n)\n"
    "(P_Untitled\n(Progress\n.Text = Only text\n)\n)\n)\n"
    "(Progress\n(P_Progress\n.X = 0\n)\n)\n"
    "(Szene\n(S_Progress\n.Window = W_Progress\n(Visible_Execute\n: Clicker.B_KIV_TASK_BUTTON\n: Clicker.B_Other\n)\n"
    "(Trigger\n.Progress = P_Watch.Show\n.Progress_Pulse = P_Watch.Show\n.Progress_Title = P_Watch.Show\n"
    ".Progress_Text = P_Watch.Show\n.Progress_Exception = P_Watch.Show\n)\n)\n)\n";

class progress_test : public dialog_fixture {
protected:
    void SetUp() override {
        dialog_fixture::SetUp();
        // progress_open is process-wide and outlives a fixture, so it is cleared before the skin
        // is opened; a value left by an earlier test would otherwise show up in this test's
        // checks.
        progress_open = false;
        open_main(progress_skin);
        // P_Watch, P_Job and P_Untitled are fetched up front so they are live controls when Open
        // reads a job's Progress entry or the scene reports a text; P_Nobody is never fetched and
        // serves as the name with no live control.
        manager().get_control("Probe", "P_Watch");
        for (const char* job : {"P_Job", "P_Untitled"}) manager().get_control("Probe", job);
        // The calls made while the skin was opened are dropped, so each test sees only its own.
        calls().clear();
    }
    void TearDown() override {
        // Cleared again on the way out for the same reason as in SetUp.
        progress_open = false;
        dialog_fixture::TearDown();
    }
    Progress& progress() { return *dynamic_cast<Progress*>(manager().get_control("Progress", "P_Progress")); }
    // A property write on P_Progress; its stdout in `output`.
    void perform(const std::string& property, const std::string& value) {
        // Stdout is captured around the property write so tests can look for lines such as
        // "progress calling action stop".
        testing::internal::CaptureStdout();
        manager().set("Progress", "P_Progress", property, value);
        output = testing::internal::GetCapturedStdout();
    }
    // The texts that reached the scene, in order.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        // Only P_Watch:Show lines whose value starts with "Szene.S_Progress." count; the
        // 30-character prefix ("P_Watch:Show=" is 13, "Szene.S_Progress." is 17) is cut off, so
        // "P_Watch:Show=Szene.S_Progress.Progress.Title.Grab" becomes "Progress.Title.Grab".
        for (const std::string& line : calls())
            if (line.rfind("P_Watch:Show=Szene.S_Progress.", 0) == 0) out.push_back(line.substr(30));
        return out;
    }
    void click_in_progress_window(int x, int y) {
        platform::point p{x, y};
        // The point is given in W_Progress client coordinates and turned into screen coordinates
        // before the headless click.
        platform::client_to_screen(window("W_Progress")->native.handle, p);
        platform::headless::click(p.x, p.y);
    }
    // Messages waiting in the queue, looked at without taking them.
    static bool queued(unsigned id) {
        platform::message m;
        // Only the front message is compared, so this is false when another message is ahead of
        // the one asked about.
        return platform::peek_message(m, 0, false) && m.id == id;
    }

    // While the fixture lives, the skin's "Clicker" entries are built as clicker objects.
    class_override clicker_class{"Clicker", &make_control<clicker>};
    std::string output;
};

TEST_F(progress_test, open_shows_the_job_texts_through_the_dialog) {
    // The action is set before Open; it is only stored and appears at open as the last text,
    // "Progress.Exception.Grabbing".
    perform("SetAction", "Grabbing");
    perform("Open", "P_Job");
    // Open shows the progress 0 first, then P_Job's Pulse, Title and Text, then the stored action.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Progress.0", "Progress.Pulse.2", "Progress.Title.Grab",
                                                 "Progress.Text.Track 1", "Progress.Exception.Grabbing"}));
    EXPECT_TRUE(progress().is_open);
    EXPECT_TRUE(progress_open);
    EXPECT_EQ(dialog().current_scene, "S_Progress");
    EXPECT_TRUE(visible("W_Dialog"));
    EXPECT_TRUE(visible("W_Progress"));
    // While open every setter shows its value at once.
    calls().clear();
    perform("SetTitle", "Encode");
    perform("SetPulse", "7");
    perform("SetAction", "Cancel");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Progress.Title.Encode", "Progress.Pulse.7",
                                                 "Progress.Exception.Cancel"}));
    // The scene keeps the last title it was given as its own "Progress.Title" value.
    EXPECT_EQ(manager().get("Szene", "S_Progress", "Progress.Title"), "Encode");
}

TEST_F(progress_test, closed_setters_only_store_and_open_shows_what_was_stored) {
    // The queue is emptied first so the posted tick is the front message that queued() looks at.
    platform::headless::run_pending();
    const unsigned tick = platform::register_window_message("progress test");
    platform::post_message(0, tick, 0, 0);
    perform("SetTitle", "Stored title");
    perform("SetProgress", "300");
    EXPECT_EQ(progress().progress, "300");
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(queued(tick));  // a closed dialog lets no message through
    // No live control of that name: the stored title is shown, the progress starts at 0.
    perform("Open", "P_Nobody");
    // With no job control, the pulse and action show their defaults 5 and "-", the stored title is
    // kept, and no text line appears.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Progress.0", "Progress.Pulse.5", "Progress.Title.Stored title",
                                                 "Progress.Exception.-"}));
    // A job without a title: the title empties, the scene keeps the one it showed.
    perform("Close", "P_Nobody");
    calls().clear();
    perform("Open", "P_Untitled");
    // P_Untitled has neither Title nor Pulse: both fields become empty and neither is shown, so
    // the scene's title from the previous open stays.
    EXPECT_EQ(progress().title, "");
    EXPECT_EQ(progress().pulse, "");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Progress.0", "Progress.Text.Only text", "Progress.Exception.-"}));
    EXPECT_EQ(manager().get("Szene", "S_Progress", "Progress.Title"), "Stored title");
}

TEST_F(progress_test, each_step_handles_one_message_and_passes_a_quit_on) {
    perform("Open", "P_Job");
    platform::headless::run_pending();
    const unsigned tick = platform::register_window_message("progress test");
    // Two ticks with w = 1 and w = 2, so the test can tell which one a single step took.
    platform::post_message(0, tick, 1, 0);
    platform::post_message(0, tick, 2, 0);
    calls().clear();
    // One step while open shows the new progress and handles exactly one message: afterwards the
    // tick with w = 1 is gone and the one with w = 2 is in front.
    perform("SetProgress", "250");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Progress.250"}));
    platform::message m;
    ASSERT_TRUE(platform::peek_message(m, 0, false));
    EXPECT_EQ(m.id, tick);
    EXPECT_EQ(m.w, 2u);
    platform::headless::run_pending();
    // A quit taken by a step stays for the main loop.
    platform::post_quit_message(7);
    perform("SetProgress", "260");
    EXPECT_TRUE(queued(platform::msg::quit));
    EXPECT_EQ(platform::quit_code(), 7);
}

TEST_F(progress_test, only_the_task_button_is_reached_and_its_stop_runs_inside_the_step) {
    perform("SetStopFunction", "P_Job.Show");
    perform("Open", "P_Job");
    platform::headless::run_pending();
    calls().clear();
    // Both clicks are queued; they are only dispatched by the steps in the loop below.
    click_in_progress_window(45, 5);  // B_Other
    click_in_progress_window(5, 5);   // B_KIV_TASK_BUTTON
    testing::internal::CaptureStdout();
    platform::message next;
    // At most 20 steps, each handling one waiting message, until the queue is empty.
    for (int step = 0; step < 20 && platform::peek_message(next, 0, false); ++step)
        progress().SetProgress("SetProgress", "500");
    output = testing::internal::GetCapturedStdout();
    EXPECT_THAT(calls(), testing::Contains("B_KIV_TASK_BUTTON:click"));
    // B_Other is visible in the scene too, but no click reaches it and its P_Watch.Show never runs
    // during a step.
    EXPECT_THAT(calls(), testing::Not(testing::Contains("B_Other:click")));
    EXPECT_THAT(calls(), testing::Not(testing::Contains("P_Watch:Show=other")));
    // The task button calls Stop with "true", which runs the stored stop function P_Job.Show with
    // that value.
    EXPECT_THAT(calls(), testing::Contains("P_Job:Show=true"));
    EXPECT_NE(output.find("progress calling action stop\n"), std::string::npos) << output;
    EXPECT_EQ(progress().stop_function, "P_Job.Show");  // it stays stored
}

TEST_F(progress_test, stop_runs_only_while_open_with_a_stop_function) {
    struct row {
        const char* name;
        bool open;
        const char* function;
        bool runs;
    };
    // The last row shows that a stop function naming no live control still prints the stop line
    // but logs no call.
    const row rows[] = {
        {"open with a function", true, "P_Job.Show", true},
        {"open without a function", true, "", false},
        {"closed with a function", false, "P_Job.Show", false},
        {"a function naming no live control", true, "P_Gone.Show", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The fields are written directly, so each row sets the open state without going through
        // Open or Close.
        progress().stop_function = r.function;
        progress().is_open = r.open;
        calls().clear();
        perform("Stop", "true");
        EXPECT_EQ(output == "progress calling action stop\n", r.runs) << output;
        EXPECT_EQ(!calls().empty(), r.runs && std::string(r.function) == "P_Job.Show");
    }
}

TEST_F(progress_test, close_clears_the_flags_and_the_stop_function) {
    perform("SetStopFunction", "P_Job.Show");
    perform("Open", "P_Job");
    // Close clears is_open, progress_open and the stored stop function, so the Stop below prints
    // nothing.
    perform("Close", "true");
    EXPECT_FALSE(progress().is_open);
    EXPECT_FALSE(progress_open);
    EXPECT_EQ(progress().stop_function, "");
    EXPECT_EQ(dialog().get("Current"), "false");
    EXPECT_FALSE(visible("W_Dialog"));
    perform("Stop", "true");
    EXPECT_EQ(output, "");
}

TEST_F(progress_test, open_twice_switches_the_dialog_off_but_stays_open) {
    perform("Open", "P_Job");
    // A second Open while open switches the dialog off (no current scene, W_Dialog hidden), while
    // both open flags stay true.
    perform("Open", "P_Job");
    EXPECT_EQ(dialog().current_scene, "");
    EXPECT_FALSE(visible("W_Dialog"));
    EXPECT_TRUE(progress().is_open);
    EXPECT_TRUE(progress_open);
}

TEST_F(progress_test, engine_new_resets_the_texts_but_not_the_progress) {
    Progress& p = progress();
    // These are the defaults of a fresh control: pulse "5" and action "-".
    EXPECT_EQ(p.pulse, "5");
    EXPECT_EQ(p.action, "-");
    p.progress = "400";
    p.title = "t";
    p.text = "x";
    p.pulse = "1";
    p.action = "Cancel";
    // "delete" leaves the texts as they were.
    p.activate("Engine", "delete");
    EXPECT_EQ(p.title, "t");
    // "new" empties title and text and restores the pulse and action defaults, but keeps the
    // progress value.
    p.activate("Engine", "new");
    EXPECT_EQ(p.progress, "400");
    EXPECT_EQ(p.title, "");
    EXPECT_EQ(p.text, "");
    EXPECT_EQ(p.pulse, "5");
    EXPECT_EQ(p.action, "-");
}

}  // namespace
}  // namespace orvix::test
