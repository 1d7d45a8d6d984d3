// The wave editor's round trip, checked against a model: a song is loaded and edited as a user
// does (cut, copy, paste at the cursor or over the mark, a paste from another song, silence
// inserted, fades, trim, undo, the Effects switch with neutral settings), saved after some of
// the steps and never reloaded between saves (an MP3 song rests on its saved version as the
// editor's script makes it, Undo kept). After each save the file is held against the model
// (round_trip_model.h): a WAV sample for sample, with its chunks, markers and the bytes around
// its RIFF body; an MP3 as round_trip_mp3.h says.
//
// A fixed set of seeds and a table of cases run in the suite. More seeds:
//   ORVIX_ROUND_TRIP_SEEDS=1000 [ORVIX_ROUND_TRIP_FIRST_SEED=1] build/tests/waveedit/waveedit_round_trip_test
// A failing seed prints its steps as a row for the table of cases. ORVIX_ROUND_TRIP_ALL=1 runs
// the rows and seeds of known faults too.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "companion/zun_kom.h"
#include "engine/technik/engine_loop.h"
#include "engine/technik/job_reader.h"
#include "engine/technik/long_jobs.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"
#include "tests/waveedit/edit_fixture.h"
#include "tests/waveedit/round_trip_model.h"
#include "tests/engine/finished_job.h"
#include "tests/waveedit/song_files.h"
#include "tests/waveedit/round_trip_mp3.h"
#include "waveedit/editor_engine_link.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;

// ---- the songs -------------------------------------------------------------------------------

struct song_kind {
    const char* name;
    bool mp3;
    int rate, channels;
    int format;        // libsndfile's, of a WAV song or of an MP3's other song
    const char* lame;  // an MP3's encoding
    int seconds = 12;
    bool markers = false;   // bext, iXML, cue points with labels, a smpl loop
    bool trailing = false;  // bytes after the RIFF body
    bool lead_in = false;   // two seconds of silence first
};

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
    // The table's rows only.
    {"mp3_long", true, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "-b 128", 46},
    {"wav16_trailing", false, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr, 12, true, true},
};
constexpr int random_songs = 10;  // the first ones

const song_kind& kind_named(const std::string& name) {
    for (const auto& k : songs)
        if (name == k.name) return k;
    throw std::runtime_error("no song " + name);
}

// The chunks of a RIFF body in order, id and body; `end` gets where the RIFF body ends.
std::vector<std::pair<std::string, std::string>> riff_chunks(const std::string& bytes, std::size_t* end = nullptr) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::size_t riff_end = std::min<std::size_t>(bytes.size(), 8 + std::size_t{le32_at(bytes, 4)});
    for (std::size_t at = 12; at + 8 <= riff_end;) {
        const std::uint32_t size = le32_at(bytes, at + 4);
        out.emplace_back(bytes.substr(at, 4), bytes.substr(at + 8, size));
        at += 8 + size + (size & 1);
    }
    if (end) *end = riff_end;
    return out;
}

sound read_sound(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    sound s{std::vector<double>(static_cast<std::size_t>(info.frames * info.channels)), info.samplerate, info.channels};
    sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    s.values.resize(static_cast<std::size_t>(sf_readf_double(file, s.values.data(), info.frames) * info.channels));
    sf_close(file);
    return s;
}

// Tones (a different one for the other song) with a little noise below 16 bits.
void write_tones(const std::string& path, const song_kind& k, int seconds, double pitch, bool lead_in) {
    SF_INFO info{};
    info.samplerate = k.rate;
    info.channels = k.channels;
    info.format = k.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_set_string(file, SF_STR_TITLE, "Round trip");
    std::vector<double> values;
    std::uint32_t noise = 12345;
    const std::int64_t silent = lead_in ? 2 * k.rate : 0;
    for (std::int64_t i = 0; i < std::int64_t{seconds} * k.rate; ++i) {
        for (int ch = 0; ch < k.channels; ++ch) {
            noise = noise * 1664525u + 1013904223u;
            const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 1e-4;
            const double t = static_cast<double>(i) / k.rate;
            const double tone = 0.3 * std::sin(2 * M_PI * pitch * (1 + ch * 0.25) * t) +
                                0.2 * std::sin(2 * M_PI * 1.5 * pitch * t) * std::sin(2 * M_PI * 0.5 * t);
            values.push_back(i < silent ? 0.0 : tone + hiss);
        }
    }
    sf_writef_double(file, values.data(), static_cast<sf_count_t>(values.size()) / k.channels);
    sf_close(file);
}

// Frames of the song's markers: cue points (IDs 1...), the smpl loop's start and end.
const std::vector<std::uint32_t> cue_seconds_tenths = {5, 20, 35, 50, 65, 80, 95, 110};
constexpr std::uint32_t loop_start_tenths = 40, loop_end_tenths = 70;

// A recorder's description and iXML before the samples; cue points, their labels and a smpl
// loop after them.
void add_markers(const std::string& path, int rate) {
    std::string bext(602, '\0');
    bext.replace(0, 23, "Field recording, take 3");
    std::string cue = le32(static_cast<std::uint32_t>(cue_seconds_tenths.size()));
    std::string labels = "adtl";
    for (std::uint32_t i = 0; i < cue_seconds_tenths.size(); ++i) {
        const std::uint32_t frame = cue_seconds_tenths[i] * static_cast<std::uint32_t>(rate) / 10;
        cue += le32(i + 1) + le32(frame) + "data" + le32(0) + le32(0) + le32(frame);
        if (i % 2 == 0) labels += chunk("labl", le32(i + 1) + "mark " + std::to_string(i + 1) + '\0');
    }
    labels += chunk("note", le32(2) + "a note" + '\0');
    std::string smpl = le32(0) + le32(0) + le32(1000000000u / static_cast<std::uint32_t>(rate)) + le32(60) + le32(0) +
                       le32(0) + le32(0) + le32(1) + le32(0);
    smpl += le32(100) + le32(0) + le32(loop_start_tenths * static_cast<std::uint32_t>(rate) / 10) +
            le32(loop_end_tenths * static_cast<std::uint32_t>(rate) / 10 - 1) + le32(0) + le32(0);
    std::string before, data;
    for (const auto& [id, body] : riff_chunks(read_file(path))) {
        if (id == "data")
            data = chunk(id, body);
        else if (id == "fmt ")
            before = chunk(id, body) + chunk("bext", bext) +
                     chunk("iXML", "<?xml version=\"1.0\"?><BWFXML><PROJECT>orvix</PROJECT></BWFXML>") + before;
        else
            before += chunk(id, body);
    }
    const std::string body = "WAVE" + before + data + chunk("cue ", cue) + chunk("LIST", labels) + chunk("smpl", smpl);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// What lies after the RIFF body of the trailing song: an ID3v1 tag.
std::string id3v1() {
    std::string tag = "TAG" + std::string("Round trip") + std::string(20, '\0');
    tag.resize(128, '\0');
    return tag;
}

// The songs of a kind, made once for the whole run: the song, and another one to copy from.
struct made_song {
    std::string song, other;
};

const made_song& made(const song_kind& k) {
    static temp_folder folder;
    static std::map<std::string, made_song> done;
    if (auto it = done.find(k.name); it != done.end()) return it->second;
    const fs::path dir = folder.path() / k.name;
    fs::create_directories(dir);
    made_song m{(dir / (k.mp3 ? "song.mp3" : "song.wav")).string(), (dir / "other.wav").string()};
    write_tones(m.other, k, 3, 660, false);
    if (!k.mp3) {
        write_tones(m.song, k, k.seconds, 440, k.lead_in);
        if (k.markers) add_markers(m.song, k.rate);
        if (k.trailing) std::ofstream(m.song, std::ios::binary | std::ios::app) << id3v1();
    } else {
        const std::string source = (dir / "source.wav").string(), cover = (dir / "cover.png").string();
        write_tones(source, k, k.seconds, 440, k.lead_in);
        run("ffmpeg -v error -y -f lavfi -i color=c=red:s=8x8 -frames:v 1 " + orvix::test::quoted(cover));
        run("lame --quiet " + std::string(k.lame) + " --add-id3v2 --tt 'Round trip' --ta Orvix --tl Tests --ti " +
            orvix::test::quoted(cover) + " --tv TLEN=" + std::to_string(k.seconds * 1000) + " " +
            orvix::test::quoted(source) + " " + orvix::test::quoted(m.song));
    }
    return done.emplace(k.name, m).first->second;
}

// ---- the steps -----------------------------------------------------------------------------

enum class op { cut, copy, paste_at, paste_over, silence, fade_in, fade_out, trim, undo, effects, save };
const char* const op_names[] = {"cut",      "copy", "paste_at", "paste_over", "silence", "fade_in",
                                "fade_out", "trim", "undo",     "effects",    "save"};

// Marks and the cursor in editor frames.
struct step {
    op what;
    std::int64_t a = 0, b = 0;
};

struct round_trip_case {
    std::string song;
    std::int64_t clip_a = 0, clip_b = 0;  // copied from the other song before the song is loaded
    std::vector<step> steps;
};

std::string as_row(const round_trip_case& c) {
    std::ostringstream out;
    out << "{\"" << c.song << "\", " << c.clip_a << ", " << c.clip_b << ", {";
    for (std::size_t i = 0; i < c.steps.size(); ++i)
        out << (i ? ", " : "") << "{op::" << op_names[static_cast<int>(c.steps[i].what)] << ", " << c.steps[i].a << ", "
            << c.steps[i].b << "}";
    return out.str() + "}}";
}

// ---- running the engine's jobs -----------------------------------------------------------

// The job's message: "0", a failure, or a notice ("anew:" for a box that tells what was
// encoded anew).
std::string run_job(const std::string& verb, const std::vector<std::string>& parameters) {
    return finished_job(verb, parameters);
}

// The engine applies its effects, all at their neutral settings, to the work file the save
// asked it to; false when no such job was sent or the engine did not finish.
bool run_neutral_effects() {
    std::vector<char> text(65536);
    if (!KomGetString(text.data(), static_cast<int>(text.size()), 0)) return false;
    const std::string job = text.data(), verb = "\rfx_to_wav\r";
    const auto at = job.find(verb);
    if (at == std::string::npos) return false;
    const std::string work = job.substr(at + verb.size(), job.find('\r', at + verb.size()) - at - verb.size());
    technik::engine engine;
    engine.handle({2, "fx_to_wav", {work, "dummy"}});
    for (int waited = 0; waited < 20000; waited += 5) {
        std::istringstream fields(engine.status_text());
        std::string field;
        for (int i = 0; i < 3; ++i) std::getline(fields, field, '\r');
        if (field == "stop") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// ---- the checkers -----------------------------------------------------------------------

// One step of the song's own width (for float samples, a float's at full scale).
double song_step(const song_kind& k) {
    switch (k.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
        return 1.0 / 128;
    case SF_FORMAT_PCM_16:
        return 1.0 / 32768;
    default:
        return 1.0 / 8388608;
    }
}

// A sample of the editor's own form comes through the mix unchanged.
bool editor_form(const song_kind& k) {
    return k.rate == 44100 && k.channels == 2 && (k.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
}

// How far a changed sample of piece `p` may lie from the model, and how many samples at the
// piece's ends are not compared.
struct leeway {
    double tolerance = 0.0;
    std::int64_t edges = 0;
};
leeway leeway_of(const song_kind& k, const sound_piece& p, const song_model& m) {
    // The song's own sound times a gain is worked from its own samples, rounded once.
    if (p.source == m.base()) return {song_step(k), 0};
    // Other sound comes from the editor's 16-bit mix: the other song rounded to 16 bits on
    // loading, the mixer's gain cut toward zero; then rounded to the song's width.
    leeway l{std::max(song_step(k), 1.5 / 32768), 0};
    if (k.rate == 44100) return l;
    // At another rate it is resampled on loading and on saving; where it jumps, the
    // resampler's filter rings.
    l.tolerance += 3e-4;
    l.edges = 32;
    return l;
}

void check_samples(const sound& now, const song_model& m, const song_kind& k) {
    ASSERT_EQ(now.rate, m.rate());
    ASSERT_EQ(now.channels, m.channels());
    EXPECT_EQ(now.frames(), m.length()) << "the length the edits imply";
    std::int64_t wrong = 0, first = -1;
    std::string first_what;
    for (std::int64_t f = 0; f < std::min(now.frames(), m.length()); ++f) {
        const auto [p, i] = m.piece_at(f);
        const bool exact = p->unity() && (p->source == m.base() || editor_form(k));
        const leeway l = leeway_of(k, *p, m);
        if (!exact && std::min(i, p->length - 1 - i) < l.edges) continue;
        for (int ch = 0; ch < now.channels; ++ch) {
            const double want = m.value(f, ch), got = now.at(f, ch);
            if (exact ? got == want : std::abs(got - want) <= l.tolerance) continue;
            if (first < 0) {
                first = f;
                std::ostringstream what;
                what << "frame " << f << " channel " << ch << ": " << got << ", the model " << want
                     << (exact ? " (the song's own sample" : " (changed") << ", source "
                     << (!p->source              ? "silence"
                         : p->source == m.base() ? "the song"
                                                 : "other")
                     << " sample " << p->first + i << ")";
                first_what = what.str();
            }
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "samples off the model; the first at " << first_what;
}

struct cue {
    std::uint32_t id, frame;
    bool operator==(const cue&) const = default;
};
std::ostream& operator<<(std::ostream& os, const cue& c) { return os << "{" << c.id << "," << c.frame << "}"; }

std::vector<cue> cues_of(const std::string& body) {
    std::vector<cue> out;
    for (std::uint32_t i = 0; i < le32_at(body, 0); ++i)
        out.push_back({le32_at(body, 4 + 24 * i), le32_at(body, 24 + 24 * i)});
    return out;
}
std::vector<std::pair<std::string, std::uint32_t>> labels_of(const std::string& list_body) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (std::size_t at = 4; at + 12 <= list_body.size();) {
        const std::uint32_t size = le32_at(list_body, at + 4);
        out.emplace_back(list_body.substr(at, 4), le32_at(list_body, at + 8));
        at += 8 + size + (size & 1);
    }
    return out;
}
// A smpl chunk's loops: start and end (its last sample).
std::vector<std::pair<std::uint32_t, std::uint32_t>> loops_of(const std::string& body) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t i = 0; i < le32_at(body, 28) && 36 + 24 * (i + 1) <= body.size(); ++i)
        out.emplace_back(le32_at(body, 36 + 24 * i + 8), le32_at(body, 36 + 24 * i + 12));
    return out;
}

// The chunks in their order, each as it was but those that change with the sound; the cue
// points and the loop where the model moved their sound, gone with it; the bytes after the
// RIFF body as they were. `effected`: the save took every sample through the effects.
void check_chunks(const std::string& saved, const std::string& original, const song_model& m, bool effected) {
    const std::string now_bytes = read_file(saved), was_bytes = read_file(original);
    std::size_t now_end = 0, was_end = 0;
    const auto now = riff_chunks(now_bytes, &now_end);
    auto was = riff_chunks(was_bytes, &was_end);
    EXPECT_EQ(now_bytes.substr(now_end), was_bytes.substr(was_end)) << "the bytes after the RIFF body";
    // A PEAK chunk stays only while the samples are copied as they were.
    const bool unchanged = !effected && m.parts().size() == 1 && m.parts()[0].source == m.loaded() &&
                           m.parts()[0].unity() && m.parts()[0].length == m.loaded()->frames();
    std::vector<std::string> now_ids, was_ids;
    for (const auto& c : now) now_ids.push_back(c.first);
    for (const auto& c : was)
        if (c.first != "PEAK" || unchanged) was_ids.push_back(c.first);
    ASSERT_EQ(now_ids, was_ids) << "the chunks in their order";
    std::set<std::uint32_t> dropped;
    std::size_t i = 0;
    for (const auto& [id, body] : was) {
        if (id == "PEAK" && !unchanged) continue;
        const std::string& got = now[i++].second;
        if (id == "data") continue;
        if (id == "fact") {
            EXPECT_EQ(le32_at(got, 0), static_cast<std::uint32_t>(m.length())) << "fact";
        } else if (id == "cue ") {
            std::vector<cue> want;
            for (const cue& c : cues_of(body)) {
                const auto to = m.moved(c.frame);
                if (to)
                    want.push_back({c.id, static_cast<std::uint32_t>(*to)});
                else
                    dropped.insert(c.id);
            }
            EXPECT_EQ(cues_of(got), want) << "cue points";
        } else if (id == "LIST" && body.rfind("adtl", 0) == 0) {
            auto want = labels_of(body);
            std::erase_if(want, [&](const auto& l) { return dropped.contains(l.second); });
            EXPECT_EQ(labels_of(got), want) << "labels";
        } else if (id == "smpl") {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> want;
            for (const auto& [start, end] : loops_of(body)) {
                const auto s = m.moved(start), e = m.moved(end);
                if (s && e && *s <= *e) want.emplace_back(*s, *e);
            }
            EXPECT_EQ(loops_of(got), want) << "smpl loops";
        } else {
            EXPECT_EQ(got, body) << id << " changed";
        }
    }
}

// ---- the round trip ------------------------------------------------------------------------

// Failures (and skips) the running test has recorded so far.
int parts_so_far() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }
// Fatal failures the running test has recorded so far.
int fatal_parts() {
    const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).fatally_failed();
    return n;
}

class RoundTrip : public edit_fixture {
protected:
    ~RoundTrip() override {
        editor_link().effects = false;
        KomClose();
    }

    // The editor as a new test finds it (what the fixture sets up), for the next seed.
    static void fresh_editor() {
        auto& ed = wave_editor();
        editor_link().effects = false;
        wave_setup_songs();
        wave_reset_song(0);
        ed.mark = {};
        ed.cursor = {};
        ed.loaded = false;
        ed.work_base_frame = 0;
        wave_mixer() = {};
        wave_undo_reset();
    }

    // Loads a file as the WaveEdit control's LoadFile does.
    static bool load(const std::string& path) {
        wave_undo_reset();
        return wave_load_file(path);
    }

    static void mark(std::int64_t a, std::int64_t b) {
        wave_unmark_all();
        mark_frames(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    }

    // What the script does after "Encoded": the saved version decoded into the work file and
    // named to SongSaved, which rests the song on it (its undo step kept). The effects here
    // are neutral and change no sample: the song always rests. Whether it did.
    bool rest_on_saved_mp3() {
        fs::remove(work_);
        run_job("decode", {"file000", song_, "file001", work_});
        const bool rested = wave_rest_on_file(work_);
        EXPECT_TRUE(rested) << "the song rests on its saved version, the effects on or off";
        if (!rested) wave_mark_saved();
        return rested;
    }

    // The editor's song written as the user's Save writes it; with the effects on, the engine
    // shapes it in between.
    void save_to(const std::string& path) {
        ASSERT_EQ(wave_save(path, true), 0);
        if (editor_link().effects) {
            ASSERT_TRUE(run_neutral_effects());
            ASSERT_EQ(wave_finish_save(), 0);
        }
    }

    void save(song_model& m, int& changes) {
        if (!kind_->mp3) {
            save_to(song_);
            check_samples(read_sound(song_), m, *kind_);
            check_chunks(song_, original_, m, editor_link().effects);
            return;
        }
        fs::remove(work_);
        save_to(work_);
        fs::copy_file(song_, previous_, fs::copy_options::overwrite_existing);
        const std::string told =
            run_job("encode", {"speed", "128", "previous", previous_, "file000", work_, "file001", song_});
        const mp3_saved done = check_mp3(song_, previous_, m, changes, told);
        if (!rest_on_saved_mp3()) {
            // The song goes on as edited: the next save finds changed what this one encoded
            // anew, and what was changed before it.
            for (const auto& [from, to] : done.anew) m.saved_otherwise(from, to);
            m.mark_saved();
            return;
        }
        m.rest_on(std::make_shared<const sound>(read_sound(work_)), true, done.copied);
        changes = 0;
    }

    // Runs the case's steps, or (when `pick` is given) as many steps as it picks, adding them
    // to the case.
    void run_case(round_trip_case& c, const std::function<std::optional<step>(song_model&)>& pick = {}) {
        kind_ = &kind_named(c.song);
        const made_song& files = made(*kind_);
        const fs::path here = folder_.path() / std::to_string(++runs_);
        fs::create_directories(here);
        song_ = (here / fs::path(files.song).filename()).string();
        original_ = files.song;
        work_ = (here / "decode.wav").string();
        previous_ = (here / "previous.mp3").string();
        fs::copy_file(files.song, song_);
        // Copied from another song, then the song loaded: the clipboard keeps that sound.
        ASSERT_TRUE(load(files.other));
        mark(c.clip_a, c.clip_b);
        wave_copy();
        sound_ref other = std::make_shared<const sound>(read_sound(files.other));
        if (kind_->mp3) run_job("decode", {"file000", song_, "file001", work_});
        ASSERT_TRUE(load(kind_->mp3 ? work_ : song_));
        song_model m(std::make_shared<const sound>(read_sound(kind_->mp3 ? work_ : song_)));
        m.copy_from(other, c.clip_a, c.clip_b);
        int changes = 0;
        const int fatal_before = fatal_parts();
        for (std::size_t i = 0;; ++i) {
            std::optional<step> s;
            if (pick)
                s = pick(m);
            else if (i < c.steps.size())
                s = c.steps[i];
            if (!s) break;
            if (pick) c.steps.push_back(*s);
            SCOPED_TRACE("step " + std::to_string(i) + ": " + op_names[static_cast<int>(s->what)]);
            apply(*s, m, changes);
            // This case's own fatal failure: a seed before it may have had one.
            if (fatal_parts() != fatal_before) return;
        }
    }

    void apply(const step& s, song_model& m, int& changes) {
        const bool change = s.what != op::copy && s.what != op::effects && s.what != op::save;
        if (change) ++changes;
        wave_view_range range;
        switch (s.what) {
        case op::cut:
            mark(s.a, s.b), wave_cut(), m.cut(s.a, s.b);
            break;
        case op::copy:
            mark(s.a, s.b), wave_copy(), m.copy(s.a, s.b);
            break;
        case op::paste_at:
            // A click: no mark, the cursor there.
            wave_unmark_all();
            wave_editor().mark.clear_marks();
            wave_set_play_position(frames_to_bars(s.a), true);
            wave_paste(), m.paste_at(s.a);
            break;
        case op::paste_over:
            mark(s.a, s.b), wave_paste(), m.paste_over(s.a, s.b);
            break;
        case op::silence:
            mark(s.a, s.b), wave_insert_silence(), m.insert_silence(s.a, s.b);
            break;
        case op::fade_in:
            mark(s.a, s.b), wave_fade_in(0), m.fade(true, s.a, s.b);
            break;
        case op::fade_out:
            mark(s.a, s.b), wave_fade_out(0), m.fade(false, s.a, s.b);
            break;
        case op::trim:
            mark(s.a, s.b), wave_trim(range), m.trim(s.a, s.b);
            break;
        case op::undo:
            wave_undo(), m.undo();
            break;
        case op::effects:
            editor_link().effects = !editor_link().effects;
            break;
        case op::save:
            save(m, changes);
            break;
        }
        wave_unmark_all();
        if (s.what != op::save) {
            EXPECT_EQ(length(), m.frames()) << "the editor's length against the model's";
        }
    }

    temp_folder folder_;
    int runs_ = 0;
    const song_kind* kind_ = nullptr;
    std::string song_, original_, work_, previous_;
};

// A random step for the song as it is now; none when the sequence is done.
std::function<std::optional<step>(song_model&)> random_steps(unsigned seed) {
    auto random = std::make_shared<std::mt19937>(seed);
    auto left = std::make_shared<int>(std::uniform_int_distribution<int>(1, 6)(*random));
    auto saved = std::make_shared<bool>(false);
    return [=](song_model&) -> std::optional<step> {
        auto& r = *random;
        const auto uniform = [&](std::int64_t lo, std::int64_t hi) {
            return std::uniform_int_distribution<std::int64_t>(lo, std::max(lo, hi))(r);
        };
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
        const std::int64_t n = wave_editor().song_length_frames;
        const auto range = [&](std::int64_t shortest, std::int64_t longest) {
            const std::int64_t length = uniform(shortest, std::min(longest, n - 1));
            const std::int64_t a = uniform(0, n - length);
            return std::pair{a, a + length};
        };
        const op what = static_cast<op>(uniform(0, static_cast<int>(op::effects)));
        const bool growing = n > 20 * 44100;
        if (growing && (what == op::paste_at || what == op::paste_over || what == op::silence)) return step{op::undo};
        switch (what) {
        case op::paste_at:
            return step{what, uniform(0, n)};
        case op::trim: {
            const auto [a, b] = range(n / 2, n);
            return step{what, a, b};
        }
        case op::undo:
        case op::effects:
            return step{what};
        default: {
            const auto [a, b] = range(2205, std::min<std::int64_t>(n / 3, 3 * 44100));
            return step{what, a, b};
        }
        }
    };
}

// ---- the table of cases --------------------------------------------------------------------

struct table_row {
    const char* name;
    round_trip_case c;
    const char* known_fault = nullptr;  // a product fault not mended yet: the row is skipped
};

void PrintTo(const table_row& r, std::ostream* os) { *os << r.name; }

constexpr std::int64_t sec = 44100;  // editor frames of a second

const table_row rows[] = {
    {"a_mp3_cut_save_fade_save_keeps_the_first_saves_frames",
     {"mp3_long",
      sec,
      2 * sec,
      {{op::cut, 10 * sec, 11 * sec}, {op::save}, {op::fade_out, 40 * sec, 42 * sec}, {op::save}}}},
    {"a_mp3_effects_cut_save_fade_save_fade_save_keeps_each_saves_frames",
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
    {"a_mp3_effects_save_paste_save_trim_undo_cut_save_22k",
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
    {"a_mp3_effects_fade_paste_save_trim_undo_save_22k",
     {"mp3_22k",
      22050,
      39690,
      {{op::effects},
       {op::fade_in, 282630, 414383},
       {op::paste_over, 154852, 242823},
       {op::save},
       {op::trim, 59055, 288540},
       {op::undo},
       {op::save}}},
     "since the fade-edge paste levels came in, the sound between the paste and the later fade differs from the model"},
    {"a_mp3_effects_four_saves_of_cuts_fades_silences_22k",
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
    {"a_mp3_effects_silences_and_pastes_over_four_saves_22k",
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
    {"a_mp3_paste_at_after_a_trim_keeps_the_songs_start_32k",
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
    {"a_mp3_lead_in_cut_silence_fade_cut_over_three_saves",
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
    {"a_mp3_lead_in_paste_at_and_fades_with_effects",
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
    {"a_mp3_lead_in_silence_in_the_lead_in_with_effects",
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
    {"a_mp3_lead_in_cut_in_the_lead_in",
     {"mp3_lead_in",
      22050,
      35280,
      {{op::paste_at, 357313},
       {op::undo},
       {op::copy, 396819, 422446},
       {op::cut, 16018, 29328},
       {op::fade_out, 476878, 494006},
       {op::save}}}},
    {"a_mp3_lead_in_cuts_in_the_lead_in_after_a_save",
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
    {"a_mp3_paste_over_near_the_start_with_effects_keeps_the_start",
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
    {"a_mp3_lead_in_cut_in_the_silence_left_by_a_trim",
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
    {"a_mp3_lead_in_cut_then_paste_of_the_songs_own_sound",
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
    {"a_mp3_undo_of_a_saved_paste_copies_the_frames_it_moved_22k",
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
       {op::save}}},
     "frames moved by a save decode a rounding step apart: the run finder, which matches exactly, finds none of them"},
    {"a_mp3_lead_in_silence_into_the_lead_in_after_an_undo",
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
    {"a_mp3_cut_pasted_past_a_fade_tells_the_kept_sound_between_32k",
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
    {"a_mp3_cut_pasted_past_kept_sound_then_two_trims",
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
    {"a_mp3_cut_pasted_past_sound_split_by_silence_keeps_that_sound_32k",
     {"mp3_32k",
      22050,
      52920,
      {{op::cut, 228219, 302541}, {op::paste_at, 344317}, {op::silence, 287660, 327728}, {op::save}}}},
    {"a_mp3_cut_pasted_before_silence_tells_the_kept_sound_it_encodes_anew_22k",
     {"mp3_22k",
      22050,
      35280,
      {{op::silence, 203897, 322064}, {op::cut, 297094, 424849}, {op::paste_at, 107310}, {op::save}}}},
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
     {"wav16", 22050, 39690, {{op::fade_in, 282630, 414383}, {op::paste_over, 154852, 242823}, {op::save}}},
     "the sound just before the moved fade comes out at half its level"},
    {"g_fades_next_to_fades_keep_their_guard_points_8_bit",
     {"wav8_mono_22k",
      22050,
      30870,
      {{op::silence, 68679, 144448}, {op::fade_in, 133663, 143941}, {op::fade_out, 133360, 164673}, {op::save}}}},
};

class RoundTripTable : public RoundTrip, public ::testing::WithParamInterface<table_row> {};

TEST_P(RoundTripTable, SavesWhatTheModelSays) {
    table_row row = GetParam();
    if (row.known_fault && !std::getenv("ORVIX_ROUND_TRIP_ALL")) GTEST_SKIP() << row.known_fault;
    run_case(row.c);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTripTable, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<table_row>& info) { return std::string(info.param.name); });

// ---- the seeds -------------------------------------------------------------------------------

// Seeds whose failure is a product fault not mended yet: skipped in the suite.
const std::map<unsigned, const char*> known_failing_seeds = {
};

// Each seed on one of the songs, from a fresh editor; a failing one prints its case as a row
// for the table.
TEST_F(RoundTrip, Seeds) {
    const char* more = std::getenv("ORVIX_ROUND_TRIP_SEEDS");
    const char* from = std::getenv("ORVIX_ROUND_TRIP_FIRST_SEED");
    const unsigned first = from ? static_cast<unsigned>(std::atoi(from)) : 1;
    const unsigned count = more ? static_cast<unsigned>(std::atoi(more)) : 2 * random_songs;
    const bool all = more || std::getenv("ORVIX_ROUND_TRIP_ALL");
    for (unsigned seed = first; seed < first + count; ++seed) {
        if (!all && known_failing_seeds.contains(seed)) continue;
        SCOPED_TRACE("seed " + std::to_string(seed));
        const int before = parts_so_far();
        fresh_editor();
        round_trip_case c{
            songs[seed % random_songs].name, sec / 2, sec / 2 + static_cast<std::int64_t>(seed % 7 + 1) * 4410, {}};
        run_case(c, random_steps(seed));
        if (parts_so_far() != before) std::cout << "seed " << seed << " as a case: " << as_row(c) << std::endl;
    }
}

}  // namespace
}  // namespace orvix::test
