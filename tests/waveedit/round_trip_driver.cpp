#include "tests/waveedit/round_trip_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/python_interpreter.h"
#include "core/engine_job.h"
#include "core/engine_processes.h"
#include "core/process_values.h"
#include "engine/technik/engine_loop.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/framework_links.h"
#include "framework/szene.h"
#include "platform/headless.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "tests/framework/class_override.h"
#include "tests/support/temp_folder.h"
#include "tests/waveedit/editor_reset.h"
#include "waveedit/edit_model.h"
#include "waveedit/edit_operations.h"
#include "waveedit/editor_engine_link.h"
#include "waveedit/envelope_editing.h"
#include "waveedit/marked_range.h"
#include "waveedit/mixdown.h"
#include "waveedit/wave_edit_control.h"
#include "waveedit/wave_view.h"

namespace orvix::test {

namespace {

namespace fs = std::filesystem;

// The editor's buttons and texts, stood in without their pictures: a press runs the entry's
// function list as the button classes do ("switch": the list of the state it is in, which
// sets the next state itself); texts keep what is written to them.
class stand_in : public control {
public:
    stand_in() {
        bind("State", &stand_in::keep);
        bind("SetText", &stand_in::keep);
        bind("Visible", &stand_in::ignore);
    }
    bool keep(const std::string& property, const std::string& value) {
        set(property, value);
        return true;
    }
    bool ignore(const std::string&, const std::string&) { return true; }
    void press() {
        if (get("Calling") == "switch") {
            const std::string state = get("State");
            execute_list("Functions." + (state.empty() ? std::string("Passiv") : state));
        } else {
            execute_list("Functions");
        }
    }
};

// The progress dialog: open while the hub waits for its job.
class progress_stand_in : public control {
public:
    progress_stand_in() {
        bind("Open", &progress_stand_in::open);
        bind("Close", &progress_stand_in::close);
        for (const char* p : {"SetProgress", "SetAction", "SetStopFunction", "Visible"})
            bind(p, &progress_stand_in::ignore);
    }
    bool open(const std::string&, const std::string&) {
        progress_open = true;
        return true;
    }
    bool close(const std::string&, const std::string&) {
        progress_open = false;
        return true;
    }
    bool ignore(const std::string&, const std::string&) { return true; }
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An entry of the shipped database, whole: from its line "(Name" to the bracket closing it.
std::string shipped_entry(const std::string& name) {
    static const std::string db = read_text(fs::path(ORVIX_SOURCE_DIR) / "data/zundb.txt");
    const auto at = db.find("\n(" + name + "\n");
    if (at == std::string::npos) throw std::runtime_error("no entry " + name);
    std::istringstream lines(db.substr(at + 1));
    std::string out, line;
    int depth = 0;
    while (std::getline(lines, line)) {
        out += line + "\n";
        if (!line.empty() && line[0] == '(') ++depth;
        if (line == ")" && --depth == 0) break;
    }
    return out;
}

const char* const buttons[] = {"BM_EditCut",  "BM_EditCopy", "BM_EditPaste",         "BM_EditFadeIn", "BM_EditFadeOut",
                               "BM_EditTrim", "BM_EditUndo", "BM_EditInsertSilence", "BM_EditSave",   "BM_CloseEdit"};
const char* const texts[] = {"TO_EditLength", "TO_EditCursor", "TO_EditMarker"};

// The editor's window with the shipped control, buttons and script; the options ask for the
// straight fade. The scene manager and an empty main scene take the editor's Close.
std::string skin() {
    std::string s = "(Window\n(W_Edit\n.Title = Edit\n.Width = 780\n.Height = 400\n)\n";
    s += "(W_Main\n.Title = Main\n.Width = 780\n.Height = 400\n)\n)\n";
    s += "(Szene\n(S_Edit\n.Window = W_Edit\n(Visible_Execute\n: WaveEdit.C_Wave\n)\n)\n";
    s += "(S_Main\n.Window = W_Main\n)\n)\n";
    s += "(SzeneManager\n" + shipped_entry("SM_Main") + ")\n";
    s += "(WaveEdit\n" + shipped_entry("C_Wave") + ")\n";
    s += "(Bitmap\n";
    for (const char* b : buttons) s += shipped_entry(b);
    for (const char* t : texts) s += "(" + std::string(t) + "\n.X = 0\n)\n";
    s += ")\n(Button\n" + shipped_entry("B_EditEffects") + ")\n";
    s += "(Script\n" + shipped_entry("PY_EditSzene") +
         "(PY_Options\n.Option.Radio.EditFadeTyp = fade_1\n.Option.Radio.EncoderRate = 128\n)\n)\n";
    s += "(PlayerCommand\n(PC_PlayerCommand\n.Window = W_Edit\n)\n)\n";
    s += "(Progress\n(P_Progress\n.X = 0\n)\n)\n";
    // The messages' kinds, without their words in the interface's language.
    std::istringstream table(shipped_entry("T_Texte"));
    s += "(Texte\n";
    for (std::string line; std::getline(table, line);)
        if (line.find('$') == std::string::npos) s += line + "\n";
    s += ")\n";
    return s;
}

// "hh:mm:ss'mmm" in milliseconds.
std::int64_t text_ms(const std::string& t) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(t.c_str(), "%d:%d:%d'%d", &h, &m, &s, &ms) != 4) return -1;
    return ((std::int64_t{h} * 60 + m) * 60 + s) * 1000 + ms;
}

constexpr int mouse_down = 0, mouse_move = 1, mouse_up = 2;

// The engine's job loop in a thread, as the player finds it running: its lock held, its jobs
// read. It is ended and joined when the run's tests are over: left running, it would still be
// handling the last editor's jobs (its effects switched off) while the program's end destroys
// the statics they use.
class engine_thread : public ::testing::Environment {
public:
    void start() {
        if (thread_.joinable()) return;
        // As the player does at its start: jobs an earlier run left (its last "ende") are not
        // this engine's.
        clear_command_channel(start_blanks);
        thread_ = std::thread([] {
            platform::instance_lock lock;
            lock.acquire(technik_lock_name);
            technik::engine e;
            e.run();
        });
    }
    // The jobs sent before are handled first.
    void end() {
        if (!thread_.joinable()) return;
        send_engine_job(engine_job("ende").line("dummy").line("dummy"));
        thread_.join();
    }
    void TearDown() override { end(); }

private:
    std::thread thread_;
};

engine_thread* const the_engine = static_cast<engine_thread*>(::testing::AddGlobalTestEnvironment(new engine_thread));

}  // namespace

void editor_driver::start() {
    static bool started = [] {
        // The program's folder: the shipped scripts, the work file, the user's folders.
        static temp_folder program;
        fs::create_directories(program.path() / "db/scripts");
        for (const char* script : {"Engine.py", "EditSzene.py"})
            fs::copy_file(fs::path(ORVIX_SOURCE_DIR) / "data/db/scripts" / script,
                          program.path() / "db/scripts" / script);
        for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const fs::path folder = program.path() / "home" / xdg;
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
            setenv(xdg, folder.c_str(), 1);
        }
        fs::current_path(program.path());
        python_interpreter::install_links();
        python_interpreter::instance().start();
        return true;
    }();
    (void)started;
    the_engine->start();
}

void editor_driver::end_engine() { the_engine->end(); }

editor_driver::editor_driver() {
    start();
    static class_override bitmaps{"Bitmap", &make_control<stand_in>};
    static class_override button{"Button", &make_control<stand_in>};
    static class_override progress{"Progress", &make_control<progress_stand_in>};
    control_manager::instance().reset();
    python_interpreter::install_links();
    reset_wave_editor();
    wave_setup_songs();
    wave_reset_song(0);
    wave_mixer() = {};
    wave_mark_saved();
    // The save's poll waits for the engine; shorter steps, the same limit.
    wave_edit_sleep = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20u))); };
    // No headless reset: it would put the window system on its virtual clock, and the hub's
    // and the editor's waits for the engine must take real time, as the engine does.
    const fs::path db = fs::current_path() / "round_trip.db";
    std::ofstream(db, std::ios::trunc) << skin();
    EXPECT_TRUE(control_manager::instance().load_database(db.filename().string()));
    control_manager& m = control_manager::instance();
    auto* scene = dynamic_cast<Szene*>(m.get_control("Szene", "S_Edit"));
    EXPECT_NE(scene, nullptr);
    if (scene) scene->activate("Visible", "true");
    platform::headless::run_pending();
    for (const char* b : buttons) m.get_control("Bitmap", b);
    for (const char* t : texts) m.get_control("Bitmap", t);
    m.get_control("Button", "B_EditEffects");
    m.get_control("Script", "PY_EditSzene");
    m.get_control("PlayerCommand", "PC_PlayerCommand");
    m.get_control("Progress", "P_Progress");
    m.get_control("SzeneManager", "SM_Main");
    platform::take_shown_message_boxes();
}

editor_driver::~editor_driver() {
    // The engine outlives the editor: its effects are left as a new editor finds them.
    if (editor_link().effects) press("B_EditEffects");
    wave_edit_sleep = nullptr;
    editor_link().effects = false;
    control_manager::instance().reset();
    script_links() = {};
    window_links() = {};
    wave_editor_control = nullptr;
    wave_active_frame() = nullptr;
    view_links() = {};
    wave_view_reset();
    wave_undo_reset();
    wave_editor().view = {};
}

WaveEdit& editor_driver::editor() const {
    auto* w = dynamic_cast<WaveEdit*>(control_manager::instance().find_control("C_Wave"));
    if (!w) throw std::runtime_error("no editor");
    return *w;
}

bool editor_driver::load(const std::string& path) {
    control_manager::instance().set("Script", "PY_EditSzene", "LoadFile", path);
    return editor().get_path("Loaded") == "true";
}

void editor_driver::press(const std::string& button) {
    auto* b = dynamic_cast<stand_in*>(control_manager::instance().find_control(button));
    ASSERT_NE(b, nullptr) << button;
    b->press();
}

int editor_driver::show(std::int64_t f, float zoom) {
    WaveEdit& w = editor();
    std::ostringstream z;
    z << zoom;
    w.activate("ZoomX", z.str());
    const auto number = [&](const char* p) { return std::atoll(w.get(p).c_str()); };
    std::int64_t xs = number("Xstart"), xe = number("Xend");
    const std::int64_t total = number("Xtotal"), span = xe - xs;
    // A little right of the left edge, and somewhere else for each frame.
    const std::int64_t want =
        std::clamp<std::int64_t>(f - span * (2 + f % 5) / 10, 0, std::max<std::int64_t>(0, total - span));
    if (want != xs) {
        w.set("Xstart", std::to_string(want));
        w.set("Xend", std::to_string(want + span));
        w.activate("Visible", "screenupdate");
        xs = number("Xstart");
        xe = number("Xend");
    }
    const wave_view& v = the_wave_view();
    const double at =
        (static_cast<double>(f - xs) + 0.5) * v.area_width / std::max<double>(1.0, static_cast<double>(xe - xs));
    return v.area_x + std::clamp(static_cast<int>(std::floor(at)), 0, v.area_width - 1);
}

void editor_driver::mouse(int kind, int x, int modifier) {
    WaveEdit& w = editor();
    const wave_view& v = the_wave_view();
    // On the song's wave, a little below the top of its row.
    const int y = v.area_y + 12;
    const auto fill = [&](auto e) {
        e.x = x;
        e.y = y;
        e.button = base::button_left;
        e.modifier = modifier;
        return e;
    };
    if (kind == mouse_down) {
        auto e = fill(base::make<base::mousedownevent>());
        w.on_mousedown(e);
    } else if (kind == mouse_move) {
        auto e = fill(base::make<base::mousemoveevent>());
        w.on_mousemove(e);
    } else {
        auto e = fill(base::make<base::mouseupevent>());
        w.on_mouseup(e);
    }
}

void editor_driver::mark(std::int64_t a, std::int64_t b, float zoom) {
    const int x0 = show(a, zoom);
    const auto number = [&](const char* p) { return std::atoll(editor().get(p).c_str()); };
    const bool far = b - 1 >= number("Xend");
    const wave_view& v = the_wave_view();
    int x1 = far ? v.area_x + v.area_width - 1 : x0;
    if (!far) {
        const double at = (static_cast<double>(b - 1 - number("Xstart")) + 0.5) * v.area_width /
                          std::max<double>(1.0, static_cast<double>(number("Xend") - number("Xstart")));
        x1 = v.area_x + std::clamp(static_cast<int>(std::floor(at)), 0, v.area_width - 1);
    }
    // A range within one pixel is no drag but a click: the user zooms in until it is one.
    if (x1 == x0 && zoom < 400) return mark(a, b, std::min(400.0f, zoom + 50));
    mouse(mouse_down, x0);
    mouse(mouse_move, (x0 + x1) / 2);
    mouse(mouse_move, x1);
    mouse(mouse_up, x1);
    if (!far) return;
    const int x = show(b - 1, zoom);
    mouse(mouse_down, x, base::mouse_shift);
    mouse(mouse_up, x, base::mouse_shift);
}

void editor_driver::click(std::int64_t at, float zoom) {
    const int x = show(at, zoom);
    // As a pointer reports a click: the press, a move that stays on its pixel, the release.
    mouse(mouse_down, x);
    mouse(mouse_move, x);
    mouse(mouse_up, x);
}

bool editor_driver::marked() const { return wave_range_marked(); }
std::int64_t editor_driver::mark_start() const { return bars_to_frames(wave_editor().mark.start); }
std::int64_t editor_driver::mark_end() const { return bars_to_frames(wave_editor().mark.end); }
std::int64_t editor_driver::cursor() const {
    const std::int64_t f = bars_to_frames(wave_editor().cursor.position);
    // The time text says the same, to its millisecond.
    const auto* text = control_manager::instance().find_control("TO_EditCursor");
    if (text && wave_editor().cursor.shown) {
        const std::int64_t ms = text_ms(text->get("SetText"));
        EXPECT_LE(std::llabs(ms * 44100 - f * 1000), 44100) << "the cursor's time text " << text->get("SetText");
    }
    return f;
}
std::int64_t editor_driver::length() const { return wave_editor().song_length_frames; }

std::vector<std::string> editor_driver::boxes() {
    std::vector<std::string> out;
    for (const auto& b : platform::take_shown_message_boxes())
        if (b.icon != platform::box_icon::information) out.push_back(b.caption + ": " + b.text);
    return out;
}

}  // namespace orvix::test
