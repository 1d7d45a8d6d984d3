// An MP3 song edited and saved, edited again and saved again without a load between, as the
// editor's script does it: after each save the song goes on from the saved version decoded,
// so the second save encodes anew only the frames next to its own edit; those next to the
// first edit stay byte for byte as the first save wrote them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/mp3_frames.h"
#include "engine/technik/job_reader.h"
#include "engine/technik/long_jobs.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"
#include "tests/engine/finished_job.h"
#include "tests/waveedit/edit_fixture.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;

class EditorResave : public edit_fixture {
protected:
    // An engine job as the player sends it; true when it ended without a failure.
    static bool job(const std::string& verb, std::vector<std::string> parameters) {
        return job_wrote(finished_job(verb, std::move(parameters)));
    }
    // A minute of a tone over pink noise, which the encoder cannot keep exactly, at 128 kbit/s.
    std::string make_song() {
        const std::string wav = (folder.path() / "song.wav").string();
        run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 -f lavfi -i "
            "anoisesrc=color=pink:seed=7:amplitude=0.2:sample_rate=44100:duration=60 -filter_complex "
            "amix=inputs=2:normalize=0 -ac 2 " +
            quoted(wav));
        run("lame --quiet -b 128 " + quoted(wav) + " " + quoted(song));
        fs::remove(wav);
        return song;
    }
    // The player's DecodeFile into a fresh work file.
    bool decode() {
        fs::remove(work);
        return job("decode", {"file000", song, "file001", work}) && fs::exists(work);
    }
    // The editor's save into the work file, and EncodeFile from it with the version it
    // replaces kept aside; then the song goes on from the saved version, decoded.
    bool save_and_rest() {
        const std::string kept = (folder.path() / "kept.mp3").string();
        fs::remove(kept);
        fs::copy_file(song, kept);
        fs::remove(work);
        return wave_save(work, true) == 0 &&
               job("encode", {"speed", "128", "previous", kept, "file000", work, "file001", song}) && decode() &&
               wave_rest_on_file(work);
    }
    // Each audio frame's bytes.
    std::vector<std::vector<unsigned char>> frames() const {
        std::vector<std::vector<unsigned char>> out;
        const auto read = technik::read_mp3_frames(song);
        if (!read) return out;
        for (const auto& f : read->audio) {
            const auto at = read->bytes.begin() + static_cast<std::ptrdiff_t>(f.offset);
            out.emplace_back(at, at + f.size());
        }
        return out;
    }

    temp_folder folder;
    const std::string song = (folder.path() / "song.mp3").string();
    const std::string work = (folder.path() / "decode.wav").string();
};

TEST_F(EditorResave, ASecondSaveKeepsTheFramesTheFirstOneWrote) {
    make_song();
    ASSERT_TRUE(decode());
    ASSERT_TRUE(wave_load_file(work));
    // Half a second cut at 10 s, saved.
    mark_frames(10 * 44100, 10 * 44100 + 22050);
    wave_cut();
    ASSERT_TRUE(save_and_rest());
    EXPECT_FALSE(wave_song_changed());
    ASSERT_EQ(wave_editor().current_song->track(0).segment_count(), 1);
    const auto first = frames();
    ASSERT_GT(first.size(), 2000u);

    // A second faded out at 40 s, saved.
    mark_frames(40 * 44100, 41 * 44100);
    wave_fade_out(0);
    ASSERT_TRUE(save_and_rest());
    const auto second = frames();
    ASSERT_EQ(second.size(), first.size());
    // Only the frames next to the fade are new; the frames around the cut among the others.
    constexpr std::size_t fade_first = 40 * 44100 / 1152, fade_last = 41 * 44100 / 1152;
    std::size_t new_frames = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] == second[i]) continue;
        ++new_frames;
        EXPECT_TRUE(i + 8 >= fade_first && i <= fade_last + 8) << "frame " << i << " encoded anew";
    }
    EXPECT_GT(new_frames, 0u);
}

}  // namespace
}  // namespace orvix::test
