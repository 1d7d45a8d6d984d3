// The "Animation" control on a small skin. The animation library is stood in by a table that
// logs every call and answers from the test's settings; the controls the Animation control
// writes to are stood in by a recorder.
#include "playback/animation_control.h"

#include <gtest/gtest.h>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/process_values.h"
#include "playback/animation_link.h"
#include "core/play_state.h"
#include "tests/framework/scene_skin.h"
#include "tests/platform/kernel_scope.h"

namespace orvix::test {
namespace {

using calls_t = std::vector<std::string>;

// What the stand-in library answers, and what it was asked.
struct fake {
    static inline calls_t calls;
    static inline int running = 0, fullscreen = 0, state = -1, motion = -1, style = -1, stereo = -1,
                      automode = -1, full = -1, pace = -1, fade = -1, left = 0, right = 0, record = 0;
    // A char because IsColorChanged answers with a colour key letter such as 'b'; -1 again means
    // unchanged.
    static inline char color = -1;
    // Statuses the engine shows before each sound-data callback of an export.
    static inline std::vector<std::string> statuses;
    // What Animation::next_sound_data returned for each status that StartExport fed it, e.g. {1,
    // 1, 0} when the third status ends the export.
    static inline std::vector<int> callback_results;
    // Puts every answer back to its quiet default and empties both logs; SetUp and each poll row
    // call it so one case cannot leak into the next.
    static void reset() {
        calls.clear();
        running = fullscreen = 0;
        state = motion = style = stereo = automode = full = pace = fade = -1;
        left = right = record = 0;
        color = -1;
        statuses.clear();
        callback_results.clear();
    }
    // Only calls that matter to the tests are logged; the Is*Changed getters other than the volume
    // ones return without logging.
    static void log(const std::string& call) { calls.push_back(call); }
    // Lets a null pointer argument show in the log, as in "SetBlendMap(null)".
    static std::string text(const char* t) { return t ? t : "null"; }
};

// Builds the function table the Animation control calls instead of the real library; SetUp
// installs it in animation_library and TearDown restores the saved one.
animation_functions stand_in_library() {
    animation_functions f;
    f.SetGetPlayTimeCallback = [](animation_int_callback) { fake::log("SetGetPlayTimeCallback"); };
    f.SetNextSoundDataCallback = [](animation_int_callback) { fake::log("SetNextSoundDataCallback"); };
    // Compares with the exact address of KomGetPointer, so the key-order test can tell that this
    // function, and no other, was handed over.
    f.SetSoundPointerCallback = [](animation_pointer_callback c) {
        fake::log(c == &KomGetPointer ? "SetSoundPointerCallback(KomGetPointer)" : "SetSoundPointerCallback");
    };
    f.SetSoundSizeCallback = [](animation_int_callback c) {
        fake::log(c == &KomGetBreite ? "SetSoundSizeCallback(KomGetBreite)" : "SetSoundSizeCallback");
    };
    f.ClearColorTable = [] { fake::log("ClearColorTable"); };
    // Logs value and key, e.g. "AddColorTable(FF0000,a)".
    f.AddColorTable = [](const char* t, char k) { fake::log("AddColorTable(" + fake::text(t) + "," + k + ")"); };
    f.ClearPictures = [] { fake::log("ClearPictures"); };
    // Only zero versus non-zero is logged, because real window handles differ from run to run.
    f.SetWindow = [](std::uintptr_t w) { fake::log(w ? "SetWindow" : "SetWindow(0)"); };
    f.SetDimension = [](int x, int y, int w, int h) {
        fake::log("SetDimension(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                  std::to_string(h) + ")");
    };
    f.Start = [] { fake::log("Start"); };
    f.Stop = [] { fake::log("Stop"); };
    f.IsRunning = [] { return fake::running; };
    f.IsFullscreen = [] { return fake::fullscreen; };
    f.UpdateWindow = [] { fake::log("UpdateWindow"); };
    f.Keys = [](int on) { fake::log("Keys(" + std::to_string(on) + ")"); };
    f.SetPause = [](int show) { fake::log("SetPause(" + std::to_string(show) + ")"); };
    f.SetKey = [](char k) { fake::log("SetKey(" + std::to_string(int(k)) + ")"); };
    f.SetBlendMap = [](const char* p) { fake::log("SetBlendMap(" + fake::text(p) + ")"); };
    // Logs "pixels" or "null" plus the size, e.g. a 50 x 30 picture gives
    // "SetBackground(pixels,50,30,0)".
    f.SetBackground = [](const unsigned char* p, int w, int h, int r) {
        fake::log(std::string("SetBackground(") + (p ? "pixels" : "null") + "," + std::to_string(w) + "," +
                  std::to_string(h) + "," + std::to_string(r) + ")");
    };
    f.SetPace = [](int v) { fake::log("SetPace(" + std::to_string(v) + ")"); };
    f.SetFade = [](int v) { fake::log("SetFade(" + std::to_string(v) + ")"); };
    f.NewPicture = [](const char* p, char k) { fake::log("NewPicture(" + fake::text(p) + "," + k + ")"); };
    f.SetSongInfo = [](const char* t) { fake::log("SetSongInfo(" + fake::text(t) + ")"); };
    // These getters do not log, so a poll leaves only the volume queries in fake::calls.
    f.IsStateChanged = [] { return fake::state; };
    f.IsMotionChanged = [] { return fake::motion; };
    f.IsStyleChanged = [] { return fake::style; };
    f.IsColorChanged = [] { return fake::color; };
    f.IsStereoscopeChanged = [] { return fake::stereo; };
    f.IsAutoChanged = [] { return fake::automode; };
    f.IsFullscreenChanged = [] { return fake::full; };
    f.IsPaceChanged = [] { return fake::pace; };
    f.IsFadeChanged = [] { return fake::fade; };
    // The volume queries log, so a test can see which sides were polled at all.
    f.IsVolumeLeftChanged = [] {
        fake::log("IsVolumeLeftChanged");
        return fake::left;
    };
    f.IsVolumeRightChanged = [] {
        fake::log("IsVolumeRightChanged");
        return fake::right;
    };
    // Acts like the library during an export: for each queued status it sets that status on
    // channel 1, then calls the control's static sound-data callback, stopping at the first 0.
    // With statuses 10, 999, 1000 and 5 the results are 1, 1 and 0, the fourth status is never
    // set, and the return value is 3.
    f.StartExport = [](const char* p, int w, int h, int s, int sound) {
        fake::log("StartExport(" + fake::text(p) + "," + std::to_string(w) + "," + std::to_string(h) + "," +
                  std::to_string(s) + "," + std::to_string(sound) + ")");
        // The library asks for sound until the callback says no more.
        for (const auto& status : fake::statuses) {
            // Channel 1 is where the control reads the engine's status, the same place
            // export_engine writes its progress.
            KomSetString(status.c_str(), 1);
            // A static callback; it finds the control through current_animation and asks nothing
            // when that is null.
            const int more = Animation::next_sound_data();
            fake::callback_results.push_back(more);
            if (!more) break;
        }
        // One frame per callback, so the return value equals the number of callbacks made.
        return static_cast<int>(fake::callback_results.size());  // a frame for each block
    };
    // The answer decides the control's state: -1 leaves recording false and tells PY_Player to
    // play, 0 sets recording to true.
    f.StartRecord = [](const char* t) {
        fake::log("StartRecord(" + fake::text(t) + ")");
        return fake::record;
    };
    f.StopRecord = [] { fake::log("StopRecord"); };
    f.DeleteRecord = [] { fake::log("DeleteRecord"); };
    return f;
}

// Sliders, buttons, the progress dialog and the scripts: every write as "Name:Property=Value".
class stand_in : public control {
public:
    // Binds each listed property to record(), so any write the Animation control makes to a
    // slider, button, dialog or script is logged instead of acted on.
    stand_in() {
        for (const char* p : {"StepTo", "Value", "State", "Open", "Close", "SetProgress", "SetAction",
                              "SetStopFunction", "PlayAnimator", "Motion", "Style", "Color", "Mode"})
            bind(p, &stand_in::record);
    }
    // A function-local static shared by every stand_in instance, so writes to all stood-in
    // controls land in one log in call order; SetUp clears it.
    static calls_t& log() {
        static calls_t lines;
        return lines;
    }
    // Logs lines such as "SL_Pace:StepTo=30" and always reports success to the writer.
    bool record(const std::string& property, const std::string& value) {
        log().push_back(name + ":" + property + "=" + value);
        return true;
    }
};

// ColorMap keys b2, a and b1 come out as AddColorTable(FF0000,a), (00FF00,b) and (0000FF,b): the
// entries are sorted by key and the key letter is the first character. StyleFunction has no
// "Stand." prefix yet still reaches ST_Script. FadeValue "7x" becomes SetFade(7), the picture
// "moon" has the path "-" and cannot be shown, and Export.FileName is what the progress dialog
// shows as the action.
const char* const skin =
    "(Window\n(W_Vis\n.Title = Vis\n.Width = 200\n.Height = 120\n)\n)\n"
    "(Animation\n(A_WaveVisual\n.Window = W_Vis\n"
    "(Events\n: Command\n: MouseDown\n: MouseUp\n)\n"
    "(ColorMap\n.b2 = 0000FF\n.a = FF0000\n.b1 = 00FF00\n)\n"
    ".VolumeSliderLeft = SL_Left\n.VolumeSliderRight = SL_Right\n.PaceSlider = SL_Pace\n.FadeSlider = SL_Fade\n"
    ".MotionFunction = Stand.ST_Script.Motion\n.StyleFunction = ST_Script.Style\n"
    ".ColorFunction = Stand.ST_Script.Color\n.ModeFunction = Stand.ST_Script.Mode\n"
    ".PaceValue = 40\n.FadeValue = 7x\n.Style = Q\n.Color = b\n"
    "(Picture\n.sun = c:\\pics\\sun.bmp\n.moon = -\n)\n"
    "(Export\n.File = c:\\films\\a.avi\n.FileName = a.avi\n)\n"
    ")\n)\n"
    "(Stand\n(ST_Script\n.X = 0\n)\n(SL_Left\n.X = 0\n)\n(SL_Right\n.X = 0\n)\n(SL_Pace\n.X = 0\n)\n"
    "(SL_Fade\n.X = 0\n)\n)\n"
    "(Button\n(B_RECORD\n.X = 0\n)\n)\n(Progress\n(P_Progress\n.X = 0\n)\n)\n(Script\n(PY_Player\n.X = 0\n)\n)\n";

class animation_control : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        // Kept so TearDown can put back the real library table, which other tests use.
        saved = animation_library;
        animation_library = stand_in_library();
        fake::reset();
        stand_in::log().clear();
        // now_playing() is global; song_playing and the lister set by one test must not reach the
        // next.
        now_playing() = {};
        reset_job_counter();
        load(skin);
        // Draining here also drops anything queued while the skin loaded, so later jobs() calls
        // return only what the test itself caused.
        jobs();  // this process reads the command channel from here on
    }
    void TearDown() override {
        scene_fixture::TearDown();
        animation_library = saved;
        // animations_on is a global that several tests switch off.
        animations_on = true;
        KomClose();
    }
    // The control, created and told "Engine" = "new" by the manager.
    Animation& vis() {
        auto* a = dynamic_cast<Animation*>(manager().get_control("Animation", "A_WaveVisual"));
        EXPECT_NE(a, nullptr);
        return *a;
    }
    // A fresh control with the library's log emptied.
    Animation& quiet_vis() {
        // Creating the control runs Engine=new and its library calls; clearing afterwards leaves
        // only the test's own calls in the log.
        Animation& a = vis();
        fake::calls.clear();
        return a;
    }
    // Runs the handler bound to the property and gives its result.
    bool run(const std::string& property, const std::string& value) {
        Animation& a = vis();
        // find gives a null member pointer for an unbound property, so run returns false then
        // without calling anything.
        const action_handler h = a.properties->find(property);
        return h && (a.*h)(property, value);
    }
    // The default "timer" command makes the control poll the library; "cdchanged" also returns
    // true.
    bool tick(const std::string& command = "timer") {
        auto e = base::make<base::commandevent>();
        e.command = command;
        return vis().on_command(e);
    }
    // Reads channel 0 until it is empty and returns each job as a C string; what it reads is gone
    // from the channel.
    std::vector<std::string> jobs() {
        std::vector<std::string> out;
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) out.push_back(buffer.data());
        return out;
    }
    // Split at each carriage return this yields "#technik", "1", "exportnext", "progress" and the
    // number, so the progress is the fifth piece.
    static std::string status_with_progress(int progress) {
        return "#technik\r1\rexportnext\rprogress\r" + std::to_string(progress) + "\r";
    }

    kernel_scope kernel;
    animation_functions saved;
    // Each override replaces its class's factory for the fixture's lifetime, so controls of these
    // classes created by the skin or by get_control are stand_ins.
    class_override stand_class{"Stand", &make_control<stand_in>};
    class_override button_class{"Button", &make_control<stand_in>};
    class_override progress_class{"Progress", &make_control<stand_in>};
    class_override script_class{"Script", &make_control<stand_in>};
};

// Engine=new hands over the two timing callbacks, then the colour table sorted by key, then the
// sound pointer and size callbacks, then clears the pictures.
TEST_F(animation_control, engine_new_hands_the_library_callbacks_and_tables_in_key_order) {
    Animation& a = vis();
    EXPECT_EQ(fake::calls, (calls_t{"SetGetPlayTimeCallback", "SetNextSoundDataCallback", "ClearColorTable",
                                    "AddColorTable(FF0000,a)", "AddColorTable(00FF00,b)",
                                    "AddColorTable(0000FF,b)", "SetSoundPointerCallback(KomGetPointer)",
                                    "SetSoundSizeCallback(KomGetBreite)", "ClearPictures"}));
    EXPECT_EQ(a.get_path("Mode.Fullscreen"), "false");
    EXPECT_EQ(a.volume_slider_left, "SL_Left");
    EXPECT_EQ(a.fade_slider, "SL_Fade");
    // The static callbacks reach the control through current_animation, so it must point here once
    // the engine is set up.
    EXPECT_EQ(current_animation, &a);
    fake::calls.clear();
    // Engine=delete makes no library call at all.
    EXPECT_TRUE(run("Engine", "delete"));
    EXPECT_TRUE(fake::calls.empty());
}

// Each row sets animations_on and a Visible word. "false" changes nothing and succeeds, "show" and
// "start" fail while animations are off, and "hide" and "stop" work either way.
TEST_F(animation_control, visible_words_turn_into_library_calls) {
    struct row {
        const char* value;
        bool animations;
        bool result;
        calls_t calls;
        bool shown;
    } rows[] = {
        {"false", true, true, {}, false},
        {"show", false, false, {}, false},
        {"start", false, false, {}, false},
        {"show", true, true, {"Keys(1)", "SetPause(1)"}, true},
        {"hide", false, true, {"Keys(0)", "SetPause(0)"}, false},
        {"start", true, true, {"Keys(1)", "Start"}, true},
        {"stop", false, true, {"Keys(0)", "Stop"}, false},
    };
    Animation& a = quiet_vis();
    // Forced off so the first row starts from a known state.
    a.shown = false;
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.value) + (r.animations ? " on" : " off"));
        animations_on = r.animations;
        fake::calls.clear();
        EXPECT_EQ(run("Visible", r.value), r.result);
        EXPECT_EQ(fake::calls, r.calls);
        EXPECT_EQ(a.shown, r.shown);
    }
}

// Only SL_Left has been created, so only it receives StepTo=0; SL_Right is named in the skin but
// not live.
TEST_F(animation_control, stop_sets_the_live_volume_sliders_to_zero) {
    quiet_vis();
    manager().get_control("Stand", "SL_Left");
    EXPECT_TRUE(run("Visible", "stop"));
    EXPECT_EQ(stand_in::log(), (calls_t{"SL_Left:StepTo=0"}));
}

TEST_F(animation_control, first_true_sets_the_library_up_once_and_start_shows_the_window) {
    // Writes a 50 x 30 bitmap filled with the colour 0x123456.
    picture("back.bmp", 50, 30, 0x123456);
    manager().set_value("Animation.A_WaveVisual.Background", "back.bmp");
    manager().set_value("Animation.A_WaveVisual.BlendMap", "c:\\skin\\blend.bmp");
    // The scene has opened the window.
    window("W_Vis")->set_visible("Visible", "create");
    window("W_Vis")->set_visible("Visible", "true");
    Animation& a = quiet_vis();
    EXPECT_TRUE(run("Visible", "true"));
    // Handover first (Keys, Stop, window, 200 x 120 size, Start), then the one-time set-up: pace
    // 40, fade 7 from "7x", SetKey(81) for Style Q, SetKey(98) for Color b, the blend map and the
    // background.
    EXPECT_EQ(fake::calls, (calls_t{"Keys(1)", "Stop", "SetWindow", "SetDimension(0,0,200,120)", "Start",
                                    "SetPace(40)", "SetFade(7)", "SetKey(81)", "SetKey(98)",
                                    "SetBlendMap(c:\\skin\\blend.bmp)", "SetBackground(pixels,50,30,0)"}));
    EXPECT_EQ(a.get("Width"), "200");
    EXPECT_EQ(a.get("Height"), "120");
    EXPECT_EQ(a.get("PaceValue"), "40");
    EXPECT_TRUE(a.set_up);
    EXPECT_TRUE(a.shown);
    // The back buffer shows the background picture; the window stays hidden.
    const bitmap& back = window("W_Vis")->native.gc.back_buffer;
    // Three bytes per pixel, so pixel (10, 10) is 30 bytes into row 10; the bytes are stored blue,
    // green, red, which the next line reassembles into 0x123456.
    const std::uint8_t* p = back.row(10) + 3 * 10;
    EXPECT_EQ(unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0], 0x123456u);
    EXPECT_FALSE(platform::is_window_visible(window("W_Vis")->native.handle));
    // A running library is started again and its window shown; the set-up is not repeated.
    fake::calls.clear();
    // With IsRunning at 0 the window stayed hidden; at 1 the same handover shows it, and the
    // set-up calls are not repeated.
    fake::running = 1;
    EXPECT_TRUE(run("Visible", "true"));
    EXPECT_EQ(fake::calls, (calls_t{"Keys(1)", "Stop", "SetWindow", "SetDimension(0,0,200,120)", "Start"}));
    EXPECT_TRUE(platform::is_window_visible(window("W_Vis")->native.handle));
    EXPECT_TRUE(run("Visible", "stop"));
    EXPECT_FALSE(platform::is_window_visible(window("W_Vis")->native.handle));
    EXPECT_TRUE(run("Visible", "start"));
    EXPECT_TRUE(platform::is_window_visible(window("W_Vis")->native.handle));
}

// The library draws at its window's whole size: a resized window hands it the new size once
// it is set up, once per resize (the notice of the width pass, which a height pass follows,
// is not the final one).
TEST_F(animation_control, a_resized_window_hands_the_library_its_new_size) {
    // The window must exist before it can send a resize notice.
    window("W_Vis")->set_visible("Visible", "create");
    struct row {
        bool set_up;
        int width, height;
        calls_t calls;
    } rows[] = {
        {false, 300, 200, {}},
        {true, 340, 240, {"SetDimension(0,0,340,240)"}},
        {true, 360, 240, {"SetDimension(0,0,360,240)"}},
        {true, 200, 120, {"SetDimension(0,0,200,120)"}},
    };
    // A control that is not set up gets no SetDimension; each later resize gives exactly one call
    // and updates Width.
    for (const row& r : rows) {
        SCOPED_TRACE(r.width);
        Animation& a = vis();
        a.set_up = r.set_up;
        fake::calls.clear();
        auto e = base::make<base::resizeevent>();
        e.width = r.width;
        e.height = r.height;
        e.flag_a = 0;
        e.flag_b = 1;
        e.cause = "W_Vis";
        testing::internal::CaptureStdout();
        ASSERT_TRUE(window("W_Vis")->native.on_resize(e));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(fake::calls, r.calls);
        if (!r.calls.empty()) {
            EXPECT_EQ(a.get("Width"), std::to_string(r.width));
        }
    }
}

// "false" removes both blend map and background between a Stop and a Start.
TEST_F(animation_control, set_background_hands_over_the_picture_or_removes_it) {
    picture("back.bmp", 50, 30, 0x123456);
    manager().set_value("Animation.A_WaveVisual.Background", "back.bmp");
    quiet_vis();
    EXPECT_TRUE(run("SetBackground", "false"));
    EXPECT_EQ(fake::calls, (calls_t{"Stop", "SetBlendMap(null)", "SetBackground(null,0,0,0)", "Start"}));
    // Before the set-up no picture is loaded: nothing is handed over.
    fake::calls.clear();
    EXPECT_TRUE(run("SetBackground", "true"));
    EXPECT_EQ(fake::calls, (calls_t{"Stop", "Start"}));
    // Visible=true performs the set-up that loads the background picture, so the next
    // SetBackground can hand it over.
    run("Visible", "true");
    fake::calls.clear();
    EXPECT_TRUE(run("SetBackground", "true"));
    EXPECT_EQ(fake::calls, (calls_t{"Stop", "SetBackground(pixels,50,30,0)", "Start"}));
}

// Rows: an empty key fails; "ReturnKey" gives 13 and "Yes" gives 89 ('Y'); only "off" in lower
// case turns keys off; " -12abc" and "" parse as -12 and 0; ShowPicture loads then presses the
// picture's first letter, 's' = 115, while LoadPicture only loads; "moon" has path "-", "star" is
// not in the skin, and "s" is a key, not a name.
TEST_F(animation_control, keys_pace_fade_and_pictures) {
    struct row {
        const char* property;
        const char* value;
        bool result;
        calls_t calls;
    } rows[] = {
        {"Set", "", false, {}},
        {"Set", "ReturnKey", true, {"SetKey(13)"}},
        {"Set", "Yes", true, {"SetKey(89)"}},
        {"Keys", "off", true, {"Keys(0)"}},
        {"Keys", "Off", true, {"Keys(1)"}},
        {"Pace", " -12abc", true, {"SetPace(-12)"}},
        {"Fade", "", true, {"SetFade(0)"}},
        {"ShowPicture", "sun", true, {"NewPicture(c:\\pics\\sun.bmp,s)", "SetKey(115)"}},
        {"LoadPicture", "sun", true, {"NewPicture(c:\\pics\\sun.bmp,s)"}},
        {"ShowPicture", "moon", false, {}},
        {"LoadPicture", "star", false, {}},
        {"ShowPicture", "s", false, {}},
    };
    Animation& a = quiet_vis();
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.property) + "=" + r.value);
        fake::calls.clear();
        EXPECT_EQ(run(r.property, r.value), r.result);
        EXPECT_EQ(fake::calls, r.calls);
    }
    // The raw text is stored, not the parsed number.
    EXPECT_EQ(a.get("PaceValue"), " -12abc");
    EXPECT_EQ(a.get("FadeValue"), "");
}

// Each row gives one library answer and the writes it causes. Motion 11 and style 5 cause none,
// and volume is reported only while a song plays, the value is non-zero and the library is not
// full screen.
TEST_F(animation_control, poll_reports_library_changes_to_addresses_modes_and_sliders) {
    struct row {
        const char* what;
        void (*given)();
        calls_t writes;
    } rows[] = {
        {"no change", [] { fake::state = -1, fake::motion = 3; }, {}},
        {"motion 10", [] { fake::motion = 10; }, {"ST_Script:Motion=Y"}},
        {"motion 0", [] { fake::motion = 0; }, {"ST_Script:Motion=0"}},
        {"motion 11", [] { fake::motion = 11; }, {}},
        {"style 0", [] { fake::style = 0; }, {"ST_Script:Style=None"}},
        {"style 4", [] { fake::style = 4; }, {"ST_Script:Style=Spektrumbalken2"}},
        {"style 5", [] { fake::style = 5; }, {}},
        {"colour", [] { fake::color = 'b'; }, {"ST_Script:Color=b"}},
        {"stereoscope", [] { fake::stereo = 1; }, {"ST_Script:Mode=Stereoscope"}},
        {"automode off", [] { fake::automode = 0; }, {"ST_Script:Mode=Automode"}},
        {"pace", [] { fake::pace = 30; }, {"SL_Pace:StepTo=30", "SL_Pace:Value=30"}},
        {"fade 0", [] { fake::fade = 0; }, {"SL_Fade:StepTo=0", "SL_Fade:Value=0"}},
        {"volume while a song plays", [] { fake::left = 40, fake::right = 20, now_playing().song_playing = true; },
         {"SL_Left:StepTo=40", "SL_Right:StepTo=20"}},
        {"volume without a song", [] { fake::left = 40; }, {}},
        {"volume zero", [] { fake::left = 0, now_playing().song_playing = true; }, {}},
        {"volume in full screen", [] { fake::left = 40, now_playing().song_playing = true, fake::fullscreen = 1; }, {}},
    };
    Animation& a = quiet_vis();
    // The targets must exist first; the control writes only to controls already created.
    manager().get_control("Stand", "ST_Script");
    for (const char* slider : {"SL_Left", "SL_Right", "SL_Pace", "SL_Fade"}) manager().get_control("Stand", slider);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // reset plus state = 1 makes given() the only difference between rows.
        fake::reset();
        now_playing().song_playing = false;
        fake::state = 1;
        r.given();
        stand_in::log().clear();
        EXPECT_TRUE(tick());
        EXPECT_EQ(stand_in::log(), r.writes);
    }
    // These paths keep the values set by the stereoscope and automode rows.
    EXPECT_EQ(a.get_path("Mode.Stereoscope"), "true");
    EXPECT_EQ(a.get_path("Mode.Automode"), "false");
}

TEST_F(animation_control, poll_skips_unsubscribed_words_and_stops_while_animations_are_off) {
    quiet_vis();
    fake::state = 1;
    fake::motion = 2;
    manager().get_control("Stand", "ST_Script");
    // Any command returns true here, but polling stops with animations off: the tick returns false
    // and nothing is written.
    EXPECT_TRUE(tick("cdchanged"));
    animations_on = false;
    EXPECT_FALSE(tick());
    EXPECT_TRUE(stand_in::log().empty());
    // A side whose slider name is empty is not polled at all.
    animations_on = true;
    // With the right slider name empty, that side is never polled, as the single logged query
    // shows.
    vis().volume_slider_right.clear();
    fake::motion = -1;
    tick();
    EXPECT_EQ(fake::calls, (calls_t{"IsVolumeLeftChanged"}));
}

// Full-screen answer 0 while the mode is true: the mode is cleared, the script is told, and the
// control stops, hands the window over with set-up and starts again, all in one tick, whose volume
// polls come last.
TEST_F(animation_control, leaving_full_screen_hands_the_window_over_again) {
    Animation& a = quiet_vis();
    a.set_path("Mode.Fullscreen", "true");
    manager().get_control("Stand", "ST_Script");
    fake::state = 1;
    fake::full = 0;
    tick();
    EXPECT_EQ(a.get_path("Mode.Fullscreen"), "false");
    EXPECT_EQ(stand_in::log(), (calls_t{"ST_Script:Mode=Fullscreen"}));
    // "stop", "true" (with the set-up), then "start".
    ASSERT_GE(fake::calls.size(), 4u);
    EXPECT_EQ(calls_t(fake::calls.begin(), fake::calls.begin() + 2), (calls_t{"Keys(0)", "Stop"}));
    EXPECT_EQ(calls_t(fake::calls.end() - 4, fake::calls.end()),
              (calls_t{"Keys(1)", "Start", "IsVolumeLeftChanged", "IsVolumeRightChanged"}));
    EXPECT_TRUE(a.set_up);
}

TEST_F(animation_control, update_redraws_only_a_shown_window_that_is_not_running) {
    struct row {
        int fullscreen;
        bool shown;
        int running;
        bool redraw;
    } rows[] = {{0, true, 0, true}, {1, true, 0, false}, {0, false, 0, false}, {0, true, 1, false}};
    Animation& a = quiet_vis();
    for (const auto& r : rows) {
        // Encodes the row as digits, e.g. 10 means not full screen, shown and not running.
        SCOPED_TRACE(r.fullscreen * 100 + r.shown * 10 + r.running);
        fake::calls.clear();
        fake::fullscreen = r.fullscreen;
        fake::running = r.running;
        a.shown = r.shown;
        auto e = base::make<base::updateevent>();
        EXPECT_TRUE(a.on_update(e));
        EXPECT_EQ(fake::calls == calls_t{"UpdateWindow"}, r.redraw);
    }
}

// The time is the fifth carriage-return piece. The first piece is not checked ("xtechnik" still
// gives 17), text that is not a number gives 0, and a piece without a closing carriage return, or
// an empty status, gives 1000.
TEST_F(animation_control, play_time_comes_from_field_four_of_the_engine_status) {
    struct row {
        const char* status;
        int time;
    } rows[] = {
        {"#technik\r1\rplay\rprogress\r52340\rtime\r", 52340},
        {"xtechnik\r1\rplay\rprogress\r17\r", 17},
        {"#technik\r1\rplay\rprogress\rabc\r", 0},
        {"#technik\r1\rplay\rprogress\r52340", 1000},
        {"", 1000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.status);
        KomSetString(r.status, 1);
        EXPECT_EQ(Animation::get_play_time(), r.time);
    }
}

TEST_F(animation_control, song_info_restarts_the_visualisation_and_names_song_and_lister) {
    Animation& a = quiet_vis();
    now_playing().current_song_lister = "C_ArchivLister";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(run("SetSongInfo", "c:\\music\\a.mp3"));
    // The control prints the song it takes on stdout.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "set last song c:\\music\\a.mp3\n");
    EXPECT_EQ(fake::calls.back(), "SetSongInfo(c:\\music\\a.mp3)");
    EXPECT_TRUE(a.set_up);
    EXPECT_EQ(a.get("AnimatorSong"), "c:\\music\\a.mp3");
    EXPECT_EQ(a.get("AnimatorLister"), "C_ArchivLister");
    // "-" stops and keeps the song; a stopped player ("-") keeps the lister.
    fake::calls.clear();
    // "-" stops keys and library and passes "-" on, but song_info keeps the previous song.
    EXPECT_TRUE(run("SetSongInfo", "-"));
    EXPECT_EQ(fake::calls, (calls_t{"Keys(0)", "Stop", "SetSongInfo(-)"}));
    EXPECT_EQ(a.song_info, "c:\\music\\a.mp3");
    now_playing().current_song_lister = "-";
    a.set_path("Mode.Fullscreen", "true");
    fake::calls.clear();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(run("SetSongInfo", "b.mp3"));
    testing::internal::GetCapturedStdout();
    // In full screen only the song is passed; no Keys, Stop or Start.
    EXPECT_EQ(fake::calls, (calls_t{"SetSongInfo(b.mp3)"}));
    // The lister "-" of a stopped player does not replace the stored lister.
    EXPECT_EQ(a.get("AnimatorLister"), "C_ArchivLister");
    // With animations off the song is taken all the same.
    animations_on = false;
    a.set_path("Mode.Fullscreen", "false");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(run("SetSongInfo", "c.mp3"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.song_info, "c.mp3");
}

// A running recording is ended before anything else, and the record button is set passive.
TEST_F(animation_control, song_info_ends_a_running_recording_first) {
    Animation& a = quiet_vis();
    a.recording = true;
    manager().get_control("Button", "B_RECORD");
    stand_in::log().clear();
    testing::internal::CaptureStdout();
    run("SetSongInfo", "-");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fake::calls.front(), "StopRecord");
    EXPECT_EQ(stand_in::log(), (calls_t{"B_RECORD:State=Passiv"}));
    EXPECT_FALSE(a.recording);
}

TEST_F(animation_control, export_fails_without_a_song_or_a_file) {
    struct row {
        const char* song;
        const char* file;
    } rows[] = {{"", "c:\\a.avi"}, {"-", "c:\\a.avi"}, {"a.mp3", ""}, {"a.mp3", "-"}};
    Animation& a = quiet_vis();
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.song) + "|" + r.file);
        a.song_info = r.song;
        a.set_path("Export.File", r.file);
        EXPECT_FALSE(run("Export", ""));
        EXPECT_TRUE(fake::calls.empty());
        EXPECT_TRUE(jobs().empty());
    }
}

// export_cancelled is cleared at the start. Width is not set and comes out as 320, Height is 100,
// and Sound "True" gives 0 while the export test's "true" gives sound.
TEST_F(animation_control, export_sends_the_song_opens_the_dialog_and_runs_the_library) {
    Animation& a = quiet_vis();
    a.song_info = "c:\\music\\a.mp3";
    a.export_cancelled = true;
    a.set_path("Export.Sound", "True");
    a.set_path("Export.Height", "100");
    manager().get_control("Button", "B_RECORD");
    stand_in::log().clear();
    // 10 and 999 continue, 1000 is shown and then ends the export, and 5 is never read.
    fake::statuses = {status_with_progress(10), status_with_progress(999), status_with_progress(1000),
                      status_with_progress(5)};
    EXPECT_TRUE(run("Export", "ignored"));
    EXPECT_EQ(fake::calls, (calls_t{"StopRecord", "SetSongInfo(c:\\music\\a.mp3)",
                                    "StartExport(c:\\films\\a.avi,320,100,25,0)"}));
    EXPECT_EQ(fake::callback_results, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(stand_in::log(),
              (calls_t{"B_RECORD:State=Passiv", "P_Progress:SetStopFunction=A_WaveVisual.CancelExport",
                       "P_Progress:SetAction=a.avi", "P_Progress:Open=A_WaveVisual", "P_Progress:SetProgress=10",
                       "P_Progress:SetProgress=999", "P_Progress:SetProgress=1000", "P_Progress:Close=A_WaveVisual"}));
    // One exportstart with the song's file, then one exportnext per callback: four jobs for three
    // callbacks.
    const auto sent = jobs();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_NE(sent[0].find("\rcommand\rexportstart\rfile\rc:\\music\\a.mp3\r#Ende#"), std::string::npos) << sent[0];
    for (int i = 1; i < 4; ++i) EXPECT_NE(sent[i].find("\rcommand\rexportnext\r#Ende#"), std::string::npos);
    EXPECT_FALSE(a.export_cancelled);
}

// Each call of the callback sends an exportnext job, even the one that ends the export, which is
// why three calls leave three jobs.
TEST_F(animation_control, sound_data_callback_ends_on_short_status_and_on_cancel) {
    Animation& a = quiet_vis();
    // Four or fewer pieces: nothing shown, the export ends.
    KomSetString("#technik\r1\rx\rprogress\r", 1);
    EXPECT_EQ(Animation::next_sound_data(), 0);
    EXPECT_TRUE(stand_in::log().empty());
    // A cancel between two callbacks: the next one still asks and shows, then ends.
    KomSetString(status_with_progress(300).c_str(), 1);
    // The cancel makes the next callback still show its progress and then return 0, clearing the
    // flag, so the call after it goes on with 1.
    a.activate("CancelExport", "true");
    EXPECT_EQ(Animation::next_sound_data(), 0);
    EXPECT_EQ(stand_in::log(), (calls_t{"P_Progress:SetProgress=300"}));
    EXPECT_FALSE(a.export_cancelled);
    EXPECT_EQ(Animation::next_sound_data(), 1);
    EXPECT_EQ(jobs().size(), 3u);
    // Without an Animation control the callback asks nothing.
    manager().reset();
    EXPECT_EQ(current_animation, nullptr);
    EXPECT_EQ(Animation::next_sound_data(), 0);
    EXPECT_TRUE(jobs().empty());
}

TEST_F(animation_control, recordings_start_stop_and_delete) {
    Animation& a = quiet_vis();
    // Without a song StartRecord fails before calling the library.
    EXPECT_FALSE(run("StartRecord", ""));
    EXPECT_TRUE(fake::calls.empty());
    a.song_info = "a.mp3";
    fake::record = -1;
    EXPECT_TRUE(run("StartRecord", ""));
    EXPECT_FALSE(a.recording);
    EXPECT_EQ(stand_in::log(), (calls_t{"PY_Player:PlayAnimator=true"}));
    fake::record = 0;
    EXPECT_TRUE(run("StartRecord", ""));
    EXPECT_TRUE(a.recording);
    // DeleteRecord leaves the recording flag as it was.
    EXPECT_TRUE(run("DeleteRecord", ""));
    EXPECT_TRUE(a.recording);
    // Without a live record button only the library is told.
    stand_in::log().clear();
    // B_RECORD was never created here, so only the library is told.
    EXPECT_TRUE(run("StopRecord", ""));
    EXPECT_FALSE(a.recording);
    EXPECT_TRUE(stand_in::log().empty());
    EXPECT_EQ(fake::calls, (calls_t{"StartRecord(a.mp3)", "StartRecord(a.mp3)", "DeleteRecord", "StopRecord"}));
}

}  // namespace
}  // namespace orvix::test
