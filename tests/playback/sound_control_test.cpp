// The "SoundControl" class on a small skin: preset, effect and switch buttons stood in by a
// recorder, the real options control "O_SoundControl", and the engine's job loop in a thread,
// which takes the jobs from channel 0 and signals "BrindleZovividuFinished" after each.
#include "playback/sound_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "engine/technik/engine_loop.h"
#include "graphics/options_control.h"
#include "platform/named_event.h"
#include "tests/framework/framework_fixture.h"
#include "tests/platform/kernel_scope.h"

namespace orvix::test {
namespace {

// Function-local static log shared by `recorder` and `recording_options`, so one ordered list
// shows button, slider and option writes together. SetUp clears it after building the controls,
// and `taken_writes` clears it after each read, so every expectation sees only the writes of one
// step.
std::vector<std::string>& writes() {
    static std::vector<std::string> lines;
    return lines;
}

// Buttons and the spline slider: every write as "Name:Property=Value".
class recorder : public control {
public:
    // Only "State", "Set" and "SetAnimate" are bound; a write to any other property of a recorded
    // control is not logged here.
    recorder() {
        for (const char* p : {"State", "Set", "SetAnimate"}) bind(p, &recorder::record);
    }
    // Returning true reports the write as handled, so the sender's result stays true, for example
    // as "B_Rock:State=Aktiv".
    bool record(const std::string& property, const std::string& value) {
        writes().push_back(name + ":" + property + "=" + value);
        return true;
    }
};

// The real options control, with its "Value" and "SetDefault" writes in the same log.
class recording_options : public Options {
public:
    recording_options() {
        bind("Value", &recording_options::value);
        bind("SetDefault", &recording_options::set_default);
    }
    // The log entry is pushed before the base `Value` runs, so it appears even when the base
    // rejects the write; the base's result is passed back unchanged.
    bool value(const std::string& property, const std::string& v) {
        writes().push_back(name + ":Value=" + v);
        return Value(property, v);
    }
    // Same pattern as `value`: log first, then return what the base `SetDefault` gives.
    bool set_default(const std::string& property, const std::string& v) {
        writes().push_back(name + ":SetDefault=" + v);
        return SetDefault(property, v);
    }
};

// The engine's side in a thread of the test: every job of channel 0 is read with the
// engine's own job reader, kept, and answered after a pause by signalling
// "BrindleZovividuFinished". With `engine_answers` the engine's job loop handles the job and
// gives the signal itself. (The engine keeps the events it opened for the whole process, so in
// a test binary run as one process only the first test may count on the engine's own signal.)
class engine_stand_in {
public:
    // The thread starts at the end of the constructor body, after `delay_`, `engine_answers_` and
    // `stop_` are initialised, so `run` never reads an unset member.
    explicit engine_stand_in(int answer_after_ms = 0, bool engine_answers = false)
        : delay_(answer_after_ms), engine_answers_(engine_answers) {
        thread_ = std::thread([this] { run(); });
    }
    // The loop sees `stop_` only after its current `next_job_text` call returns, so destruction
    // can take up to one read plus one pending pause.
    ~engine_stand_in() {
        stop_ = true;
        thread_.join();
    }
    // Returns a copy under the lock, so a test can inspect the jobs while the thread keeps
    // appending.
    std::vector<std::string> jobs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return jobs_;
    }
    std::atomic<int> answered{0};

private:
    // The real engine, when asked for, is built inside the thread, so it is made and destroyed
    // with the loop that feeds it.
    void run() {
        std::unique_ptr<technik::engine> engine;
        if (engine_answers_) engine = std::make_unique<technik::engine>();
        while (!stop_) {
            const std::string text = technik::next_job_text(10);
            technik::job job;
            // A read that gives no parsable job, such as an empty text when nothing arrived, is
            // skipped without being kept or answered.
            if (!technik::parse_job(text, job)) continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                jobs_.push_back(text);
            }
            // The job is kept before the pause, but `answered` rises only after it, so `answered`
            // counts jobs whose answer is due, not jobs seen.
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_));
            ++answered;
            if (engine) {
                engine->handle(job);
                continue;
            }
            // If opening or setting the named event throws, the answer is dropped and the loop
            // goes on; the sender then falls back to its time-out.
            try {
                platform::named_event::open("BrindleZovividuFinished").set();
            } catch (const std::exception&) {
            }
        }
    }
    int delay_;
    bool engine_answers_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> jobs_;
    std::thread thread_;
};

// Ten-band curves in the 0..1 range; `user_reset` is what a reset of "User1" restores.
const std::string flat = "0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5";
const std::string rock = "0.7,0.6,0.5,0.4,0.5,0.5,0.6,0.7,0.8,0.9";
const std::string user = "0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1";
const std::string user_reset = "0.3,0.3,0.3,0.3,0.3,0.3,0.3,0.3,0.3,0.3";

// Builds one option node of type Curve holding `value`, in the skin's database syntax.
std::string option(const std::string& name, const std::string& value) {
    return "(" + name + "\n.Typ = Curve\n.Value = " + value + "\n)\n";
}

// "Bare" has a button but no curve option, "Loose" a curve but no button, and "Dry" a button but
// no entry under EffectsNr; the tests use these gaps. The stored styles start as Flat and Hall.
const std::string skin =
    "(SoundControl\n(SC_Sound\n"
    "(Equalizer\n.Flat = B_Flat\n.Rock = B_Rock\n.Bare = B_Bare\n)\n"
    "(Individual\n.User1 = B_User1\n)\n"
    "(Effects\n.Hall = B_Hall\n.Room = B_Room\n.Dry = B_Dry\n)\n"
    "(EffectsNr\n.Hall = 3\n.Room = 1\n)\n"
    "(OnOff\n.Equalizer = B_EqOn\n)\n"
    ")\n)\n"
    "(Options\n(O_SoundControl\n.File = sound.txt\n(Option\n" +
    option("EqualizerStyle", "Flat") + option("EffectStyle", "Hall") + option("Flat", flat) +
    option("Rock", rock) + option("User1", user) + option("User1Reset", user_reset) + option("Loose", rock) +
    ")\n)\n)\n"
    "(Button\n(B_Flat\n.X = 0\n)\n(B_Rock\n.X = 0\n)\n(B_Bare\n.X = 0\n)\n(B_User1\n.X = 0\n)\n(B_Hall\n.X = 0\n)\n"
    "(B_Room\n.X = 0\n)\n(B_Dry\n.X = 0\n)\n(B_EqOn\n.X = 0\n)\n)\n"
    "(SplineSlider\n(SS_Equalizer\n.X = 0\n)\n)\n";

// Every preset choice first sets all four preset buttons passive, in this order, before lighting
// one.
const char* const all_presets_passive[] = {"B_Flat:State=Passiv", "B_Rock:State=Passiv", "B_Bare:State=Passiv",
                                            "B_User1:State=Passiv"};

class sound_control_test : public ::testing::Test {
protected:
    // The job counter is reset so the first job of each test has number 1. The options control is
    // made before the sound control, and the writes caused by construction are dropped at the end.
    void SetUp() override {
        control_manager::instance().reset();
        reset_job_counter();
        writes().clear();
        folder.write("skin.db", skin);
        ASSERT_TRUE(manager().load_database("skin.db"));
        manager().get_control("Options", "O_SoundControl");
        sound();
        writes().clear();
    }
    // The engine is reset, which joins its thread, before `KomClose` closes the channel it reads
    // from.
    void TearDown() override {
        control_manager::instance().reset();
        script_links() = {};
        window_links() = {};
        commander_links() = {};
        engine.reset();
        KomClose();
    }
    static control_manager& manager() { return control_manager::instance(); }
    // `get_control` gives the existing "SC_Sound" or builds it from the loaded skin.
    SoundControl& sound() { return *dynamic_cast<SoundControl*>(manager().get_control("SoundControl", "SC_Sound")); }
    // Runs the bound action and gives its result.
    bool write(const std::string& property, const std::string& value) {
        SoundControl& s = sound();
        // Calls the bound member directly through the property table instead of through the
        // manager, so the test gets the handler's bool result; the property must be bound.
        return (s.*s.properties->find(property))(property, value);
    }
    // Goes the way a skin write goes; the result is not returned.
    void write_through_manager(const std::string& property, const std::string& value) {
        manager().set("SoundControl", "SC_Sound", property, value);
    }
    static std::string stored(const std::string& option) {
        return get_property("Options", "O_SoundControl", "Option." + option + ".Value");
    }
    // Fields are separated by carriage returns between the "#Anfang#" and "#Ende#" markers; for
    // example `job(1, "Equalizer", "1")` is the text sent when the equalizer is switched on.
    static std::string job(int number, const std::string& verb, const std::string& parameter) {
        return "#Anfang#\rAuftragsnummer\r" + std::to_string(number) + "\rcommand\raudio\r" + verb + "\r" +
               parameter + "\r#Ende#";
    }
    // Takes the jobs nobody read off channel 0.
    static void drain_jobs() {
        // Reads up to 65536 characters at a time until `KomGetString` reports no more text on
        // channel 0.
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) {
        }
    }
    // The writes since the last call.
    static std::vector<std::string> taken_writes() {
        // Copies the log, then clears it, so the next call sees only later writes.
        std::vector<std::string> out = writes();
        writes().clear();
        return out;
    }

    // Members are built in declaration order, so the kernel, folder, working directory and class
    // overrides all exist before `engine` starts its thread.
    kernel_scope kernel;
    temp_folder folder;
    working_directory cwd{folder.path()};
    class_override buttons{"Button", &make_control<recorder>};
    class_override slider{"SplineSlider", &make_control<recorder>};
    class_override options{"Options", &make_control<recording_options>};
    std::unique_ptr<engine_stand_in> engine = std::make_unique<engine_stand_in>();
};

// Builds the expected log of a preset change: the four passive writes, then `rest`.
std::vector<std::string> with_presets_passive(std::vector<std::string> rest) {
    std::vector<std::string> out(std::begin(all_presets_passive), std::end(all_presets_passive));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The rows show the rules: an unparsable band gives 0, a leading number is used ("0.5abc" gives
// 500), values are clamped to 0..1000, bands past the tenth are dropped, and missing bands are
// filled with 500; 0.9999 gives 999, not 1000.
TEST(equalizer_payload, each_band_is_the_value_times_1000_rounded_in_single_precision_and_limited) {
    const struct {
        const char* curve;
        const char* payload;
    } rows[] = {
        {"0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5", "500,500,500,500,500,500,500,500,500,500"},
        {"0.7,0.29,0.9999,1.5,-0.2,0,1,0.001,0.0005,0.1234", "700,290,999,1000,0,0,1000,1,0,123"},
        {"0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,0.95,0.11", "100,200,300,400,500,600,700,800,900,950"},
        {"x,,0.5abc,+0.25,.5,0.5,0.5,0.5,0.5,0.5", "0,0,500,250,500,500,500,500,500,500"},
        {"0.1,0.2", "100,200,500,500,500,500,500,500,500,500"},
        {"", "0,500,500,500,500,500,500,500,500,500"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.curve);
        EXPECT_EQ(equalizer_payload(row.curve), row.payload);
    }
}

// First of the file: in a one-process run the engine's event cache belongs to this test.
TEST_F(sound_control_test, the_engine_takes_the_audio_job_and_answers_under_the_event_name) {
    // "delete" removes the sound control's own event, so the write below sends without waiting,
    // while `watcher` creates the event that the real engine is expected to set.
    engine = std::make_unique<engine_stand_in>(50, true);
    write_through_manager("Engine", "delete");
    auto watcher = platform::named_event::create("BrindleZovividuFinished", platform::named_event::reset_kind::automatic);
    EXPECT_TRUE(write("OnOff", "Equalizer.On"));
    // Waits up to 2000 ms for the real engine's signal; the 50 ms pause lies well inside that.
    EXPECT_TRUE(watcher.wait(2000));
    // Number 1 because SetUp reset the job counter and no other job was sent.
    EXPECT_EQ(engine->jobs(), std::vector<std::string>{job(1, "Equalizer", "1")});
}

TEST_F(sound_control_test, a_preset_lights_its_button_is_recorded_shown_and_sent) {
    // Rock has a button and a curve, so all four parts follow: light, store the style, show the
    // curve, send it as job 1.
    write_through_manager("SetEqualizer", "Rock");
    EXPECT_EQ(taken_writes(), with_presets_passive({"B_Rock:State=Aktiv", "O_SoundControl:Value=EqualizerStyle.Rock",
                                                    "SS_Equalizer:Set=" + rock}));
    EXPECT_EQ(engine->jobs(), std::vector<std::string>{job(1, "equalizer_parameter", equalizer_payload(rock))});
    EXPECT_EQ(stored("EqualizerStyle"), "Rock");
    EXPECT_EQ(sound().current_preset, "Rock");
    // A user preset is found in the second list.
    write_through_manager("SetEqualizer", "User1");
    EXPECT_EQ(taken_writes(), with_presets_passive({"B_User1:State=Aktiv", "O_SoundControl:Value=EqualizerStyle.User1",
                                                    "SS_Equalizer:Set=" + user}));
    EXPECT_EQ(sound().current_preset, "User1");
}

TEST_F(sound_control_test, a_preset_without_button_or_without_curve_does_only_its_part) {
    // Flat is chosen first so the stored style and `current_preset` have a known value; choosing
    // it sends job 1.
    write_through_manager("SetEqualizer", "Flat");
    taken_writes();
    // A stored curve but no button: nothing recorded, the curve still shown and sent.
    write_through_manager("SetEqualizer", "Loose");
    EXPECT_EQ(taken_writes(), with_presets_passive({"SS_Equalizer:Set=" + rock}));
    EXPECT_EQ(stored("EqualizerStyle"), "Flat");
    EXPECT_EQ(sound().current_preset, "Flat");
    // Two jobs: Flat's and Loose's; Loose changes neither the stored style nor `current_preset`.
    EXPECT_EQ(engine->jobs().size(), 2u);
    // A button but no curve: recorded, nothing reaches the slider or the engine.
    write_through_manager("SetEqualizer", "Bare");
    EXPECT_EQ(taken_writes(), with_presets_passive({"B_Bare:State=Aktiv", "O_SoundControl:Value=EqualizerStyle.Bare"}));
    EXPECT_EQ(sound().current_preset, "Bare");
    // Still two jobs: without a curve, Bare sends nothing, yet it becomes the current preset.
    EXPECT_EQ(engine->jobs().size(), 2u);
}

TEST_F(sound_control_test, an_effect_is_sent_only_with_a_button_and_a_number) {
    // The three effect buttons are set passive on every known effect, before one is lit.
    const std::vector<std::string> passive = {"B_Hall:State=Passiv", "B_Room:State=Passiv", "B_Dry:State=Passiv"};
    const struct {
        const char* effect;
        std::vector<std::string> more_writes;
        const char* sent_number;  // null: no job
        const char* style;
    } rows[] = {
        {"Room", {"B_Room:State=Aktiv", "O_SoundControl:Value=EffectStyle.Room"}, "1", "Room"},
        {"Dry", {"B_Dry:State=Aktiv", "O_SoundControl:Value=EffectStyle.Dry"}, nullptr, "Dry"},
        {"Cave", {}, nullptr, "Dry"},
        {"", {}, nullptr, "Dry"},
    };
    // `sent` counts the jobs expected so far; the unknown "Cave" and the empty name cause no write
    // and keep the stored style "Dry".
    std::size_t sent = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.effect);
        EXPECT_TRUE(write("SetEffect", row.effect));
        std::vector<std::string> expected = passive;
        expected.insert(expected.end(), row.more_writes.begin(), row.more_writes.end());
        EXPECT_EQ(taken_writes(), expected);
        EXPECT_EQ(stored("EffectStyle"), row.style);
        const auto jobs = engine->jobs();
        if (row.sent_number) {
            ASSERT_EQ(jobs.size(), ++sent);
            EXPECT_EQ(jobs.back(), job(static_cast<int>(sent), "Reverb", row.sent_number));
        } else {
            EXPECT_EQ(jobs.size(), sent);
        }
    }
}

// Only the exact word "On" counts as on; "on", "Off" and "On.more" all send 0. A value without a
// dot, with an empty name or word, or naming another switch returns false and does nothing.
TEST_F(sound_control_test, a_switch_sends_its_word_and_only_exact_on_counts_as_on) {
    const struct {
        const char* value;
        bool result;
        const char* button_state;  // null: no write and no job
        const char* parameter;
    } rows[] = {
        {"Equalizer.On", true, "Aktiv", "1"},
        {"Equalizer.on", true, "Passiv", "0"},
        {"Equalizer.Off", true, "Passiv", "0"},
        {"Equalizer.On.more", true, "Passiv", "0"},
        {"EqualizerOn", false, nullptr, nullptr},
        {".On", false, nullptr, nullptr},
        {"Equalizer.", false, nullptr, nullptr},
        {"Reverb.On", false, nullptr, nullptr},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(write("OnOff", row.value), row.result);
        const auto jobs = engine->jobs();
        if (row.button_state) {
            EXPECT_EQ(taken_writes(), std::vector<std::string>{std::string("B_EqOn:State=") + row.button_state});
            ASSERT_EQ(jobs.size(), static_cast<std::size_t>(++number));
            EXPECT_EQ(jobs.back(), job(number, "Equalizer", row.parameter));
        } else {
            EXPECT_TRUE(taken_writes().empty());
            EXPECT_EQ(jobs.size(), static_cast<std::size_t>(number));
        }
    }
}

// The job numbers trace as: User1 chosen is job 1, its reset job 2; Rock chosen is job 3, the
// adjustment sends jobs 4 and 5, and the reset sends job 6.
TEST_F(sound_control_test, reset_returns_a_user_preset_to_its_reset_curve_and_a_built_in_one_to_its_default) {
    // Before any choice: the empty "SetDefault" is ignored and nothing is sent.
    write_through_manager("Reset", "x");
    // With no preset chosen, Reset still sets the four buttons passive, but sends nothing.
    EXPECT_EQ(taken_writes(), with_presets_passive({}));
    EXPECT_TRUE(engine->jobs().empty());
    EXPECT_EQ(sound().current_preset, "");

    write_through_manager("SetEqualizer", "User1");
    taken_writes();
    write_through_manager("Reset", "true");
    EXPECT_EQ(stored("User1"), user_reset);
    EXPECT_EQ(engine->jobs().back(), job(2, "equalizer_parameter", equalizer_payload(user_reset)));
    // A user preset is reset by writing its reset curve into its own option, not by "SetDefault".
    EXPECT_EQ(taken_writes().front(), "O_SoundControl:Value=User1." + user_reset);

    write_through_manager("SetEqualizer", "Rock");
    write_through_manager("AdjustEqualizer", flat);
    ASSERT_EQ(stored("Rock"), flat);
    taken_writes();
    write_through_manager("Reset", "true");
    // A built-in preset is reset by "SetDefault", which restores the curve from the skin.
    EXPECT_EQ(taken_writes().front(), "O_SoundControl:SetDefault=Rock");
    EXPECT_EQ(stored("Rock"), rock);
    EXPECT_EQ(engine->jobs().back(), job(6, "equalizer_parameter", equalizer_payload(rock)));
}

TEST_F(sound_control_test, reset_of_a_user_preset_without_reset_curve_empties_it_and_sends_nothing) {
    // Empties the reset curve of "User1", so a reset has nothing to restore.
    find_database_node(manager().database(), "Options.O_SoundControl.Option.User1Reset")->set_child("Value", "");
    write_through_manager("SetEqualizer", "User1");
    const std::size_t sent = engine->jobs().size();
    taken_writes();
    write_through_manager("Reset", "true");
    // The empty curve is stored first, then the preset is applied again: the buttons and the style
    // are written, but without a curve there is no slider write and no job.
    std::vector<std::string> expected = {"O_SoundControl:Value=User1."};
    for (const std::string& w : with_presets_passive({"B_User1:State=Aktiv", "O_SoundControl:Value=EqualizerStyle.User1"}))
        expected.push_back(w);
    EXPECT_EQ(taken_writes(), expected);
    EXPECT_EQ(stored("User1"), "");
    EXPECT_EQ(engine->jobs().size(), sent);
}

// For a user preset the slider is blocked before the curve is stored; for a built-in one the curve
// is stored first. Either way the curve is shown last and sent as two consecutive jobs.
TEST_F(sound_control_test, adjusting_stores_the_curve_and_sends_it_twice_in_the_order_of_the_preset_kind) {
    const std::string curve = "0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1,0.9";
    const struct {
        const char* preset;
        std::vector<std::string> first_writes;
    } rows[] = {
        {"User1", {"SS_Equalizer:SetAnimate=block", "O_SoundControl:Value=User1." + curve}},
        {"Rock", {"O_SoundControl:Value=Rock." + curve, "SS_Equalizer:SetAnimate=block"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.preset);
        write_through_manager("SetEqualizer", row.preset);
        taken_writes();
        // Taken before the adjustment, so the two jobs it sends are expected as `number` and
        // `number + 1`.
        const int number = next_job_number();
        write_through_manager("AdjustEqualizer", curve);
        const auto seen = taken_writes();
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 2), row.first_writes);
        EXPECT_EQ(seen.back(), "SS_Equalizer:Set=" + curve);
        EXPECT_EQ(stored(row.preset), curve);
        const auto jobs = engine->jobs();
        ASSERT_GE(jobs.size(), 2u);
        EXPECT_EQ(jobs[jobs.size() - 2], job(number, "equalizer_parameter", equalizer_payload(curve)));
        EXPECT_EQ(jobs.back(), job(number + 1, "equalizer_parameter", equalizer_payload(curve)));
    }
}

// The stale `set` comes before the write; because the event is reset before waiting, the write
// returns only after the 150 ms engine has answered, so `answered` is 1.
TEST_F(sound_control_test, a_job_waits_for_the_engine_after_resetting_its_event_and_not_after_delete) {
    // A slow engine, and a stale signal from before the job that must not count.
    engine = std::make_unique<engine_stand_in>(150);
    ASSERT_NE(sound().done_event, nullptr);
    sound().done_event->set();
    write("OnOff", "Equalizer.On");
    EXPECT_EQ(engine->answered, 1);
    // Without an answer the job still goes out after the time-out.
    engine.reset();
    const auto before = std::chrono::steady_clock::now();
    // With no engine nobody signals, so the write returns only after the wait gives up, at least
    // 250 ms later.
    write("OnOff", "Equalizer.Off");
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(250));
    // After "delete" there is no event: the job is sent without waiting for anyone.
    write_through_manager("Engine", "delete");
    EXPECT_EQ(sound().done_event, nullptr);
    // Removes the unread job of the previous write, so the new engine sees only the next one.
    drain_jobs();
    engine = std::make_unique<engine_stand_in>(150);
    write("OnOff", "Equalizer.On");
    // Zero because the write no longer waits and the engine's 150 ms pause is still running.
    EXPECT_EQ(engine->answered, 0);
    write_through_manager("Engine", "new");
    EXPECT_NE(sound().done_event, nullptr);
}

// An engine that starts reading only now, as a new or restarted one does: it begins with the
// jobs after the last clearing.
std::vector<std::string> jobs_of_a_starting_engine(std::unique_ptr<engine_stand_in>& engine, std::size_t expected) {
    engine = std::make_unique<engine_stand_in>();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine->jobs().size() < expected && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // nothing more comes
    return engine->jobs();
}

TEST_F(sound_control_test, the_kept_sound_reaches_a_starting_engine_behind_the_song_and_touches_no_control) {
    // A new start: the options file keeps Rock and the room; nothing of the sound is live yet.
    engine.reset();
    drain_jobs();
    KomClose();
    manager().reset();
    // The options file is written before the skin is loaded, so Rock and Room are the kept styles
    // of this start.
    folder.write("sound.txt", "Option.EqualizerStyle.Value=Rock\r\nOption.EffectStyle.Value=Room\r\n");
    ASSERT_TRUE(manager().load_database("skin.db"));
    const int song = send_engine_job(engine_job("play").file(0, "song.wav"));
    const std::string song_job = engine_job_text(song, engine_job("play").file(0, "song.wav").command_lines());
    // "load" sends the kept sound behind the song already queued: Rock's curve, then the reverb
    // number 1 of Room, with no control write and no preset chosen.
    write_through_manager("Engine", "load");
    EXPECT_EQ(taken_writes(), std::vector<std::string>{});
    EXPECT_EQ(jobs_of_a_starting_engine(engine, 3),
              (std::vector<std::string>{song_job, job(song + 1, "equalizer_parameter", equalizer_payload(rock)),
                                        job(song + 2, "Reverb", "1")}));
    EXPECT_EQ(sound().current_preset, "");

    // The switch turned off in this run goes to the engine started again, which starts with it on.
    EXPECT_TRUE(write("OnOff", "Equalizer.Off"));
    engine.reset();
    drain_jobs();
    KomClose();
    clear_command_channel(start_blanks);
    taken_writes();
    // The jobs expected after the restart are numbered from here: curve, reverb, then the switch
    // state of this run, 0 for off.
    const int next = next_job_number();
    write_through_manager("Engine", "load");
    EXPECT_EQ(taken_writes(), std::vector<std::string>{});
    EXPECT_EQ(jobs_of_a_starting_engine(engine, 3),
              (std::vector<std::string>{job(next, "equalizer_parameter", equalizer_payload(rock)),
                                        job(next + 1, "Reverb", "1"), job(next + 2, "Equalizer", "0")}));
}

}  // namespace
}  // namespace orvix::test
