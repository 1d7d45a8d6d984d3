// The wave editor's round trip, driven as its user drives it and checked against a model of
// what the user's edits mean (round_trip_model.h). A song is handed to the editor's script,
// marks and the cursor are set with the mouse at pixel positions over the view at several
// zooms and scroll places (on the song's first and last frame, its end, whole seconds), the
// edit buttons, Undo, the Effects switch and Save run their entries' property writes, and the
// shipped script saves with the engine's jobs (round_trip_driver.h). After each save the file
// is held against the model: a WAV as round_trip_wav.h says, an MP3 as round_trip_mp3.h says.
//
// A fixed set of seeds and a table of cases run in the suite. More seeds:
//   ORVIX_ROUND_TRIP_SEEDS=1000 [ORVIX_ROUND_TRIP_FIRST_SEED=1] build/tests/waveedit/waveedit_round_trip_test
// A failing seed prints its steps as a row for the table of cases. ORVIX_ROUND_TRIP_VALUES=1
// prints the first sample off the model in each WAV stretch, with the source's and its gain.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "core/engine_processes.h"
#include "platform/instance_lock.h"
#include "tests/support/command_output.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/temp_folder.h"
#include "tests/waveedit/round_trip_driver.h"
#include "tests/waveedit/round_trip_model.h"
#include "tests/waveedit/round_trip_mp3.h"
#include "tests/waveedit/round_trip_wav.h"
#include "tests/waveedit/song_files.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;

// ---- the songs -------------------------------------------------------------------------------

struct song_kind {
    // Doubles as the key of made()'s map, the folder under the shared temp folder and the table
    // rows' song field, so each name must be distinct.
    const char* name;
    // Picks song.mp3 made by lame and decoded through the engine's decoder, versus song.wav
    // written and read by libsndfile; it also decides whether a save copies the file to
    // previous.mp3 first.
    bool mp3;
    // Written into SF_INFO for the song and the other song; for an MP3 kind they are the WAV
    // source's, which lame encodes at that rate.
    int rate, channels;
    int format;        // libsndfile's, of a WAV song or of an MP3's other song
    const char* lame;  // an MP3's encoding
    // For an MP3 kind this also sets the TLEN lame writes, seconds * 1000 ms, e.g. 12000 for 12 s.
    int seconds = 12;
    // Only a WAV song gets these: made() calls add_markers in its WAV branch alone.
    bool markers = false;   // bext, iXML, cue points with labels, a smpl loop
    // Only the WAV branch appends them.
    bool trailing = false;  // bytes after the RIFF body
    // Used on both branches: a WAV song and an MP3's source start with 2 * rate zero frames.
    bool lead_in = false;   // two seconds of silence first
    // Only a WAV song's writer is handed this flag; an MP3's source is always tones.
    bool noise = false;     // noise, the channels apart, in place of the tones
};

// Seeds runs seed s on songs[s % 13], so reordering or adding rows changes which song a given seed
// meets.
const song_kind songs[] = {
    {"wav16", false, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr, 12, true},
    {"wav24_48k", false, 48000, 2, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, nullptr},
    {"float32", false, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, nullptr},
    {"wav8_mono_22k", false, 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, nullptr},
    {"mp3_cbr128", true, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "-b 128"},
    {"mp3_vbr", true, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "-V 2"},
    {"mp3_48k", true, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "-b 128"},
    {"mp3_32k", true, 32000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "-b 96"},
    {"mp3_22k", true, 22050, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "-b 64"},
    {"mp3_lead_in", true, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "-b 128", 12, false, false, true},
    {"mp3_long", true, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "-b 128", 46},
    {"wav16_trailing", false, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr, 12, true, true},
    {"wav16_noise", false, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr, 20, false, false, false, true},
};

// A linear search by name; a name not in the table throws, which gtest reports as the test's
// failure.
const song_kind& kind_named(const std::string& name) {
    for (const auto& k : songs)
        if (name == k.name) return k;
    // Reached from a table row with a misspelt song, since the loop returns on the first equal
    // name.
    throw std::runtime_error("no song " + name);
}

// Tones (a different one for the other song) with a little noise below 16 bits.
void write_tones(const std::string& path, const song_kind& k, int seconds, double pitch, bool lead_in,
                 bool noisy = false) {
    // Zero-filled first: libsndfile reads only the rate, channels and format when writing, the
    // rest must not hold junk.
    SF_INFO info{};
    info.samplerate = k.rate;
    info.channels = k.channels;
    info.format = k.format;
    // On failure the ASSERT below returns from write_tones only, and the caller goes on with a
    // missing file.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // A title string chunk, which the round trip must carry through a save of a WAV song.
    sf_set_string(file, SF_STR_TITLE, "Round trip");
    std::vector<double> values;
    // A fixed start, so each run writes the same samples; it steps once per channel per frame, so
    // the channels' hiss differs.
    std::uint32_t noise = 12345;
    // Frames of the lead-in, e.g. 2 * 44100 = 88200 at 44.1 kHz; zero when there is none.
    const std::int64_t silent = lead_in ? 2 * k.rate : 0;
    for (std::int64_t i = 0; i < std::int64_t{seconds} * k.rate; ++i) {
        for (int ch = 0; ch < k.channels; ++ch) {
            // A 32-bit linear congruential step; unsigned arithmetic wraps modulo 2^32.
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits as a fraction in [0, 1), centred and scaled: hiss lies within ±5e-5.
            const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 1e-4;
            const double t = static_cast<double>(i) / k.rate;
            // Channel ch plays pitch * (1 + 0.25 ch), e.g. 440 Hz and 550 Hz, plus a tone at 1.5
            // pitch swelling with a 0.5 Hz sine; the peak stays below 0.5 + hiss, so nothing
            // clips.
            const double tone = 0.3 * std::sin(2 * M_PI * pitch * (1 + ch * 0.25) * t) +
                                0.2 * std::sin(2 * M_PI * 1.5 * pitch * t) * std::sin(2 * M_PI * 0.5 * t);
            // Noise alone, ±0.4, takes no lead-in; otherwise the lead-in is exact zero, with no
            // hiss, so it stays silent in the file.
            values.push_back(noisy ? hiss * 8000 : i < silent ? 0.0 : tone + hiss);
        }
    }
    // libsndfile counts frames here, so the interleaved value count is divided by the channels.
    sf_writef_double(file, values.data(), static_cast<sf_count_t>(values.size()) / k.channels);
    // Closing writes the header's sizes; the file is not complete before it.
    sf_close(file);
}

// Frames of the song's markers: cue points (IDs 1...), the smpl loop's start and end.
const std::vector<std::uint32_t> cue_seconds_tenths = {5, 20, 35, 50, 65, 80, 95, 110};
// 4.0 s to 7.0 s; the end written is the loop's last frame, one less than 7.0 s's.
constexpr std::uint32_t loop_start_tenths = 40, loop_end_tenths = 70;

// A recorder's description and iXML before the samples; cue points, their labels and a smpl
// loop after them.
void add_markers(const std::string& path, int rate) {
    // A zero-filled body whose first 23 bytes hold the description text.
    std::string bext(602, '\0');
    bext.replace(0, 23, "Field recording, take 3");
    // The point count, then 24 bytes per point: its ID, its position, the chunk "data", two zero
    // offsets and the sample offset, the same frame again.
    std::string cue = le32(static_cast<std::uint32_t>(cue_seconds_tenths.size()));
    std::string labels = "adtl";
    for (std::uint32_t i = 0; i < cue_seconds_tenths.size(); ++i) {
        const std::uint32_t frame = cue_seconds_tenths[i] * static_cast<std::uint32_t>(rate) / 10;
        cue += le32(i + 1) + le32(frame) + "data" + le32(0) + le32(0) + le32(frame);
        // Labels only for IDs 1, 3, 5 and 7, each text ending in a NUL.
        if (i % 2 == 0) labels += chunk("labl", le32(i + 1) + "mark " + std::to_string(i + 1) + '\0');
    }
    // A note on cue ID 2, which has no label, so a save must keep both kinds of list entry.
    labels += chunk("note", le32(2) + "a note" + '\0');
    // The smpl header: two zeros, the sample period in nanoseconds (1e9 / 44100 = 22675), unity
    // note 60, three zeros, one loop and no sampler data.
    std::string smpl = le32(0) + le32(0) + le32(1000000000u / static_cast<std::uint32_t>(rate)) + le32(60) + le32(0) +
                       le32(0) + le32(0) + le32(1) + le32(0);
    // The one loop: ID 100, type 0, its first and last frame, no fraction and a play count of 0.
    smpl += le32(100) + le32(0) + le32(loop_start_tenths * static_cast<std::uint32_t>(rate) / 10) +
            le32(loop_end_tenths * static_cast<std::uint32_t>(rate) / 10 - 1) + le32(0) + le32(0);
    // The song's chunks rebuilt: fmt first, then bext and iXML, then any chunk that came before
    // fmt, then the rest, with data moved after them all.
    std::string before, data;
    for (const auto& [id, body] : riff_chunks(read_file(path))) {
        // Kept aside so that the samples come after every other chunk of the header.
        if (id == "data")
            data = chunk(id, body);
        else if (id == "fmt ")
            before = chunk(id, body) + chunk("bext", bext) +
                     chunk("iXML", "<?xml version=\"1.0\"?><BWFXML><PROJECT>orvix</PROJECT></BWFXML>") + before;
        else
            before += chunk(id, body);
    }
    // The markers follow the samples, so the save must find and move chunks on both sides of data.
    const std::string body = "WAVE" + before + data + chunk("cue ", cue) + chunk("LIST", labels) + chunk("smpl", smpl);
    // The RIFF size is the body's, "WAVE" included; the file is rewritten whole.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// What lies after the RIFF body of the trailing song: an ID3v1 tag.
std::string id3v1() {
    // "TAG", a title of 10 characters padded to 30, and every other byte zero to 128 bytes.
    std::string tag = "TAG" + std::string("Round trip") + std::string(20, '\0');
    tag.resize(128, '\0');
    return tag;
}

// The songs of a kind, made once for the whole run: the song, and another one to copy from.
struct made_song {
    // The song's path and the other song's, which is always a WAV in the kind's format.
    std::string song, other;
};

// Built on the first call for a kind and kept for the process: the folder and map are static, and
// a std::map node never moves, so the reference stays valid across runs.
const made_song& made(const song_kind& k) {
    static temp_folder folder;
    static std::map<std::string, made_song> done;
    // A kind made before gets the same files; the tests copy the song before they change it, so
    // the made one stays as first written.
    if (auto it = done.find(k.name); it != done.end()) return it->second;
    const fs::path dir = folder.path() / k.name;
    fs::create_directories(dir);
    // Paths only; the files are written below.
    made_song m{(dir / (k.mp3 ? "song.mp3" : "song.wav")).string(), (dir / "other.wav").string()};
    // Three seconds at 660 Hz with no lead-in or noise: sound plainly other than the song's, for
    // the clipboard a case copies before it loads the song.
    write_tones(m.other, k, 3, 660, false);
    if (!k.mp3) {
        write_tones(m.song, k, k.seconds, 440, k.lead_in, k.noise);
        if (k.markers) add_markers(m.song, k.rate);
        // Appended past the RIFF body without touching its size, so the bytes lie outside it.
        if (k.trailing) std::ofstream(m.song, std::ios::binary | std::ios::app) << id3v1();
    } else {
        // An MP3 song comes from a WAV source and an 8 by 8 red PNG that ffmpeg draws as the
        // cover.
        const std::string source = (dir / "source.wav").string(), cover = (dir / "cover.png").string();
        write_tones(source, k, k.seconds, 440, k.lead_in);
        run("ffmpeg -v error -y -f lavfi -i color=c=red:s=8x8 -frames:v 1 " + orvix::test::quoted(cover));
        // lame writes an ID3v2 tag with title, artist, album, the cover as a picture frame (the
        // APIC check_mp3 wants) and TLEN; run() is given the whole command line, paths quoted.
        run("lame --quiet " + std::string(k.lame) + " --add-id3v2 --tt 'Round trip' --ta Orvix --tl Tests --ti " +
            orvix::test::quoted(cover) + " --tv TLEN=" + std::to_string(k.seconds * 1000) + " " +
            orvix::test::quoted(source) + " " + orvix::test::quoted(m.song));
    }
    // The new kind is stored once; later calls return it from the map.
    return done.emplace(k.name, m).first->second;
}

// ---- the steps -----------------------------------------------------------------------------

enum class op { cut, copy, paste_at, paste_over, silence, fade_in, fade_out, trim, undo, effects, save };
// Must list the ops in the enum's order; as_row prints these as op:: names.
const char* const op_names[] = {"cut",      "copy", "paste_at", "paste_over", "silence", "fade_in",
                                "fade_out", "trim", "undo",     "effects",    "save"};

// Where the user aims: a drag over frames [a, b) or a click at frame a, with the view at a
// zoom (the ZoomX value: 400 shows twenty frames, so every frame has its own pixels).
struct step {
    op what;
    // A drag's frames, or a click's frame in `a`; a paste at the cursor leaves `b` at 0.
    std::int64_t a = 0, b = 0;
    // The ZoomX the drag or click is made at; 0 shows the whole song, where one pixel spans many
    // frames.
    float zoom = 400;
};

struct round_trip_case {
    std::string song;
    // Frames of the other song, which is three seconds long, i.e. at most 132300.
    std::int64_t clip_a = 0, clip_b = 0;  // dragged over in another song, copied, before the song is loaded
    // Run in order; a picked run appends each step here as it goes.
    std::vector<step> steps;
};

// Prints a case in the table's own syntax, e.g. {"wav16", 22050, 26460, {{op::cut, 1, 2},
// {op::save}}}; only the name has to be added to make a row.
std::string as_row(const round_trip_case& c) {
    std::ostringstream out;
    out << "{\"" << c.song << "\", " << c.clip_a << ", " << c.clip_b << ", {";
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const step& s = c.steps[i];
        out << (i ? ", " : "") << "{op::" << op_names[static_cast<int>(s.what)];
        // Undo, effects and save carry no frames, so they print as {op::undo}; every other step
        // prints a and b, 0 included.
        if (s.what != op::undo && s.what != op::effects && s.what != op::save) {
            out << ", " << s.a << ", " << s.b;
            // The default zoom is left out, as the struct's initializer gives it back.
            if (s.zoom != 400) out << ", " << s.zoom;
        }
        out << "}";
    }
    // Closes the steps list and the case's braces.
    return out.str() + "}}";
}

// ---- the checkers -----------------------------------------------------------------------

// One step of the song's own width (for float samples, a float's at full scale).
double song_step(const song_kind& k) {
    // Picked by the subformat alone: unsigned 8-bit 1/128, 16-bit 1/32768, and 24-bit or float
    // 2^-23, e.g. 1/8388608.
    switch (k.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
        return 1.0 / 128;
    case SF_FORMAT_PCM_16:
        return 1.0 / 32768;
    default:
        return 1.0 / 8388608;
    }
}

// ---- the round trip ------------------------------------------------------------------------

// Failures (and skips) the running test has recorded so far.
int parts_so_far() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }
// Fatal failures the running test has recorded so far.
int fatal_parts() {
    // Counts parts whose fatally_failed() is true, so non-fatal EXPECT failures are left out.
    const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).fatally_failed();
    return n;
}

// A fixture that may run many cases in one test: run_case resets the per-case fields and gives
// each case its own folder.
class RoundTrip : public ::testing::Test {
protected:
    // Runs the case's steps, or (when `pick` is given) as many steps as it picks, adding them
    // to the case.
    void run_case(round_trip_case& c, const std::function<std::optional<step>(editor_driver&)>& pick = {}) {
        // A fresh editor per case; it is destroyed, with its engine jobs, when run_case returns.
        editor_driver editor;
        kind_ = &kind_named(c.song);
        const made_song& files = made(*kind_);
        // runs_ numbers the folders, so the many cases of one Seeds test never share files.
        const fs::path here = folder_.path() / std::to_string(++runs_);
        fs::create_directories(here);
        // The save writes this copy; original_ keeps the made song unchanged for the WAV checks.
        song_ = (here / fs::path(files.song).filename()).string();
        original_ = files.song;
        // Used only by an MP3 kind, which copies the song here before each save.
        previous_ = (here / "previous.mp3").string();
        // copy_file fails when the target exists, which the fresh folder rules out.
        fs::copy_file(files.song, song_);
        // The Effects switch is off in each fresh editor; apply flips this with each press.
        effects_ = false;
        // Another song dragged over and copied, then the song loaded: the clipboard keeps that
        // sound.
        ASSERT_TRUE(editor.load(files.other));
        // The clipboard range is read back from the editor, so the model copies the frames the
        // editor marked, whatever the pixels rounded them to.
        editor.mark(c.clip_a, c.clip_b, 400);
        const std::int64_t clip_a = editor.mark_start(), clip_b = editor.mark_end();
        // Copying before the song is loaded leaves the clipboard holding the other song's sound.
        editor.press("BM_EditCopy");
        // The model's source for that clipboard sound, at the other song's rate.
        sound_ref other = std::make_shared<const sound>(read_sound(files.other));
        ASSERT_TRUE(editor.load(song_));
        // Any message box the editor raised counts as a failure.
        for (const std::string& box : editor.boxes()) ADD_FAILURE() << "a box: " << box;
        // An MP3 song is what the engine's decoder hears in it.
        song_sound_ = std::make_shared<const sound>(kind_->mp3 ? decoded(song_, *kind_) : read_sound(song_));
        ASSERT_GT(song_sound_->frames(), 0);
        // Editor frames, 44100 a second whatever the song's rate: a 12 s song at 22.05 kHz holds
        // 264600 samples and 529200 frames, and the check allows 2 frames apart.
        song_frames_ = editor.length();
        ASSERT_NEAR(static_cast<double>(song_frames_), song_sound_->frames() * 44100.0 / song_sound_->rate, 2.0)
            << "the editor does not hold the song handed to it";
        // The model starts from the sound read here and the editor's length, then gets the
        // clipboard the editor holds.
        song_model m(song_sound_, song_frames_);
        m.copy_from(other, clip_a, clip_b);
        // Edits since the last save; save() sets it back to 0 and check_mp3 widens its search by
        // it.
        int changes = 0;
        // Fatal failures from earlier cases of the same test are counted, so only new ones stop
        // this case.
        const int fatal_before = fatal_parts();
        // Ends when the picker returns nothing or the table's steps run out.
        for (std::size_t i = 0;; ++i) {
            std::optional<step> s;
            if (pick)
                s = pick(editor);
            else if (i < c.steps.size())
                s = c.steps[i];
            if (!s) break;
            // The step is kept before it runs, so a failing seed prints every step up to the
            // failure.
            if (pick) c.steps.push_back(*s);
            // Each failure within this step names its index and op.
            SCOPED_TRACE("step " + std::to_string(i) + ": " + op_names[static_cast<int>(s->what)]);
            apply(editor, *s, m, changes);
            for (const std::string& box : editor.boxes()) ADD_FAILURE() << "a box: " << box;
            // This case's own fatal failure: a seed before it may have had one.
            if (fatal_parts() != fatal_before) return;
        }
    }

    // The range the editor reports for a drag over [a, b).
    static std::pair<std::int64_t, std::int64_t> drag(editor_driver& editor, const step& s) {
        // At a small zoom a drag covers whole pixels, so the reported range may differ from [a,
        // b); the model is handed the reported one.
        editor.mark(s.a, s.b, s.zoom);
        // A drag too short for a pixel may leave no mark; the range is read all the same.
        EXPECT_TRUE(editor.marked()) << "no mark after a drag over " << s.a << ".." << s.b;
        return {editor.mark_start(), editor.mark_end()};
    }

    void apply(editor_driver& editor, const step& s, song_model& m, int& changes) {
        // Every op but copy, effects and save counts as a change, undo included.
        const bool change = s.what != op::copy && s.what != op::effects && s.what != op::save;
        if (change) ++changes;
        switch (s.what) {
        case op::cut: {
            const auto [a, b] = drag(editor, s);
            // The comma orders it: the editor acts first, then the model does the same edit on the
            // same frames.
            editor.press("BM_EditCut"), m.cut(a, b);
            break;
        }
        case op::copy: {
            const auto [a, b] = drag(editor, s);
            editor.press("BM_EditCopy"), m.copy(a, b);
            break;
        }
        case op::paste_at: {
            // A click must set the cursor and leave no mark, else Paste would paste over the mark.
            editor.click(s.a, s.zoom);
            EXPECT_FALSE(editor.marked()) << "a click leaves no mark";
            // The model pastes at the cursor the editor reports, not at the frame aimed at.
            const std::int64_t at = editor.cursor();
            editor.press("BM_EditPaste"), m.paste_at(at);
            break;
        }
        case op::paste_over: {
            const auto [a, b] = drag(editor, s);
            editor.press("BM_EditPaste"), m.paste_over(a, b);
            break;
        }
        case op::silence: {
            const auto [a, b] = drag(editor, s);
            editor.press("BM_EditInsertSilence"), m.insert_silence(a, b);
            break;
        }
        case op::fade_in:
        case op::fade_out: {
            const auto [a, b] = drag(editor, s);
            const bool in = s.what == op::fade_in;
            editor.press(in ? "BM_EditFadeIn" : "BM_EditFadeOut"), m.fade(in, a, b);
            break;
        }
        case op::trim: {
            const auto [a, b] = drag(editor, s);
            editor.press("BM_EditTrim"), m.trim(a, b);
            break;
        }
        case op::undo:
            // The model's undo has to take back the same step as the editor's, saves included.
            editor.press("BM_EditUndo"), m.undo();
            break;
        case op::effects:
            // The model knows nothing of Effects; the flag is handed to the WAV chunk checks only.
            editor.press("B_EditEffects");
            effects_ = !effects_;
            break;
        case op::save:
            save(editor, m, changes);
            break;
        }
        // A save's length is checked by its own file checks, not here.
        if (s.what != op::save) {
            EXPECT_EQ(editor.length(), m.frames()) << "the editor's length against the model's";
        }
    }

    // An MP3 file as the engine's decoder hears it.
    static sound decoded(const std::string& path, const song_kind& k) {
        // Interleaved 16-bit values from the engine's decoder, scaled by 1/32768, at the kind's
        // rate and channels.
        sound s{{}, k.rate, k.channels};
        for (const std::int16_t v : decoded_samples(path)) s.values.push_back(v / 32768.0);
        return s;
    }

    void save(editor_driver& editor, song_model& m, int& changes) {
        // The file before the save, which check_mp3 needs to tell copied frames from new ones;
        // overwritten on each save of the case.
        if (kind_->mp3) fs::copy_file(song_, previous_, fs::copy_options::overwrite_existing);
        editor.press("BM_EditSave");
        if (!kind_->mp3) {
            // A WAV save is checked sample by sample against the model, one step of its width
            // apart, and its chunks against the made song.
            check_samples(read_sound(song_), m, song_sound_, song_step(*kind_));
            check_chunks(song_, original_, m, song_sound_, song_frames_, effects_);
            return;
        }
        // The spans of the earlier version the saved file holds, for the model to carry undo steps
        // over this save.
        const auto carried = check_mp3(song_, previous_, m, changes);
        // The saved version, whole, is the song from here on, and nothing in it is changed.
        m.rest_on(std::make_shared<const sound>(decoded(song_, *kind_)), editor.length(), carried);
        // Reset so the next save's check counts only the edits after this one.
        changes = 0;
    }

    // Holds every case's folder for the fixture's life.
    temp_folder folder_;
    // Counts run_case calls, naming each case's folder.
    int runs_ = 0;
    const song_kind* kind_ = nullptr;
    // The working copy, the made song and the copy taken before an MP3 save.
    std::string song_, original_, previous_;
    // The song as first read or decoded, which the WAV checks compare against.
    sound_ref song_sound_;
    // The song's length in editor frames when loaded.
    std::int64_t song_frames_ = 0;
    // Whether Effects is on, toggled by each press.
    bool effects_ = false;
};

// A random step for the song as it is now; none when the sequence is done. The user aims at
// any frame, and now and then at the song's first or last frame, its end or a whole second,
// at zooms from the whole song to single frames.
std::function<std::optional<step>(editor_driver&)> random_steps(unsigned seed) {
    // Held by shared pointers, so every copy of the returned function shares one generator, step
    // count and flag.
    auto random = std::make_shared<std::mt19937>(seed);
    // Each sequence has one to six edit steps, saves aside.
    auto left = std::make_shared<int>(std::uniform_int_distribution<int>(1, 6)(*random));
    // True just after a save is returned: no two saves follow each other, and the last save is
    // given once.
    auto saved = std::make_shared<bool>(false);
    return [=](editor_driver& editor) -> std::optional<step> {
        auto& r = *random;
        const auto uniform = [&](std::int64_t lo, std::int64_t hi) {
            return std::uniform_int_distribution<std::int64_t>(lo, std::max(lo, hi))(r);
        };
        // After the last edit comes a save, unless one was just given; the call after it ends the
        // sequence, so every sequence ends with a save.
        if (*left == 0) {
            if (*saved) return std::nullopt;
            *saved = true;
            return step{op::save};
        }
        // After a step, a save now and then.
        if (!*saved && uniform(0, 9) < 3) {
            *saved = true;
            return step{op::save};
        }
        *saved = false;
        --*left;
        // The editor's length now, so each step aims inside the song as earlier steps left it.
        const std::int64_t n = editor.length();
        const float zooms[] = {400, 400, 330, 250, 150, 0};
        // Six chances in eight of a listed zoom, 400 twice as likely as the others; otherwise any
        // whole zoom from 0 to 400.
        const float zoom = uniform(0, 7) < 6 ? zooms[uniform(0, 5)] : static_cast<float>(uniform(0, 400));
        // A place to aim at: anywhere, or a place a user aims at on purpose.
        const auto place = [&](std::int64_t lo, std::int64_t hi) {
            switch (uniform(0, 9)) {
            case 0:
                return lo;
            case 1:
                return hi;
            case 2:
                return std::max(lo, hi - 1);
            case 3: {
                // Rounds to the nearest 44100 multiple, e.g. 66150 + 22050 = 88200, which gives
                // 88200, then clamps into [lo, hi].
                const std::int64_t second = (uniform(lo, hi) + 22050) / 44100 * 44100;
                return std::clamp(second, lo, hi);
            }
            default:
                return uniform(lo, hi);
            }
        };
        // A length from shortest to the lesser of longest and n - 1, and a start that keeps the
        // end at n or before; uniform raises a hi below lo to lo.
        const auto range = [&](std::int64_t shortest, std::int64_t longest) {
            const std::int64_t length = uniform(shortest, std::min(longest, n - 1));
            const std::int64_t a = place(0, n - length);
            return std::pair{a, a + length};
        };
        // Drawn from cut to effects; save is only given by the branches above.
        const op what = static_cast<op>(uniform(0, static_cast<int>(op::effects)));
        // Past 20 s of editor frames, an op that lengthens the song becomes an undo, so the song
        // cannot keep growing.
        const bool growing = n > 20 * 44100;
        if (growing && (what == op::paste_at || what == op::paste_over || what == op::silence)) return step{op::undo};
        switch (what) {
        case op::paste_at:
            // `place` may return n, the song's end, where the paste appends.
            return step{what, place(0, n), 0, zoom};
        case op::trim: {
            // Keeps at least half the song.
            const auto [a, b] = range(n / 2, n);
            return step{what, a, b, zoom};
        }
        case op::undo:
        case op::effects:
            return step{what};
        default: {
            // 2205 frames (0.05 s) up to a third of the song or 3 s, whichever is less.
            const auto [a, b] = range(2205, std::min<std::int64_t>(n / 3, 3 * 44100));
            return step{what, a, b, zoom};
        }
        }
    };
}

// ---- the table of cases --------------------------------------------------------------------

struct table_row {
    // Printed by PrintTo and used as the test's name, so letters, digits and underscores only,
    // each row its own.
    const char* name;
    // Copied out of the row for each run, as run_case takes a case it may change.
    round_trip_case c;
};

// gtest prints a row by its name in place of its bytes.
void PrintTo(const table_row& r, std::ostream* os) { *os << r.name; }

// Editor frames run at 44100 a second whatever the song's rate, so every row's frames are given in
// these.
constexpr std::int64_t sec = 44100;  // editor frames of a second

// Each row: a name, the song kind, the clipboard's range in the other song and the steps; a seed
// that fails prints the last three in this syntax.
const table_row rows[] = {
    {"a_mp3_cut_save_fade_save_keeps_the_first_saves_frames",
     {"mp3_long",
      sec,
      2 * sec,
      {{op::cut, 10 * sec, 11 * sec}, {op::save}, {op::fade_out, 40 * sec, 42 * sec}, {op::save}}}},
    {"a_mp3_cut_through_a_fade_keeps_the_levels_after_it",
     {"mp3_cbr128", sec, 2 * sec, {{op::fade_in, 4 * sec, 6 * sec}, {op::cut, 5 * sec, 8 * sec}, {op::save}}}},
    {"a_mp3_faded_sound_pasted_keeps_the_songs_levels",
     {"mp3_cbr128",
      sec,
      2 * sec,
      {{op::fade_out, 3 * sec, 5 * sec},
       {op::copy, 3 * sec + sec / 2, 4 * sec + sec / 2},
       {op::paste_at, 8 * sec},
       {op::save}}}},
    {"a_mp3_undo_across_a_save_brings_back_the_earlier_sound",
     {"mp3_cbr128",
      sec,
      2 * sec,
      {{op::cut, 3 * sec, 4 * sec}, {op::save}, {op::undo}, {op::save}, {op::fade_in, 6 * sec, 7 * sec}, {op::save}}}},
    {"a_mp3_neutral_effects_save_encodes_only_next_to_the_changes",
     {"mp3_cbr128",
      sec,
      2 * sec,
      {{op::fade_out, 6 * sec, 7 * sec},
       {op::effects},
       {op::save},
       {op::cut, 2 * sec, 3 * sec},
       {op::save},
       {op::effects},
       {op::save}}}},
    {"a_mp3_trim_in_the_lead_in_copies_the_kept_frames",
     {"mp3_lead_in", sec, 2 * sec, {{op::trim, 38371, 412182}, {op::save}}}},
    {"a_mp3_first_new_frame_joins_the_copied_ones",
     {"mp3_22k", sec, 2 * sec, {{op::fade_in, 413570, 472057}, {op::save}}}},
    {"a_mp3_kept_sound_between_close_changes_encoded_anew_is_told",
     {"mp3_cbr128",
      sec,
      2 * sec,
      {{op::cut, 2 * sec, 3 * sec}, {op::silence, 2 * sec + 20000, 3 * sec + 20000}, {op::save}}}},
    {"b_paste_at_the_cursor_keeps_every_sample_16_bit",
     {"wav16", sec, 2 * sec, {{op::copy, 3 * sec + 123, 4 * sec}, {op::paste_at, 6 * sec + 4567}, {op::save}}}},
    {"b_paste_over_the_mark_keeps_every_sample_16_bit",
     {"wav16",
      sec,
      2 * sec,
      {{op::copy, 3 * sec + 123, 4 * sec}, {op::paste_over, 6 * sec + 4567, 6 * sec + 11025}, {op::save}}}},
    {"b_paste_keeps_every_sample_24_bit_48k",
     {"wav24_48k", sec, 2 * sec, {{op::copy, 3 * sec + 123, 4 * sec}, {op::paste_at, 6 * sec + 4567}, {op::save}}}},
    {"b_paste_over_the_mark_keeps_every_sample_24_bit_48k",
     {"wav24_48k",
      sec,
      2 * sec,
      {{op::copy, 3 * sec + 123, 4 * sec}, {op::paste_over, 6 * sec + 4567, 6 * sec + 11025}, {op::save}}}},
    {"b_paste_from_another_song_keeps_every_sample",
     {"wav16", sec + 77, 2 * sec, {{op::paste_at, 5 * sec + 999}, {op::save}}}},
    {"b_paste_from_another_song_keeps_every_sample_24_bit_48k",
     {"wav24_48k", sec + 77, 2 * sec, {{op::paste_at, 5 * sec + 999}, {op::save}}}},
    {"c_neutral_effects_give_back_every_sample_24_bit_48k", {"wav24_48k", sec, 2 * sec, {{op::effects}, {op::save}}}},
    {"c_neutral_effects_leave_out_the_peak_chunk_float", {"float32", 22050, 26460, {{op::effects}, {op::save}}}},
    {"c_faded_other_sound_in_a_float_song_within_the_mixs_rounding",
     {"float32",
      22050,
      39690,
      {{op::paste_over, 196781, 261043},
       {op::effects},
       {op::cut, 188861, 247970},
       {op::paste_over, 57956, 144870},
       {op::fade_out, 38787, 134159},
       {op::save}}}},
    {"d_cut_and_fade_in_a_48k_wav_have_the_cuts_length",
     {"wav24_48k", sec, 2 * sec, {{op::cut, sec + 1234, 2 * sec + 777}, {op::fade_in, 4 * sec, 5 * sec}, {op::save}}}},
    {"d_silence_inserted_in_a_22k_wav_has_the_timelines_length",
     {"wav8_mono_22k", 22050, 48510, {{op::silence, 180783, 270058}, {op::paste_at, 67996}, {op::save}}}},
    {"d_other_sound_at_the_start_of_a_48k_wav",
     {"wav24_48k", 22050, 26460, {{op::paste_over, 6796, 123778}, {op::trim, 7696, 414858}, {op::save}}}},
    {"d_silence_inserted_at_the_start_of_a_22k_wav",
     {"wav8_mono_22k", 22050, 26460, {{op::trim, 97064, 525773}, {op::silence, 585, 4673}, {op::save}}}},
    {"e_bytes_after_the_riff_body_kept_unchanged", {"wav16_trailing", sec, 2 * sec, {{op::save}}}},
    {"e_bytes_after_the_riff_body_kept_after_a_fade",
     {"wav16_trailing", sec, 2 * sec, {{op::fade_out, 8 * sec, 9 * sec}, {op::save}}}},
    {"f_a_cut_moves_the_smpl_loop_like_the_cue_points", {"wav16", sec, 2 * sec, {{op::cut, sec, 2 * sec}, {op::save}}}},
    {"g_a_paste_from_inside_a_fade_takes_the_lines_points_not_its_gain",
     {"wav16",
      22050,
      35280,
      {{op::paste_at, 218055},
       {op::fade_in, 63948, 176054},
       {op::copy, 97785, 115805},
       {op::paste_at, 447968},
       {op::save}}}},
    {"g_a_trim_inside_a_fade_out_keeps_the_points_within_it_48k",
     {"wav24_48k", 22050, 35280, {{op::fade_out, 37288, 96634}, {op::trim, 77947, 503752}, {op::save}}}},
    {"g_a_cut_through_a_fade_keeps_the_levels_on_both_sides_48k",
     {"wav24_48k", sec, 2 * sec, {{op::fade_in, 4 * sec, 6 * sec}, {op::cut, 5 * sec, 8 * sec}, {op::save}}}},
    {"g_faded_sound_pasted_keeps_its_levels_and_the_songs",
     {"wav16",
      sec,
      2 * sec,
      {{op::fade_out, 3 * sec, 5 * sec},
       {op::copy, 3 * sec + sec / 2, 4 * sec + sec / 2},
       {op::paste_at, 8 * sec},
       {op::paste_over, sec, sec + sec / 3},
       {op::save}}}},
    {"g_a_paste_over_before_a_fade_keeps_the_level_before_it",
     {"wav16", 22050, 39690, {{op::fade_in, 282630, 414383}, {op::paste_over, 154852, 242823}, {op::save}}}},
    {"g_fades_next_to_fades_keep_their_guard_points_8_bit",
     {"wav8_mono_22k",
      22050,
      30870,
      {{op::silence, 68679, 144448}, {op::fade_in, 133663, 143941}, {op::fade_out, 133360, 164673}, {op::save}}}},
    {"h_paste_at_a_clicked_cursor_in_the_middle_16_bit",
     {"wav16_noise", sec, 2 * sec, {{op::copy, 4 * sec, 6 * sec, 0}, {op::paste_at, 12 * sec, 0, 0}, {op::save}}}},
    {"h_paste_at_a_clicked_cursor_on_a_second_16_bit",
     {"wav16_noise", sec, 2 * sec, {{op::copy, 4 * sec, 6 * sec}, {op::paste_at, 12 * sec}, {op::save}}}},
    {"h_paste_at_a_clicked_cursor_at_the_first_frame_16_bit",
     {"wav16_noise", sec, 2 * sec, {{op::copy, 4 * sec, 6 * sec}, {op::paste_at, 0}, {op::save}}}},
    {"h_paste_at_a_clicked_cursor_at_the_last_frame_16_bit",
     {"wav16_noise", sec, 2 * sec, {{op::copy, 4 * sec, 6 * sec}, {op::paste_at, 20 * sec - 1}, {op::save}}}},
    {"h_paste_at_a_clicked_cursor_at_the_end_appends_16_bit",
     {"wav16_noise", sec, 2 * sec, {{op::copy, 4 * sec, 6 * sec}, {op::paste_at, 20 * sec}, {op::save}}}},
    {"h_paste_at_a_clicked_cursor_in_the_middle_24_bit_48k",
     {"wav24_48k", sec, 2 * sec, {{op::copy, 2 * sec, 3 * sec, 0}, {op::paste_at, 6 * sec, 0, 0}, {op::save}}}},
    {"h_paste_at_a_clicked_cursor_at_the_first_frame_24_bit_48k",
     {"wav24_48k", sec, 2 * sec, {{op::copy, 2 * sec, 3 * sec}, {op::paste_at, 0}, {op::save}}}},
    {"h_paste_at_a_clicked_cursor_at_the_last_frame_24_bit_48k",
     {"wav24_48k", sec, 2 * sec, {{op::copy, 2 * sec, 3 * sec}, {op::paste_at, 12 * sec - 1}, {op::save}}}},
    {"h_paste_at_a_clicked_cursor_at_the_end_appends_24_bit_48k",
     {"wav24_48k", sec, 2 * sec, {{op::copy, 2 * sec, 3 * sec}, {op::paste_at, 12 * sec}, {op::save}}}},
    {"h_silence_inserted_inside_a_fade_keeps_the_levels_around_it",
     {"wav16", sec, 2 * sec, {{op::fade_in, 2 * sec, 6 * sec}, {op::silence, 4 * sec, 5 * sec}, {op::save}}}},
    {"h_silence_inserted_at_a_fades_start_keeps_the_levels_around_it",
     {"wav16", sec, 2 * sec, {{op::fade_out, 2 * sec, 6 * sec}, {op::silence, 2 * sec, 3 * sec}, {op::save}}}},
    {"i_mp3_effects_on_two_saves_keep_the_first_saves_frames",
     {"mp3_long",
      sec,
      2 * sec,
      {{op::effects}, {op::cut, 10 * sec, 11 * sec}, {op::save}, {op::fade_out, 40 * sec, 42 * sec}, {op::save}}}},
    {"i_mp3_effects_on_three_saves_keep_the_earlier_saves_frames",
     {"mp3_long",
      sec,
      2 * sec,
      {{op::effects},
       {op::cut, 10 * sec, 11 * sec},
       {op::save},
       {op::fade_out, 30 * sec, 32 * sec},
       {op::save},
       {op::fade_in, 38 * sec, 40 * sec},
       {op::save}}}},
    {"i_mp3_effects_on_three_saves_a_fade_before_the_earlier_changes",
     {"mp3_long",
      sec,
      2 * sec,
      {{op::effects},
       {op::cut, 10 * sec, 11 * sec},
       {op::save},
       {op::fade_out, 40 * sec, 42 * sec},
       {op::save},
       {op::fade_in, 20 * sec, 21 * sec},
       {op::save}}}},
    {"i_mp3_effects_on_a_saved_cut_encodes_anew_only_near_it",
     {"mp3_cbr128", 22050, 26460, {{op::cut, 317605, 329200}, {op::effects}, {op::save}}}},
    {"k_mp3_22k_an_undo_over_a_save_then_a_save_copies_the_kept_frames",
     {"mp3_22k",
      22050,
      30870,
      {{op::save},
       {op::undo},
       {op::paste_at, 6032, 0, 150},
       {op::silence, 421678, 476171, 150},
       {op::copy, 395361, 468258, 222},
       {op::fade_out, 207285, 212258, 150},
       {op::save},
       {op::undo},
       {op::save}}}},
    {"k_mp3_22k_an_undo_over_a_save_after_inserted_silence_copies_the_rest",
     {"mp3_22k",
      22050,
      30870,
      {{op::silence, 421678, 476171}, {op::fade_out, 207285, 212258}, {op::save}, {op::undo}, {op::save}}}},
    {"l_mp3_vbr_a_cut_and_a_paste_far_apart_copy_the_sound_between",
     {"mp3_vbr", 22050, 30870, {{op::cut, 97865, 217461}, {op::paste_at, 305780, 0, 179}, {op::save}}}},
    {"l_mp3_a_cut_and_a_fade_encode_anew_only_near_them",
     {"mp3_cbr128", 22050, 48510, {{op::cut, 22099, 65144, 250}, {op::fade_in, 172946, 293983, 389}, {op::save}}}},
    {"k_mp3_22k_an_undo_of_a_fade_by_inserted_silence_over_a_save_copies_the_rest",
     {"mp3_22k",
      22050,
      30870,
      {{op::silence, 421678, 476171}, {op::fade_out, 478000, 490000}, {op::save}, {op::undo}, {op::save}}}},
    {"l_mp3_48k_a_cut_after_short_blocks_encodes_anew_only_near_it",
     {"mp3_48k", 22050, 39690, {{op::save}, {op::cut, 396900, 406021}, {op::paste_at, 520079, 0}, {op::save}}}},
    {"j_mp3_22k_effects_paste_trim_undo_cut",
     {"mp3_22k",
      22050,
      44100,
      {{op::effects},
       {op::save},
       {op::paste_over, 192514, 255277},
       {op::save},
       {op::trim, 16042, 439494},
       {op::undo},
       {op::cut, 377416, 421514},
       {op::save}}}},
    {"j_mp3_22k_effects_fade_paste_trim_undo",
     {"mp3_22k",
      22050,
      39690,
      {{op::effects},
       {op::fade_in, 282630, 414383},
       {op::paste_over, 154852, 242823},
       {op::save},
       {op::trim, 59055, 288540},
       {op::undo},
       {op::save}}}},
    {"j_mp3_22k_saves_effects_cut_fade_silence_trim",
     {"mp3_22k",
      22050,
      30870,
      {{op::save},
       {op::effects},
       {op::save},
       {op::cut, 392147, 472098},
       {op::fade_out, 348351, 375664},
       {op::save},
       {op::silence, 361956, 410994},
       {op::save},
       {op::silence, 201992, 272913},
       {op::trim, 32054, 558480},
       {op::save}}}},
    {"j_mp3_22k_silence_effects_paste_at",
     {"mp3_22k",
      22050,
      39690,
      {{op::silence, 244626, 313446},
       {op::save},
       {op::effects},
       {op::save},
       {op::silence, 309376, 361957},
       {op::save},
       {op::paste_at, 19608},
       {op::silence, 104451, 222920},
       {op::paste_over, 438803, 501172},
       {op::save}}}},
    {"j_mp3_32k_cut_trim_silence_fade_paste_at",
     {"mp3_32k",
      22050,
      39690,
      {{op::save},
       {op::cut, 226033, 295397},
       {op::trim, 145873, 426245},
       {op::silence, 122997, 213153},
       {op::save},
       {op::fade_in, 182110, 269213},
       {op::silence, 210037, 279460},
       {op::paste_at, 139707},
       {op::save}}}},
    {"j_mp3_lead_in_cut_silence_fade_cut",
     {"mp3_lead_in",
      22050,
      48510,
      {{op::cut, 384053, 501155},
       {op::save},
       {op::silence, 233423, 341931},
       {op::save},
       {op::fade_in, 334821, 426351},
       {op::cut, 175806, 247964},
       {op::save}}}},
    {"j_mp3_lead_in_fade_paste_effects_fades_copy",
     {"mp3_lead_in",
      22050,
      39690,
      {{op::save},
       {op::fade_out, 342576, 447861},
       {op::paste_at, 51907},
       {op::effects},
       {op::fade_in, 80905, 207243},
       {op::fade_in, 213446, 281678},
       {op::copy, 217783, 314051},
       {op::save}}}},
    {"j_mp3_lead_in_silence_cut_effects_silence_fade",
     {"mp3_lead_in",
      22050,
      35280,
      {{op::silence, 289891, 338656},
       {op::save},
       {op::cut, 95009, 208107},
       {op::effects},
       {op::silence, 19247, 64784},
       {op::save},
       {op::silence, 361187, 394633},
       {op::fade_in, 464317, 523095},
       {op::save}}}},
    {"j_mp3_lead_in_paste_undo_copy_cut_fade",
     {"mp3_lead_in",
      22050,
      35280,
      {{op::paste_at, 357313},
       {op::undo},
       {op::copy, 396819, 422446},
       {op::cut, 16018, 29328},
       {op::fade_out, 476878, 494006},
       {op::save}}}},
    {"j_mp3_lead_in_paste_cuts_silence",
     {"mp3_lead_in",
      22050,
      52920,
      {{op::paste_over, 67884, 134216},
       {op::cut, 76872, 207784},
       {op::save},
       {op::cut, 17996, 59082},
       {op::cut, 84988, 156000},
       {op::save},
       {op::silence, 138978, 199332},
       {op::save}}}},
    {"j_mp3_lead_in_cut_in_the_silence_left_by_a_trim",
     {"mp3_lead_in",
      22050,
      26460,
      {{op::save},
       {op::silence, 83485, 203540},
       {op::save},
       {op::trim, 6101, 645685},
       {op::save},
       {op::cut, 25238, 75159},
       {op::save},
       {op::silence, 528337, 583193},
       {op::save},
       {op::cut, 74220, 110609},
       {op::fade_in, 431232, 495269},
       {op::save}}}},
    {"j_mp3_lead_in_cut_then_paste_of_the_songs_own_sound",
     {"mp3_lead_in",
      22050,
      39690,
      {{op::copy, 384971, 470101},
       {op::cut, 272583, 326547},
       {op::paste_at, 447288},
       {op::save},
       {op::copy, 240216, 315792},
       {op::save},
       {op::undo},
       {op::cut, 283008, 366881},
       {op::save}}}},
    {"j_mp3_22k_undo_of_a_saved_paste_copies_the_frames_it_moved",
     {"mp3_22k",
      22050,
      39690,
      {{op::save},
       {op::paste_over, 116366, 235299},
       {op::save},
       {op::copy, 141893, 219871},
       {op::paste_at, 99167},
       {op::save},
       {op::undo},
       {op::save}}}},
    {"j_mp3_lead_in_silence_into_the_lead_in_after_an_undo",
     {"mp3_lead_in",
      22050,
      44100,
      {{op::save},
       {op::effects},
       {op::copy, 5681, 131791},
       {op::silence, 399106, 527370},
       {op::silence, 395489, 453470},
       {op::save},
       {op::undo},
       {op::save},
       {op::silence, 30271, 41785},
       {op::save}}}},
    {"j_mp3_32k_cut_pasted_past_a_fade_tells_the_kept_sound_between",
     {"mp3_32k",
      22050,
      30870,
      {{op::copy, 288466, 309607},
       {op::cut, 261470, 311204},
       {op::paste_at, 301379},
       {op::fade_out, 209862, 262598},
       {op::save},
       {op::fade_out, 375765, 474672},
       {op::save}}}},
    // The sound of the row before, made the other way round: the shorter stretch cut and
    // pasted before the longer one, which the user did not touch and the save copies.
    {"j_mp3_32k_cut_pasted_before_longer_sound_copies_it",
     {"mp3_32k",
      22050,
      30870,
      {{op::copy, 288466, 309607},
       {op::cut, 311204, 351113},
       {op::paste_at, 261470},
       {op::fade_out, 209862, 262598},
       {op::save},
       {op::fade_out, 375765, 474672},
       {op::save}}}},
    {"j_mp3_cut_pasted_past_kept_sound_then_two_trims",
     {"mp3_cbr128",
      22050,
      35280,
      {{op::paste_over, 277593, 353200},
       {op::cut, 27601, 142096},
       {op::paste_at, 249424},
       {op::save},
       {op::trim, 4531, 368708},
       {op::save},
       {op::trim, 5520, 320534},
       {op::save}}}},
    {"j_mp3_32k_cut_pasted_past_sound_split_by_silence_keeps_that_sound",
     {"mp3_32k",
      22050,
      52920,
      {{op::cut, 228219, 302541}, {op::paste_at, 344317}, {op::silence, 287660, 327728}, {op::save}}}},
    {"j_mp3_22k_cut_pasted_before_silence_tells_the_kept_sound_it_encodes_anew",
     {"mp3_22k",
      22050,
      35280,
      {{op::silence, 203897, 322064}, {op::cut, 297094, 424849}, {op::paste_at, 107310}, {op::save}}}},
    // The sound of the row before, made with the shorter stretch cut and pasted past the
    // longer, untouched one.
    {"j_mp3_22k_cut_pasted_past_longer_sound_between_silences_copies_it",
     {"mp3_22k",
      22050,
      35280,
      {{op::silence, 306682, 399879},
       {op::cut, 107310, 203897},
       {op::paste_at, 210095},
       {op::silence, 107310, 132280},
       {op::save}}}},
    {"j_mp3_fade_out_at_the_whole_songs_zoom_copies_the_sound_before_it",
     {"mp3_cbr128", 22050, 30870, {{op::fade_out, 132156, 149212, 0}, {op::save}}}},
    {"j_mp3_effects_on_a_fade_in_copies_the_sound_after_it",
     {"mp3_cbr128",
      22050,
      26460,
      {{op::fade_in, 308700, 318922, 330}, {op::effects}, {op::copy, 109427, 201345}, {op::save}}}},
    {"j_mp3_vbr_fades_and_a_cut_encode_anew_only_near_them",
     {"mp3_vbr",
      22050,
      48510,
      {{op::fade_out, 140832, 177131, 250},
       {op::fade_out, 43907, 128209, 330},
       {op::cut, 12040, 100916, 330},
       {op::fade_in, 132300, 214531, 0},
       {op::save}}}},
    {"j_mp3_32k_a_cut_after_saved_silence_at_the_start_copies_the_sound_between",
     {"mp3_32k",
      22050,
      39690,
      {{op::save},
       {op::fade_out, 482721, 505592, 250},
       {op::fade_out, 502946, 529200, 330},
       {op::save},
       {op::silence, 0, 17248, 250},
       {op::save},
       {op::cut, 117497, 216171, 250},
       {op::save}}}},
    {"j_mp3_cbr128_fade_paste_copy_effects_silence",
     {"mp3_cbr128",
      22050,
      35280,
      {{op::fade_out, 90634, 121844},
       {op::save},
       {op::paste_over, 18773, 36925},
       {op::copy, 80832, 173931},
       {op::paste_at, 116986},
       {op::effects},
       {op::silence, 347309, 418333},
       {op::save}}}},
    // Seeds of wide runs that once failed.
    {"s_mp3_vbr_seed_60130",
     {"mp3_vbr",
      22050,
      26460,
      {{op::paste_at, 485100, 0, 149},
       {op::cut, 284070, 397751, 250},
       {op::paste_at, 270401, 0},
       {op::fade_in, 289485, 300793, 11},
       {op::save}}}},
    {"s_mp3_vbr_seed_60481",
     {"mp3_vbr",
      22050,
      30870,
      {{op::save},
       {op::trim, 0, 329634},
       {op::save},
       {op::copy, 0, 93912, 330},
       {op::save},
       {op::paste_over, 3301, 54595, 250},
       {op::save}}}},
    {"s_mp3_vbr_seed_70049",
     {"mp3_vbr",
      22050,
      26460,
      {{op::save},
       {op::copy, 0, 113311, 25},
       {op::silence, 441000, 448500, 361},
       {op::trim, 0, 524975, 307},
       {op::paste_at, 44100, 0, 250},
       {op::save},
       {op::copy, 440139, 504091, 0},
       {op::save}}}},
    {"s_mp3_32k_seed_70077",
     {"mp3_32k",
      22050,
      26460,
      {{op::cut, 87514, 211111, 150},
       {op::cut, 243383, 356046, 330},
       {op::fade_in, 114982, 178000, 172},
       {op::save},
       {op::cut, 41963, 104815, 39},
       {op::paste_over, 60096, 90337, 150},
       {op::save}}}},
    {"s_mp3_22k_seed_70169",
     {"mp3_22k",
      22050,
      30870,
      {{op::paste_at, 529200, 0},
       {op::cut, 463626, 474532, 368},
       {op::undo},
       {op::save},
       {op::paste_at, 485100, 0},
       {op::save},
       {op::fade_out, 69485, 151250, 150},
       {op::save}}}},
    {"s_mp3_vbr_seed_200218",
     {"mp3_vbr",
      22050,
      44100,
      {{op::fade_out, 264600, 274796, 330},
       {op::save},
       {op::silence, 155571, 234417, 319},
       {op::paste_at, 517928, 0, 330},
       {op::save}}}},
    {"s_mp3_vbr_seed_200751",
     {"mp3_vbr",
      22050,
      48510,
      {{op::fade_in, 166440, 209518},
       {op::copy, 43980, 114288},
       {op::save},
       {op::paste_at, 176400, 0, 250},
       {op::silence, 68477, 118934},
       {op::save}}}},
    {"s_mp3_vbr_seed_200153",
     {"mp3_vbr",
      22050,
      35280,
      {{op::copy, 399777, 529199, 230},
       {op::fade_out, 188544, 203049},
       {op::silence, 16127, 100773},
       {op::fade_in, 521428, 613845, 250},
       {op::paste_over, 419923, 468570, 150},
       {op::save}}}},
    {"s_mp3_32k_seed_260098",
     {"mp3_32k",
      22050,
      52920,
      {{op::cut, 462359, 529199, 344},
       {op::trim, 120204, 462361, 330},
       {op::paste_over, 190390, 287757},
       {op::copy, 111015, 209985},
       {op::trim, 5915, 290829},
       {op::save}}}},
    {"s_mp3_vbr_seed_70257",
     {"mp3_vbr",
      22050,
      48510,
      {{op::cut, 176400, 289133, 250},
       {op::silence, 0, 75246, 0},
       {op::paste_at, 312990, 0, 10},
       {op::fade_out, 534754, 569353, 250},
       {op::save}}}},
    {"s_mp3_22k_seed_70260",
     {"mp3_22k",
      22050,
      30870,
      {{op::silence, 441000, 514066, 330},
       {op::save},
       {op::paste_at, 601775, 0, 214},
       {op::effects},
       {op::effects},
       {op::fade_in, 3170, 126201, 0},
       {op::save}}}},
    {"s_mp3_48k_seed_70349",
     {"mp3_48k",
      22050,
      52920,
      {{op::save},
       {op::paste_over, 448517, 529199, 330},
       {op::save},
       {op::undo},
       {op::fade_in, 132300, 158496, 250},
       {op::effects},
       {op::save},
       {op::effects},
       {op::copy, 335682, 436440, 250},
       {op::save}}}},
    {"s_mp3_22k_seed_70455",
     {"mp3_22k",
      22050,
      26460,
      {{op::cut, 185274, 267718},
       {op::fade_in, 22781, 127440, 213},
       {op::paste_at, 39260, 0, 150},
       {op::cut, 136227, 194919, 129},
       {op::undo},
       {op::save}}}},
    {"s_mp3_48k_seed_80125",
     {"mp3_48k",
      22050,
      39690,
      {{op::fade_out, 204808, 289920, 0},
       {op::save},
       {op::cut, 33612, 137268, 330},
       {op::silence, 232659, 297373},
       {op::paste_at, 0, 0},
       {op::paste_over, 354336, 456612, 250},
       {op::undo},
       {op::save}}}},
    {"s_mp3_22k_seed_80309",
     {"mp3_22k", 22050, 48510, {{op::save}, {op::paste_at, 224279, 0}, {op::trim, 97004, 555658, 328}, {op::save}}}},
    {"s_mp3_22k_seed_20054",
     {"mp3_22k", 22050, 52920, {{op::paste_at, 529199, 0, 250}, {op::save}, {op::trim, 59315, 505373}, {op::save}}}},
    {"s_mp3_22k_seed_93088",
     {"mp3_22k",
      22050,
      35280,
      {{op::paste_at, 529199, 0},
       {op::save},
       {op::fade_out, 23, 23963, 156},
       {op::copy, 512915, 527047, 330},
       {op::save},
       {op::paste_at, 299791, 0},
       {op::save},
       {op::paste_over, 466725, 507798, 250},
       {op::paste_over, 0, 99471, 330},
       {op::save}}}},
    {"s_mp3_32k_seed_91033",
     {"mp3_32k",
      22050,
      48510,
      {{op::cut, 359940, 406041, 308},
       {op::paste_at, 483099, 0, 0},
       {op::paste_at, 387253, 0},
       {op::silence, 393569, 456488},
       {op::fade_in, 85727, 202604, 304},
       {op::save}}}},
    {"s_mp3_48k_seed_302061",
     {"mp3_48k",
      22050,
      44100,
      {{op::copy, 0, 73408, 347},
       {op::effects},
       {op::paste_at, 0, 0, 150},
       {op::silence, 101156, 168079, 0},
       {op::save}}}},
    // The song's own start pasted at the start: the paste is the change, the song's start after
    // it is copied.
    {"m_mp3_22k_the_songs_start_pasted_at_the_start_copies_the_start_after_it",
     {"mp3_22k", 22050, 44100, {{op::copy, 0, 73408, 347}, {op::paste_at, 0, 0, 150}, {op::save}}}},
    {"m_mp3_vbr_the_songs_start_pasted_at_the_start_copies_the_start_after_it",
     {"mp3_vbr", 22050, 44100, {{op::copy, 0, 40000, 347}, {op::paste_at, 0, 0, 150}, {op::save}}}},
    {"m_mp3_32k_the_songs_start_pasted_at_the_start_then_a_fade_copies_the_start_after_it",
     {"mp3_32k",
      22050,
      44100,
      {{op::copy, 0, 40000, 347}, {op::paste_at, 0, 0, 150}, {op::fade_in, 200000, 260000}, {op::save}}}},
    // A drag too short for a pixel at the whole song's zoom.
    {"s_mp3_long_seed_501095", {"mp3_long", 22050, 26460, {{op::fade_out, 2025907, 2028600, 0}, {op::save}}}},
    {"s_wav16_seed_701636",
     {"wav16",
      22050,
      48510,
      {{op::fade_in, 408219, 529199, 150},
       {op::copy, 317553, 410295, 250},
       {op::cut, 405719, 516120, 0},
       {op::paste_at, 419069, 0, 196},
       {op::trim, 166438, 529199},
       {op::save},
       {op::trim, 79404, 362759},
       {op::save}}}},
    // A clip with pieces off the song's grid pasted again and again: the saved song's sound
    // after it keeps its time, not a sample later for each paste.
    {"wav8_mono_22k_clip_off_grid_pasted_thrice",
     {"wav8_mono_22k",
      22050,
      35280,
      {{op::paste_at, 44100},
       {op::copy, 0, 64473},
       {op::paste_at, 100000},
       {op::paste_at, 200000},
       {op::paste_at, 300000},
       {op::save}}}},
    {"s_wav8_mono_22k_seed_901553",
     {"wav8_mono_22k",
      22050,
      35280,
      {{op::save},
       {op::paste_at, 44100, 0},
       {op::copy, 0, 64473},
       {op::paste_at, 542428, 0, 0},
       {op::fade_out, 96799, 131090},
       {op::paste_at, 15726, 0, 330},
       {op::paste_at, 234767, 0, 250},
       {op::save}}}},
    // Edits just after the short blocks of a 48 kHz song's start, which a fresh encoder a few
    // frames before does not make: the frames before them are copied all the same.
    {"s_mp3_48k_seed_801430",
     {"mp3_48k", 22050, 26460, {{op::save}, {op::silence, 8207, 81095, 150}, {op::save}}}},
    {"a_mp3_48k_silence_after_the_starts_short_blocks",
     {"mp3_48k", 22050, 26460, {{op::save}, {op::silence, 7727, 12137, 150}, {op::save}}}},
    {"a_mp3_48k_cut_after_the_starts_short_blocks",
     {"mp3_48k", 22050, 26460, {{op::save}, {op::cut, 7727, 12137}, {op::save}}}},
    {"s_wav16_trailing_seed_801695",
     {"wav16_trailing",
      22050,
      52920,
      {{op::save},
       {op::fade_out, 227835, 324419, 250},
       {op::save},
       {op::silence, 307243, 428288, 330},
       {op::fade_in, 249724, 379370},
       {op::trim, 10195, 643620, 250},
       {op::save},
       {op::undo},
       {op::save},
       {op::fade_in, 640933, 650244, 330},
       {op::save}}}},
    // A fade in up to silence inserted inside a fade out: the silence holds the level there.
    {"s_wav16_fade_in_to_silence_in_fade",
     {"wav16",
      22050,
      52920,
      {{op::fade_out, 227835, 324419, 250},
       {op::silence, 307243, 428288, 330},
       {op::fade_in, 249724, 379370},
       {op::save}}}},
    // A fade ending where the copied frames after it borrow more than the new ones leave.
    {"s_mp3_48k_seed_1100001", {"mp3_48k", 22050, 26460, {{op::fade_out, 272301, 296876, 90}, {op::trim, 40364, 482873, 330}, {op::save}}}},
    {"s_mp3_48k_seed_1100001_full",
     {"mp3_48k",
      22050,
      26460,
      {{op::fade_out, 272301, 296876, 90},
       {op::paste_at, 529200, 0, 93},
       {op::effects},
       {op::trim, 40364, 482873, 330},
       {op::save},
       {op::fade_in, 481, 129174},
       {op::save},
       {op::cut, 397536, 442508},
       {op::save}}}},
    // The song's first sample moved by a paste at another rate, a sample before its time.
    {"s_wav8_mono_22k_seed_100636",
     {"wav8_mono_22k",
      22050,
      44100,
      {{op::save},
       {op::fade_out, 308700, 362142, 250},
       {op::save},
       {op::copy, 122813, 190863, 151},
       {op::save},
       {op::paste_at, 0, 0, 250},
       {op::save},
       {op::cut, 114613, 180283, 0},
       {op::save}}}},
    {"s_wav24_48k_seed_101089",
     {"wav24_48k",
      22050,
      35280,
      {{op::cut, 0, 24121, 128},
       {op::fade_in, 216661, 288600, 150},
       {op::effects},
       {op::paste_over, 196073, 237763, 150},
       {op::save}}}},
    {"s_mp3_22k_seed_501093",
     {"mp3_22k",
      22050,
      48510,
      {{op::copy, 505267, 529200, 330},
       {op::silence, 448809, 529199, 250},
       {op::save},
       {op::paste_at, 529200, 0, 325},
       {op::fade_in, 342505, 448739},
       {op::paste_at, 176400, 0, 283},
       {op::cut, 370981, 414285},
       {op::save}}}},
    {"s_wav16_seed_502229",
     {"wav16",
      22050,
      26460,
      {{op::paste_at, 261173, 0, 330},
       {op::copy, 159862, 258366, 264},
       {op::fade_in, 412985, 533609, 185},
       {op::trim, 58864, 453181, 253},
       {op::paste_at, 394316, 0, 250},
       {op::save},
       {op::paste_at, 492818, 0},
       {op::save}}}},
    // A block pasted into a fade (at 450000..548503) ends at its own level and the song goes on
    // at the fade's: an edit right at its end leaves the block's level as it was.
    {"m_wav16_a_paste_at_a_pasted_blocks_end_keeps_its_level",
     {"wav16",
      22050,
      26460,
      {{op::copy, 159862, 258366},
       {op::fade_in, 412985, 533609},
       {op::paste_at, 450000},
       {op::paste_at, 548503},
       {op::save}}}},
    {"m_wav16_a_cut_from_a_pasted_blocks_end_keeps_its_level",
     {"wav16",
      22050,
      26460,
      {{op::copy, 159862, 258366},
       {op::fade_in, 412985, 533609},
       {op::paste_at, 450000},
       {op::cut, 548503, 553503},
       {op::save}}}},
    {"m_wav16_a_paste_over_from_a_pasted_blocks_end_keeps_its_level",
     {"wav16",
      22050,
      26460,
      {{op::copy, 159862, 258366},
       {op::fade_in, 412985, 533609},
       {op::paste_at, 450000},
       {op::paste_over, 548503, 553503},
       {op::save}}}},
    {"m_wav16_silence_at_a_pasted_blocks_end_keeps_its_level",
     {"wav16",
      22050,
      26460,
      {{op::copy, 159862, 258366},
       {op::fade_in, 412985, 533609},
       {op::paste_at, 450000},
       {op::silence, 548503, 553503},
       {op::save}}}},
    {"m_wav16_a_trim_to_a_pasted_blocks_end_keeps_its_level",
     {"wav16",
      22050,
      26460,
      {{op::copy, 159862, 258366},
       {op::fade_in, 412985, 533609},
       {op::paste_at, 450000},
       {op::trim, 100000, 548504},
       {op::save}}}},
};

// The fixture with the table's rows as parameters.
class RoundTripTable : public RoundTrip, public ::testing::WithParamInterface<table_row> {};

TEST_P(RoundTripTable, SavesWhatTheModelSays) {
    // A copy, since run_case takes a case it may append to.
    table_row row = GetParam();
    // Failures are recorded on the test; nothing is returned.
    run_case(row.c);
}

// Each row's test is named after the row's name.
INSTANTIATE_TEST_SUITE_P(Cases, RoundTripTable, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<table_row>& info) { return std::string(info.param.name); });

// ---- the seeds -------------------------------------------------------------------------------

// Each seed on one of the songs, from a fresh editor: the suite's one on each song, or those
// asked for; a failing one prints its case as a row for the table.
TEST_F(RoundTrip, Seeds) {
    // Without ORVIX_ROUND_TRIP_SEEDS the first seed is 1 whatever ORVIX_ROUND_TRIP_FIRST_SEED
    // says.
    const char* more = std::getenv("ORVIX_ROUND_TRIP_SEEDS");
    const char* from = std::getenv("ORVIX_ROUND_TRIP_FIRST_SEED");
    const unsigned first = more && from ? static_cast<unsigned>(std::atoi(from)) : 1;
    // By default one seed per song kind: seeds 1 to 13 land on songs 1 to 12, then seed 13 on song
    // 0.
    const unsigned count = more ? static_cast<unsigned>(std::atoi(more)) : std::size(songs);
    for (unsigned seed = first; seed < first + count; ++seed) {
        // Each failure names the seed it came from.
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Failures so far, so this seed's own can be told apart.
        const int before = parts_so_far();
        // The clipboard runs from 0.5 s for one to seven tenths of a second, e.g. seed 3 gives
        // 22050 .. 22050 + 4 * 4410 = 39690.
        round_trip_case c{
            songs[seed % std::size(songs)].name, sec / 2, sec / 2 + static_cast<std::int64_t>(seed % 7 + 1) * 4410, {}};
        // The picker appends its steps to c, which as_row then prints.
        run_case(c, random_steps(seed));
        // Printed only when this seed added failures or skips.
        if (parts_so_far() != before) std::cout << "seed " << seed << " as a case: " << as_row(c) << std::endl;
    }
}

// ---- the driver ----------------------------------------------------------------------------

// The run's end ends the engine's thread only after the last editor's jobs (its Effects switch
// turned off as it goes): left running, the engine would handle them while the program's end
// destroys what they use.
TEST(RoundTripDriver, EndsTheEngineAfterTheLastEditorsJobs) {
    {
        // An editor whose Effects press leaves engine jobs to run when it is destroyed at the
        // block's end.
        editor_driver editor;
        editor.press("B_EditEffects");
    }
    // Then the engine's thread is ended; its instance lock being gone shows the thread has
    // stopped.
    editor_driver::end_engine();
    EXPECT_FALSE(platform::instance_lock::present(technik_lock_name)) << "the engine's thread runs on";
}

}  // namespace
}  // namespace orvix::test
