// The editor as the user drives it: a drag over the wave view and a click in it, at pixel
// positions at several zooms and scroll places, the edit buttons through the writes their
// database entries make, then the save; the saved song read back with libsndfile and held
// sample for sample against the frames those positions name.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "core/database_reader.h"
#include "platform/headless.h"
#include "tests/framework/scene_skin.h"
#include "tests/platform/kernel_scope.h"
#include "tests/waveedit/editor_reset.h"
#include "waveedit/edit_operations.h"
#include "waveedit/wave_edit_control.h"
#include "waveedit/wave_view.h"

namespace orvix::test {
namespace {

constexpr int area_x = 160, area_width = 400, wave_row_y = 100;
constexpr std::int64_t editor_rate = 44100;

// The times the control shows, as the last text each output was given.
std::map<std::string, std::string>& shown() {
    static std::map<std::string, std::string> texts;
    return texts;
}

class time_text : public control {
public:
    time_text() { bind("SetText", &time_text::keep); }
    bool keep(const std::string&, const std::string& value) {
        shown()[name] = value;
        return true;
    }
};

// The milliseconds of a shown position "hh:mm:ss'mmm".
std::int64_t shown_ms(const std::string& text) {
    int h = 0, m = 0, s = 0, ms = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%d:%d:%d'%d", &h, &m, &s, &ms), 4) << text;
    return ((h * 60 + m) * 60 + s) * 1000LL + ms;
}

// A database entry of data/zundb.txt, its nested blocks with it.
std::string database_entry(const std::string& name) {
    const std::string all = read_file(std::filesystem::path(ORVIX_SOURCE_DIR) / "data/zundb.txt");
    const auto from = all.find("\n(" + name + "\n");
    EXPECT_NE(from, std::string::npos) << name;
    int depth = 0;
    std::size_t at = from + 1;
    do {
        const std::size_t end = all.find('\n', at);
        depth += all[at] == '(' ? 1 : all[at] == ')' ? -1 : 0;
        at = end + 1;
    } while (depth > 0 && at < all.size());
    return all.substr(from + 1, at - from - 1);
}

// The view area is (160, 50) 400 x 200; the edit buttons are the database's own entries, on
// controls that do nothing but run their lists.
std::string skin() {
    std::string buttons;
    for (const char* b : {"BM_EditCopy", "BM_EditPaste"}) buttons += database_entry(b);
    return "(Window\n(W_Edit\n.Title = Edit\n.Width = 700\n.Height = 400\n)\n)\n"
           "(Szene\n(S_Edit\n.Window = W_Edit\n(Visible_Execute\n: WaveEdit.C_Wave\n)\n)\n)\n"
           "(WaveEdit\n(C_Wave\n.Window = W_Edit\n.X = 160\n.Y = 50\n.Width = 400\n.Height = 200\n"
           "(Times\n.SongLength = TO_Length\n.CursorPosition = TO_Cursor\n.MarkerSize = TO_Marker\n)\n"
           "(Events\n: MouseDown\n: MouseUp\n: MouseMove\n)\n)\n)\n"
           "(TimeText\n(TO_Length\n.X = 0\n)\n(TO_Cursor\n.X = 0\n)\n(TO_Marker\n.X = 0\n)\n)\n"
           "(Probe\n" +
           buttons + ")\n";
}

// A song form, and the song: noise whose channels differ, as 32-bit values of its width.
struct song_form {
    const char* name;
    int rate;
    int subtype;
};

std::vector<int> noise(std::int64_t frames, int subtype) {
    const int shift = subtype == SF_FORMAT_PCM_24 ? 8 : 16;
    std::vector<int> values(static_cast<std::size_t>(frames) * 2);
    std::uint32_t state = 7;
    for (int& v : values) v = static_cast<int>((state = state * 1664525u + 1013904223u) >> shift << shift);
    return values;
}

bool write_song(const std::filesystem::path& path, const song_form& form, const std::vector<int>& values) {
    SF_INFO info{};
    info.samplerate = form.rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | form.subtype;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const auto frames = static_cast<sf_count_t>(values.size() / 2);
    const bool whole = sf_writef_int(f, values.data(), frames) == frames;
    return sf_close(f) == 0 && whole;
}

// Every sample of a WAV file; none when it cannot be read or is not of the form.
std::optional<std::vector<int>> read_song(const std::filesystem::path& path, const song_form& form) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return std::nullopt;
    std::vector<int> values(static_cast<std::size_t>(info.frames) * 2);
    const bool whole = info.channels == 2 && info.samplerate == form.rate &&
                       (info.format & SF_FORMAT_SUBMASK) == form.subtype &&
                       sf_readf_int(f, values.data(), info.frames) == info.frames;
    sf_close(f);
    if (!whole) return std::nullopt;
    return values;
}

// The song's first frame at or after a place of the editor's timeline (44100 frames a
// second): the place in the song's own frames.
std::int64_t song_frame(std::int64_t place, int rate) { return (place * rate + editor_rate - 1) / editor_rate; }

// Where the view stands: its zoom value and, when given, the frame its scroll bar starts at
// (-1: scrolled to the song's end).
struct view_place {
    float zoom;
    std::int64_t scroll = 0;
};
constexpr std::int64_t at_the_end = -1;

// The user's steps: a drag from one pixel column to another (a view for it), then a click at
// a column (a view for it).
struct steps {
    const char* name;
    view_place drag_view;
    int from, to;  // columns from the area's left edge
    view_place click_view;
    int click;
};

// The whole 20 s view has 2205 frames a column, zoom 149.6 has 40, the deepest zoom a frame
// every 20 columns: there the last column lies a twentieth of a frame before the song's end.
const steps all_steps[] = {
    {"20 % to 30 %, pasted at 60 %, on a second", {0.0f}, 80, 120, {0.0f}, 240},
    {"dragged leftwards, pasted at the first frame", {0.0f}, 120, 80, {0.0f}, 0},
    {"zoomed in, pasted in the middle", {399.0f, 300000}, 40, 300, {149.6f, 400000}, 217},
    {"pasted at the last frame", {149.6f, 700000}, 10, 390, {399.0f, at_the_end}, 380},
    {"pasted at the song's end, which appends", {0.0f}, 80, 120, {399.0f, at_the_end}, 399},
};

const song_form forms[] = {
    {"16 bit 44.1 kHz", 44100, SF_FORMAT_PCM_16},
    {"24 bit 48 kHz", 48000, SF_FORMAT_PCM_24},
    {"16 bit 22.05 kHz", 22050, SF_FORMAT_PCM_16},
    {"24 bit 96 kHz", 96000, SF_FORMAT_PCM_24},
};

class mouse_edits : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const char* old = std::getenv(v);
            kept_environment[v] = old ? std::optional<std::string>(old) : std::nullopt;
            const auto place = folder.path() / "xdg" / v;
            std::filesystem::create_directories(place);
            std::filesystem::permissions(place, std::filesystem::perms::owner_all);
            setenv(v, place.c_str(), 1);
        }
        wave_edit_sleep = [](unsigned) {};
        shown().clear();
    }
    void TearDown() override {
        wave_edit_sleep = nullptr;
        scene_fixture::TearDown();
        reset_wave_editor();
        for (const auto& [v, old] : kept_environment) {
            if (old)
                setenv(v.c_str(), old->c_str(), 1);
            else
                unsetenv(v.c_str());
        }
    }

    WaveEdit& open(const std::string& song) {
        load(skin());
        scene("S_Edit")->activate("Visible", "true");
        platform::headless::run_pending();
        for (const char* text : {"TO_Length", "TO_Cursor", "TO_Marker"}) manager().get_control("TimeText", text);
        auto* w = dynamic_cast<WaveEdit*>(manager().find_control("C_Wave"));
        EXPECT_NE(w, nullptr);
        w->activate("LoadFile", song);
        EXPECT_EQ(w->get("Loaded"), "true");
        return *w;
    }

    // The view at a zoom and scroll place, as the zoom buttons and the scroll bar leave it.
    static void show(WaveEdit& w, const view_place& v) {
        w.activate("ZoomX", std::to_string(v.zoom));
        if (v.zoom == 0.0f) return;
        const std::int64_t total = std::atoll(w.get("Xtotal").c_str());
        const std::int64_t span = std::atoll(w.get("Xend").c_str()) - std::atoll(w.get("Xstart").c_str());
        w.set("Xstart", std::to_string(v.scroll == at_the_end ? total - span : v.scroll));
        w.activate("Visible", "screenupdate");
    }
    // The place on the timeline at a column, from the frames the view shows: a column whose
    // place lies farther than a twentieth of a frame from a frame's edge names no frame.
    static std::int64_t place_at(const WaveEdit& w, int column) {
        const std::int64_t start = std::atoll(w.get("Xstart").c_str());
        const std::int64_t span = std::atoll(w.get("Xend").c_str()) - start;
        const std::int64_t scaled = column * span, whole = scaled / area_width, part = scaled % area_width;
        EXPECT_TRUE(part * 20 <= area_width || (area_width - part) * 20 <= area_width)
            << "column " << column << " lies between frames";
        return start + whole + (part * 2 >= area_width ? 1 : 0);
    }

    template <class E>
    static void send(WaveEdit& w, int column) {
        E e = base::make<E>();
        e.x = area_x + column;
        e.y = wave_row_y;
        e.button = base::button_left;
        if constexpr (std::is_same_v<E, base::mousedownevent>) w.on_mousedown(e);
        if constexpr (std::is_same_v<E, base::mousemoveevent>) w.on_mousemove(e);
        if constexpr (std::is_same_v<E, base::mouseupevent>) w.on_mouseup(e);
    }
    // Press, moves on the way, release. The window system tells the pointer's place with the
    // release too, so a click has a move where it was pressed.
    static void drag(WaveEdit& w, int from, int to) {
        send<base::mousedownevent>(w, from);
        for (int k = 1; k <= 4; ++k) send<base::mousemoveevent>(w, from + (to - from) * k / 4);
        send<base::mouseupevent>(w, to);
    }
    static void click(WaveEdit& w, int column) {
        send<base::mousedownevent>(w, column);
        send<base::mousemoveevent>(w, column);
        send<base::mouseupevent>(w, column);
    }
    static void press_button(const char* name) {
        control* button = manager().get_control("Probe", name);
        ASSERT_NE(button, nullptr) << name;
        button->activate("CallFunction", "true");
    }

    kernel_scope kernel;
    class_override time_class{"TimeText", &make_control<time_text>};
    std::map<std::string, std::optional<std::string>> kept_environment;
};

TEST_F(mouse_edits, a_paste_at_a_clicked_cursor_inserts_the_clip_and_keeps_every_song_sample) {
    constexpr int seconds = 20;
    for (const song_form& form : forms) {
        const std::int64_t frames = std::int64_t{form.rate} * seconds;
        const std::vector<int> song = noise(frames, form.subtype);
        const auto path = folder.path() / "song.wav";
        ASSERT_TRUE(write_song(path, form, song));
        for (const steps& s : all_steps) {
            SCOPED_TRACE(std::string(form.name) + ", " + s.name);
            fresh();
            reset_wave_editor();
            WaveEdit& w = open(path.string());
            const std::int64_t length = editor_rate * seconds;
            ASSERT_EQ(wave_length_text(static_cast<int>(length * 1000 / editor_rate)), shown()["TO_Length"]);

            show(w, s.drag_view);
            const std::int64_t a = place_at(w, std::min(s.from, s.to)), b = place_at(w, std::max(s.from, s.to));
            drag(w, s.from, s.to);
            EXPECT_EQ(w.get("Marked"), "true");
            EXPECT_NEAR(shown_ms(shown()["TO_Cursor"]) * 44.1, a, 44.1) << "the mark's start shown";
            EXPECT_NEAR(shown_ms(shown()["TO_Marker"]) * 44.1, b - a, 44.1) << "the mark's length shown";
            press_button("BM_EditCopy");

            show(w, s.click_view);
            const std::int64_t at = place_at(w, s.click);
            click(w, s.click);
            EXPECT_EQ(w.get("Marked"), "false") << "a click marks nothing";
            EXPECT_NEAR(shown_ms(shown()["TO_Cursor"]) * 44.1, at, 44.1) << "the cursor shown";
            press_button("BM_EditPaste");

            const auto saved = folder.path() / "saved.wav";
            std::filesystem::remove(saved);
            w.activate("SaveFile", saved.string());
            ASSERT_EQ(w.get("Saved"), "true");
            const auto back = read_song(saved, form);
            ASSERT_TRUE(back);

            // The song up to the cursor, the copied frames, the song from the cursor on.
            const auto values = [&](std::int64_t first, std::int64_t end) {
                return std::vector<int>(song.begin() + 2 * first, song.begin() + 2 * end);
            };
            const std::int64_t c = song_frame(at, form.rate);
            std::vector<int> expected = values(0, c);
            const auto clip = values(song_frame(a, form.rate), song_frame(b, form.rate));
            expected.insert(expected.end(), clip.begin(), clip.end());
            const auto rest = values(c, frames);
            expected.insert(expected.end(), rest.begin(), rest.end());
            ASSERT_EQ(back->size(), expected.size());
            const auto differs = std::mismatch(back->begin(), back->end(), expected.begin()).first;
            EXPECT_TRUE(differs == back->end()) << "first differing frame " << (differs - back->begin()) / 2;
        }
    }
}

}  // namespace
}  // namespace orvix::test
