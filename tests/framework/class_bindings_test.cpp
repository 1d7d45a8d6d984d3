// Every registered control class binds exactly its row of the class-binding table: the
// action names, the event classes, and which of them use the shared do-nothing and
// hit-test handlers. Classes that are not registered in this executable are skipped, so
// each class is checked as soon as a test links it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

#include "framework/class_registry.h"
#include "framework/control.h"

namespace orvix {
namespace {

// Actions: "!" marks control::accept_action. Events: "!" marks control::accept_event,
// "@" control::mark_mouse_hit.
struct binding_row {
    // The class name under which the registry is searched.
    const char* name;
    // It must equal the number of words in `actions`; the totals test checks this.
    int action_count;
    int event_count;
    // Space-separated action names, each optionally led by one marker character.
    const char* actions;
    // Space-separated event words, which `event_of` maps to event types; a marker may lead each
    // word.
    const char* events;
};

// Forty-two rows, whose totals the first test pins down, so adding or dropping a binding in any
// row changes those totals.
const binding_row binding_table[] = {
    {"Szene", 3, 0, "Engine Visible Resize", ""},
    {"Window", 7, 0, "Engine Command !Szene SetFokus Startup Impressum ChangeBorderMask", ""},
    {"Bitmap", 5, 3, "Visible Engine Load ChangeFile SetText", "resize down wheel"},
    {"Button", 4, 7, "Visible State Engine SetText", "up command move down resize !keyup drop"},
    {"Cursor", 4, 0, "!Visible Engine Reset Set", ""},
    {"ListView", 3, 1, "Visible Engine !Scroll", "resize"},
    {"Scroller", 2, 4, "Visible Engine", "move up down resize"},
    {"Splitter", 3, 4, "Visible Engine Move", "move up down resize"},
    {"PopUp", 2, 3, "Visible Engine", "down move key"},
    {"Menu", 3, 0, "!Visible !Engine Selection", ""},
    {"Texte", 0, 0, "", ""},
    {"Shell", 3, 0, "!Visible Execute Open", ""},
    {"Options", 9, 0, "!Visible Engine Load Set SetDefault Value List Save Adjust", ""},
    {"ClipBoard", 6, 0, "!Visible !Engine !Clear !Copy !Cut !Paste", ""},
    {"TextOutput", 3, 2, "Visible Engine Text", "down resize"},
    {"TextEdit", 3, 0, "!Visible Engine Get", ""},
    {"ButtonBar", 3, 4, "Visible Engine Active", "!up @down @move resize"},
    {"DragDrop", 7, 3, "Visible Engine HideIcon RefreshIcon ShowIcon UpdateIcon ScreenUpdateIcon", "move up down"},
    {"WindowMover", 3, 3, "!Visible Engine MoveUpdate", "up down move"},
    {"MultiBitmap", 10, 5, "Visible Engine StepTo Prev Next Rewind Range Add Start End", "up down move resize wheel"},
    {"TimedEventQueue", 2, 0, "!Visible Engine", ""},
    {"WindowSizer", 3, 3, "!Visible !Engine ResetFrame", "up down move"},
    {"ScriptControl", 1, 0, "!Engine", ""},
    {"ScriptedLister", 8, 6, "Visible Engine DragDrop Selection Model !Goto GotoStart QuickTipFunction",
     "down wheel key drop drag focus"},
    {"ActiveX", 3, 1, "!Visible Engine ActiveXCall", "resize"},
    {"ExplorerTree", 7, 7, "Visible Browse Engine DragDrop Selection Model Goto",
     "down key drag drop focus command wheel"},
    {"ExplorerLister", 9, 7, "Visible Engine Fill DragDrop Selection Model Goto SavePosition LoadPosition",
     "down key drag drop focus command wheel"},
    {"ArchivTree", 11, 8,
     "Visible Engine DragDrop Selection Model Browse Goto QuickTipFunction !ImportCover !ShowCover !HideCover",
     "dropextern down drag drop key focus !command wheel"},
    {"ArchivLister", 10, 7, "Visible Engine Fill DragDrop Selection Model SavePosition LoadPosition Goto NextSong",
     "down drag drop key focus command wheel"},
    {"PlaylistTree", 7, 7, "Visible Engine Browse DragDrop Selection Model Goto",
     "key down drag drop focus command wheel"},
    {"PlaylistLister", 8, 6, "Visible Engine Fill DragDrop Selection Model SavePosition LoadPosition",
     "down drag drop key focus wheel"},
    {"RecordTree", 6, 3, "Visible Engine DragDrop Start Model Selection", "down key command"},
    {"PlayerCommand", 70, 1,
     "AddToList InfoAddToList Copy Move Delete Rename NewFolder NewSubFolder NewPlaylist Play PlayModel "
     "PlayList PlaySingle PlayShell Stop Seek Grab GrabWav GrabMp3 Encode Decode EncodeFile DecodeFile DecodeSavedFile "
     "!Burn "
     "BurnIso BurnAudio CDCopy !CDCalc SetVolume SetPitch SetJog ResetJog Cancel ResetPlaylist SavePlaylist "
     "CheckSavePlaylist ShowPictureList AddPicture ResetPicture SetArchiv SetPlaylistArchiv PlaySong NextSong "
     "PrevSong Pause !Record Engine SwitchAnimation SetWriterFormat ArchivSize Shutdown SetLanguage "
     "NextLanguage PrevLanguage Register SwitchQuickTips SwitchAlwaysOnTop SwitchLock !Shuffle BuildShuffle "
     "StartRadio ResetRadio GetSongFokus Restart SeekBack SeekForward WaveEdit StopProgressAction SkipMissing",
     "command"},
    {"PlaylistFileLister", 11, 7,
     "Visible Engine Fill Burn DragDrop Selection Model SetFadeTyp SetFadeTime SavePosition LoadPosition",
     "down drag drop key focus command wheel"},
    {"Dialog", 6, 3, "Visible Prepare !Engine !Open Close Blend", "up down move"},
    {"SplineSlider", 5, 5, "Visible Engine Set !SetSlider SetAnimate", "down up move command resize"},
    {"SoundControl", 6, 0, "Engine OnOff Reset SetEffect SetEqualizer AdjustEqualizer", ""},
    {"SzeneManager", 8, 1, "!Engine !Visible Open Close Hide Show CopyBackground Blend", "!resize"},
    {"TreeView", 7, 8, "Visible Engine !Scroll Walker QuickTipFunction FillPlaylist ClearAll",
     "resize drag drop down wheel key focus command"},
    // AskSave and SongSaved: the question before another song replaces unsaved edits; CloseSong:
    // the editor's Close lets its song go.
    {"WaveEdit", 24, 10,
     "Visible Engine ZoomX ZoomY SetBPM Remix ResetFrame SetFrameTool UnZoom ZoomSelection EditFunction "
     "SelectLine Undo LoadColors LoadFile SaveFile SaveMarkFile AskSave SongSaved CloseSong ZoomButton Play "
     "PlayLoop Stop",
     "down up move wheel resize command key !focus drag drop"},
    {"Animation", 16, 5,
     "Visible Engine Set Fade Pace ShowPicture LoadPicture Keys !AdjustPosition Export CancelExport "
     "StartRecord StopRecord DeleteRecord SetBackground SetSongInfo",
     "@up @down resize command update"},
    {"Progress", 9, 0, "Engine Open SetPulse SetProgress SetTitle SetAction Close Stop SetStopFunction", ""},
};

// Splits on whitespace; an empty text gives an empty list, so rows without actions or events check
// for no bindings.
std::vector<std::string> words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

base::event_type event_of(const std::string& word) {
    using namespace base;
    static const std::map<std::string, event_type> names = {
        {"down", type_of<mousedownevent>()},   {"up", type_of<mouseupevent>()},
        {"move", type_of<mousemoveevent>()},   {"wheel", type_of<mousewheelevent>()},
        {"key", type_of<keydownevent>()},      {"keyup", type_of<keyupevent>()},
        {"command", type_of<commandevent>()},  {"drag", type_of<dragevent>()},
        {"drop", type_of<dropevent>()},        {"dropextern", type_of<dropexternevent>()},
        {"focus", type_of<fokusevent>()},      {"resize", type_of<resizeevent>()},
        {"update", type_of<updateevent>()},
    };
    // `at` throws on a word that is not in the map, so a misspelt event word fails the test
    // instead of being skipped.
    return names.at(word);
}

std::string strip(const std::string& word) {
    // Removes at most one leading marker; `words` never yields an empty word, so `word[0]` is
    // always valid here.
    return word[0] == '!' || word[0] == '@' ? word.substr(1) : word;
}

TEST(class_bindings, the_table_holds_the_published_totals) {
    int actions = 0, events = 0, accepts = 0;
    for (const binding_row& row : binding_table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<int>(words(row.actions).size()), row.action_count);
        EXPECT_EQ(static_cast<int>(words(row.events).size()), row.event_count);
        actions += row.action_count;
        events += row.event_count;
        // Only "!" markers on actions count toward `accepts`; event markers are not included.
        for (const std::string& w : words(row.actions)) accepts += w[0] == '!';
    }
    // Expected totals: 42 rows, 319 actions, 134 events and 35 actions bound to the shared accept
    // handler.
    EXPECT_EQ(std::size(binding_table), 42u);
    EXPECT_EQ(actions, 319);
    EXPECT_EQ(events, 134);
    EXPECT_EQ(accepts, 35);
}

TEST(class_bindings, every_registered_class_binds_exactly_its_row) {
    using handler = control::event_handler;
    const handler accept = &control::accept_event;
    const handler hit = &control::mark_mouse_hit;
    int checked = 0;
    for (const binding_row& row : binding_table) {
        // A class not registered in this test executable has no factory and is skipped without
        // failing the test.
        const control_factory factory = class_registry::instance().find(row.name);
        if (!factory) continue;
        SCOPED_TRACE(row.name);
        ++checked;
        std::unique_ptr<control> made(factory());
        // A second instance checks that the factory makes a new object every time, and that both
        // instances resolve each action to the same handler.
        std::unique_ptr<control> second(factory());
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made.get(), second.get());

        std::set<std::string> expected_actions;
        for (const std::string& w : words(row.actions)) {
            const std::string name = strip(w);
            expected_actions.insert(name);
            const action_handler h = made->properties->find(name);
            EXPECT_NE(h, nullptr) << name;
            // The shared handler must be bound exactly for the names marked "!", and for no other
            // name.
            EXPECT_EQ(h == static_cast<action_handler>(&control::accept_action), w[0] == '!') << name;
            EXPECT_EQ(second->properties->find(name), h) << name;
        }
        std::set<std::string> bound_actions;
        for (const auto& [name, h] : made->properties->actions()) bound_actions.insert(name);
        // Comparing sets shows that the class binds no action beyond its row.
        EXPECT_EQ(bound_actions, expected_actions);

        std::size_t expected_events = 0;
        for (const std::string& w : words(row.events)) {
            ++expected_events;
            const handler h = made->get_handler(event_of(strip(w)));
            EXPECT_NE(h, nullptr) << w;
            EXPECT_EQ(h == accept, w[0] == '!') << w;
            EXPECT_EQ(h == hit, w[0] == '@') << w;
        }
        // The handler map must have exactly as many entries as the row has event words, so an
        // extra event binding fails the test.
        EXPECT_EQ(made->handlers().map().size(), expected_events);
    }
    // The count is printed because skipped classes do not show up as failures.
    std::cout << "class bindings checked for " << checked << " registered classes" << std::endl;
}

}  // namespace
}  // namespace orvix
