// The built-in modules "enginec" and "enginec_extra", called from scripts as scripts do.
#include <gmock/gmock.h>

#include <chrono>
#include <optional>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/path_utils.h"
#include "core/process_values.h"
#include "framework/class_registry.h"
#include "framework/control.h"
#include "framework/window_map.h"
#include "platform/dialogs.h"
#include "tests/core/python_fixture.h"

namespace orvix::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The repr Python gives an ASCII text.
std::string quoted(const std::string& text) {
    // Surrounds the text with single quotes and doubles each backslash as repr does, so c:\music
    // is expected as 'c:\\music'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// Every ModuleProbe control is made as a probe_control, whose shared log the tests read as
// Name:Key=value lines, one per action run.
ORVIX_REGISTER_CONTROL_CLASS("ModuleProbe", probe_control);

// B_Play has a plain value, a Window block, an Items list and a trigger from Stored to B_Stop.Act;
// A_Other ties it on Play, O_Elsewhere is in another scene and C_Late is never made live.
const char* scene_db =
    "(ModuleProbe\n"
    "(B_Play\n.Szene = S_Main\n.Typ = Button\n.Functionvalue = Play\n.Width = 5\n"
    "(Window\n.Width = 7\n)\n(Items\n: a\n: b\n)\n(Trigger\n.Stored = B_Stop.Act\n)\n)\n"
    "(B_Stop\n.Szene = S_Main\n.Typ = Button\n.Functionvalue = true\n)\n"
    "(A_Other\n.Szene = S_Main\n.Typ = Button\n.Functionvalue = Play\n)\n"
    "(O_Elsewhere\n.Szene = S_Other\n.Typ = Button\n.Functionvalue = Stop\n)\n"
    "(PC_X\n.X = 0\n)\n"
    "(C_Late\n.X = 1\n)\n"
    ")\n";

// A script expression and the text eval answers for it; an expression that raises answers error:
// plus the exception's type name.
struct row {
    const char* call;
    std::string answer;
};

void check_rows(const std::vector<row>& rows) {
    for (const row& r : rows) {
        SCOPED_TRACE(r.call);
        EXPECT_EQ(eval(r.call), r.answer);
    }
}

class script_modules : public python_test {
protected:
    void SetUp() override {
        python_test::SetUp();
        // The log outlives one test, so it is emptied here to keep earlier entries out of the
        // exact-order checks.
        probe_control::log().clear();
        load(scene_db);
    }
    // get_control makes each listed control live; loading alone makes none, as the first
    // controls() answer shows, and C_Late stays only in the database.
    void make_live() {
        for (const char* name : {"B_Play", "B_Stop", "A_Other", "O_Elsewhere", "PC_X"})
            ASSERT_NE(manager().get_control("ModuleProbe", name), nullptr) << name;
    }
};

TEST_F(script_modules, enginec_answers_as_its_table_says) {
    EXPECT_EQ(eval("enginec.controls()"), "[]");
    make_live();
    // controlsbytyp matches the type by case and answers an empty list without an argument; cget
    // on an unknown Name answers '' while cget_map and cget_list raise RuntimeError.
    check_rows({
        {"enginec.controls()", "['A_Other', 'B_Play', 'B_Stop', 'O_Elsewhere', 'PC_X']"},
        {"enginec.controlsbytyp('ModuleProbe')", "['A_Other', 'B_Play', 'B_Stop', 'O_Elsewhere', 'PC_X']"},
        {"enginec.controlsbytyp('moduleprobe')", "[]"},
        {"enginec.controlsbytyp()", "[]"},
        {"enginec.get('ModuleProbe', 'B_Play', 'Width')", "'5'"},
        {"enginec.get_db('ModuleProbe', 'B_Play', 'Width')", "'5'"},
        {"enginec.get('ModuleProbe', 'B_Play', '')", "''"},
        {"enginec.get('ModuleProbe', 'B_Play')", "error:TypeError"},
        {"enginec.set('ModuleProbe', 'B_Play', 'Act', 'by set')", "'true'"},
        {"enginec.set_db('ModuleProbe', 'C_Late', 'Act', '')", "'true'"},
        {"enginec.cget('B_Play', 'Typ')", "'ModuleProbe'"},
        {"enginec.cget('B_Play', 'Name')", "'B_Play'"},
        {"enginec.cget('B_Play', 'Width')", "'5'"},
        {"enginec.cget('Nobody', 'Typ')", "''"},
        {"enginec.cget_sub('B_Play', 'Window.Width')", "'7'"},
        {"enginec.cget_sub('B_Play', 'Window.Height')", "''"},
        {"enginec.cget_sub('B_Play', 'Typ')", "'ModuleProbe'"},
        {"enginec.cget_map('B_Play', 'Missing')", "{}"},
        {"enginec.cget_map('B_Play', 'Window')", "{'Width': '7'}"},
        {"enginec.cget_map('Nobody', 'Window')", "error:RuntimeError"},
        {"enginec.cget_list('B_Play', 'Items')", "['a', 'b']"},
        {"enginec.cget_list('Nobody', 'Items')", "error:RuntimeError"},
        {"enginec.cset('Nobody', 'X', '1')", "'true'"},
        {"enginec.cset('B_Play', 'Act', 'only stored')", "'true'"},
        {"enginec.cset('B_Play', 'Stored', 'fires')", "'true'"},
        {"enginec.cset_sub('B_Play', 'Deep.Path', 'd')", "'true'"},
        {"enginec.call('Nobody', 'Act', 'x')", "'true'"},
        {"enginec.call('B_Play', 'Act', 'by call')", "'true'"},
        {"enginec.ret('B_Play', 'Answer', 'q')", "'answer to q'"},
        {"enginec.ret('Nobody', 'Answer', 'q')", "''"},
        {"enginec.cset(1, 2, 3)", "error:TypeError"},
        {"enginec.cset('B_Play', 'X', 'nul\\0inside')", "error:ValueError"},
    });
    control* play = manager().find_control("B_Play");
    // Writing Stored through cset keeps the value as well as firing its trigger.
    EXPECT_EQ(play->get("Stored"), "fires");
    EXPECT_EQ(play->get_path("Deep.Path"), "d");
    EXPECT_EQ(manager().find_control("C_Late"), nullptr);  // an empty value writes nothing
    // The log shows which calls ran the Act action: set and call do, cset does not.
    const auto& log = probe_control::log();
    EXPECT_THAT(log, Contains("B_Play:Act=by set"));
    EXPECT_THAT(log, Contains("B_Play:Act=by call"));
    EXPECT_THAT(log, Not(Contains("B_Play:Act=only stored")));  // cset runs no action
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("B_Stop:Act", 0) == 0; }),
              1);  // but the trigger fired
}

TEST_F(script_modules, texts_cross_as_bytes_both_ways) {
    make_live();
    // Part valid UTF-8 and part not, plus quotes and a backslash, so the byte crossing is tried
    // both ways.
    const std::string odd = "caf\xc3\xa9 \xff\xfe\x01 \"q\" \\ end";
    manager().find_control("B_Play")->set("Odd", odd);
    // The text cget read is written back unchanged, and a one-byte bytes slice shows cset takes
    // bytes and stores them raw; exec answers '' when the script ran without error.
    ASSERT_EQ(exec("v = enginec.cget('B_Play', 'Odd')\nenginec.cset('B_Play', 'Back', v)\n"
                   "enginec.cset('B_Play', 'Raw', b'\\xff\\x00'[:1])"),
              "");
    EXPECT_EQ(eval("v[:4]"), "'caf\xc3\xa9'");  // valid UTF-8 reads as text
    EXPECT_EQ(manager().find_control("B_Play")->get("Back"), odd);
    EXPECT_EQ(manager().find_control("B_Play")->get("Raw"), "\xff");
}

TEST_F(script_modules, enginec_extra_answers_as_its_table_says) {
    make_live();
    // Expected values come from the same C++ helpers, so these rows test the binding and its
    // argument checks; GetSongDuration answers 0 for a missing file, a missing argument or a
    // number.
    check_rows({
        {"enginec_extra.NormalizePath('c:/music//a*.mp3')", quoted(normalize_path("c:/music//a*.mp3"))},
        {"enginec_extra.NormalizeFile('a/b:c')", quoted(normalize_file("a/b:c"))},
        {"enginec_extra.NormalizeSong('AC/DC')", quoted(normalize_song("AC/DC"))},
        {"enginec_extra.NormalizePath()", "error:TypeError"},
        {"enginec_extra.GetDriveName('c:/music/a.mp3')", quoted(volume_label("c:"))},
        {"enginec_extra.GetDriveName('')", quoted(volume_label(""))},
        {"enginec_extra.GetSongDuration('no such file.wav')", "0"},
        {"enginec_extra.GetSongDuration()", "0"},
        {"enginec_extra.GetSongDuration(5)", "0"},
        {"enginec_extra.DisableScreenUpdate('ignored')", "'true'"},
    });
    // DisableScreenUpdate ignores its argument and sets the shared flag that EnableScreenUpdate
    // clears.
    EXPECT_TRUE(screen_updates_off);
    EXPECT_EQ(eval("enginec_extra.EnableScreenUpdate()"), "'true'");
    EXPECT_FALSE(screen_updates_off);

    // A tie of function values goes to the later Name; "true" and "false" are no functions.
    EXPECT_EQ(eval("enginec_extra.BuildFunctionMap('S_Main', 'Button')"), "{'Play': 'B_Play'}");
    // The type is matched by case, so 'button' finds no carrier.
    EXPECT_EQ(eval("enginec_extra.BuildFunctionMap('S_Main', 'button')"), "{}");
    // The answer is 'false' whether the target exists or not; only the written map shows the work.
    EXPECT_EQ(eval("enginec_extra.BuildFunctionDatabase('PC_X', 'Map', 'S_Main', 'Button')"), "'false'");
    EXPECT_EQ(eval("enginec_extra.BuildFunctionDatabase('Nobody', 'Map', 'S_Main', 'Button')"), "'false'");
    control* target = manager().find_control("PC_X");
    EXPECT_EQ(target->get("Map"), "true");
    EXPECT_EQ(target->get_path("Map.Play"), "B_Play");
    // Only S_Main counts: Stop is carried only by O_Elsewhere in S_Other, so no Stop child is
    // written.
    EXPECT_EQ(target->get_path("Map.Stop"), "");
}

// Each carrier is written in Name order: a trigger on a function value fires once per carrier
// and new children come in the order of their first carriers, not sorted by function.
TEST_F(script_modules, the_function_database_writes_each_carrier_in_name_order) {
    // A fresh database whose P_Map has a trigger from Map_Play into L_Log.Act, with two Play
    // carriers.
    load("(ModuleProbe\n"
         "(G_Play1\n.Szene = S\n.Typ = Button\n.Functionvalue = Play\n)\n"
         "(G_Play2\n.Szene = S\n.Typ = Button\n.Functionvalue = Play\n)\n"
         "(H_Zoom\n.Szene = S\n.Typ = Button\n.Functionvalue = Zoom\n)\n"
         "(J_Back\n.Szene = S\n.Typ = Button\n.Functionvalue = Back\n)\n"
         "(P_Map\n(Trigger\n.Map_Play = L_Log.Act\n)\n)\n"
         "(L_Log\n.X = 0\n)\n"
         ")\n");
    for (const char* name : {"G_Play1", "G_Play2", "H_Zoom", "J_Back", "P_Map", "L_Log"})
        ASSERT_NE(manager().get_control("ModuleProbe", name), nullptr) << name;
    // Play is written first for G_Play1, then for G_Play2, which keeps the value and fires the
    // trigger once for each.
    EXPECT_EQ(eval("enginec_extra.BuildFunctionDatabase('P_Map', 'Map', 'S', 'Button')"), "'false'");
    const data_node* map = manager().find_control("P_Map")->entry->child("Map");
    ASSERT_NE(map, nullptr);
    std::vector<std::string> children;
    for (const auto& child : map->children()) children.push_back(child->name + "=" + child->value);
    // "Play" was there first: its trigger made it.
    EXPECT_THAT(children, ElementsAre("Play=G_Play2", "Zoom=H_Zoom", "Back=J_Back"));
    // Each entry carries the dotted path of the written child ending in the carrier's Name; only
    // these two appear as no other action ran since SetUp.
    EXPECT_THAT(probe_control::log(), ElementsAre("L_Log:Act=ModuleProbe.P_Map.Map.Play.G_Play1",
                                                  "L_Log:Act=ModuleProbe.P_Map.Map.Play.G_Play2"));
}

TEST_F(script_modules, dialogs_restore_the_folder_and_block_dispatch_while_open) {
    // Drains dialogs recorded by earlier tests so the count below covers this test only.
    platform::take_shown_dialogs();
    const auto folder = std::filesystem::current_path();
    std::optional<bool> blocked_while_open;
    // No answer cancels the dialog; the callback runs while it is open, records whether dispatch
    // is blocked and moves the working folder to show it is restored.
    platform::push_dialog_answer({std::nullopt, [&] {
                                      blocked_while_open = dispatch_blocked.load();
                                      std::filesystem::current_path("/");
                                  }});
    EXPECT_EQ(eval("enginec_extra.OpenFileDialog('', 'MP3', '*.mp3')"), "''");
    EXPECT_EQ(blocked_while_open, true);
    EXPECT_FALSE(dispatch_blocked);
    EXPECT_EQ(std::filesystem::current_path(), folder);

    platform::push_dialog_answer({"c:/music/a.mp3", {}});
    // Answers with forward slashes come back with backslashes, and the initial folder reaches the
    // dialog in the same form.
    EXPECT_EQ(eval("enginec_extra.OpenFileDialog('c:/music', 'MP3', '*.mp3')"), quoted("c:\\music\\a.mp3"));
    platform::push_dialog_answer({std::nullopt, {}});
    // With 'multi' the last argument is a CR-separated list of name and pattern pairs ended by an
    // empty pair; any other mode, even 'Multi', makes one filter named by the mode.
    EXPECT_EQ(eval("enginec_extra.SaveFileDialog('', 'song.wav', 'multi', 'MP3\\r*.mp3\\rWAV\\r*.wav\\r\\r')"), "''");
    EXPECT_EQ(eval("enginec_extra.SaveFileDialog('', 'x', 'Multi', '*.mp3')"), "''");
    EXPECT_EQ(eval("enginec_extra.SaveFileDialog('', 'x', 'multi', 'MP3\\r*.mp3')"), "''");
    platform::push_dialog_answer({"c:/music/", {}});
    EXPECT_EQ(eval("enginec_extra.FolderDialog('')"), quoted("c:\\music\\"));
    // Too few arguments raise TypeError before a dialog opens, so six dialogs were shown.
    EXPECT_EQ(eval("enginec_extra.OpenFileDialog('a')"), "error:TypeError");

    const auto shown = platform::take_shown_dialogs();
    ASSERT_EQ(shown.size(), 6u);
    using filters = std::vector<std::pair<std::string, std::string>>;
    auto pairs = [](const platform::dialog_request& r) {
        filters out;
        for (const auto& f : r.filters) out.emplace_back(f.name, f.pattern);
        return out;
    };
    EXPECT_EQ(shown[0].kind, platform::dialog_kind::open_file);
    EXPECT_EQ(shown[0].initial_folder, "");
    EXPECT_EQ(pairs(shown[0]), (filters{{"MP3", "*.mp3"}}));
    EXPECT_TRUE(shown[0].must_exist);
    EXPECT_EQ(shown[0].owner, main_window_handle);
    EXPECT_EQ(shown[1].initial_folder, "c:\\music");
    EXPECT_EQ(shown[2].kind, platform::dialog_kind::save_file);
    EXPECT_EQ(shown[2].file_name, "song.wav");
    EXPECT_TRUE(shown[2].ask_overwrite);
    EXPECT_EQ(pairs(shown[2]), (filters{{"MP3", "*.mp3"}, {"WAV", "*.wav"}}));
    EXPECT_EQ(pairs(shown[3]), (filters{{"Multi", "*.mp3"}}));
    EXPECT_EQ(pairs(shown[4]), (filters{{"MP3", "*.mp3"}}));  // a list without its final CR
    EXPECT_EQ(shown[5].kind, platform::dialog_kind::folder);
    EXPECT_EQ(shown[5].title, "Directory");
    EXPECT_TRUE(shown[5].folders_only);
}

// Every job text on channel 0 since this process started reading.
std::vector<std::string> sent_jobs() {
    std::vector<std::string> out;
    // KomGetString fills the buffer with the next text of channel 0 and returns false when none is
    // left, so one call drains what has piled up.
    std::vector<char> buffer(65536);
    while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) out.push_back(buffer.data());
    return out;
}

TEST_F(script_modules, set_technik_waits_for_the_engine_and_numbers_its_jobs) {
    // Earlier jobs are discarded so the final list holds only this test's jobs.
    sent_jobs();  // this process reads from here on
    reset_job_counter();
    // With the done event present and never signalled, SetTechnik waits for it and gives up with
    // one printed timeout.
    ASSERT_TRUE(create_engine_done_event());

    ::testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(eval("enginec_extra.SetTechnik('command\\rstop\\r')"), "'true'");
    const auto waited = std::chrono::steady_clock::now() - start;
    // SetTechnikNoWait sends without waiting and GetTechnik sends nothing, as only three jobs
    // arrive.
    EXPECT_EQ(eval("enginec_extra.SetTechnikNoWait('command\\rpause\\r')"), "'true'");
    EXPECT_EQ(eval("enginec_extra.GetTechnik('anything')"), "'true'");
    // Without the event SetTechnik neither waits nor prints, so exactly one timeout line is
    // expected.
    close_engine_done_event();
    EXPECT_EQ(eval("enginec_extra.SetTechnik('command\\rplay\\r')"), "'true'");  // no event: no wait
    const std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_GE(waited, std::chrono::milliseconds(250));  // no engine: it waited for one
    EXPECT_LT(waited, std::chrono::seconds(5));
    std::size_t timeouts = 0;
    for (std::size_t at = printed.find("send technik timeout\n"); at != std::string::npos;
         at = printed.find("send technik timeout\n", at + 1))
        ++timeouts;
    EXPECT_EQ(timeouts, 1u);
    // Each job is framed by start and end markers, with its number after the Auftragsnummer line
    // and the script's CR-separated text in between.
    EXPECT_THAT(sent_jobs(), ElementsAre("#Anfang#\rAuftragsnummer\r1\rcommand\rstop\r#Ende#",
                                         "#Anfang#\rAuftragsnummer\r2\rcommand\rpause\r#Ende#",
                                         "#Anfang#\rAuftragsnummer\r3\rcommand\rplay\r#Ende#"));
    KomClose();
}

}  // namespace
}  // namespace orvix::test
