// Long engine jobs under the progress dialog: the polling of the engine status, the grab,
// encode, decode, burn and copy jobs, and the writer format switch.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/path_utils.h"
#include "core/process_values.h"
#include "models/playlist_document.h"
#include "platform/headless.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

using lines = std::vector<std::string>;

// Stands in for the progress dialog "P_Progress". "Open" and "Close" set and clear
// progress_open as the dialog does. Each "SetProgress" (where the dialog lets one window
// message through) writes the next engine status of `feed` and presses the stop button at
// step `stop_at`. "Open" takes the jobs already sent, so a test can see what went before it.
class progress_dialog : public recorder {
public:
    // The recorder's own constructor has already bound every name in bound(); these four handlers
    // are bound afterwards for the dialog's own steps, and each still calls on_write first, so its
    // write is logged and answered like any other recorder write.
    progress_dialog() {
        bind("Open", &progress_dialog::on_open);
        bind("Close", &progress_dialog::on_close);
        bind("SetProgress", &progress_dialog::on_step);
        bind("Stop", &progress_dialog::on_stop);
    }
    // The plan for the next progress wait: feed is used front first, one text per step; stop_at is
    // compared after steps is raised, so the first step is 1 and a stop_at of 0 never presses
    // stop; sent_before_open keeps the jobs taken at Open.
    struct script {
        lines feed;
        int stop_at = 0;
        int steps = 0;
        lines sent_before_open;
    };
    // A function-local static shared by every dialog the manager makes and by the tests;
    // player_jobs::SetUp resets it to an empty plan before each test.
    static script& plan() {
        static script s;
        return s;
    }
    // Drains channel 0 in the same way as player_test::jobs(), so the jobs sent before the dialog
    // opened are kept apart; player_jobs::sent() puts them back in front of later jobs.
    bool on_open(const std::string& property, const std::string& value) {
        on_write(property, value);
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0))
            plan().sent_before_open.push_back(buffer.data());
        progress_open = true;
        return true;
    }
    // Clearing progress_open here is what ends the hub's wait when it closes the dialog itself.
    bool on_close(const std::string& property, const std::string& value) {
        on_write(property, value);
        progress_open = false;
        return true;
    }
    // Each step writes at most one status text to channel 1; once feed is empty, the engine status
    // keeps its last text. Example: feed {"…20…", "…30…"} with stop_at 2 writes the 20 text at
    // step 1, then the 30 text at step 2 and presses stop.
    bool on_step(const std::string& property, const std::string& value) {
        on_write(property, value);
        script& s = plan();
        ++s.steps;
        if (!s.feed.empty()) {
            KomSetString(s.feed.front().c_str(), 1);
            s.feed.erase(s.feed.begin());
        }
        // Stop is pressed after this step's status has been written, so the hub sees both the
        // status and the press.
        if (s.steps == s.stop_at) on_stop("Stop", "true");
        if (s.steps > 1000) progress_open = false;  // a runaway wait fails the test, never hangs it
        return true;
    }
    // Forwards the press to whatever target the hub wrote into "SetStopFunction"
    // (PC_PlayerCommand.StopProgressAction in the first test), sending "true"; the result of send
    // is passed back.
    bool on_stop(const std::string& property, const std::string& value) {
        on_write(property, value);
        return send(get("SetStopFunction"), "true");
    }
};

// A status text of 13 pieces: the state word in piece 2, the progress in piece 4 and the
// burn message code in piece 12.
std::string job_status(const std::string& word, const std::string& progress, const std::string& code = "") {
    // Thirteen pieces, each ending in '\r'. Example: job_status("grab", "500") gives
    // "#st\r1\rgrab\r3\r500\r5\r0\r7\r\r9\r10\r11\r\r", so cut() yields 14 pieces whose last one
    // is empty.
    const lines pieces{"#st", "1", word, "3", progress, "5", "0", "7", "", "9", "10", "11", code};
    std::string text;
    for (const auto& p : pieces) text += p + "\r";
    return text;
}

// Splits at every '\r'. The text after the last '\r' is always pushed, so "a\rb" gives {"a", "b"},
// "a\r" gives {"a", ""} and "" gives {""}. Job texts end in "#Ende#" with no '\r' after it, which
// lets body() check back().
lines cut(const std::string& text) {
    lines out;
    std::size_t start = 0;
    for (auto cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', start)) {
        out.push_back(text.substr(start, cr - start));
        start = cr + 1;
    }
    out.push_back(text.substr(start));
    return out;
}

// The keys of the message boxes shown since the last call (no text table: the box says
// "text < key > missing").
lines box_keys() {
    // take_shown_message_boxes empties the list, so each call sees only the boxes shown since the
    // previous call. A text without "< " is kept whole; otherwise the key is the text between "< "
    // and " >".
    lines out;
    for (const auto& box : platform::take_shown_message_boxes()) {
        const auto open = box.text.find("< "), close = box.text.find(" >");
        out.push_back(open == std::string::npos ? box.text : box.text.substr(open + 2, close - open - 2));
    }
    return out;
}

// One entry for the hub, with its drag-drop rules and four progress texts (GrabMp3 title, GrabWav
// title and text, BurnAudio title; other texts fall back to "MISSING : …"), plus one entry for
// each control the fixture stands in by a recorder. C_Archiv's WorkingPath d:\music is the folder
// that grab targets go under.
const char* const base_database =
    "(PlayerCommand\n(PC_PlayerCommand\n"
    ".DragDrop.Grab.Allow = all\n.DragDrop.Grab.Attribute.Default = Track\n"
    ".DragDrop.Encode.Allow = all\n.DragDrop.Encode.Attribute.Default = FullPath\n"
    ".DragDrop.Decode.Allow = all\n.DragDrop.Decode.Attribute.Default = FullPath\n"
    ".Text.Progress.GrabMp3.Title = Grabbing MP3\n.Text.Progress.GrabWav.Title = Grabbing WAV\n"
    ".Text.Progress.GrabWav.Text = Tracks to WAV\n.Text.Progress.BurnAudio.Title = Burning\n)\n)\n"
    "(Progress\n(P_Progress\n.X = 0\n)\n)\n"
    "(RecordTree\n(C_RecordTree\n.X = 0\n)\n)\n"
    "(ArchivLister\n(C_ArchivLister\n.X = 0\n)\n)\n"
    "(ArchivTree\n(C_Archiv\n.WorkingPath = d:\\music\n)\n)\n"
    "(ExplorerTree\n(C_Explorer\n.X = 0\n)\n)\n"
    "(Button\n(B_MusicFiles\n.X = 0\n)\n(B_Files\n.X = 0\n)\n(B_Audio\n.X = 0\n)\n(B_CDRom\n.X = 0\n)\n)\n"
    "(ButtonBar\n(BBAR_Outlook\n.X = 0\n)\n)\n"
    "(Options\n(O_General\n.X = 0\n)\n)\n"
    "(Bitmap\n(BM_TimeList\n.X = 0\n)\n)\n"
    "(Script\n(PY_Grabber\n.X = 0\n)\n(PY_BurnSzene\n.X = 0\n)\n)\n";

class player_jobs : public player_test {
protected:
    // The order matters: the base SetUp resets the manager and the recorder tables, and the extra
    // bound names must be in place before load and player() create any recorder, because a
    // recorder reads bound() only in its constructor.
    void SetUp() override {
        player_test::SetUp();
        platform::headless::reset();
        platform::headless::set_clock(0);  // the waits move the virtual clock instead of sleeping
        progress_open = false;
        progress_dialog::plan() = {};
        // Discards any boxes left over from before, so box_keys() in a test sees only that test's
        // boxes.
        platform::take_shown_message_boxes();
        auto& names = recorder::bound();
        names.insert(names.end(), {"BuildFolder", "BuildName", "Text.Color", "Option.WriterTyp.Value"});
        load(base_database);
        // Creates the hub from the PC_PlayerCommand entry in base_database, so player() does not
        // add its own empty entry.
        player();
    }
    // progress_open is cleared before the base TearDown resets the manager.
    void TearDown() override {
        progress_open = false;
        player_test::TearDown();
    }

    // Every job sent since the last call, those taken when the dialog opened first.
    lines sent() {
        // Both sources are consumed, so a second call returns only jobs sent after the first call.
        lines out = progress_dialog::plan().sent_before_open;
        progress_dialog::plan().sent_before_open.clear();
        for (auto& j : jobs()) out.push_back(std::move(j));
        return out;
    }
    // The lines from "command" up to "#Ende#" of the one job sent with this verb; empty when
    // there is none.
    lines body(const std::string& verb) {
        // A job text reads "#Anfang#", "Auftragsnummer", its number, "command", the verb, …,
        // "#Ende#"; piece 4 is therefore the verb, and the returned lines drop the first three
        // pieces and the closing "#Ende#".
        lines found;
        int count = 0;
        for (const auto& text : sent()) {
            lines l = cut(text);
            // The size check keeps l[4] in range and skips short texts such as status or clearing
            // texts.
            if (l.size() < 6 || l[4] != verb) continue;
            ++count;
            EXPECT_EQ(l.back(), "#Ende#");
            found.assign(l.begin() + 3, l.end() - 1);
        }
        // When several jobs carry the verb, the last one is returned, and this check fails with
        // the verb named.
        EXPECT_LE(count, 1) << verb;
        return found;
    }
    // Matches a whole log line exactly, so "P_Progress:SetProgress=" with an empty value only
    // matches a write of an empty value.
    bool wrote(const std::string& line) const {
        return std::find(writes().begin(), writes().end(), line) != writes().end();
    }
    // A source whose "DragDrop" queries answer with these properties per item.
    static void offer(const std::string& source, const std::vector<std::map<std::string, std::string>>& items,
                      const std::string& drive = "") {
        // The hub asks a source by writing "DragDrop" with a value such as "Count" or
        // "FullPath.0"; recorder::on_write then looks up "C_ArchivLister.DragDrop.FullPath.0" and
        // stores the answer under "DragDrop" for the hub to read. An empty list answers Count "0".
        auto& a = recorder::answers();
        a[source + ".DragDrop.Count"] = std::to_string(items.size());
        // The drive is stored for item 0 only, and an empty drive is stored as well.
        a[source + ".DragDrop.Drive.0"] = drive;
        for (std::size_t k = 0; k < items.size(); ++k)
            for (const auto& [property, answer] : items[k])
                a[source + ".DragDrop." + property + "." + std::to_string(k)] = answer;
    }
    // A CD item: the cdda mime type marks it as a track to grab, and the three Builder fields feed
    // the grab's tagtitle, tagartist and tagalbum lines.
    static std::map<std::string, std::string> cd_track(const std::string& track, const std::string& title) {
        return {{"MimeType", "audio/cdda"},     {"Track", track},         {"Text", title}, {"BuilderSongTitle", title},
                {"BuilderCDInterpret", "Band"}, {"BuilderCDName", "Live"}};
    }
    // Creates the control now, so its recorder exists and has bound its names before the hub
    // writes to it.
    void make_live(const std::string& typ, const std::string& name) {
        ASSERT_NE(manager().get_control(typ, name), nullptr) << name;
    }

    // The fixture's members are built before SetUp runs, so these overrides are already in force
    // when load and player() create controls. While the fixture lives, the manager makes each of
    // these classes as a progress_dialog or a plain recorder.
    class_override progress_class{"Progress", &make_control<progress_dialog>};
    class_override tree_class{"RecordTree", &make_control<recorder>};
    class_override lister_class{"ArchivLister", &make_control<recorder>};
    class_override archive_class{"ArchivTree", &make_control<recorder>};
    class_override explorer_class{"ExplorerTree", &make_control<recorder>};
    class_override button_class{"Button", &make_control<recorder>};
    class_override bar_class{"ButtonBar", &make_control<recorder>};
    class_override options_class{"Options", &make_control<recorder>};
    class_override bitmap_class{"Bitmap", &make_control<recorder>};
    class_override script_class{"Script", &make_control<recorder>};
};

// --- the progress wait ----------------------------------------------------------------------

TEST_F(player_jobs, opening_the_dialog_shows_the_job_texts_with_fallbacks) {
    // BurnAudio has a title in base_database but no text, so the text falls back to "MISSING :
    // Progress Text"; Break starts at "false".
    PlayerCommand& p = player();
    p.open_progress_dialog("BurnAudio", "burnaudio");
    EXPECT_TRUE(progress_open);
    EXPECT_EQ(p.progress_job, "burnaudio");
    EXPECT_EQ(p.get("Break"), "false");
    EXPECT_EQ(p.get_path("Progress.Title"), "Burning");
    EXPECT_EQ(p.get_path("Progress.Text"), "MISSING : Progress Text");
    EXPECT_EQ(p.get_path("Progress.Pulse"), "1");
    // The dialog's "Engine=new" write is left out of the comparison; the rest must arrive in this
    // order: stop target, then action, then open.
    const lines expected{"P_Progress:SetStopFunction=PC_PlayerCommand.StopProgressAction",
                         "P_Progress:SetAction=-", "P_Progress:Open=PC_PlayerCommand"};
    lines to_dialog;
    for (const auto& w : writes())
        if (w.rfind("P_Progress:", 0) == 0 && w != "P_Progress:Engine=new") to_dialog.push_back(w);
    EXPECT_EQ(to_dialog, expected);

    // GrabWav finds both texts in the database; Decode finds neither and falls back.
    p.open_progress_dialog("GrabWav", "grab");
    EXPECT_EQ(p.get_path("Progress.Title"), "Grabbing WAV");
    EXPECT_EQ(p.get_path("Progress.Text"), "Tracks to WAV");
    p.open_progress_dialog("Decode", "decode");
    EXPECT_EQ(p.get_path("Progress.Title"), "MISSING : Progress Title");
}

// A finished status is already waiting on channel 1, yet with progress_open false the poll leaves
// the clock unmoved and writes nothing.
TEST_F(player_jobs, a_poll_without_an_open_dialog_neither_waits_nor_reads) {
    PlayerCommand& p = player();
    status(job_status("grab", "1000"));
    const auto before = platform::get_tick_count();
    p.poll_job_progress("grab");
    EXPECT_EQ(platform::get_tick_count(), before);
    EXPECT_TRUE(writes().empty());
}

TEST_F(player_jobs, a_poll_steps_closes_and_reports_from_the_status) {
    struct row {
        const char* name;
        std::string status;
        const char* step;  // the "SetProgress" value, "" for none
        bool closes;
        lines boxes;
    };
    // Across the rows: the bar moves only when piece 2 equals the polled word exactly; progress
    // 1000 closes under any word; a text of fewer than five pieces changes nothing; code 20 is
    // shown both while running and at the end; 15 is shown at the end, while 10 during the run
    // shows nothing; 9, 18 and "010" show nothing; encode results start with their kind before the
    // first colon, and "anew" needs its tab-separated reason to be shown.
    const row rows[] = {
        {"own word moves the bar", job_status("grab", "500"), "500", false, {}},
        {"case counts in the word", job_status("Grab", "500"), "", false, {}},
        {"1000 under another word ends", job_status("stop", "1000"), "", true, {}},
        {"own word at 1000", job_status("grab", "1000"), "1000", true, {}},
        {"twelve pieces: no burn message", "#\r1\rgrab\r3\r1000\r5\r6\r7\r8\r9\r10\r11\r", "1000", true, {}},
        {"fewer than five pieces", "#\r1\rgrab\r3\r", "", false, {}},
        {"20 while running", job_status("grab", "300", "20"), "300", false, {"BurnMessage20"}},
        {"20 at the end", job_status("grab", "1000", "20"), "1000", true, {"BurnMessage20"}},
        {"error code at the end", job_status("grab", "1000", "15"), "1000", true, {"BurnError15"}},
        {"error code while running", job_status("grab", "400", "10"), "400", false, {}},
        {"9 is no code", job_status("grab", "1000", "9"), "1000", true, {}},
        {"18 is no code", job_status("grab", "1000", "18"), "1000", true, {}},
        {"010 is no code", job_status("grab", "1000", "010"), "1000", true, {}},
        {"a song encoded anew",
         job_status("encode", "1000", "anew:/m/a:b.mp3\tits rate differs"),
         "",
         true,
         {"EncodedAnew"}},
        {"anew without its reason", job_status("encode", "1000", "anew:/m/a.mp3"), "", true, {}},
        {"a song not written", job_status("encode", "1000", "write:28:/m/a.mp3"), "", true, {"JobWriteFailed"}},
        {"a song whose previous version the trash cannot keep",
         job_status("encode", "1000", "trash:13:/m/a.mp3"),
         "",
         true,
         {"PreviousVersionKept"}},
    };
    PlayerCommand& p = player();
    // Each row starts with the dialog open, because a closing row clears progress_open. The log is
    // cleared after the status is written, so only the poll's own writes are counted.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        progress_open = true;
        status(r.status);
        writes().clear();
        p.poll_job_progress("grab");
        // A row with an empty step expects no "SetProgress" write at all; "*r.step != '\0'" turns
        // the step into that expectation.
        EXPECT_EQ(wrote(std::string("P_Progress:SetProgress=") + r.step), *r.step != '\0');
        EXPECT_EQ(wrote("P_Progress:Close=PC_PlayerCommand"), r.closes);
        EXPECT_EQ(progress_open, !r.closes);
        EXPECT_EQ(box_keys(), r.boxes);
    }
}

// The status starts at 10, and the dialog feeds 20 and then 30, pressing stop at step 2. Exactly
// two steps prove the press ends the wait before a third step, while the decode job itself had
// already been sent.
TEST_F(player_jobs, a_stopped_job_cancels_closes_and_runs_its_closing_steps) {
    offer("C_ArchivLister", {{{"FullPath", "D:\\CD\\one.mp3"}}});
    make_live("ArchivLister", "C_ArchivLister");
    status(job_status("decode", "10"));
    progress_dialog::plan().feed = {job_status("decode", "20"), job_status("decode", "30")};
    progress_dialog::plan().stop_at = 2;
    testing::internal::CaptureStdout();
    command("Decode", "C_ArchivLister");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(progress_open);
    EXPECT_EQ(progress_dialog::plan().steps, 2);
    EXPECT_EQ(player().get("Break"), "true");
    EXPECT_NE(out.find("stop decode\n"), std::string::npos);
    EXPECT_TRUE(wrote("P_Progress:SetAction=Cancel"));
    EXPECT_TRUE(wrote("C_ArchivLister:Visible=reload.0"));
    EXPECT_FALSE(body("decode").empty());
}

// Turns a posted user message into a Stop write to the dialog, so the press can only arrive if the
// wait dispatches window messages; all other messages go to the default procedure.
platform::lresult stop_button_procedure(platform::window_handle window, unsigned message, platform::wparam w,
                                        platform::lparam l) {
    if (message == platform::msg::user) control_manager::instance().set("Progress", "P_Progress", "Stop", "true");
    return platform::default_window_proc(window, message, w, l);
}

// With no status at all, the job never progresses, and the message posted before the command is
// the only way the wait can end.
TEST_F(player_jobs, a_job_the_engine_never_takes_up_ends_when_the_user_stops_it) {
    platform::window_class button;
    button.name = "job_stop_button";
    button.procedure = &stop_button_procedure;
    platform::register_class(button);
    const auto window = platform::create_window(0, "job_stop_button", "", platform::ws::popup, 0, 0, 10, 10, 0);
    ASSERT_NE(window, 0u);
    status("");  // no engine: no status at all
    player();
    ASSERT_TRUE(platform::post_message(window, platform::msg::user, 0, 0));
    // A wait that lets no message through would never end: the watchdog ends it, and the
    // test fails instead of hanging.
    std::atomic<bool> returned{false};
    // Polls every 10 ms for at most 300 rounds, about three seconds of real time, then clears
    // progress_open so that a wait that never dispatches the message still returns.
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned) progress_open = false;
    });
    command("DecodeFile", "D:\\song.mp3");
    returned = true;
    watchdog.join();
    EXPECT_FALSE(progress_open);
    EXPECT_EQ(player().get("Break"), "true");
    // DecodeFile sends the song as file000 and the editor's work file decode.wav as file001.
    EXPECT_EQ(body("decode"), (lines{"command", "decode", "file000", "D:\\song.mp3", "file001", "decode.wav"}));
}

// No engine holds the engine's lock here, as when the engine was killed during the job: its
// last status stays as it was, and the wait ends within a few seconds all the same, with a
// box of the job's kind. The engine is told to stop the job, so an engine the watchdog
// starts next never takes it up.
TEST_F(player_jobs, a_job_whose_engine_has_gone_ends_with_a_box_of_its_kind) {
    struct row {
        const char *command, *value, *word, *box;
    };
    // Each command is paired with the engine word its status would carry and the box that names
    // its kind of job.
    const row rows[] = {
        {"EncodeFile", "D:\\song.mp3", "encode", "EngineStoppedWaveEditSave"},
        {"DecodeFile", "D:\\song.mp3", "decode", "EngineStoppedWaveEditLoad"},
        {"DecodeSavedFile", "D:\\song.mp3", "decode", "EngineStoppedWaveEditReadBack"},
        {"Decode", "C_ArchivLister", "decode", "EngineStoppedDecode"},
        {"GrabWav", "C_RecordTree", "grab", "EngineStoppedGrabWav"},
        {"CDCopy", "true", "cdcopy", "EngineStoppedCDCopy"},
    };
    offer("C_ArchivLister", {{{"FullPath", "D:\\CD\\one.mp3"}}});
    offer("C_RecordTree", {cd_track("Track01", "One")});
    make_live("ArchivLister", "C_ArchivLister");
    make_live("RecordTree", "C_RecordTree");
    make_live("Script", "PY_BurnSzene");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.command);
        // The status stays at 300 for the whole wait, so nothing ever advances; sent() then drains
        // the jobs left by the previous row.
        status(job_status(r.word, "300"));
        sent();
        const auto started = platform::get_tick_count();
        command(r.command, r.value);
        EXPECT_FALSE(progress_open);
        // The wait moves the virtual clock set to 0 in SetUp, so this bounds the wait in virtual
        // ticks.
        EXPECT_LE(platform::get_tick_count() - started, 3000u);
        EXPECT_EQ(player().get("Break"), "true");
        EXPECT_EQ(box_keys(), lines{r.box});
        const lines jobs_sent = sent();
        ASSERT_FALSE(jobs_sent.empty());
        // The last job out is a stop, so an engine started later does not take the job up again.
        EXPECT_EQ(cut(jobs_sent.back())[4], "stop");
    }
}

// The editor's jobs tell a failure of the editor's own file of the song, and after a save as
// what it is: the song is saved, the editor goes on with it as edited. A song that cannot be
// read for a load, or written by a save, is told as any job's.
TEST_F(player_jobs, the_editors_jobs_tell_their_failures_of_the_song) {
    // Texts take the song first and the reason second. Only the editor's three texts are given, so
    // the generic keys show up as "text < key > missing".
    load(
        "(Texte\n(T_Texte\n.EditorNotLoaded.Text = %s not loaded: %s\n"
        ".EditorSavedNotReadBack.Text = %s saved, not read back: %s\n"
        ".EditorSaveFailed.Text = %s not saved: %s\n)\n)\n",
        "texts.db");
    const struct {
        const char *command, *code, *told;
    } rows[] = {
        {"DecodeFile", "write:28:/d/decode.wav", "/m/song.mp3 not loaded: No space left on device"},
        {"DecodeSavedFile", "write:27:/d/decode.wav", "/m/song.mp3 saved, not read back: File too large"},
        {"DecodeSavedFile", "read:/m/song.mp3", "/m/song.mp3 saved, not read back: Input/output error"},
        {"DecodeFile", "read:/m/song.mp3", "text < JobReadFailed > missing"},
        {"EncodeFile", "read:/d/decode.wav", "/m/song.mp3 not saved: Input/output error"},
        {"EncodeFile", "write:28:/m/song.mp3", "text < JobWriteFailed > missing"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.command) + " " + r.code);
        // Both DecodeFile and DecodeSavedFile run under the "decode" word.
        status(job_status(std::string(r.command) == "EncodeFile" ? "encode" : "decode", "1000", r.code));
        // The hub's prints during the command are captured and dropped.
        testing::internal::CaptureStdout();
        command(r.command, "/m/song.mp3");
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(player().progress_succeeded);
        const auto boxes = platform::take_shown_message_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, r.told);
    }
    // The next job's failures are its own again.
    status(job_status("decode", "1000", "write:28:/m/x.wav"));
    offer("C_ArchivLister", {{{"FullPath", "/m/x.mp3"}}});
    make_live("ArchivLister", "C_ArchivLister");
    command("Decode", "C_ArchivLister");
    EXPECT_EQ(box_keys(), lines{"JobWriteFailed"});
}

// A close while a job runs (SIGTERM becomes one): the engine is told to stop the job, the wait
// ends at once, no box holds the end up, and the quit stays for the main loop.
TEST_F(player_jobs, a_close_during_a_job_stops_it_and_leaves_the_quit_for_the_main_loop) {
    // The quit is queued before the command, and the status stays at 300, so only the quit can end
    // the wait. At most one step runs, stop is printed and sent, no box is shown, and
    // quit_posted() must still report the quit afterwards.
    status(job_status("decode", "300"));
    platform::post_quit_message(0);
    testing::internal::CaptureStdout();
    command("DecodeFile", "D:\\song.mp3");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(progress_open);
    EXPECT_LE(progress_dialog::plan().steps, 1);
    EXPECT_EQ(player().get("Break"), "true");
    EXPECT_NE(out.find("stop decode\n"), std::string::npos);
    EXPECT_TRUE(box_keys().empty());
    EXPECT_EQ(cut(sent().back())[4], "stop");
    EXPECT_TRUE(platform::quit_posted());
    platform::message taken;
    platform::peek_message(taken);
}

// --- grab -----------------------------------------------------------------------------------

TEST_F(player_jobs, grab_mp3_sends_the_cd_tracks_after_the_dialog_and_shows_the_grab_folder) {
    // Item 1 is not cdda and is skipped, and the drive "e:\\" is sent as "e". The script answers
    // "false" for item 0, so the target is built from the archive folder and the title with "/"
    // turned into "-" (d:\music\AC-DC.mp3); item 2 takes the script's name as given, with ".mp3"
    // added. Track01 and Track03 become tagtrack 1 and 3.
    offer("C_RecordTree",
          {cd_track("Track01", "AC/DC"), {{"MimeType", "audio/mpeg"}, {"Track", "x"}, {"Text", "no"}},
           cd_track("Track03", "Three")},
          "e:\\");
    recorder::answers()["PY_Grabber.BuildName.C_RecordTree.0"] = "false";
    recorder::answers()["PY_Grabber.BuildName.C_RecordTree.2"] = "D:\\Rips\\Three";
    manager().set_value("Script.PY_Grabber.GrabDir", "D:\\Music\\CD1");
    make_live("RecordTree", "C_RecordTree");
    status(job_status("grab", "1000"));

    EXPECT_TRUE(player().GrabMp3("GrabMp3", "C_RecordTree"));
    // The jobs taken when the dialog opened must not include the grab itself.
    for (const auto& early : progress_dialog::plan().sent_before_open)
        EXPECT_EQ(early.find("grabmp3"), std::string::npos) << "the job went out before the dialog opened";
    EXPECT_EQ(body("grabmp3"), (lines{"command",   "grabmp3",
                                      "speed",     "128",
                                      "quality",   "1",
                                      "encoder",   "0",
                                      "file000",   "Track01",
                                      "drive",     "e",
                                      "tagtitle",  "AC/DC",
                                      "tagartist", "Band",
                                      "tagalbum",  "Live",
                                      "tagtrack",  "1",
                                      "file001",   "d:\\music\\AC-DC.mp3",
                                      "file002",   "Track03",
                                      "drive",     "e",
                                      "tagtitle",  "Three",
                                      "tagartist", "Band",
                                      "tagalbum",  "Live",
                                      "tagtrack",  "3",
                                      "file003",   "D:\\Rips\\Three.mp3"}));
    EXPECT_EQ(player().grab_output, "");
    EXPECT_EQ(player().get_path("Progress.Title"), "Grabbing MP3");
    EXPECT_TRUE(wrote("PY_Grabber:BuildFolder=C_RecordTree.0"));
    // GrabDir D:\Music\CD1 lies under the working path d:\music, so the archive tree goes there in
    // lower case, with its button and bar set to match.
    EXPECT_TRUE(wrote("C_Archiv:Goto=d:\\music\\cd1"));
    EXPECT_TRUE(wrote("B_MusicFiles:State=Aktiv"));
    EXPECT_TRUE(wrote("BBAR_Outlook:Active=1"));
    EXPECT_TRUE(wrote("C_RecordTree:Visible=reload.0"));
}

// A grab never writes over a file: a name on the disk, or one an earlier track of the same
// grab takes, becomes "name (2)", "name (3)", ...
TEST_F(player_jobs, grab_picks_a_free_name_instead_of_overwriting) {
    // Drive D: is mapped onto the temp folder, so d:\music is the folder holding One.wav. Track 0
    // gets "(2)" because One.wav exists on disk, track 1 gets "(3)" because track 0 took "(2)",
    // and "Two" is free.
    folder.write("music/One.wav", "kept");
    platform::set_drive({"D:", platform::drive_kind::fixed, folder.path().string(), ""});
    offer("C_RecordTree", {cd_track("Track01", "One"), cd_track("Track02", "One"), cd_track("Track03", "Two")});
    for (const char* k : {"0", "1", "2"}) recorder::answers()[std::string("PY_Grabber.BuildName.C_RecordTree.") + k] = "false";
    manager().set_value("ArchivTree.C_Archiv.WorkingPath", "d:\\music");
    make_live("RecordTree", "C_RecordTree");
    status(job_status("grab", "1000"));
    command("GrabWav", "C_RecordTree");
    const lines b = body("grabwav");
    std::vector<std::string> targets;
    // Targets are the lines following a "fileNNN" line that start with "d:"; track ids also follow
    // "fileNNN" lines but start with "Track".
    for (std::size_t i = 1; i + 1 < b.size(); ++i)
        if (b[i].rfind("file", 0) == 0 && b[i + 1].rfind("d:", 0) == 0) targets.push_back(b[i + 1]);
    EXPECT_EQ(targets, (std::vector<std::string>{"d:\\music\\One (2).wav", "d:\\music\\One (3).wav",
                                                 "d:\\music\\Two.wav"}));
    EXPECT_EQ(read_file(folder.path() / "music/One.wav"), "kept");
    // Undoes the drive mapping made at the start of the test.
    platform::reset_drives();
}

TEST_F(player_jobs, grab_takes_format_and_encoder_lines_from_the_options) {
    struct row {
        const char *output, *speed, *encoder_speed, *rate;
        lines head;  // the lines from the verb to the encoder digit
        const char *extension, *title;
    };
    // WAV with no speed gives the 128/1/0 defaults; ogg at "normal" with rate 192 gives speed 192,
    // quality 0, encoder 1; mp3 at "high" gives the defaults under its own title. Ogg has no title
    // entry of its own and shows the WAV one.
    const row rows[] = {
        {"WAV", "", "", "", {"grabwav", "speed", "128", "quality", "1", "encoder", "0"}, ".wav", "Grabbing WAV"},
        {"ogg", "normal", "normal", "192", {"grabogg", "speed", "192", "quality", "0", "encoder", "1"}, ".ogg",
         "Grabbing WAV"},
        {"mp3", "high", "high", "", {"grabmp3", "speed", "128", "quality", "1", "encoder", "0"}, ".mp3",
         "Grabbing MP3"},
    };
    offer("C_RecordTree", {cd_track("Track01", "One")});
    // An empty name from the script falls back to the archive folder in the same way as "false".
    recorder::answers()["PY_Grabber.BuildName.C_RecordTree.0"] = "";
    make_live("RecordTree", "C_RecordTree");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.output);
        manager().set_value("Script.PY_Grabber.Grab.Output", r.output);
        manager().set_value("Script.PY_Grabber.Grab.Speed", r.speed);
        manager().set_value("Script.PY_Options.Option.Radio.EncoderSpeed", r.encoder_speed);
        manager().set_value("Script.PY_Options.Option.Radio.EncoderRate", r.rate);
        status(job_status("grab", "1000"));
        command("Grab", "C_RecordTree");
        const lines b = body(r.head[0]);
        // With no drive offered there is no drive line: command and verb, six option lines, the
        // track pair, eight tag lines and the target pair make 20.
        ASSERT_EQ(b.size(), 20u) << ::testing::PrintToString(b);
        EXPECT_EQ(lines(b.begin() + 1, b.begin() + 8), r.head);
        // The track is tagged as the grabber names it.
        EXPECT_EQ(lines(b.begin() + 10, b.begin() + 18),
                  (lines{"tagtitle", "One", "tagartist", "Band", "tagalbum", "Live", "tagtrack", "1"}));
        EXPECT_EQ(b.back(), std::string("d:\\music\\One") + r.extension);
        EXPECT_EQ(player().get_path("Progress.Title"), r.title);
    }
}

TEST_F(player_jobs, grab_shows_the_grab_folder_in_the_tree_that_holds_it) {
    struct row {
        const char *grab_dir, *working_path;
        lines tree_writes;
    };
    // A GrabDir under the working path goes to the archive tree, one elsewhere goes to the
    // explorer tree with the files button and bar 0, and an empty GrabDir writes to no tree; the
    // record tree is reloaded in every row.
    const row rows[] = {
        {"D:\\Music\\CD1", "d:\\music",
         {"C_Archiv:Goto=d:\\music\\cd1", "B_MusicFiles:State=Aktiv", "BBAR_Outlook:Active=1"}},
        {"E:\\Rips", "d:\\music", {"C_Explorer:Goto=e:\\rips", "B_Files:State=Aktiv", "BBAR_Outlook:Active=0"}},
        {"", "d:\\music", {}},
    };
    offer("C_RecordTree", {cd_track("Track01", "One")});
    recorder::answers()["PY_Grabber.BuildName.C_RecordTree.0"] = "false";
    make_live("RecordTree", "C_RecordTree");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.grab_dir + std::string(" under ") + r.working_path);
        manager().set_value("Script.PY_Grabber.GrabDir", r.grab_dir);
        manager().set_value("ArchivTree.C_Archiv.WorkingPath", r.working_path);
        status(job_status("grab", "1000"));
        writes().clear();
        command("GrabWav", "C_RecordTree");
        lines tree;
        // Keeps the Goto writes and the button and bar writes, leaving out the Engine writes made
        // to the same controls.
        for (const auto& w : writes())
            if (w.find(":Engine=") == std::string::npos &&
                (w.find(":Goto=") != std::string::npos || w.rfind("B_", 0) == 0 || w.rfind("BBAR_", 0) == 0))
                tree.push_back(w);
        EXPECT_EQ(tree, r.tree_writes);
        EXPECT_TRUE(wrote("C_RecordTree:Visible=reload.0"));
    }
}

// With no working path and no name from the script, no target can be built, so Grab fails and
// sends nothing.
TEST_F(player_jobs, without_an_archive_folder_or_a_name_from_the_script_no_track_goes_to_the_drive_root) {
    offer("C_RecordTree", {cd_track("Track01", "One")});
    recorder::answers()["PY_Grabber.BuildName.C_RecordTree.0"] = "false";
    make_live("RecordTree", "C_RecordTree");
    manager().set_value("ArchivTree.C_Archiv.WorkingPath", "");
    EXPECT_FALSE(player().Grab("Grab", "C_RecordTree"));
    EXPECT_TRUE(jobs().empty());
}

TEST_F(player_jobs, grab_without_cd_tracks_sends_nothing_but_uses_a_job_number) {
    make_live("RecordTree", "C_RecordTree");
    PlayerCommand& p = player();

    // With no item at all, Grab succeeds and the job counter stays as it was.
    offer("C_RecordTree", {});
    int number = next_job_number();
    EXPECT_TRUE(p.Grab("Grab", "C_RecordTree"));
    EXPECT_EQ(next_job_number(), number);

    // Once an item is offered, the counter has moved even though no cdda track is found, while
    // GrabMp3 still succeeds and Grab fails.
    offer("C_RecordTree", {{{"MimeType", "audio/mpeg"}, {"Track", "1"}, {"Text", "a"}}});
    EXPECT_TRUE(p.GrabMp3("GrabMp3", "C_RecordTree"));
    EXPECT_FALSE(p.Grab("Grab", "C_RecordTree"));
    EXPECT_GT(next_job_number(), number);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(wrote("P_Progress:Open=PC_PlayerCommand"));
    EXPECT_EQ(p.grab_output, "");
}

TEST_F(player_jobs, grab_stops_taking_tracks_once_the_job_is_past_its_limit) {
    std::vector<std::map<std::string, std::string>> tracks;
    // Forty tracks with 700-character titles; each title appears in its tagtitle line and in its
    // target, so the job grows by well over 1400 characters per item.
    for (int k = 0; k < 40; ++k) tracks.push_back(cd_track("Track" + std::to_string(k), std::string(700, 'a' + k % 26)));
    offer("C_RecordTree", tracks);
    for (int k = 0; k < 40; ++k) recorder::answers()["PY_Grabber.BuildName.C_RecordTree." + std::to_string(k)] = "false";
    make_live("RecordTree", "C_RecordTree");
    status(job_status("grab", "1000"));
    command("GrabWav", "C_RecordTree");
    lines text;
    for (auto& j : sent())
        if (j.find("grabwav") != std::string::npos) text.push_back(j);
    ASSERT_EQ(text.size(), 1u);
    const lines l = cut(text[0]);
    // A head of 11 lines and "#Ende#"; each item: its track, its four tags and its target.
    constexpr std::size_t item_lines = 12;
    // Eleven head lines ("#Anfang#", "Auftragsnummer", the number, command, verb and six option
    // lines) plus "#Ende#" make the 12 lines subtracted; the remaining lines are whole items of 12
    // lines each.
    const std::size_t items = (l.size() - 12) / item_lines;
    ASSERT_LT(items, 40u);
    // Drops the six characters of the trailing "#Ende#".
    const std::size_t without_end = text[0].size() - 6;
    std::size_t last_item = 0;
    // Sums the lengths of the last item's 12 lines, each with its '\r'. The text is over 28000
    // with that item but within 28000 without it, so the item that crossed 28000 was the last one
    // taken.
    for (std::size_t i = l.size() - 1 - item_lines; i < l.size() - 1; ++i) last_item += l[i].size() + 1;
    EXPECT_GT(without_end, 28000u);
    EXPECT_LE(without_end - last_item, 28000u);
}

TEST_F(player_jobs, a_line_break_in_a_track_refuses_the_whole_job) {
    // A '\r' in the track id would split it into separate job lines, so the whole grab is refused
    // before the dialog opens.
    offer("C_RecordTree", {cd_track("Track01\rcommand\rdelete", "One")});
    recorder::answers()["PY_Grabber.BuildName.C_RecordTree.0"] = "false";
    make_live("RecordTree", "C_RecordTree");
    status(job_status("grab", "1000"));
    EXPECT_FALSE(player().Grab("Grab", "C_RecordTree"));
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(wrote("P_Progress:Open=PC_PlayerCommand"));
}

// --- encode and decode ----------------------------------------------------------------------

TEST_F(player_jobs, encode_pairs_each_wav_with_an_mp3_beside_it) {
    // The ".WAV" extension is matched regardless of case, the jpg is skipped, and the mp3 beside
    // each wav has forward slashes, with a ':' inside the name turned into '_' (a:b.wav becomes
    // a_b.mp3) while the drive colon stays.
    offer("C_ArchivLister", {{{"FullPath", "C:\\Music\\Song.WAV"}},
                             {{"FullPath", "C:\\Music\\cover.jpg"}},
                             {{"FullPath", "C:\\Music\\a:b.wav"}}});
    make_live("ArchivLister", "C_ArchivLister");
    status(job_status("encode", "1000"));
    command("Encode", "C_ArchivLister");
    EXPECT_EQ(body("encode"), (lines{"command", "encode", "speed", "128", "quality", "1", "encoder", "0", "file000",
                                     "C:\\Music\\Song.WAV", "file001", "C:/Music/Song.mp3", "file002",
                                     "C:\\Music\\a:b.wav", "file003", "C:/Music/a_b.mp3"}));
    EXPECT_EQ(player().progress_job, "encode");
    EXPECT_TRUE(wrote("C_ArchivLister:Visible=reload.0"));
}

TEST_F(player_jobs, decode_writes_a_wav_beside_each_mp3_and_skips_the_rest) {
    // ".MP3" is matched regardless of case, and only the last extension is replaced (Track.01.MP3
    // becomes Track.01.wav); the file without an extension and the wav are skipped.
    offer("C_ArchivLister", {{{"FullPath", "D:\\CD\\Track.01.MP3"}},
                             {{"FullPath", "D:\\CD\\noext"}},
                             {{"FullPath", "D:\\CD\\take.wav"}},
                             {{"FullPath", "Song.mp3"}}});
    make_live("ArchivLister", "C_ArchivLister");
    status(job_status("decode", "1000"));
    command("Decode", "C_ArchivLister");
    EXPECT_EQ(body("decode"), (lines{"command", "decode", "file000", "D:\\CD\\Track.01.MP3", "file001",
                                     "D:/CD/Track.01.wav", "file002", "Song.mp3", "file003", "/Song.wav"}));

    // With only a wav offered, Decode still reports success but sends no job, opens no dialog and
    // does not reload the lister.
    offer("C_ArchivLister", {{{"FullPath", "D:\\CD\\take.wav"}}});
    writes().clear();
    EXPECT_TRUE(player().Decode("Decode", "C_ArchivLister"));
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(wrote("P_Progress:Open=PC_PlayerCommand"));
    EXPECT_FALSE(wrote("C_ArchivLister:Visible=reload.0"));
}

TEST_F(player_jobs, encode_file_and_decode_file_go_through_decode_wav) {
    // The working directory is the temp folder, so decode.wav is the work file there. The encode
    // job is sent whether or not decode.wav exists; only the "cannot open" print depends on it.
    for (bool editor_file : {false, true}) {
        SCOPED_TRACE(editor_file ? "decode.wav present" : "decode.wav missing");
        if (editor_file) folder.write("decode.wav", "RIFF");
        status(job_status("encode", "1000"));
        testing::internal::CaptureStdout();
        command("EncodeFile", "D:\\out.mp3");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(body("encode"), (lines{"command", "encode", "speed", "128", "quality", "1", "encoder", "0",
                                         "file000", "decode.wav", "file001", "D:\\out.mp3"}));
        EXPECT_NE(out.find("save editor as mp3D:\\out.mp3\n"), std::string::npos);
        EXPECT_EQ(out.find("cannot open\n") != std::string::npos, !editor_file);
        EXPECT_EQ(player().get_path("Progress.Title"), "MISSING : Progress Title");
    }
    status(job_status("decode", "1000"));
    command("DecodeFile", "D:\\in.mp3");
    EXPECT_EQ(body("decode"), (lines{"command", "decode", "file000", "D:\\in.mp3", "file001", "decode.wav"}));
    EXPECT_EQ(player().progress_job, "decode");
}

// "Encoded" tells the editor's script whether the song now holds the editor's result: not
// after a failure the engine reports.
TEST_F(player_jobs, encode_file_says_whether_the_song_was_written) {
    const struct {
        const char* name;
        // Success and "anew" leave Encoded "true"; write, trash and read failures, including a
        // write failure with a non-numeric reason, leave it "false".
        std::string code, encoded;
    } rows[] = {
        {"done", "", "true"},
        {"encoded anew", "anew:D:\\out.mp3\tno frames to copy", "true"},
        {"not written", "write:disk full:D:\\out.mp3", "false"},
        {"previous version not kept", "trash:13:D:\\out.mp3", "false"},
        {"work file unreadable", "read:decode.wav", "false"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        status(job_status("encode", "1000", r.code));
        testing::internal::CaptureStdout();
        command("EncodeFile", "D:\\out.mp3");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(player().get_path("Encoded"), r.encoded);
    }
}

// The engine copies the frames an edit left alone from the song at its path, where it stays
// until the new version is renamed over it; only then does the engine keep it in the trash.
// The player puts nothing there, so a save that fails leaves the trash alone. A new song has
// no previous version.
TEST_F(player_jobs, encode_file_names_the_song_itself_as_its_previous_version_and_leaves_the_trash_alone) {
    // The trash lives under XDG_DATA_HOME, which is pointed into the temp folder and restored at
    // the end, being unset when it had no value before.
    const char* old_home = std::getenv("XDG_DATA_HOME");
    const std::string kept_home = old_home ? old_home : "";
    setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
    folder.write("song.mp3", "the old song");
    const std::string song = platform::from_native((folder.path() / "song.mp3").string());
    // The save fails with a write error, so the old song must stay in place with no Trash folder
    // created, while the job still named the song both as "previous" and as its target.
    status(job_status("encode", "1000", "write:28:" + (folder.path() / "song.mp3").string()));
    testing::internal::CaptureStdout();
    command("EncodeFile", song);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_file(folder.path() / "song.mp3"), "the old song");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "data/Trash"));
    EXPECT_EQ(player().progress_job, "encode");
    lines job = body("encode");
    auto previous = std::find(job.begin(), job.end(), "previous");
    ASSERT_NE(previous, job.end());
    EXPECT_EQ(*std::next(previous), song);
    EXPECT_EQ(job.back(), song);

    // new.mp3 does not exist, so the job carries no "previous" line.
    status(job_status("encode", "1000"));
    testing::internal::CaptureStdout();
    command("EncodeFile", platform::from_native((folder.path() / "new.mp3").string()));
    testing::internal::GetCapturedStdout();
    job = body("encode");
    EXPECT_EQ(std::find(job.begin(), job.end(), "previous"), job.end());
    if (kept_home.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", kept_home.c_str(), 1);
}

// The editor's script hands the work file's pasted frames over in "Pasted": the encode carries
// them to the engine once, and text that is no list of spans is not sent.
TEST_F(player_jobs, encode_file_carries_the_pasted_frames_once) {
    const struct {
        const char* name;
        std::string pasted;
        // "spans" is passed on verbatim, empty sends no line, and text with a '\r' is dropped; in
        // every row the hub clears Pasted after the encode.
        std::string line;  // "" for none
    } rows[] = {
        {"spans", "1200-5400 9000-9001", "1200-5400 9000-9001"},
        {"none", "", ""},
        {"other text", "1-2\r3-4", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        status(job_status("encode", "1000"));
        player().set("Pasted", r.pasted);
        testing::internal::CaptureStdout();
        command("EncodeFile", "D:\\out.mp3");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(player().get("Pasted"), "");
        const lines job = body("encode");
        const auto pasted = std::find(job.begin(), job.end(), "pasted");
        if (r.line.empty()) {
            EXPECT_EQ(pasted, job.end());
        } else {
            ASSERT_NE(pasted, job.end());
            EXPECT_EQ(*std::next(pasted), r.line);
        }
    }
}

// --- burn and copy --------------------------------------------------------------------------

TEST_F(player_jobs, an_audio_burn_with_no_option_set_sends_the_defaults_and_the_list) {
    // The number is read before the burn, so the job must carry it. The list file is burn.lst in
    // the working directory, given with backslashes, and with no option set, speed, simulation,
    // on-the-fly, copies and title take the values shown. BurnInsertCD is the single box shown.
    make_live("Script", "PY_BurnSzene");
    status(job_status("burnaudio", "1000"));
    const int number = next_job_number();
    EXPECT_TRUE(player().BurnAudio("BurnAudio", "true"));
    const std::string list = normalize_path(platform::from_native(folder.path().string())) + "\\burn.lst";
    lines all;
    for (auto& j : sent())
        if (j.find("burnaudio") != std::string::npos) all.push_back(j);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], "#Anfang#\rAuftragsnummer\r" + std::to_string(number) +
                          "\rcommand\rburnaudio\rspeed\rmax\rsimulation\r0\ronthefly\r0\rcopies\r1\rtitle\rAUDIOCD\r"
                          "list\r" + list + "\r#Ende#");
    EXPECT_EQ(box_keys(), lines{"BurnInsertCD"});
    EXPECT_EQ(player().get_path("Progress.Title"), "Burning");
}

TEST_F(player_jobs, burn_options_follow_the_burn_scene) {
    struct row {
        const char *speed, *simulation, *on_the_fly, *copies, *title;
        lines expected;  // speed, size, simulation, onthefly, copies, title values
    };
    // Speed "" becomes "max"; the toggles become 1 only for "true" in lower case ("True", "1" and
    // "yes" give 0); empty copies become 1; an empty title or "-" becomes ISO-CDROM, while " " is
    // kept.
    const row rows[] = {
        {"", "", "", "", "", {"max", "0", "0", "1", "ISO-CDROM"}},
        {"8", "True", "1", "2", "-", {"8", "0", "0", "2", "ISO-CDROM"}},
        {"", "true", "true", "", " ", {"max", "1", "1", "1", " "}},
        {"4", "false", "yes", "3", "My CD", {"4", "0", "0", "3", "My CD"}},
    };
    make_live("Script", "PY_BurnSzene");
    // The ISO job's size line carries the model's CalcSize text exactly as it was set.
    manager().set_value("Script.PY_BurnModel.CalcSize", "00042abc");
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.speed) + "/" + r.simulation + "/" + r.title);
        manager().set_value("Script.PY_BurnSzene.Option.Radio.Speed", r.speed);
        manager().set_value("Script.PY_BurnSzene.Option.Toggle.Simulation", r.simulation);
        manager().set_value("Script.PY_BurnSzene.Option.Toggle.OnTheFly", r.on_the_fly);
        manager().set_value("Script.PY_BurnSzene.Option.Copies", r.copies);
        manager().set_value("Script.PY_BurnSzene.Option.Title", r.title);
        status(job_status("burniso", "1000"));
        command("BurnIso", "true");
        const lines b = body("burniso");
        // Two lines for command and verb, six option pairs, then "list" and its path make 16; the
        // path is left out of the comparison.
        ASSERT_EQ(b.size(), 16u);
        const lines expected{"command", "burniso", "speed", r.expected[0], "size", "00042abc", "simulation",
                             r.expected[1], "onthefly", r.expected[2], "copies", r.expected[3], "title",
                             r.expected[4], "list"};
        EXPECT_EQ(lines(b.begin(), b.end() - 1), expected);
        // Drains each row's insert-CD box.
        box_keys();
    }
}

TEST_F(player_jobs, a_burn_past_the_size_limit_asks_first) {
    struct row {
        const char* command;
        const char* model;
        const char* size;
        platform::box_answer answer;
        bool asks, sends;
    };
    using platform::box_answer;
    // At the boundaries: audio passes 4440000 and asks at 4440001; ISO passes 681574400 and asks
    // at 681574401, even with a leading space; a size of "abc" does not ask. A cancel drops the
    // burn after its number has been taken.
    const row rows[] = {
        {"BurnAudio", "PY_BurnAudioModel", "4440000", box_answer::ok, false, true},
        {"BurnAudio", "PY_BurnAudioModel", "4440001", box_answer::ok, true, true},
        {"BurnAudio", "PY_BurnAudioModel", "4440001", box_answer::cancel, true, false},
        {"BurnAudio", "PY_BurnAudioModel", "abc", box_answer::ok, false, true},
        {"BurnIso", "PY_BurnModel", "681574400", box_answer::ok, false, true},
        {"BurnIso", "PY_BurnModel", "681574401", box_answer::cancel, true, false},
        {"BurnIso", "PY_BurnModel", " 681574401", box_answer::ok, true, true},
    };
    make_live("Script", "PY_BurnSzene");
    PlayerCommand& p = player();
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.command) + " " + r.size);
        manager().set_value(std::string("Script.") + r.model + ".CalcSize", r.size);
        status(job_status(r.command == std::string("BurnAudio") ? "burnaudio" : "burniso", "1000"));
        // Queues the answer the size box gets in rows that ask.
        platform::push_message_box_answer(r.answer);
        writes().clear();
        const int number = next_job_number();
        const bool result = std::string(r.command) == "BurnAudio" ? p.BurnAudio(r.command, "true")
                                                                    : p.BurnIso(r.command, "true");
        EXPECT_EQ(result, r.sends);
        if (!r.sends) {
            EXPECT_EQ(next_job_number(), number + 1) << "a dropped burn still uses its number";
        }
        const lines keys = box_keys();
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "BurnTooBig"), r.asks ? 1 : 0);
        EXPECT_EQ(wrote("P_Progress:Open=PC_PlayerCommand"), r.sends);
        const lines b = body(r.command == std::string("BurnAudio") ? "burnaudio" : "burniso");
        EXPECT_EQ(!b.empty(), r.sends);
        if (r.sends) {
            // Only the ISO burn carries a size line.
            EXPECT_EQ(std::count(b.begin(), b.end(), "size"), r.model == std::string("PY_BurnModel") ? 1 : 0);
        }
    }
}

// A copy sends speed, simulation, on-the-fly and copies with their defaults, and shows no box, not
// even the insert-CD one.
TEST_F(player_jobs, a_cd_copy_asks_nothing_and_sends_four_settings) {
    make_live("Script", "PY_BurnSzene");
    status(job_status("cdcopy", "1000"));
    EXPECT_TRUE(player().CDCopy("CDCopy", "true"));
    EXPECT_EQ(body("cdcopy"),
              (lines{"command", "cdcopy", "speed", "max", "simulation", "0", "onthefly", "0", "copies", "1"}));
    EXPECT_TRUE(box_keys().empty());
}

TEST_F(player_jobs, a_burn_title_with_a_line_break_is_refused_before_asking_for_a_cd) {
    make_live("Script", "PY_BurnSzene");
    // A '\r' in the title would add lines to the job, so the burn is refused before the insert-CD
    // box is shown.
    manager().set_value("Script.PY_BurnSzene.Option.Title", "Mix\rlist\r/etc/passwd");
    status(job_status("burnaudio", "1000"));
    EXPECT_FALSE(player().BurnAudio("BurnAudio", "true"));
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(box_keys().empty());
    EXPECT_FALSE(wrote("P_Progress:Open=PC_PlayerCommand"));
}

// PY_BurnSzene has an entry in base_database but is never created here, so all three burns fail
// without taking a job number, sending a job, showing a box or opening the dialog.
TEST_F(player_jobs, burning_without_the_burn_scene_does_nothing) {
    const int number = next_job_number();
    PlayerCommand& p = player();
    EXPECT_FALSE(p.BurnAudio("BurnAudio", "true"));
    EXPECT_FALSE(p.BurnIso("BurnIso", "true"));
    EXPECT_FALSE(p.CDCopy("CDCopy", "true"));
    EXPECT_EQ(next_job_number(), number);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(box_keys().empty());
    EXPECT_FALSE(wrote("P_Progress:Open=PC_PlayerCommand"));
}

TEST_F(player_jobs, the_writer_format_switches_buttons_and_option_and_redraws_the_time) {
    struct row {
        const char* value;
        lines expected;
    };
    // "Audio" and "Cdrom" first set the other button passive, then their own active, then write
    // the General option; "audio" in lower case writes none of these. Every row ends with the time
    // bitmap redrawn: the colour first, then the total time.
    const row rows[] = {
        {"Audio", {"B_CDRom:State=Passiv", "B_Audio:State=Aktiv", "O_General:Option.WriterTyp.Value=Audio"}},
        {"Cdrom", {"B_Audio:State=Passiv", "B_CDRom:State=Aktiv", "O_General:Option.WriterTyp.Value=Cdrom"}},
        {"audio", {}},
    };
    make_live("Bitmap", "BM_TimeList");
    // The hub draws the time list from this global, which is cleared again at the end of the test.
    playlist_total_time = "12:34";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        writes().clear();
        command("SetWriterFormat", r.value);
        lines expected = r.expected;
        expected.insert(expected.end(), {"BM_TimeList:Text.Color=0x000000", "BM_TimeList:SetText=12:34"});
        lines seen;
        // Engine writes are left out; every other write must match the expected list in its order.
        for (const auto& w : writes())
            if (w.find(":Engine=") == std::string::npos) seen.push_back(w);
        EXPECT_EQ(seen, expected);
    }
    playlist_total_time.clear();
}

}  // namespace
}  // namespace orvix::test
