// A WAV song in any form (8, 16, 24-bit or float samples, 22050 to 48000 Hz, mono or stereo, a
// plain or an extensible header, a LIST chunk; some with a recorder's description, an iXML
// document and cue points with labels) saved unchanged comes back byte for byte; loaded, faded
// over a part, cut elsewhere and saved: sox finds the same form, the chunks stay as they were
// and in their order, every sample the edits left alone is the song's own (after the cut,
// moved by it), the faded span is the editor's mix taken back to the song's form (as sox
// resamples it), and the cue points move with their sound (one in the cut goes with its
// labels). With the effects on, the engine shapes the saved song in its own form and every
// sample is its output, with the song's chunks.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "companion/zun_kom.h"
#include "engine/technik/engine_loop.h"
#include "platform/paths.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"
#include "tests/waveedit/edit_fixture.h"
#include "tests/waveedit/song_files.h"
#include "waveedit/editor_engine_link.h"

namespace orvix::test {
namespace {

// Cue points: ID and song frame.
struct cue_point {
    std::uint32_t id, frame;
    bool operator==(const cue_point&) const = default;
};

// Markers at these song frames, as a recorder writes them with its description and an iXML
// document: those before the samples, the cue points and their labels after them (IDs 1, 2...;
// the first and third labelled, the third with a note too, the fourth a labelled region).
void add_markers(const std::string& path, const std::vector<std::uint32_t>& frames) {
    std::string bext(602, '\0');
    bext.replace(0, 23, "Field recording, take 3");
    bext.replace(338, 4, le32(123456789));  // time reference
    std::string cue = le32(static_cast<std::uint32_t>(frames.size()));
    for (std::uint32_t i = 0; i < frames.size(); ++i)
        cue += le32(i + 1) + le32(frames[i]) + "data" + le32(0) + le32(0) + le32(frames[i]);
    const std::string labels = "adtl" + chunk("labl", le32(1) + "intro" + '\0') +
                               chunk("labl", le32(3) + "gone" + '\0') + chunk("note", le32(3) + "cut away" + '\0') +
                               chunk("ltxt", le32(4) + le32(100) + "rgn " + std::string(8, '\0') + "verse" + '\0');
    std::string before, data;
    for (const auto& [id, body] : chunks_of(read_file(path))) {
        if (id == "data")
            data = chunk(id, body);
        else if (id == "fmt ")
            before = chunk(id, body) + chunk("bext", bext) +
                     chunk("iXML", "<?xml version=\"1.0\"?><BWFXML><PROJECT>orvix</PROJECT></BWFXML>") + before;
        else
            before += chunk(id, body);
    }
    const std::string body = "WAVE" + before + data + chunk("cue ", cue) + chunk("LIST", labels);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::vector<cue_point> cue_points(const std::string& path) {
    std::vector<cue_point> out;
    for (const auto& [id, body] : chunks_of(read_file(path)))
        if (id == "cue ")
            for (std::uint32_t i = 0; i < le32_at(body, 0); ++i)
                out.push_back({le32_at(body, 4 + 24 * i), le32_at(body, 4 + 24 * i + 20)});
    return out;
}

// The labels of the LIST adtl chunk: kind and point ID.
std::vector<std::pair<std::string, std::uint32_t>> labels_of(const std::string& path) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (const auto& [id, body] : chunks_of(read_file(path))) {
        if (id != "LIST" || body.rfind("adtl", 0) != 0) continue;
        // Its sub-chunks as a file's chunks after a 12-byte head.
        for (const auto& [kind, label] : chunks_of(std::string(8, ' ') + body))
            out.emplace_back(kind, le32_at(label, 0));
    }
    return out;
}

// The engine applies its effects (a reverb unless other settings are given) to the work file the save asked it to, as
// the player's engine does; false when no such job was sent or the engine did not finish.
bool run_effects_job(const std::vector<std::pair<std::string, std::string>>& settings = {{"Reverb", "4"}}) {
    std::vector<char> text(65536);
    if (!KomGetString(text.data(), static_cast<int>(text.size()), 0)) return false;
    const std::string job = text.data(), verb = "\rfx_to_wav\r";
    const auto at = job.find(verb);
    if (at == std::string::npos) return false;
    const std::string work = job.substr(at + verb.size(), job.find('\r', at + verb.size()) - at - verb.size());
    technik::engine engine;
    int number = 0;
    for (const auto& [what, value] : settings) engine.handle({++number, "audio", {what, value}});
    engine.handle({++number, "fx_to_wav", {work, "dummy"}});
    for (int waited = 0; waited < 20000; waited += 10) {
        std::istringstream fields(engine.status_text());
        std::string field;
        for (int i = 0; i < 3; ++i) std::getline(fields, field, '\r');
        if (field == "stop") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The form sox finds in a file: channels, rate, precision and sample encoding.
std::string sox_form(const std::string& path) {
    std::string form;
    std::istringstream lines(run("soxi " + quoted(path)));
    for (std::string line; std::getline(lines, line);)
        for (const char* key : {"Channels", "Sample Rate", "Precision", "Sample Encoding"})
            if (line.rfind(key, 0) == 0) form += line + "\n";
    return form;
}

class OwnFormSave : public edit_fixture, public ::testing::WithParamInterface<form_case> {
protected:
    ~OwnFormSave() override {
        editor_link().effects = false;
        KomClose();
    }
    temp_folder folder;
};

// Song frame of an editor frame.
std::int64_t song_at(std::int64_t editor_frame, int rate) { return std::llround(editor_frame * (rate / 44100.0)); }

TEST_P(OwnFormSave, KeepsTheFormTheChunksAndEverySampleTheEditsLeftAlone) {
    const form_case& c = GetParam();
    const std::string song = (folder.path() / "song.wav").string();
    const std::string before = (folder.path() / "before.wav").string();
    const std::string mix = (folder.path() / "mix.wav").string();
    write_song(song, c);
    // Markers before the fade, in it, in the cut and after it (editor frames 4410, 13230,
    // 28000, 35280).
    const std::vector<std::uint32_t> marks = {
        static_cast<std::uint32_t>(song_at(4410, c.rate)), static_cast<std::uint32_t>(song_at(13230, c.rate)),
        static_cast<std::uint32_t>(song_at(28000, c.rate)), static_cast<std::uint32_t>(song_at(35280, c.rate))};
    if (c.marked) add_markers(song, marks);
    std::filesystem::copy_file(song, before);
    ASSERT_TRUE(wave_load_file(song));
    // Saved unchanged, the file is as it was, to the byte.
    ASSERT_EQ(wave_save(song, true), 0);
    ASSERT_EQ(read_file(song), read_file(before));
    // A fade out over 0.2 to 0.4 s and a cut of 0.6 to 0.7 s (editor frames).
    constexpr std::int32_t fade_from = 8820, fade_to = 17640, cut_from = 26460, cut_to = 30870;
    mark_frames(fade_from, fade_to);
    wave_fade_out(0);
    mark_frames(cut_from, cut_to);
    wave_cut();
    ASSERT_EQ(length(), 44100 - (cut_to - cut_from));
    ASSERT_TRUE(render_wav(mix, 0, length()));
    if (c.effects) {
        editor_link().effects = true;
        ASSERT_EQ(wave_save(song, true), 0);
        // Until the engine is done, the song's file is as it was.
        EXPECT_EQ(read_file(song), read_file(before));
        ASSERT_TRUE(run_effects_job());
        // The engine's output, kept for the comparison below.
        std::filesystem::remove(mix);
        for (const auto& item : std::filesystem::directory_iterator(folder.path()))
            if (item.path().filename().string().rfind(".song.wav.", 0) == 0)
                std::filesystem::copy_file(item.path(), mix);
        ASSERT_EQ(wave_finish_save(), 0);
        editor_link().effects = false;
        ASSERT_TRUE(std::filesystem::exists(mix));
    } else {
        ASSERT_EQ(wave_save(song, true), 0);
    }
    // Nothing but the song and what the test made is left in its folder.
    for (const auto& item : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(item.path().filename().string()[0], '.') << item.path();

    // The same form, the header and the other chunks (the title's LIST among them) as they
    // were, in their order.
    const std::string form = sox_form(song);
    EXPECT_EQ(form, sox_form(before));
    EXPECT_NE(form.find(std::to_string(c.rate)), std::string::npos) << form;
    auto old_chunks = chunks_of(read_file(before));
    std::erase_if(old_chunks, [](const auto& chunk) { return chunk.first == "PEAK"; });
    const auto new_chunks = chunks_of(read_file(song));
    EXPECT_TRUE(std::any_of(new_chunks.begin(), new_chunks.end(), [](const auto& chunk) {
        return chunk.first == "LIST" && chunk.second.find("Kept title") != std::string::npos;
    }));
    ASSERT_EQ(new_chunks.size(), old_chunks.size());
    for (std::size_t i = 0; i < old_chunks.size(); ++i) {
        const std::string& id = old_chunks[i].first;
        EXPECT_EQ(new_chunks[i].first, id);
        const bool markers = id == "cue " || (id == "LIST" && old_chunks[i].second.rfind("adtl", 0) == 0);
        if (id != "data" && id != "fact" && !markers) {
            EXPECT_EQ(new_chunks[i].second, old_chunks[i].second) << id;
        }
    }

    const song_sound was = read_song(before), now = read_song(song);
    ASSERT_EQ(now.rate, c.rate);
    ASSERT_EQ(now.channels, c.channels);
    // A fact chunk counts the frames anew.
    for (const auto& [id, body] : new_chunks) {
        if (id != "fact") continue;
        std::uint32_t counted = 0;
        std::memcpy(&counted, body.data(), 4);
        EXPECT_EQ(counted, now.frames());
    }
    const std::int64_t cut = song_at(cut_to - cut_from, c.rate);
    EXPECT_NEAR(now.frames(), was.frames() - cut, 1);
    const std::int64_t shift = was.frames() - now.frames();
    if (c.marked) {
        // The point in the cut goes with its label and note; the one after it moves with its
        // sound.
        const std::vector<cue_point> points = cue_points(song);
        ASSERT_EQ(points.size(), 3u);
        EXPECT_EQ(points[0], (cue_point{1, marks[0]}));
        EXPECT_EQ(points[1], (cue_point{2, marks[1]}));
        EXPECT_EQ(points[2], (cue_point{4, static_cast<std::uint32_t>(marks[3] - shift)}));
        EXPECT_EQ(labels_of(song), (std::vector<std::pair<std::string, std::uint32_t>>{{"labl", 1}, {"ltxt", 4}}));
    }
    const auto taken_back = [&](const std::string& from) {
        const std::string to = (folder.path() / "taken_back.wav").string();
        std::filesystem::remove(to);
        run("sox " + quoted(from) + " -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " " +
            quoted(to));
        return read_song(to);
    };
    // The largest difference to another sound over song frames [from, to).
    const auto worst = [&](const song_sound& other, std::int64_t from, std::int64_t to) {
        double most = 0;
        for (std::int64_t f = from; f < to; ++f)
            for (int ch = 0; ch < c.channels; ++ch) most = std::max(most, std::abs(now.at(f, ch) - other.at(f, ch)));
        return most;
    };
    if (c.effects) {
        // The engine worked in the song's form, and every sample is its output, exactly.
        const song_sound effected = read_song(mix);
        EXPECT_EQ(sox_form(mix), form);
        ASSERT_EQ(effected.frames(), now.frames());
        EXPECT_EQ(worst(effected, 0, now.frames()), 0.0);
        // The reverb is heard: the song is no longer its own sound before the fade.
        EXPECT_GT(worst(was, 0, song_at(fade_from, c.rate)), 0.001);
        return;
    }
    // Every sample before the fade, between it and the cut, and (aligned at the end) after the
    // cut is the song's own.
    const auto differing = [&](std::int64_t from, std::int64_t to, std::int64_t by) {
        std::int64_t count = 0;
        for (std::int64_t f = from; f < to; ++f)
            for (int ch = 0; ch < c.channels; ++ch) count += now.at(f, ch) != was.at(f + by, ch);
        return count;
    };
    const std::int64_t slack = 2;
    EXPECT_EQ(differing(0, song_at(fade_from, c.rate) - slack, 0), 0) << "before the fade";
    EXPECT_EQ(differing(song_at(fade_to + 8, c.rate), song_at(cut_from, c.rate) - slack, 0), 0) << "between";
    EXPECT_EQ(differing(song_at(cut_from, c.rate) + slack, now.frames(), shift), 0) << "after the cut";
    // The fade is the mix at the song's rate and channels.
    const song_sound expected = taken_back(mix);
    ASSERT_GE(expected.frames(), song_at(fade_to, c.rate));
    EXPECT_LT(worst(expected, song_at(fade_from, c.rate), song_at(fade_to, c.rate)), 0.01);
    // It faded: the last stretch of it is far quieter than the song was.
    const std::int64_t late = song_at(fade_to - 441, c.rate);
    EXPECT_LT(std::abs(now.at(late, 0)), 0.06);
}

class OwnFormSaveSteps : public edit_fixture {
protected:
    OwnFormSaveSteps() {
        write_song(song, {"s24_48000_stereo_extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 48000, 2});
        std::filesystem::copy_file(song, before);
        was = read_song(before);
    }
    // Frames of the saved song from `from` on that differ from the song as it was, `count` of
    // them from its frame `was_from`.
    std::int64_t differing(std::int64_t from, std::int64_t count, std::int64_t was_from) const {
        const song_sound now = read_song(song);
        std::int64_t n = 0;
        for (std::int64_t f = 0; f < count; ++f)
            n += now.at(from + f, 0) != was.at(was_from + f, 0) || now.at(from + f, 1) != was.at(was_from + f, 1);
        return n;
    }
    temp_folder folder;
    const std::string song = (folder.path() / "song.wav").string();
    const std::string before = (folder.path() / "before.wav").string();
    song_sound was;
};

TEST_F(OwnFormSaveSteps, SavedUnchangedTheSongComesBackByteForByte) {
    ASSERT_TRUE(wave_load_file(song));
    ASSERT_EQ(wave_save(song, true), 0);
    EXPECT_EQ(read_file(song), read_file(before));
}

TEST_F(OwnFormSaveSteps, PastedAndMovedSoundIsCopiedFromTheSongAsLoadedEvenAfterASave) {
    // Editor frames that are song frames too (441 of them are 480 at 48000 Hz).
    const auto at = [](std::int64_t editor_frame) { return editor_frame / 441 * 480; };
    ASSERT_TRUE(wave_load_file(song));
    // 0.1 to 0.2 s pasted over 0.7 to 0.8 s, then 0.1 s of silence inserted at 0.3 s.
    mark_frames(4410, 8820);
    wave_copy();
    wave_unmark_all();  // as a new press does
    mark_frames(30870, 35280);
    wave_paste();
    wave_unmark_all();
    mark_frames(13230, 17640);
    wave_insert_silence();
    ASSERT_EQ(length(), 44100 + 4410);
    ASSERT_EQ(wave_save(song, true), 0);
    EXPECT_EQ(read_song(song).frames(), 48000 + 4800);
    // The song before the silence, the silence, the song after it, the pasted part and the
    // song's end, each as it was.
    EXPECT_EQ(differing(0, at(13230), 0), 0);
    // The silence, resampled with the song's edges next to it, rings there a little.
    const song_sound now = read_song(song);
    double loudest = 0;
    for (std::int64_t f = at(13230); f < at(17640); ++f) loudest = std::max(loudest, std::abs(now.at(f, 0)));
    EXPECT_LT(loudest, 0.005);
    EXPECT_EQ(now.at((at(13230) + at(17640)) / 2, 0), 0.0);
    EXPECT_EQ(differing(at(17640), at(35280) - at(17640), at(13230)), 0);
    EXPECT_EQ(differing(at(35280), at(4410), at(4410)), 0);
    EXPECT_EQ(differing(at(39690), at(48510) - at(39690), at(35280)), 0);
    // A fade at the start saved next: the rest still comes from the song as it was loaded,
    // though its file now holds the first save.
    wave_unmark_all();
    mark_frames(0, 4410);
    wave_fade_in(0);
    ASSERT_EQ(wave_save(song, true), 0);
    EXPECT_EQ(differing(at(4410) + 8, at(13230) - at(4410) - 8, at(4410) + 8), 0);
    EXPECT_EQ(differing(at(39690), at(48510) - at(39690), at(35280)), 0);
    EXPECT_LT(std::abs(read_song(song).at(0, 0)), 0.01);
}

TEST_F(OwnFormSaveSteps, EffectsThatChangeNothingChangeNoSample) {
    ASSERT_TRUE(wave_load_file(song));
    mark_frames(8821, 17641);
    wave_fade_out(0);
    mark_frames(26461, 30871);
    wave_cut();
    ASSERT_EQ(wave_save(song, true), 0);
    const std::string without = read_file(song);
    // The equalizer flat and no reverb; then the same with both switched off.
    for (const auto& settings : std::vector<std::vector<std::pair<std::string, std::string>>>{
             {{"Reverb", "0"}},
             {{"Reverb", "4"}, {"Effects", "0"}, {"equalizer_parameter", "900"}, {"Equalizer", "0"}}}) {
        SCOPED_TRACE(settings.size());
        editor_link().effects = true;
        ASSERT_EQ(wave_save(song, true), 0);
        ASSERT_TRUE(run_effects_job(settings));
        ASSERT_EQ(wave_finish_save(), 0);
        editor_link().effects = false;
        EXPECT_TRUE(read_file(song) == without);
    }
}

TEST_F(OwnFormSaveSteps, EffectsWorkAtTheSongsRateAndWidth) {
    ASSERT_TRUE(wave_load_file(song));
    editor_link().effects = true;
    ASSERT_EQ(wave_save(song, true), 0);
    // The top band a quarter of a decibel up: the song barely changes.
    ASSERT_TRUE(run_effects_job({{"Reverb", "0"}, {"equalizer_parameter", "500,500,500,500,500,500,500,500,500,510"}}));
    ASSERT_EQ(wave_finish_save(), 0);
    editor_link().effects = false;
    EXPECT_EQ(sox_form(song), sox_form(before));
    const song_sound now = read_song(song);
    ASSERT_EQ(now.frames(), was.frames());
    double signal = 0, noise = 0;
    std::int64_t low_bits = 0;
    for (std::int64_t f = 0; f < now.frames(); ++f) {
        for (int ch = 0; ch < 2; ++ch) {
            signal += was.at(f, ch) * was.at(f, ch);
            noise += (now.at(f, ch) - was.at(f, ch)) * (now.at(f, ch) - was.at(f, ch));
            low_bits += std::llround(now.at(f, ch) * 8388608) % 256 != 0;
        }
    }
    EXPECT_GT(noise, 0.0);
    EXPECT_GT(10 * std::log10(signal / noise), 40.0);
    // The 24 bits are there.
    EXPECT_GT(low_bits, now.frames());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OwnFormSave,
    ::testing::Values(
        form_case{"s16_44100_stereo_marked", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, true},
        form_case{"s16_44100_stereo_marked_effects", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, true, true},
        form_case{"s24_48000_stereo_marked", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, true},
        form_case{"s24_48000_stereo_marked_effects", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, true, true},
        form_case{"u8_22050_mono_marked", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1, true},
        form_case{"u8_22050_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1},
        form_case{"u8_48000_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 48000, 2},
        form_case{"s16_48000_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1},
        form_case{"s16_22050_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2},
        form_case{"s16_44100_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1},
        form_case{"s24_48000_stereo_extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 48000, 2},
        form_case{"s24_44100_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1},
        form_case{"s24_22050_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, 2},
        form_case{"f32_44100_stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2},
        form_case{"f32_22050_mono_extensible", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 22050, 1},
        form_case{"f32_48000_stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2},
        form_case{"f32_22050_stereo_effects", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 2, false, true}),
    [](const ::testing::TestParamInfo<form_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvix::test
