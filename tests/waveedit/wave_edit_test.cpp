// The "WaveEdit" control class in a window of the headless window system: its actions, its
// mouse, wheel, key and timer handlers, the envelope point editing and the sample drop.
// Text controls and zoom indicators are stood in by a recorder; the engine's status comes
// through the companion library's channel 1 as the engine writes it.
#include "waveedit/wave_edit_control.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "companion/zun_kom.h"
#include "core/database_reader.h"
#include "core/engine_job.h"
#include "graphics/drag_drop_control.h"
#include "platform/headless.h"
#include "platform/message_box.h"
#include "tests/waveedit/editor_reset.h"
#include "tests/framework/scene_skin.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/disk_trouble.h"
#include "waveedit/edit_operations.h"
#include "waveedit/editor_engine_link.h"
#include "waveedit/envelope_editing.h"
#include "waveedit/mixdown.h"
#include "waveedit/sample_drop.h"
#include "waveedit/track_headers.h"
#include "waveedit/wave_file.h"
#include "waveedit/wave_render.h"
#include "waveedit/wave_view.h"

namespace orvix::test {
namespace {

std::vector<std::string>& writes() {
    static std::vector<std::string> lines;
    return lines;
}

// Text outputs and zoom indicators: "Name:Property=Value" for every write.
class text_recorder : public control {
public:
    text_recorder() {
        for (const char* p : {"SetText", "StepTo", "Visible"}) bind(p, &text_recorder::record);
    }
    bool record(const std::string& property, const std::string& value) {
        writes().push_back(name + ":" + property + "=" + value);
        return true;
    }
};

// The last value written to a recorder's property, "" when none was.
std::string last_write(const std::string& name, const std::string& property) {
    const std::string prefix = name + ":" + property + "=";
    for (auto it = writes().rbegin(); it != writes().rend(); ++it)
        if (it->rfind(prefix, 0) == 0) return it->substr(prefix.size());
    return {};
}

// A 16-bit PCM WAV file of `frames` frames whose samples are all `value`.
std::string wav_bytes(int frames, int channels, std::int16_t value = 1000, int rate = 44100) {
    wav_header h;
    build_wav_header(h, static_cast<std::uint32_t>(frames * channels * 2), channels, rate, 16);
    std::string out(reinterpret_cast<const char*>(h.data()), h.size());
    for (int i = 0; i < frames * channels; ++i) {
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    return out;
}

// The view area is (160, 50) 400 x 200 in a 700 x 400 window.
const char* const skin =
    "(Window\n(W_Edit\n.Title = Edit\n.Width = 700\n.Height = 400\n)\n)\n"
    "(Szene\n(S_Edit\n.Window = W_Edit\n(Visible_Execute\n: WaveEdit.C_Wave\n)\n)\n)\n"
    "(WaveEdit\n(C_Wave\n.Window = W_Edit\n.X = 160\n.Y = 50\n.Width = 400\n.Height = 200\n"
    ".ColorTable = Dark\n"
    "(ColorTable\n(Dark\n.CursorLine = FF0000\n.VolumeLine = 00FF00\n.PanLine = 0000FF\n"
    ".BackgroundWaveA = 101010\n.BackgroundWaveB = 202020\n.BackgroundFxA = 303030\n"
    ".BackgroundFxB = 404040\n.WaveTop = C0C0C0\n.WaveMiddle = 808080\n.WaveBottom = 404040\n)\n"
    "(Light\n.VolumeLine = 123456\n.FxCoordsLinesFromBackground = true\n)\n)\n"
    "(Zoom\n.X = MB_ZoomX\n.Y = MB_ZoomY\n)\n"
    "(Times\n.SongLength = TO_Length\n.CursorPosition = TO_Cursor\n.MarkerSize = TO_Marker\n)\n"
    "(Events\n: MouseDown\n: MouseUp\n: MouseMove\n: MouseWheel\n: Resize\n: Command\n: KeyDown\n"
    ": Fokus\n: Drag\n: Drop\n)\n)\n)\n"
    "(TextOutput\n(TO_Length\n.X = 0\n)\n(TO_Cursor\n.X = 0\n)\n(TO_Marker\n.X = 0\n)\n)\n"
    "(MultiBitmap\n(MB_ZoomX\n.X = 0\n)\n(MB_ZoomY\n.X = 0\n)\n)\n"
    "(Texte\n(T_Texte\n.PreviousVersionKept.Type = Error\n.PreviousVersionKept.Header = ORVIX\n"
    ".PreviousVersionKept.Text = %s was not saved: its previous version %s.\n"
    ".SavedApartFromLinks.Type = Information\n.SavedApartFromLinks.Header = ORVIX\n"
    ".SavedApartFromLinks.Text = %s has other names.\n"
    ".WaveEditChannels.Text = %s has %d channels.\n.WaveEditCompressed.Text = %s is compressed as 0x%04X.\n"
    ".WaveEditSaveUncompressed.Type = Question\n.WaveEditSaveUncompressed.Header = ORVIX\n"
    ".WaveEditSaveUncompressed.Text = %s uncompressed as %s?\n"
    ".WaveEditPcmMono.Text = PCM mono at %d Hz\n.WaveEditPcmStereo.Text = PCM stereo at %d Hz\n)\n)\n";

// The text table "T_Texte" of a control database file, as a skin of its own.
std::string skin_text_table(const std::string& database) {
    const std::string all = read_file(database);
    const auto from = all.find("(T_Texte\n");
    const auto to = all.find("\n)\n", from);
    return "(Texte\n" + all.substr(from, to + 3 - from) + ")\n";
}

class wave_edit_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        reset_wave_editor();
        writes().clear();
        platform::take_shown_message_boxes();
    }
    void TearDown() override {
        wave_edit_sleep = nullptr;
        scene_fixture::TearDown();
        reset_wave_editor();
        KomClose();
    }
    // Opens the scene; the control is created, gets "new" and draws.
    WaveEdit& open(const std::string& more = "") {
        load(std::string(skin) + more);
        scene("S_Edit")->activate("Visible", "true");
        platform::headless::run_pending();
        for (const char* text : {"TO_Length", "TO_Cursor", "TO_Marker"}) manager().get_control("TextOutput", text);
        for (const char* zoom : {"MB_ZoomX", "MB_ZoomY"}) manager().get_control("MultiBitmap", zoom);
        auto* w = dynamic_cast<WaveEdit*>(manager().find_control("C_Wave"));
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // Opens the scene with a loaded stereo file of that many frames.
    WaveEdit& open_loaded(int frames) {
        WaveEdit& w = open();
        folder.write("song.wav", wav_bytes(frames, 2));
        w.activate("LoadFile", "song.wav");
        writes().clear();
        return w;
    }
    template <class E>
    static E mouse(int x, int y, int modifier = 0) {
        E e = base::make<E>();
        e.x = x;
        e.y = y;
        e.button = base::button_left;
        e.modifier = modifier;
        return e;
    }
    static base::keydownevent key(unsigned char character, int code) {
        auto e = base::make<base::keydownevent>();
        e.character = character;
        e.key_code = code;
        return e;
    }
    // Press, drag and release inside the view.
    static void band(WaveEdit& w, int x0, int y0, int x1, int y1) {
        auto down = mouse<base::mousedownevent>(x0, y0);
        w.on_mousedown(down);
        auto move = mouse<base::mousemoveevent>(x1, y1);
        w.on_mousemove(move);
        auto up = mouse<base::mouseupevent>(x1, y1);
        w.on_mouseup(up);
    }
    static std::vector<std::string> box_texts() {
        std::vector<std::string> out;
        for (const auto& b : platform::take_shown_message_boxes()) out.push_back(b.text);
        return out;
    }
    static wave_song& song() { return *wave_editor().current_song; }

    kernel_scope kernel;
    class_override text_class{"TextOutput", &make_control<text_recorder>};
    class_override zoom_class{"MultiBitmap", &make_control<text_recorder>};
};

// --- texts and numbers --------------------------------------------------------------------------

TEST(wave_edit_texts, times_zoom_values_and_leading_numbers_read_as_the_skin_expects) {
    struct time_row {
        int ms;
        const char* length;
        const char* position;
    };
    // A started second of the length counts whole, which may carry into the minutes and hours.
    const time_row times[] = {
        {0, "00:00:00", "00:00:00'000"},       {61500, "00:01:02", "00:01:01'500"},
        {59500, "00:01:00", "00:00:59'500"},   {59499, "00:01:00", "00:00:59'499"},
        {29030, "00:00:30", "00:00:29'030"},   {3599600, "01:00:00", "00:59:59'600"},
        {3723004, "01:02:04", "01:02:03'004"}, {1000, "00:00:01", "00:00:01'000"},
        {499, "00:00:01", "00:00:00'499"},     {59000, "00:00:59", "00:00:59'000"},
    };
    for (const time_row& r : times) {
        SCOPED_TRACE(r.ms);
        EXPECT_EQ(wave_length_text(r.ms), r.length);
        EXPECT_EQ(wave_position_text(r.ms), r.position);
    }
    EXPECT_EQ(wave_zoom_text(400.0f), "400");
    EXPECT_EQ(wave_zoom_text(37.5f), "37.5");

    struct float_row {
        const char* text;
        bool taken;
        float value;
    };
    const float_row numbers[] = {
        {"12", true, 12.0f}, {"  7.5", true, 7.5f}, {"12abc", true, 12.0f}, {"-3", true, -3.0f},
        {"abc", false, 0.0f}, {"", false, 0.0f},     {"1e50", false, 0.0f},
    };
    for (const float_row& r : numbers) {
        SCOPED_TRACE(r.text);
        float out = 99.0f;
        EXPECT_EQ(wave_leading_float(r.text, out), r.taken);
        EXPECT_FLOAT_EQ(out, r.taken ? r.value : 99.0f);
    }
}

// --- creation, colours, zoom ------------------------------------------------------------------

TEST_F(wave_edit_test, creation_places_the_named_scroll_bars_beside_the_view) {
    struct row {
        const char* scrollers;
        std::vector<std::pair<std::string, std::string>> expected;
        std::vector<std::string> absent;
    };
    const row rows[] = {
        {".Vertical = Scroller.SC_V\n",
         {{"Scroller.SC_V.X", "500"},
          {"Scroller.SC_V.Y", "50"},
          {"Scroller.SC_V.Height", "200"},
          {"Scroller.SC_V.Control", "WaveEdit.C_Bare"},
          {"Scroller.SC_V.Orientation", "vertical"}},
         {"Scroller.SC_H.X"}},
        {".Horizontal = Scroller.SC_H\n",
         {{"Scroller.SC_H.X", "100"},
          {"Scroller.SC_H.Y", "250"},
          {"Scroller.SC_H.Width", "400"},
          {"Scroller.SC_H.Control", "WaveEdit.C_Bare"},
          {"Scroller.SC_H.Orientation", "horizontal"}},
         {"Scroller.SC_V.X"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.scrollers);
        fresh();
        reset_wave_editor();
        load(std::string("(WaveEdit\n(C_Bare\n.X = 100\n.Y = 50\n.Width = 400\n.Height = 200\n(Scrollers\n") +
             r.scrollers + ")\n)\n)\n");
        auto* w = dynamic_cast<WaveEdit*>(manager().get_control("WaveEdit", "C_Bare"));
        ASSERT_NE(w, nullptr);
        for (const auto& [key, value] : r.expected) EXPECT_EQ(manager().get_value(key), value) << key;
        for (const auto& key : r.absent) EXPECT_EQ(manager().get_value(key), "") << key;
        EXPECT_EQ(wave_editor_control, w);
        EXPECT_EQ(song().track_count(), 1);
        EXPECT_FLOAT_EQ(w->zoom_y, 400.0f);
    }
}

TEST_F(wave_edit_test, colours_come_from_the_named_table_and_missing_ones_are_black) {
    WaveEdit& w = open();
    EXPECT_EQ(view_colours().cursor_line, 0xFF0000u);
    EXPECT_EQ(view_colours().background_fx_b, 0x404040u);
    EXPECT_FALSE(view_colours().fx_coords_lines_from_background);

    the_wave_view().force_redraw = false;
    w.activate("LoadColors", "Light");
    EXPECT_EQ(view_colours().cursor_line, 0u);
    EXPECT_EQ(view_colours().volume_line, 0x123456u);
    EXPECT_TRUE(view_colours().fx_coords_lines_from_background);
    EXPECT_TRUE(the_wave_view().force_redraw);
}

TEST_F(wave_edit_test, zoom_actions_set_the_values_and_the_indicators_show_them) {
    WaveEdit& w = open_loaded(44100);
    w.activate("ZoomX", "37.5");
    EXPECT_FLOAT_EQ(w.zoom_x, 37.5f);
    EXPECT_EQ(last_write("MB_ZoomX", "StepTo"), "") << "ZoomX alone leaves the indicators";
    w.activate("ZoomX", "wide");
    EXPECT_FLOAT_EQ(w.zoom_x, 37.5f) << "a value without a number keeps the zoom";
    w.show_zoom();
    EXPECT_EQ(last_write("MB_ZoomX", "StepTo"), "37.5");

    w.activate("UnZoom", "");
    EXPECT_EQ(last_write("MB_ZoomX", "StepTo"), "400");
    EXPECT_EQ(last_write("MB_ZoomY", "StepTo"), "400");
    EXPECT_EQ(w.get("Xstart"), "0");
    EXPECT_EQ(w.get("Ystart"), "0");

    struct row {
        float last_zoom;
        const char* button;
        float expected;
    };
    for (const row& r : {row{3.0f, "in", 0.0f}, row{100.0f, "in", 95.0f}, row{399.0f, "out", 401.0f},
                         row{100.0f, "out", 108.0f}}) {
        SCOPED_TRACE(r.button);
        the_wave_view().last_zoom_x = r.last_zoom;
        w.activate("ZoomButton", r.button);
        EXPECT_FLOAT_EQ(w.zoom_x, r.expected);
        EXPECT_EQ(last_write("MB_ZoomX", "StepTo"), wave_zoom_text(r.expected));
    }
}

TEST_F(wave_edit_test, drawing_publishes_the_scroll_ranges_and_a_resize_draws_only_when_flagged) {
    WaveEdit& w = open_loaded(44100);
    EXPECT_EQ(w.get("Xtotal"), "44100");
    EXPECT_EQ(w.get("Xstart"), "0");
    EXPECT_EQ(w.get("Xend"), "44100");
    EXPECT_EQ(w.get("Ytotal"), "2");

    bitmap& back = window("W_Edit")->native.gc.back_buffer;
    auto pixel = [&](int px, int py) { return back.row(py)[3 * px]; };
    auto paint_area = [&] {
        for (int py = 50; py < 250; ++py) std::memset(back.row(py) + 3 * 160, 7, 3 * 400);
    };
    paint_area();
    auto resize = base::make<base::resizeevent>();
    resize.flag_b = 0;
    w.on_resize(resize);
    EXPECT_EQ(pixel(300, 100), 7) << "a resize with the second flag 0 draws nothing";
    the_wave_view().force_redraw = true;
    resize.flag_b = 1;
    w.on_resize(resize);
    EXPECT_NE(pixel(300, 100), 7);
}

// --- files ------------------------------------------------------------------------------------

TEST_F(wave_edit_test, load_file_takes_a_wav_file_and_refuses_others_with_their_message) {
    WaveEdit& w = open();
    folder.write("one.wav", wav_bytes(44100, 2));
    w.activate("LoadFile", "one.wav");
    EXPECT_TRUE(wave_editor().loaded);
    ASSERT_EQ(song().track(0).segment_count(), 1);
    EXPECT_EQ(song().track(0).segment(0).length_frames, 44100);
    EXPECT_EQ(last_write("TO_Length", "SetText"), "00:00:01");
    EXPECT_EQ(last_write("TO_Cursor", "SetText"), "00:00:00'000");
    EXPECT_EQ(last_write("TO_Length", "Visible"), "screenupdate");
    EXPECT_FLOAT_EQ(w.zoom_x, 0.0f);
    EXPECT_TRUE(box_texts().empty());

    // A WAV file of a form the editor does not take says which; its samples' format code is
    // the two bytes after "fmt " and its size.
    std::string compressed = wav_bytes(44100, 2);
    compressed[20] = '\x61';
    compressed[21] = '\x01';
    struct row {
        const char* file;
        std::string bytes;
        const char* told;
    };
    const row rows[] = {
        {"short.wav", wav_bytes(10, 2), "WaveEdit3"},
        {"notes.txt", std::string(200, 'x'), "WaveEdit2"},
        {"missing.wav", "", "WaveEdit2"},
        {"six.wav", wav_bytes(4410, 6), "six.wav has 6 channels."},
        {"coded.wav", compressed, "coded.wav is compressed as 0x0161."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        if (!r.bytes.empty()) folder.write(r.file, r.bytes);
        w.activate("LoadFile", r.file);
        const auto texts = box_texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(r.told), std::string::npos) << texts[0];
        EXPECT_TRUE(wave_editor().loaded) << "the song stays loaded as before";
        ASSERT_EQ(song().track(0).segment_count(), 1);
        EXPECT_EQ(song().track(0).segment(0).sample_name, "one.wav");
    }
}

// The length field after a load counts a started second of the song whole, carried into the
// minutes and hours.
TEST_F(wave_edit_test, the_length_field_counts_a_started_second_of_the_loaded_song_whole) {
    WaveEdit& w = open();
    const struct {
        int frames;
        const char* shown;
    } rows[] = {
        {1280223, "00:00:30"},  // 29.03 s
        {2623950, "00:01:00"},  // 59.5 s
        {22006, "00:00:01"},    // 0.499 s
        {44100, "00:00:01"},    // a whole second
        {2690100, "00:01:01"},  // 61 s
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.frames);
        const std::string name = std::to_string(r.frames) + ".wav";
        folder.write(name, wav_bytes(r.frames, 1));
        w.activate("LoadFile", name);
        ASSERT_TRUE(box_texts().empty());
        EXPECT_EQ(last_write("TO_Length", "SetText"), r.shown);
    }
    // An hour long (3 723 004 ms), the samples a hole in the file that takes no disk.
    const int hour_frames = 164184477;
    wav_header h;
    build_wav_header(h, static_cast<std::uint32_t>(hour_frames) * 2, 1, 44100, 16);
    folder.write("hour.wav", std::string(reinterpret_cast<const char*>(h.data()), h.size()));
    std::filesystem::resize_file(folder.path() / "hour.wav", h.size() + std::uintmax_t{hour_frames} * 2);
    w.activate("LoadFile", "hour.wav");
    ASSERT_TRUE(box_texts().empty());
    EXPECT_EQ(last_write("TO_Length", "SetText"), "01:02:04");
}

// Undo after loading another song leaves that song: the last edit was made to the song before.
TEST_F(wave_edit_test, undo_after_a_load_does_not_bring_back_the_song_before) {
    WaveEdit& w = open_loaded(88200);
    wave_editor().mark = {0.0, frames_to_bars(44100)};
    wave_editor().mark.last_track = 0;
    w.activate("EditFunction", "cut");
    ASSERT_EQ(wave_editor().song_length_frames, 44100);
    folder.write("other.wav", wav_bytes(22050, 2));
    w.activate("LoadFile", "other.wav");
    w.activate("Undo", "true");
    ASSERT_EQ(song().track(0).segment_count(), 1);
    EXPECT_EQ(song().track(0).segment(0).sample_name, "other.wav");
    EXPECT_EQ(wave_editor().song_length_frames, 22050);
}

TEST_F(wave_edit_test, save_waits_while_the_engine_applies_its_effects_and_gives_up_on_a_silent_engine) {
    WaveEdit& w = open_loaded(44100);
    const std::string busy = "#s\r1\reditor_save\r3\r500\r";
    const std::string done = "#s\r1\rstop\r3\r1000\r";
    KomSetString(busy.c_str(), 1);
    std::vector<unsigned> sleeps;
    wave_edit_sleep = [&](unsigned ms) {
        sleeps.push_back(ms);
        if (sleeps.size() == 4) KomSetString(done.c_str(), 1);
    };
    testing::internal::CaptureStdout();
    w.activate("SaveFile", "out.wav");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sleeps, (std::vector<unsigned>{500, 100, 100, 100, 100, 500}));
    EXPECT_NE(out.find("editor save out.wav\n"), std::string::npos) << out;
    EXPECT_NE(out.find("editor_save\neditor save0"), std::string::npos) << out;
    EXPECT_NE(out.find("stop\n"), std::string::npos) << out;
    EXPECT_NE(out.find("end edit save\n"), std::string::npos) << out;
    EXPECT_EQ(read_file(folder.path() / "out.wav").size(), 44u + 176400u);

    EXPECT_EQ(w.get("Saved"), "true");

    // The engine never leaves "editor_save": the poll stops at its limit and says so in a box;
    // the job is withdrawn (a stop follows the clearing) and the song is not saved.
    KomSetString(busy.c_str(), 1);
    sleeps.clear();
    box_texts();
    wave_edit_sleep = [&](unsigned ms) { sleeps.push_back(ms); };
    testing::internal::CaptureStdout();
    w.activate("SaveFile", "late.wav");
    const std::string late = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sleeps.size(), wave_save_poll_limit_ms / 100 + 1);
    EXPECT_NE(late.find("did not finish late.wav"), std::string::npos) << late;
    EXPECT_EQ(late.find("end edit save\n"), std::string::npos);
    EXPECT_EQ(w.get("Saved"), "false");
    EXPECT_EQ(box_texts().size(), 1u);
    // Withdrawn either way: the stop follows a clearing, and the watchdog's restart of the
    // missing engine may clear the channel once more after it, from its own thread.
    char channel[engine_status::buffer_size] = {};
    KomGetString(channel, sizeof channel, 0);
    const std::string left(channel);
    EXPECT_EQ(left.find("fx_to_wav"), std::string::npos) << left;
    if (left.find("command\r") != std::string::npos) {
        EXPECT_NE(left.find("command\rstop\r"), std::string::npos) << left;
    }

    // No engine holds the engine's lock (killed during the save): the wait ends within about a
    // second instead of at the limit.
    KomSetString(busy.c_str(), 1);
    sleeps.clear();
    wave_edit_sleep = [&](unsigned ms) {
        sleeps.push_back(ms);
        platform::headless::advance_clock(ms);
    };
    testing::internal::CaptureStdout();
    w.activate("SaveFile", "gone.wav");
    const std::string gone = testing::internal::GetCapturedStdout();
    EXPECT_LE(sleeps.size(), 2000 / 100 + 2u);
    EXPECT_NE(gone.find("did not finish gone.wav"), std::string::npos) << gone;

    // With the effects on, a status of a job before theirs is no end: an engine killed before
    // it took the job up left it. The wait ends on the missing engine, not on that status.
    KomSetString(done.c_str(), 1);
    editor_link().effects = true;
    sleeps.clear();
    testing::internal::CaptureStdout();
    w.activate("SaveFile", "untaken.wav");
    const std::string untaken = testing::internal::GetCapturedStdout();
    editor_link().effects = false;
    EXPECT_NE(untaken.find("did not finish untaken.wav"), std::string::npos) << untaken;
    EXPECT_EQ(w.get("Saved"), "false");
}

// Each save lowers the level by the mix factor: the version a save replaces is kept in the
// trash first, so the original stays recoverable.
TEST_F(wave_edit_test, save_over_the_loaded_file_keeps_the_previous_version_in_the_trash) {
    const char* old_home = std::getenv("XDG_DATA_HOME");
    const std::string kept_home = old_home ? old_home : "";
    setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
    WaveEdit& w = open_loaded(44100);
    const std::string original = read_file(folder.path() / "song.wav");
    wave_edit_sleep = [](unsigned) {};
    testing::internal::CaptureStdout();
    w.activate("SaveFile", "song.wav");
    w.activate("SaveFile", "song.wav");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_file(folder.path() / "data/Trash/files/song.wav"), original);
    EXPECT_EQ(read_file(folder.path() / "data/Trash/files/song.wav.2").size(), 44u + 176400u);
    EXPECT_EQ(read_file(folder.path() / "song.wav").size(), 44u + 176400u);

    // Where the trash cannot be made (a file stands in its way), nothing is saved over the
    // song and a box of the text table says why.
    folder.write("blocked", "a file, not a folder");
    setenv("XDG_DATA_HOME", (folder.path() / "blocked").c_str(), 1);
    const std::string before = read_file(folder.path() / "song.wav");
    box_texts();
    testing::internal::CaptureStdout();
    w.activate("SaveFile", "song.wav");
    testing::internal::GetCapturedStdout();
    const auto boxes = box_texts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("song.wav was not saved: its previous version ", 0), 0u) << boxes[0];
    EXPECT_EQ(read_file(folder.path() / "song.wav"), before);
    if (kept_home.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", kept_home.c_str(), 1);
}

// The sound of a WAV file as libsndfile decodes it, with its form.
struct decoded_wav {
    int format = 0, rate = 0, channels = 0;
    std::vector<short> samples;
};

decoded_wav decode_wav(const std::string& path) {
    decoded_wav out;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return out;
    out.format = info.format;
    out.rate = info.samplerate;
    out.channels = info.channels;
    out.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(file, out.samples.data(), info.frames);
    sf_close(file);
    return out;
}

// A song loaded from a compressed WAV file is saved in its own form when a save can keep it
// (A-law, µ-law), without a word. Any other compressed form libsndfile decodes is saved as
// 16-bit PCM at the song's own rate and channels, only once the user says so, and the question
// says that form: No writes nothing and keeps the edit. The sound before the cut comes back
// sample for sample.
TEST_F(wave_edit_test, a_compressed_song_keeps_its_form_or_is_saved_as_pcm_of_its_own_rate_when_asked) {
    const struct {
        const char* name;
        int format, rate, channels;
        const char* asked;  // the question, "" when none
        int saved_format;
    } rows[] = {
        {"ima_adpcm", SF_FORMAT_IMA_ADPCM, 22050, 1, "song.wav uncompressed as PCM mono at 22050 Hz?",
         SF_FORMAT_PCM_16},
        {"ms_adpcm", SF_FORMAT_MS_ADPCM, 11025, 2, "song.wav uncompressed as PCM stereo at 11025 Hz?",
         SF_FORMAT_PCM_16},
        {"a_law", SF_FORMAT_ALAW, 22050, 1, "", SF_FORMAT_ALAW},
        {"mu_law", SF_FORMAT_ULAW, 8000, 2, "", SF_FORMAT_ULAW},
    };
    const auto set_home = [](const char* name, const std::string& value) {
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    };
    std::string kept_home[2];
    const char* homes[2] = {"XDG_DATA_HOME", "XDG_CACHE_HOME"};
    for (int i = 0; i < 2; ++i) {
        const char* home = std::getenv(homes[i]);
        kept_home[i] = home ? home : "";
        set_home(homes[i], (folder.path() / homes[i]).string());
    }
    WaveEdit& w = open();
    wave_edit_sleep = [](unsigned) {};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (folder.path() / "song.wav").string();
        SF_INFO info{};
        info.samplerate = row.rate;
        info.channels = row.channels;
        info.format = SF_FORMAT_WAV | row.format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<short> tone(static_cast<std::size_t>(row.rate * row.channels));
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<short>(i % 100 * 200 - 10000);
        sf_writef_short(file, tone.data(), row.rate);
        sf_close(file);
        const decoded_wav song = decode_wav(path);
        w.activate("LoadFile", "song.wav");
        ASSERT_EQ(w.get("Loaded"), "true");
        // The decoded sound lies in the cache folder while the song is the editor's, and only then.
        int decoded = 0;
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder.path() / "XDG_CACHE_HOME"))
            decoded += item.path().filename().string().rfind(".song.wav.", 0) == 0;
        EXPECT_EQ(decoded, *row.asked ? 1 : 0);
        // A quarter of a second from the start on is cut.
        band(w, 260, 100, 360, 100);
        w.activate("EditFunction", "cut");
        const std::string before = read_file(path);
        box_texts();
        if (*row.asked) {
            platform::push_message_box_answer(platform::box_answer::no);
            testing::internal::CaptureStdout();
            w.activate("SaveFile", "song.wav");
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(box_texts(), (std::vector<std::string>{row.asked}));
            EXPECT_EQ(read_file(path), before);
            EXPECT_EQ(w.get("Saved"), "false");
            EXPECT_TRUE(wave_song_changed());
            platform::push_message_box_answer(platform::box_answer::yes);
        }
        testing::internal::CaptureStdout();
        w.activate("SaveFile", "song.wav");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(box_texts().size(), *row.asked ? 1u : 0u);
        EXPECT_EQ(w.get("Saved"), "true");
        const decoded_wav saved = decode_wav(path);
        EXPECT_EQ(saved.format, SF_FORMAT_WAV | row.saved_format);
        EXPECT_EQ(saved.rate, row.rate);
        EXPECT_EQ(saved.channels, row.channels);
        const auto frames = static_cast<std::int64_t>(saved.samples.size()) / row.channels;
        EXPECT_NEAR(frames, std::int64_t{wave_editor().song_length_frames} * row.rate / 44100, 1);
        const auto kept = static_cast<std::size_t>(row.rate / 5 * row.channels);
        ASSERT_GE(saved.samples.size(), kept);
        EXPECT_TRUE(std::equal(song.samples.begin(), song.samples.begin() + static_cast<std::ptrdiff_t>(kept),
                               saved.samples.begin()));
    }
    for (int i = 0; i < 2; ++i) set_home(homes[i], kept_home[i]);
}

// A save that fails before its new version is whole (a read-only folder, a full disk, a
// file-size limit) leaves the song byte for byte and the trash as it was: no version kept,
// no info, no trash folder made on the song's disk. The disks are tmpfs mounts, which need
// root; without it the test skips.
TEST_F(wave_edit_test, a_failed_save_leaves_the_song_and_the_trash_as_they_were) {
    namespace fs = std::filesystem;
    const fs::path music = folder.path() / "music";
    const std::string song_bytes = wav_bytes(44100, 2);
    const struct {
        const char* name;
        std::function<bool(disk_trouble&)> setup;  // false: the case cannot be made here
    } cases[] = {
        {"a read-only folder", [&](disk_trouble& t) { return t.read_only(music, music); }},
        {"a full disk",
         [&](disk_trouble& t) {
             // Room for the song and a little more, not for its new version beside it.
             if (!t.tmpfs(music, "size=256k")) return false;
             folder.write("music/song.wav", song_bytes);
             folder.write("music/filler", std::string(48 * 1024, 'f'));
             return true;
         }},
        {"a file-size limit", [&](disk_trouble& t) { return t.size_limit(64 * 1024); }},
    };
    WaveEdit& w = open();
    wave_edit_sleep = [](unsigned) {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(music);
        fs::create_directories(music);
        folder.write("music/song.wav", song_bytes);
        disk_trouble around;
        around.data_home(folder.path() / "data");
        w.activate("LoadFile", "music/song.wav");
        if (!c.setup(around)) GTEST_SKIP() << "cannot make the case: " << std::strerror(errno);
        const auto before = list_tree(folder.path());
        box_texts();
        testing::internal::CaptureStdout();
        w.activate("SaveFile", "music/song.wav");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(w.get("Saved"), "false");
        EXPECT_EQ(box_texts().size(), 1u);
        EXPECT_TRUE(read_file(music / "song.wav") == song_bytes) << "the song changed";
        EXPECT_TRUE(list_tree(folder.path()) == before) << "the folder changed";
        EXPECT_FALSE(fs::exists(folder.path() / "data/Trash"));
    }
}

// A song kept as a link is saved into the file the link names, which keeps its mode; the
// trash keeps that file's previous version, not the link. A song with another hard link gets
// a file of its own, and a box says that its other names keep the version before.
TEST_F(wave_edit_test, a_save_through_a_link_writes_the_song_it_names_and_keeps_its_mode) {
    const char* old_home = std::getenv("XDG_DATA_HOME");
    const std::string kept_home = old_home ? old_home : "";
    setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
    namespace fs = std::filesystem;
    const auto song_file = folder.write("music/song.wav", wav_bytes(44100, 2));
    fs::permissions(song_file, static_cast<fs::perms>(0640));
    fs::create_symlink("music/song.wav", folder.path() / "song.wav");
    WaveEdit& w = open();
    w.activate("LoadFile", "song.wav");
    const std::string original = read_file(song_file);
    wave_edit_sleep = [](unsigned) {};
    testing::internal::CaptureStdout();
    w.activate("SaveFile", "song.wav");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(w.get("Saved"), "true");
    EXPECT_EQ(fs::read_symlink(folder.path() / "song.wav"), "music/song.wav");
    // The old file went to the trash whole; a new one took its place.
    const fs::path trashed = folder.path() / "data/Trash/files/song.wav";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(trashed)));
    EXPECT_TRUE(read_file(trashed) == original);
    EXPECT_FALSE(fs::equivalent(trashed, song_file));
    EXPECT_EQ(read_file(song_file).size(), 44u + 176400u);
    EXPECT_EQ(fs::status(song_file).permissions(), static_cast<fs::perms>(0640));
    EXPECT_TRUE(box_texts().empty());

    const fs::path backup = folder.path() / "music/backup.wav";
    fs::create_hard_link(song_file, backup);
    testing::internal::CaptureStdout();
    w.activate("SaveFile", "song.wav");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(box_texts(), std::vector<std::string>{"song.wav has other names."});
    EXPECT_EQ(w.get("Saved"), "true");
    EXPECT_FALSE(fs::equivalent(backup, song_file));
    EXPECT_TRUE(fs::equivalent(backup, folder.path() / "data/Trash/files/song.wav.2"));
    EXPECT_EQ(fs::status(song_file).permissions(), static_cast<fs::perms>(0640));
    if (kept_home.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", kept_home.c_str(), 1);
}

// "Save part" writes a part only where one is marked: without one (nothing marked, a click
// whose pointer moved within a column) it says so and writes nothing.
TEST_F(wave_edit_test, save_part_without_a_marked_part_says_so_and_writes_nothing) {
    WaveEdit& w = open_loaded(441000);
    wave_edit_sleep = [](unsigned) {};
    const std::pair<const char*, std::function<void()>> rows[] = {
        {"nothing marked", [] {}},
        {"a click", [&] { band(w, 300, 100, 300, 101); }},
    };
    for (const auto& [name, mark] : rows) {
        SCOPED_TRACE(name);
        mark();
        testing::internal::CaptureStdout();
        w.activate("SaveMarkFile", "part.wav");
        testing::internal::GetCapturedStdout();
        const auto texts = box_texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("EditorNoPart"), std::string::npos) << texts[0];
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "part.wav"));
        EXPECT_EQ(w.get("Saved"), "false");
    }
    band(w, 200, 100, 400, 100);
    testing::internal::CaptureStdout();
    w.activate("SaveMarkFile", "part.wav");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(box_texts().empty());
    EXPECT_EQ(read_file(folder.path() / "part.wav").substr(0, 4), "RIFF");
    EXPECT_EQ(w.get("Saved"), "true");
}

// A part never replaces what is there: as the grabber names its tracks, it takes the next free
// "name (k)"; a link counts as taken, whether or not it leads anywhere.
TEST_F(wave_edit_test, save_part_takes_the_next_free_name_and_replaces_nothing) {
    WaveEdit& w = open_loaded(441000);
    wave_edit_sleep = [](unsigned) {};
    band(w, 200, 100, 400, 100);
    folder.write("song (part).wav", "an earlier part");
    std::filesystem::create_symlink(folder.path() / "elsewhere.wav", folder.path() / "song (part) (2).wav");
    testing::internal::CaptureStdout();
    w.activate("SaveMarkFile", "song (part).wav");
    w.activate("SaveMarkFile", "song (part).wav");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_file(folder.path() / "song (part).wav"), "an earlier part");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "elsewhere.wav"));
    const std::string third = read_file(folder.path() / "song (part) (3).wav");
    EXPECT_EQ(third.substr(0, 4), "RIFF");
    EXPECT_EQ(read_file(folder.path() / "song (part) (4).wav"), third);
}

// In the German interface a failed save names the system's cause in German, from the real
// text tables; none of the C library's English texts reaches the box.
TEST_F(wave_edit_test, a_failed_save_names_its_cause_in_the_interface_s_language) {
    const std::filesystem::path source(ORVIX_SOURCE_DIR);
    std::filesystem::copy_file(source / "data/lang/texte.de", folder.path() / "texte.txt");
    locale_texts german;
    german.load((folder.path() / "texte.txt").string());
    WaveEdit& w = open(skin_text_table((source / "data/zundb.txt").string()));
    folder.write("song.wav", wav_bytes(441000, 2));
    w.activate("LoadFile", "song.wav");
    band(w, 200, 100, 400, 100);
    wave_edit_sleep = [](unsigned) {};
    const struct {
        int error;
        const char* key;
        std::string path;
    } rows[] = {
        {ENOENT, "$CAUSE_ENOENT", "missing/part.wav"},
        {ENOTDIR, "$CAUSE_ENOTDIR", "song.wav/part.wav"},
        {ENAMETOOLONG, "$CAUSE_ENAMETOOLONG", std::string(300, 'x') + ".wav"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        box_texts();
        testing::internal::CaptureStdout();
        w.activate("SaveMarkFile", r.path);
        testing::internal::GetCapturedStdout();
        const auto texts = box_texts();
        ASSERT_EQ(texts.size(), 1u);
        ASSERT_NE(german.find(r.key), nullptr);
        EXPECT_NE(texts[0].find(*german.find(r.key)), std::string::npos) << texts[0];
        EXPECT_EQ(texts[0].find(std::strerror(r.error)), std::string::npos) << texts[0];
        EXPECT_NE(texts[0].find("nicht gespeichert"), std::string::npos) << texts[0];
    }
}

// --- editing -------------------------------------------------------------------------------

TEST_F(wave_edit_test, edit_function_errors_show_their_message_and_leave_the_song) {
    WaveEdit& w = open_loaded(44100);
    auto select_all = key(1, 0);
    w.on_keydown(select_all);
    ASSERT_TRUE(wave_tracks_marked());
    w.activate("EditFunction", "cut");
    const auto texts = box_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("WaveEdit4"), std::string::npos) << texts[0];
    ASSERT_EQ(song().track(0).segment_count(), 1);
    EXPECT_EQ(wave_song_length_ms(), 1000);
}

// A load forgets the song before with its undo steps: the samples only they played, and the
// files those lie in, are let go (the work file of an MP3 is removed while the editor runs).
TEST_F(wave_edit_test, a_load_lets_the_undo_steps_of_the_song_before_go_with_its_samples) {
    WaveEdit& w = open_loaded(88200);
    band(w, 260, 100, 360, 100);
    w.activate("EditFunction", "silence");
    ASSERT_TRUE(wave_undo_state().available);
    std::filesystem::remove(folder.path() / "song.wav");
    folder.write("other.wav", wav_bytes(22050, 2));
    w.activate("LoadFile", "other.wav");
    std::vector<std::string> pooled;
    for (int i = 0; i < wave_editor().pool.size(); ++i) pooled.push_back(wave_editor().pool.at(i).name);
    std::sort(pooled.begin(), pooled.end());
    EXPECT_EQ(pooled, (std::vector<std::string>{"other.wav", "silence_mono", "silence_stereo"}));
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
    EXPECT_EQ(mapped.find((folder.path() / "song.wav").string()), std::string::npos) << mapped;
}

// Every change to the song counts as unsaved, whether it took an undo step or not; looking,
// marking and copying do not. AskSave tells: "unchanged" asks nothing.
TEST_F(wave_edit_test, every_change_to_the_song_counts_as_unsaved) {
    struct row {
        const char* name;
        std::function<void(WaveEdit&)> act;
        bool changed;
    };
    const row rows[] = {
        {"a point added by a drag across the line",
         [](WaveEdit&) {
             envelope_press(300, 245);
             envelope_drag(310, 240);
             envelope_drag(320, 205);  // from below the line to above it
             envelope_release(320, 205);
         },
         true},
        {"a point added by a press near the line",
         [](WaveEdit& w) {
             auto down = mouse<base::mousedownevent>(360, 220);
             w.on_mousedown(down);
             auto up = mouse<base::mouseupevent>(360, 220);
             w.on_mouseup(up);
         },
         true},
        {"a cut", [](WaveEdit& w) { band(w, 260, 100, 360, 100), w.activate("EditFunction", "cut"); }, true},
        {"the Delete key",
         [](WaveEdit& w) {
             band(w, 260, 100, 360, 100);
             auto del = key(0, base::key_delete);
             w.on_keydown(del);
         },
         true},
        {"a silence", [](WaveEdit& w) { band(w, 260, 100, 360, 100), w.activate("EditFunction", "silence"); }, true},
        {"a dropped sample",
         [](WaveEdit& w) {
             drop_request d;
             d.type = base::type_of<base::dropevent>();
             d.x = 383;
             d.y = 100;
             d.what = "song.wav";
             d.dropped = true;
             w.on_drop(d);
         },
         true},
        {"a remix", [](WaveEdit& w) { w.activate("Remix", "true"); }, true},
        {"a cut undone",
         [](WaveEdit& w) {
             band(w, 260, 100, 360, 100);
             w.activate("EditFunction", "cut");
             w.activate("Undo", "true");
         },
         false},
        {"a copy", [](WaveEdit& w) { band(w, 260, 100, 360, 100), w.activate("EditFunction", "copy"); }, false},
        {"a zoom", [](WaveEdit& w) { w.activate("ZoomX", "3"), w.activate("ZoomY", "800"); }, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        reset_wave_editor();
        WaveEdit& w = open_loaded(88200);
        w.activate("AskSave", "true");
        ASSERT_EQ(w.get("AskSave"), "unchanged");
        r.act(w);
        platform::push_message_box_answer(platform::box_answer::cancel);
        w.activate("AskSave", "true");
        EXPECT_EQ(w.get("AskSave"), r.changed ? "cancel" : "unchanged");
        EXPECT_EQ(box_texts().size(), r.changed ? 1u : 0u);
        // Saved, the song is unchanged until the next change.
        w.activate("SongSaved", "true");
        w.activate("AskSave", "true");
        EXPECT_EQ(w.get("AskSave"), "unchanged");
    }
}

// The length shown follows an Undo at once, without waiting for the next click.
TEST_F(wave_edit_test, undo_shows_the_length_it_brings_back) {
    WaveEdit& w = open_loaded(88200);
    band(w, 200, 100, 400, 100);
    w.activate("EditFunction", "cut");
    ASSERT_EQ(last_write("TO_Length", "SetText"), "00:00:01");
    w.activate("Undo", "true");
    EXPECT_EQ(last_write("TO_Length", "SetText"), "00:00:02");
}

// An MP3 song saved: its saved version, decoded into the work file the song was loaded from,
// named to SongSaved. The song rests on that sound from then on, as a load would make it, with
// the view's mark and cursor kept; Undo still brings back the song before the last edit, with
// the sound it was taken from, and a save copies from that sound's file again. A file that
// cannot be read leaves the song as edited, saved all the same, and so does a save whose
// sound the engine's effects changed; effects that change nothing leave it as the song's.
TEST_F(wave_edit_test, a_saved_song_rests_on_its_saved_version_and_undo_brings_back_the_edited_one) {
    enum class fx { off, neutral, shaping };
    const struct {
        const char* name;
        bool written;
        fx effects;
        bool rests;
    } rows[] = {
        {"saved version read", true, fx::off, true},
        {"no saved version", false, fx::off, false},
        {"saved with effects that change nothing", true, fx::neutral, true},
        {"saved with effects that change the sound", true, fx::shaping, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        reset_wave_editor();
        WaveEdit& w = open();
        folder.write("decode.wav", wav_bytes(88200, 2, 1000));
        w.activate("LoadFile", "decode.wav");
        const std::string loaded = wave_editor().song_sample;
        const auto loaded_file = wave_editor().song_file;
        manager().set_value("Script.PY_Options.Option.Radio.EditFadeTyp", "fade_1");
        band(w, 260, 100, 360, 100);
        w.activate("EditFunction", "fadeout");
        band(w, 200, 100, 250, 100);
        w.activate("EditFunction", "cut");
        const std::int32_t edited = wave_editor().song_length_frames;
        band(w, 300, 100, 320, 100);
        const wave_mark mark = wave_editor().mark;
        if (r.effects != fx::off) {
            // The save's second step, once the engine is done with its work file: an engine
            // whose effects change the sound puts a new file in its place, neutral ones leave it.
            editor_link().effects = true;
            ASSERT_EQ(wave_save((folder.path() / "saved.wav").string(), true), 0);
            for (const auto& item : std::filesystem::directory_iterator(folder.path())) {
                if (r.effects == fx::neutral || item.path().filename().string().rfind(".saved.wav.", 0) != 0) continue;
                folder.write("shaped.wav", wav_bytes(edited, 2, 3000));
                std::filesystem::rename(folder.path() / "shaped.wav", item.path());
            }
            ASSERT_EQ(wave_finish_save(), 0);
        }
        // The saved version, a little shorter (whole MP3 frames) and of another sound.
        std::filesystem::remove(folder.path() / "decode.wav");
        if (r.written) folder.write("decode.wav", wav_bytes(edited - 300, 2, 2000));
        w.activate("SongSaved", (folder.path() / "decode.wav").string());
        editor_link().effects = false;
        EXPECT_FALSE(wave_song_changed());
        if (r.rests) {
            ASSERT_EQ(song().track_count(), 1);
            ASSERT_EQ(song().track(0).segment_count(), 1);
            EXPECT_NE(song().track(0).segment(0).sample_name, loaded) << "the loaded sound is kept for Undo";
            EXPECT_EQ(song().track(0).segment(0).sample_name, wave_editor().song_sample);
            EXPECT_NE(wave_editor().song_file, loaded_file);
            EXPECT_EQ(wave_editor().song_length_frames, edited - 300);
            EXPECT_EQ(song().track(0).line(volume_line).point_count(), 2) << "the fade is in the sound now";
            EXPECT_EQ(wave_editor().pool.find(wave_editor().song_sample)->values()[0], 2000);
        } else {
            EXPECT_GT(song().track(0).segment_count(), 1);
            EXPECT_EQ(wave_editor().song_sample, loaded);
        }
        EXPECT_EQ(wave_editor().mark.start, mark.start);
        EXPECT_EQ(wave_editor().mark.end, mark.end);
        EXPECT_EQ(last_write("TO_Length", "SetText"), wave_length_text(wave_song_length_ms()));

        w.activate("Undo", "true");
        EXPECT_TRUE(wave_song_changed());
        EXPECT_EQ(wave_editor().song_length_frames, 88200) << "the song before the cut";
        EXPECT_GT(song().track(0).line(volume_line).point_count(), 2) << "faded";
        EXPECT_EQ(wave_editor().song_sample, loaded);
        EXPECT_EQ(wave_editor().song_file, loaded_file);
        for (const auto& s : song().track(0).segments) {
            EXPECT_EQ(s.sample_name, loaded);
            EXPECT_EQ(wave_editor().pool.find(s.sample_name)->values()[0], 1000) << "the sound it was taken from";
        }
    }
}

// An MP3 song's work file is the editor's own once it reads it: moved to a name of its own
// beside it, so that the script's next save and decode into the work file delete nothing the
// editor plays. After the save the player holds no deleted file; the earlier sound stays in
// its file, where a user sees it, for Undo; and the song's sound is held once: the sound only
// the undo steps play is let go and read again when Undo brings it back, also when the song
// was converted from another rate or channel count. Another song's load, and the editor's
// end, remove the files that nothing plays.
TEST_F(wave_edit_test, a_saved_mp3_song_holds_no_deleted_file_and_its_sound_once) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        int rate, channels;
    } rows[] = {{"read in place", 44100, 2}, {"converted from mono 22.05 kHz", 22050, 1}, {"converted", 48000, 2}};
    const fs::path work = folder.path() / "decode.wav";
    const auto work_files = [&] {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(folder.path()))
            if (item.path().filename().string().rfind("decode", 0) == 0) names.push_back(item.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Every file of the test folder the process holds, open or mapped, that is gone.
    const auto deleted_held = [&] {
        std::string found;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code failed;
            const std::string target = fs::read_symlink(fd.path(), failed).string();
            if (target.find(folder.path().string()) != std::string::npos &&
                target.find("(deleted)") != std::string::npos)
                found += target + "\n";
        }
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find(folder.path().string()) != std::string::npos && line.find("(deleted)") != std::string::npos)
                found += line + "\n";
        return found;
    };
    // The sounds the pool holds, the built-in silences aside.
    const auto held = [] {
        std::vector<std::string> names;
        for (int i = 0; i < wave_editor().pool.size(); ++i)
            if (!wave_is_silence(wave_editor().pool.at(i).name)) names.push_back(wave_editor().pool.at(i).name);
        return names;
    };
    const auto song_sound = [] {
        const auto values = wave_editor().pool.find(wave_editor().song_sample)->values();
        return std::vector<std::int16_t>(values.begin(), values.end());
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        reset_wave_editor();
        WaveEdit& w = open();
        folder.write("decode.wav", wav_bytes(2 * r.rate, r.channels, 1000, r.rate));
        w.activate("LoadFile", "decode.wav");
        ASSERT_TRUE(wave_editor().loaded);
        const std::int32_t loaded_length = wave_editor().song_length_frames;
        const std::vector<std::int16_t> loaded_sound = song_sound();
        band(w, 200, 100, 250, 100);
        w.activate("EditFunction", "cut");
        // The script's save: the work file written and encoded, then the saved version
        // decoded into it, each time into a new file.
        fs::remove(work);
        folder.write("decode.wav", wav_bytes(r.rate, r.channels, 1000, r.rate));
        fs::remove(work);
        folder.write("decode.wav", wav_bytes(r.rate, r.channels, 2000, r.rate));
        w.activate("SongSaved", work.string());
        ASSERT_EQ(wave_editor().song_length_frames, 44100) << "the song rests on its saved version";
        EXPECT_EQ(deleted_held(), "");
        EXPECT_EQ(held(), std::vector<std::string>{wave_editor().song_sample});
        EXPECT_EQ(work_files().size(), 2u) << "the earlier sound, and the saved version";

        w.activate("Undo", "true");
        EXPECT_EQ(wave_editor().song_length_frames, loaded_length) << "the song before the cut";
        EXPECT_EQ(held(), std::vector<std::string>{wave_editor().song_sample});
        EXPECT_TRUE(song_sound() == loaded_sound) << "the sound read again is the one loaded";
        EXPECT_EQ(deleted_held(), "");

        // The clipboard keeps the cut sound for a paste into the next song, until it takes
        // another.
        folder.write("other.wav", wav_bytes(22050, 2));
        w.activate("LoadFile", "other.wav");
        EXPECT_EQ(work_files().size(), 1u) << "another song's load";
        band(w, 200, 100, 250, 100);
        w.activate("EditFunction", "copy");
        EXPECT_EQ(work_files(), std::vector<std::string>{}) << "another copy";
        folder.write("decode.wav", wav_bytes(r.rate, r.channels, 1000, r.rate));
        w.activate("LoadFile", "decode.wav");
        ASSERT_EQ(work_files().size(), 1u);
        fresh();
        EXPECT_EQ(work_files(), std::vector<std::string>{}) << "the editor's end";
    }
}

TEST_F(wave_edit_test, fades_follow_the_fade_option_and_every_function_refreshes_the_texts) {
    struct row {
        const char* option;
        bool fades;
    };
    for (const row& r : {row{"fade_1", true}, row{"fade_3", true}, row{"fade_9", false}}) {
        SCOPED_TRACE(r.option);
        fresh();
        reset_wave_editor();
        WaveEdit& w = open_loaded(44100);
        manager().set_value("Script.PY_Options.Option.Radio.EditFadeTyp", r.option);
        band(w, 200, 100, 400, 100);
        writes().clear();
        w.last_marker_ms = -1;
        const int before = song().track(0).line(volume_line).point_count();
        w.activate("EditFunction", "fadein");
        EXPECT_EQ(song().track(0).line(volume_line).point_count() > before, r.fades);
        EXPECT_NE(last_write("TO_Marker", "SetText"), "") << "the texts are refreshed at once";
    }
}

TEST_F(wave_edit_test, undo_restores_the_song_before_the_last_edit) {
    WaveEdit& w = open_loaded(88200);
    band(w, 260, 100, 360, 100);
    w.activate("EditFunction", "cut");
    const std::int32_t cut_length = wave_editor().song_length_frames;
    ASSERT_LT(cut_length, 88200);
    w.activate("Undo", "");
    EXPECT_EQ(wave_editor().song_length_frames, 88200);
    w.activate("Undo", "");
    EXPECT_EQ(wave_editor().song_length_frames, 88200) << "a second Undo does nothing";
}

TEST_F(wave_edit_test, play_and_stop_drive_the_engine_and_the_timer_reports_playing) {
    WaveEdit& w = open_loaded(441000);
    auto jobs = [] {
        std::vector<std::string> out;
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) out.push_back(buffer.data());
        return out;
    };
    auto has = [](const std::vector<std::string>& texts, const std::string& verb) {
        for (const auto& t : texts)
            if (t.find("command\r" + verb + "\r") != std::string::npos) return true;
        return false;
    };
    auto tick = base::make<base::commandevent>();
    tick.command = "timer";
    jobs();
    w.activate("Play", "");
    EXPECT_TRUE(has(jobs(), "play_editor"));
    w.on_command(tick);
    EXPECT_EQ(w.get("EditorPlay"), "1");
    w.activate("Stop", "");
    EXPECT_TRUE(has(jobs(), "stop"));
    w.on_command(tick);
    EXPECT_EQ(w.get("EditorPlay"), "0");
    EXPECT_FALSE(editor_play_requested());
}

TEST_F(wave_edit_test, zoom_selection_zooms_to_a_marked_range_only) {
    WaveEdit& w = open_loaded(441000);
    w.activate("ZoomSelection", "");
    EXPECT_EQ(last_write("MB_ZoomX", "StepTo"), "") << "nothing marked";
    band(w, 260, 100, 300, 100);
    w.activate("ZoomSelection", "");
    const int span = w.get_decimal("Xend") - w.get_decimal("Xstart");
    EXPECT_GT(span, 0);
    EXPECT_LT(span, 441000 / 5);
    EXPECT_EQ(last_write("MB_ZoomX", "StepTo"), wave_zoom_text(w.zoom_x));
}

// --- the mouse ----------------------------------------------------------------------------

TEST_F(wave_edit_test, a_band_marks_the_range_and_the_release_reports_it) {
    WaveEdit& w = open_loaded(44100);
    band(w, 200, 100, 400, 100);
    EXPECT_EQ(w.get("Marked"), "true");
    EXPECT_EQ(w.press_kind, 0);
    EXPECT_FALSE(w.frame.is_active());
    EXPECT_GT(wave_mark_length_ms(), 0);
    EXPECT_EQ(last_write("TO_Marker", "SetText"), wave_position_text(wave_mark_length_ms()));

    // A press on the strip left of the view drops the mark and puts the cursor at the view's start.
    auto strip = mouse<base::mousedownevent>(50, 100);
    w.on_mousedown(strip);
    EXPECT_FALSE(wave_range_marked());
    EXPECT_DOUBLE_EQ(wave_editor().cursor.position, the_wave_view().view_start);
    band(w, 200, 100, 400, 100);

    // While the editor plays a press does nothing; the release still reports the mark.
    wave_mixer().playing = true;
    const double cursor = wave_editor().cursor.position;
    auto down = mouse<base::mousedownevent>(300, 100);
    EXPECT_TRUE(w.on_mousedown(down));
    EXPECT_FALSE(w.frame.is_active());
    EXPECT_EQ(wave_editor().cursor.position, cursor);
    w.set("Marked", "");
    auto up = mouse<base::mouseupevent>(300, 100);
    w.on_mouseup(up);
    EXPECT_EQ(w.get("Marked"), "true");
}

TEST_F(wave_edit_test, the_zoom_tool_zooms_to_the_frame_even_without_a_move) {
    WaveEdit& w = open_loaded(441000);
    w.activate("SetFrameTool", "zoom");
    auto down = mouse<base::mousedownevent>(260, 100);
    w.on_mousedown(down);
    EXPECT_EQ(w.zoom_press_x, 260);
    auto up = mouse<base::mouseupevent>(460, 100);
    w.on_mouseup(up);
    EXPECT_GT(w.zoom_x, 0.0f);
    EXPECT_EQ(last_write("MB_ZoomX", "StepTo"), wave_zoom_text(w.zoom_x));

    writes().clear();
    w.set("Xstart", "");
    testing::internal::CaptureStdout();
    band(w, 300, 100, 300, 100);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("manipulation:"), std::string::npos)
        << "press and release at one point";
    EXPECT_FALSE(w.get("Xstart").empty());
    EXPECT_EQ(last_write("MB_ZoomX", "StepTo"), wave_zoom_text(w.zoom_x));
}

TEST_F(wave_edit_test, dragging_beyond_an_edge_sets_the_autoscroll_direction) {
    struct row {
        int x, y, modifier;
        const char* direction;
    };
    const row rows[] = {
        {600, 100, 0, "+x"},
        {600, 100, base::mouse_ctrl, "+xa"},
        {100, 100, 0, "-x"},
        {300, 20, 0, "-y"},
        {600, 300, 0, "+y"},  // the vertical test comes last
        {300, 100, 0, ""},    // back inside
    };
    WaveEdit& w = open_loaded(441000);
    auto down = mouse<base::mousedownevent>(300, 100);
    w.on_mousedown(down);
    ASSERT_TRUE(w.frame.is_active());
    for (const row& r : rows) {
        SCOPED_TRACE(r.direction);
        auto move = mouse<base::mousemoveevent>(r.x, r.y, r.modifier);
        w.on_mousemove(move);
        EXPECT_EQ(w.autoscroll_direction, r.direction);
    }
    // On the right edge itself no test holds: the direction stays.
    auto right = mouse<base::mousemoveevent>(600, 100);
    w.on_mousemove(right);
    auto edge = mouse<base::mousemoveevent>(560, 100);
    w.on_mousemove(edge);
    EXPECT_EQ(w.autoscroll_direction, "+x");
    auto up = mouse<base::mouseupevent>(560, 100);
    w.on_mouseup(up);
    EXPECT_EQ(w.autoscroll_direction, "");
}

TEST_F(wave_edit_test, the_timer_scrolls_while_the_frame_is_beyond_the_right_edge) {
    WaveEdit& w = open_loaded(441000);
    w.activate("ZoomX", "200");
    const int span = w.get_decimal("Xend") - w.get_decimal("Xstart");
    ASSERT_LT(span, 441000);
    auto down = mouse<base::mousedownevent>(300, 100);
    w.on_mousedown(down);
    auto move = mouse<base::mousemoveevent>(700, 100, base::mouse_ctrl);
    w.on_mousemove(move);
    ASSERT_EQ(w.autoscroll_direction, "+xa");
    const int start = w.get_decimal("Xstart");
    auto tick = base::make<base::commandevent>();
    tick.command = "timer";
    w.on_command(tick);
    EXPECT_GT(w.get_decimal("Xstart"), start);
    EXPECT_EQ(w.get_decimal("Xend") - w.get_decimal("Xstart"), span);
    EXPECT_EQ(w.get("EditorPlay"), "0");
}

TEST_F(wave_edit_test, the_wheel_steps_the_zoom_within_its_bounds) {
    WaveEdit& w = open_loaded(441000);
    struct row {
        float last_zoom;
        int delta;
        float expected;
    };
    for (const row& r : {row{395.0f, 120, 399.0f}, row{4.0f, -120, 0.0f}, row{200.0f, 120, 210.0f}}) {
        SCOPED_TRACE(r.last_zoom);
        the_wave_view().last_zoom_x = r.last_zoom;
        auto wheel = mouse<base::mousewheelevent>(300, 100);
        wheel.delta = r.delta;
        EXPECT_TRUE(w.on_mousewheel(wheel));
        EXPECT_FLOAT_EQ(w.zoom_x, r.expected);
        EXPECT_EQ(last_write("MB_ZoomX", "StepTo"), wave_zoom_text(r.expected));
    }
}

// --- keys -----------------------------------------------------------------------------------

TEST_F(wave_edit_test, keys_are_consumed_while_active_and_ctrl_a_selects_everything) {
    WaveEdit& w = open_loaded(44100);
    auto select_all = key(1, 0);
    EXPECT_TRUE(w.on_keydown(select_all));
    EXPECT_TRUE(wave_tracks_marked());
    EXPECT_EQ(last_write("TO_Marker", "SetText"), "00:00:01'000");
    for (int code : {base::key_page_up, base::key_page_down, base::key_space}) {
        SCOPED_TRACE(code);
        auto k = key(0, code);
        EXPECT_TRUE(w.on_keydown(k));
    }
    w.enabled = false;
    auto k = key(1, 0);
    EXPECT_FALSE(w.on_keydown(k)) << "an inactive editor passes keys on";
}

TEST_F(wave_edit_test, delete_cuts_the_marked_tracks_and_shows_the_new_length) {
    WaveEdit& w = open_loaded(88200);
    band(w, 260, 100, 360, 100);
    auto del = key(0, base::key_delete);
    w.on_keydown(del);
    EXPECT_LT(wave_editor().song_length_frames, 88200);
    EXPECT_EQ(last_write("TO_Length", "SetText"), wave_length_text(wave_song_length_ms()));
}

// --- envelope points --------------------------------------------------------------------------

class envelope_test : public wave_edit_test {
protected:
    // One second, whole song shown: the line row is rows 203..250 of the window, the
    // volume line at 0.66 lies on row 220, and x = 160 + 400 t / 0.5833 for t in bars.
    WaveEdit& open_envelope() { return open_loaded(44100); }
    static wave_line& volume() { return song().track(0).line(volume_line); }
    static void press(WaveEdit& w, int x, int y) {
        auto e = mouse<base::mousedownevent>(x, y);
        w.on_mousedown(e);
    }
    static void drag(WaveEdit& w, int x, int y) {
        auto e = mouse<base::mousemoveevent>(x, y);
        w.on_mousemove(e);
    }
    static void release(WaveEdit& w, int x, int y) {
        auto e = mouse<base::mouseupevent>(x, y);
        w.on_mouseup(e);
    }
    static int point_x(int i) { return view_x_relative(volume().points[i].time) + the_wave_view().area_x; }
};

TEST_F(envelope_test, a_press_near_the_line_adds_a_point_that_undo_removes) {
    WaveEdit& w = open_envelope();
    press(w, 360, 220);
    EXPECT_EQ(w.press_kind, 1);
    ASSERT_EQ(volume().point_count(), 3);
    EXPECT_NEAR(volume().points[1].time, view_time_at_x(360), 1e-5);
    EXPECT_NEAR(volume().points[1].value, row_to_value(220, 203, 250), 1e-5);
    EXPECT_EQ(envelope_editing().grabbed, 0);
    release(w, 360, 220);
    w.activate("Undo", "");
    EXPECT_EQ(volume().point_count(), 2);
}

TEST_F(envelope_test, a_grabbed_point_moves_clamped_and_between_its_neighbours) {
    WaveEdit& w = open_envelope();
    volume().add_point({0.2f, 0.66f});
    volume().add_point({0.4f, 0.66f});
    const int x1 = point_x(1), x2 = point_x(2);
    // A press beside the point grabs it with its offset: the point does not jump.
    press(w, x1 + 1, 221);
    ASSERT_EQ(envelope_editing().grabbed, 0);
    EXPECT_EQ(envelope_editing().grab_dx, -1);
    drag(w, x1 + 1, 221);
    EXPECT_NEAR(volume().points[1].time, 0.2f, 0.002f);

    struct row {
        int x, y;
        float time, value;
    };
    for (const row& r : {row{x1 + 1, 150, 0.2f, 1.0f}, row{x1 + 1, 249, 0.2f, 0.0f}, row{x2 + 50, 221, 0.4f, -1.0f}}) {
        SCOPED_TRACE(r.y);
        drag(w, r.x, r.y);
        EXPECT_NEAR(volume().points[1].time, r.time, 0.002f);
        if (r.value >= 0.0f) {
            EXPECT_FLOAT_EQ(volume().points[1].value, r.value);
        }
    }
    // Released on top of its right neighbour: the grabbed point goes.
    release(w, x2 + 50, 221);
    EXPECT_EQ(volume().point_count(), 3);
    EXPECT_FLOAT_EQ(volume().points[1].time, 0.4f);

    // Released on top of its left neighbour: it goes as well.
    volume().add_point({0.2f, 0.66f});
    platform::headless::advance_clock(1000);
    press(w, x2, 220);
    ASSERT_EQ(envelope_editing().point_index, 2);
    drag(w, x1 - 30, 220);
    EXPECT_FLOAT_EQ(volume().points[2].time, 0.2f);
    release(w, x1 - 30, 220);
    ASSERT_EQ(volume().point_count(), 3);
    EXPECT_FLOAT_EQ(volume().points[1].time, 0.2f);
}

TEST_F(envelope_test, the_second_press_of_a_double_click_grabs_nothing) {
    WaveEdit& w = open_envelope();
    volume().add_point({0.2f, 0.66f});
    const int x1 = point_x(1);
    press(w, x1, 220);
    release(w, x1, 220);
    platform::headless::advance_clock(100);
    press(w, x1, 220);
    EXPECT_TRUE(envelope_editing().double_click);
    EXPECT_EQ(envelope_editing().grabbed, -1);
    drag(w, x1 + 40, 240);
    EXPECT_FLOAT_EQ(volume().points[1].time, 0.2f);
    release(w, x1 + 40, 240);
    platform::headless::advance_clock(400);
    press(w, x1, 220);
    EXPECT_FALSE(envelope_editing().double_click);
    EXPECT_EQ(envelope_editing().grabbed, 0);
}

TEST_F(envelope_test, a_press_away_from_the_line_arms_an_insertion_where_the_drag_crosses_it) {
    open_envelope();
    // Far from the line the view takes the press as a press in the wave area ...
    EXPECT_FALSE(envelope_hit(300, 245));
    // ... while a press handed to the envelope arms the insertion.
    envelope_press(300, 245);
    EXPECT_EQ(volume().point_count(), 2);
    EXPECT_TRUE(envelope_editing().insertion_armed);
    EXPECT_FALSE(envelope_drag(310, 240));
    EXPECT_EQ(volume().point_count(), 2);
    envelope_drag(320, 205);  // from below the line to above it
    ASSERT_EQ(volume().point_count(), 3);
    EXPECT_NEAR(volume().points[1].time, view_time_at_x(320), 1e-5);
    EXPECT_TRUE(envelope_drag(330, 205)) << "the drag then moves it";
    EXPECT_NEAR(volume().points[1].time, view_time_at_x(330), 1e-5);
    envelope_release(330, 205);
    EXPECT_FALSE(envelope_editing().insertion_armed);
    EXPECT_EQ(envelope_editing().grabbed, -1);
}

TEST_F(envelope_test, rows_lower_than_thirty_pixels_take_no_envelope_press) {
    WaveEdit& w = open();
    // A 58-pixel view of two rows gives 29-pixel rows.
    w.set_int("Height", 58);
    w.layout();
    ASSERT_EQ(w.height, 58);
    folder.write("song.wav", wav_bytes(44100, 2));
    w.activate("LoadFile", "song.wav");
    int top = 0, bottom = 0;
    view_row_extent(0, 1, top, bottom);
    const int line_y = value_to_row(0.66, top, bottom);
    press(w, 360, line_y);
    EXPECT_EQ(w.press_kind, 2);
    EXPECT_EQ(volume().point_count(), 2);
}

// --- drops ----------------------------------------------------------------------------------

TEST_F(wave_edit_test, a_dropped_wav_file_becomes_a_segment_at_the_snapped_time) {
    WaveEdit& w = open_loaded(176400);  // 4 s: 400 pixels show 2.33 bars
    folder.write("drum.wav", wav_bytes(44100, 2));
    folder.write("notes.txt", std::string(100, 'x'));
    const int x = 383;  // 1.3 bars
    ASSERT_NEAR(view_time_at_x(x), 1.3, 0.005);

    auto drop = [&](const std::string& item, int px, int py, bool dropped = true) {
        drop_request d;
        d.type = base::type_of<base::dropevent>();
        d.x = px;
        d.y = py;
        d.what = item;
        d.dropped = dropped;
        return w.on_drop(d);
    };
    EXPECT_TRUE(drop("drum.wav", x, 100, false));
    EXPECT_EQ(song().track(0).segment_count(), 1) << "a drag passing over adds nothing";
    EXPECT_TRUE(drop("drum.wav", x, 100));
    EXPECT_TRUE(drop("drum.wav", x, 100));
    ASSERT_EQ(song().track(0).segment_count(), 3);
    const wave_segment& s = song().track(0).segment(1);
    EXPECT_EQ(s.sample_name, "drum.wav");
    EXPECT_DOUBLE_EQ(s.start, snap_bars_to_frame(1.25));
    EXPECT_EQ(s.start_frame, frames_from_bars(1.25));
    EXPECT_EQ(s.length_frames, 44100);
    EXPECT_FLOAT_EQ(s.gain, 1.0f);
    int pooled = 0;
    for (int i = 0; i < wave_editor().pool.size(); ++i) pooled += wave_editor().pool.at(i).name == "drum.wav";
    EXPECT_EQ(pooled, 1) << "both drops share one pool sample";

    EXPECT_TRUE(drop("notes.txt", x, 100));
    EXPECT_EQ(song().track(0).segment_count(), 3) << "not a WAV file";
    EXPECT_FALSE(drop_sample_at(x, 100, "notes.txt", false));
    EXPECT_EQ(track_at(x, 100), 0);
}

TEST_F(wave_edit_test, a_drop_below_the_last_track_adds_nothing) {
    WaveEdit& w = open_loaded(44100);
    folder.write("drum.wav", wav_bytes(44100, 2));
    // A vertical zoom past 400 shows three row places for the song's two rows.
    w.activate("ZoomY", "800");
    ASSERT_EQ(the_wave_view().visible_rows, 3);
    EXPECT_EQ(track_at(300, 60), 0);
    EXPECT_EQ(track_at(300, 240), -1);
    EXPECT_FALSE(drop_sample_at(300, 240, "drum.wav", false));
    EXPECT_EQ(song().track(0).segment_count(), 1);
}

}  // namespace
}  // namespace orvix::test
