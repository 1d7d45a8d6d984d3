// A copy in the wave editor keeps the sound it was taken from, whatever song is loaded after
// it: through the editor's own load, paste and save, with MP3 songs decoded into and encoded
// from the one work file "decode.wav" as the editor's script does it, and the saved song read
// back by ffmpeg.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/technik/job_reader.h"
#include "engine/technik/long_jobs.h"
#include "tests/support/command_output.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/temp_folder.h"
#include "tests/engine/finished_job.h"
#include "tests/waveedit/edit_fixture.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;

struct song_kind {
    bool mp3;
    int rate, channels;
};

class EditorClipboard : public edit_fixture {
protected:
    // An engine job as the player sends it; true when it ended without a failure.
    static bool job(const std::string& verb, std::vector<std::string> parameters) {
        return job_wrote(finished_job(verb, std::move(parameters)));
    }
    // Three seconds of a tone of that frequency and peak (1 full scale), made by ffmpeg (and
    // lame).
    std::string make_song(const std::string& name, const song_kind& kind, int frequency, double peak) {
        const std::string wav = (folder.path() / (name + ".wav")).string();
        // ffmpeg's tone peaks at 1/8.
        run("ffmpeg -v error -y -f lavfi -i sine=frequency=" + std::to_string(frequency) +
            ":sample_rate=" + std::to_string(kind.rate) + ":duration=3 -af volume=" + std::to_string(8 * peak) +
            " -ac " + std::to_string(kind.channels) + " " + quoted(wav));
        if (!kind.mp3) return wav;
        const std::string mp3 = (folder.path() / (name + ".mp3")).string();
        run("lame --quiet -b 128 " + quoted(wav) + " " + quoted(mp3));
        fs::remove(wav);
        return mp3;
    }
    static bool is_mp3(const std::string& path) { return path.ends_with(".mp3"); }
    // The editor's Load: an MP3 is decoded into a fresh work file first.
    bool open_song(const std::string& song) {
        if (!is_mp3(song)) return wave_load_file(song);
        fs::remove(work);
        return job("decode", {"file000", song, "file001", work}) && wave_load_file(work);
    }
    // The editor's Save: an MP3 is saved into the work file and encoded from it.
    bool save_song(const std::string& song) {
        if (!is_mp3(song)) return wave_save(song, true) == 0;
        fs::remove(work);
        return wave_save(work, true) == 0 && job("encode", {"speed", "128", "file000", work, "file001", song});
    }
    // A click at that second and Paste.
    static void paste_at(double seconds) {
        wave_editor().mark.clear_marks();
        wave_editor().cursor.position = frames_to_bars(static_cast<std::int64_t>(seconds * 44100));
        wave_paste();
    }

    temp_folder folder;
    const std::string work = (folder.path() / "decode.wav").string();
};

// The saved song as ffmpeg decodes it, in 44100 Hz stereo.
std::vector<std::int16_t> decoded_by_ffmpeg(const std::string& song) {
    const std::string raw = run("ffmpeg -v error -i " + quoted(song) + " -f s16le -ac 2 -ar 44100 -");
    std::vector<std::int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

// Level of seconds [from, to) of stereo samples.
double level(const std::vector<std::int16_t>& samples, double from, double to) {
    return rms(samples, static_cast<std::size_t>(from * 44100) * 2, static_cast<std::size_t>(to * 44100) * 2);
}

// A loud second copied from one song, pasted at 1 s into a quiet song loaded after it, saved:
// the saved song is quiet up to 1 s, loud for the pasted second, quiet after it. Undo then
// brings back the second song as it was loaded. The last row copies from a WAV file that the
// editor then saves the quiet song over, and loads again.
TEST_F(EditorClipboard, APastedCopyKeepsItsSoundWhateverSongWasLoadedAfterIt) {
    const song_kind mp3{true, 44100, 2}, mp3_48k{true, 48000, 2}, wav{false, 44100, 2}, wav_mono{false, 22050, 1};
    const struct {
        const char* name;
        song_kind from, into;
        bool same_file;
    } rows[] = {
        {"MP3 to MP3", mp3, mp3, false},
        {"48 kHz MP3 to MP3", mp3_48k, mp3_48k, false},
        {"MP3 to WAV", mp3, wav, false},
        {"22050 Hz mono WAV to MP3", wav_mono, mp3, false},
        {"WAV to the same WAV saved over", wav, wav, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string from = make_song("from", row.from, 440, 0.8);
        ASSERT_TRUE(open_song(from));
        mark_frames(44100 / 2, 44100 * 3 / 2);
        wave_copy();
        std::string into = make_song("into", row.into, 1000, 0.1);
        if (row.same_file) {
            // The quiet song saved over the loud one's file.
            ASSERT_TRUE(open_song(into));
            ASSERT_TRUE(save_song(from));
            into = from;
        }
        ASSERT_TRUE(open_song(into));
        const std::int32_t loaded_frames = wave_editor().song_length_frames;

        paste_at(1.0);
        ASSERT_EQ(wave_editor().song_length_frames, loaded_frames + 44100);
        ASSERT_TRUE(save_song(into));
        const auto saved = decoded_by_ffmpeg(into);
        ASSERT_GE(saved.size(), 2u * 44100 * 4 - 4000);
        // The copy's tone peaks at 0.8 of full scale, the song's at 0.1 (both through the
        // editor's volume line).
        const double full = 32767 / std::sqrt(2.0), quiet = 0.1 * full;
        EXPECT_LT(level(saved, 0.1, 0.9), quiet);
        EXPECT_GT(level(saved, 1.1, 1.9), 0.4 * full) << "the pasted second is not the copy";
        EXPECT_LT(level(saved, 2.1, 3.9), quiet);

        wave_undo();
        EXPECT_EQ(wave_editor().song_length_frames, loaded_frames);
        const std::string undone = (folder.path() / "undone.wav").string();
        ASSERT_EQ(wave_save(undone, true), 0);
        const auto back = decoded_by_ffmpeg(undone);
        EXPECT_EQ(back.size(), 2u * static_cast<std::size_t>(loaded_frames));
        EXPECT_LT(level(back, 0.0, 3.0), quiet);
        EXPECT_GT(level(back, 0.0, 3.0), quiet / 4) << "the loaded song is not back";
    }
}

}  // namespace
}  // namespace orvix::test
