// Every WAV form Linux tools write decodes to the right 16-bit samples, with the right length
// for the player and the playlist, and seeks; a file that does not open says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <vector>

#include "audio/audio_source.h"
#include "companion/zun_kom.h"
#include "tests/engine/wave_form_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

// Reads `block` frames at a time into a buffer sized for `block * channels` interleaved samples,
// and appends only the `n * channels` samples each read filled. It stops at the first read that
// returns 0, so a short last block is never padded. For example, 2007 frames in 1000-frame blocks
// take reads of 1000, 1000 and 7 frames, then a read of 0.
std::vector<std::int16_t> decode_all(technik::audio_source& source, std::size_t block) {
    std::vector<std::int16_t> out, buffer(block * static_cast<std::size_t>(source.channels()));
    // `read` counts frames, not samples; the loop ends only when it returns 0, so a source that
    // kept returning frames would never stop.
    for (std::size_t n; (n = source.read(buffer.data(), block)) > 0;)
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n * source.channels()));
    return out;
}

// The form libsndfile wrote is the one the row names: the extensible header's format tag
// 0xFFFE, or an RF64 file.
void expect_written_form(const wave_form& form, const std::string& bytes) {
    // SF_FORMAT_TYPEMASK keeps only the container bits of the libsndfile format, dropping the
    // sample encoding.
    const int container = form.format & SF_FORMAT_TYPEMASK;
    EXPECT_EQ(bytes.substr(0, 4), container == SF_FORMAT_RF64 ? "RF64" : "RIFF");
    if (container == SF_FORMAT_WAVEX) {
        // An extensible header shows as the "fmt " chunk id, then a 4-byte size of 40, then the
        // 2-byte tag 0xFFFE, all little-endian and adjacent in the bytes.
        EXPECT_NE(bytes.find("fmt " + little_endian(40, 4) + little_endian(0xFFFE, 2)), std::string::npos);
    }
}

TEST(wave_forms, every_form_opens_with_its_length_and_decodes_to_the_written_samples) {
    temp_folder folder;
    int index = 0;
    for (const wave_form& form : wave_forms()) {
        SCOPED_TRACE(form.name);
        // The content tells the form: the name says nothing.
        const std::string path = (folder.path() / ("song" + std::to_string(index++) + ".mp3")).string();
        // A quarter second plus 7 frames keeps the length off round block counts. An 8000 Hz form,
        // for example, gets 2007 frames.
        const int frames = form.rate / 4 + 7;
        const auto written = ramp_samples(frames, form.channels);
        ASSERT_TRUE(write_wave_form(path, form, written));
        expect_written_form(form, read_file(path));

        // `why` starts at a failure value, so the check for `none` proves that `open_audio` wrote
        // it on success.
        technik::open_failure why = technik::open_failure::missing;
        auto source = technik::open_audio(path, &why);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(why, technik::open_failure::none);
        EXPECT_EQ(source->rate(), form.rate);
        EXPECT_EQ(source->channels(), form.channels);
        EXPECT_EQ(source->length_frames(), frames);
        // The product is taken in 64 bits and then truncated: 2007 frames at 8000 Hz give 2007000
        // / 8000 = 250 ms, not 251. The player length and the playlist length must both agree with
        // this.
        const int ms = static_cast<int>(std::int64_t{frames} * 1000 / form.rate);
        EXPECT_EQ(technik::audio_length_ms(path), ms);
        EXPECT_EQ(SoundDuration(path.c_str()), ms);
        EXPECT_EQ(decode_all(*source, 1000), written);

        // Seeking lands on the frame asked for, also back to the start.
        const auto at = [&](int frame) {
            return std::vector<std::int16_t>(written.begin() + frame * form.channels,
                                             written.begin() + (frame + 3) * form.channels);
        };
        // The frames are tested in this order: the middle, then a seek backwards to 0, then the
        // last three frames, whose read ends exactly at the end of the file.
        for (int frame : {frames / 2, 0, frames - 3}) {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(source->seek(frame));
            std::vector<std::int16_t> three(3 * static_cast<std::size_t>(form.channels));
            // `read` returns frames, so 3 means all three frames were delivered even after a seek
            // near the end.
            ASSERT_EQ(source->read(three.data(), 3), 3u);
            EXPECT_EQ(three, at(frame));
        }
    }
}

TEST(wave_forms, loud_float_samples_are_clipped_instead_of_wrapping_around) {
    temp_folder folder;
    const std::string path = (folder.path() / "loud.wav").string();
    // SF_INFO is zeroed; only the rate, the channels and the format are set before libsndfile
    // writes the file.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    // 1.5 and -2.0 lie outside [-1, 1]. The expected results show that 0.5 scales to 16384 (0.5 ×
    // 32768), while 1.5 stops at 32767 and -2.0 at -32768 rather than overflowing the 16-bit
    // range.
    const float samples[] = {1.5f, -2.0f, 0.5f, -0.5f};
    sf_writef_float(file, samples, 4);
    sf_close(file);

    auto source = technik::open_audio(path);
    ASSERT_NE(source, nullptr);
    std::int16_t decoded[4] = {};
    ASSERT_EQ(source->read(decoded, 4), 4u);
    EXPECT_EQ(std::vector<std::int16_t>(decoded, decoded + 4), (std::vector<std::int16_t>{32767, -32768, 16384, -16384}));
}

TEST(wave_forms, a_file_that_does_not_open_says_why) {
    temp_folder folder;
    // The fixed seed makes the noise bytes the same on every run, so a failing row can be
    // repeated.
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    struct row {
        const char* what;
        std::string path;
        technik::open_failure why;
    };
    // Bad content gives `not_audio`, an absent path (the empty path included) gives `missing`, and
    // a path that exists but cannot be read gives `unreadable`.
    std::vector<row> rows = {
        {"an empty file", folder.write("empty.wav", "").string(), technik::open_failure::not_audio},
        {"random bytes", folder.write("noise.mp3", noise).string(), technik::open_failure::not_audio},
        {"text", folder.write("text.wav", std::string(3000, 'x')).string(), technik::open_failure::not_audio},
        {"a WAV header over random bytes", folder.write("noise.wav", "RIFF" + little_endian(20000, 4) + "WAVE" + noise).string(),
         technik::open_failure::not_audio},
        {"a WAV form libsndfile refuses", folder.write("adpcm.wav", wave_bytes(2, 2, 44100, 4, std::string(100, '\0'))).string(),
         technik::open_failure::not_audio},
        {"no such file", (folder.path() / "none.wav").string(), technik::open_failure::missing},
        {"no such folder", (folder.path() / "none" / "a.wav").string(), technik::open_failure::missing},
        {"no path", "", technik::open_failure::missing},
        {"a folder", folder.path().string(), technik::open_failure::unreadable},
        // Reading the start of the process's own memory fails with an I/O error.
        {"a read error", "/proc/self/mem", technik::open_failure::unreadable},
    };
    // Without read permission (the superuser reads such a file all the same).
    const auto locked = folder.write("locked.wav", wave_bytes(1, 1, 8000, 16, std::string(800, '\0')));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // The row is added only for a non-root user; otherwise the file would open and the expected
    // failure would not happen.
    if (geteuid() != 0) rows.push_back({"no read permission", locked.string(), technik::open_failure::unreadable});

    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // `why` starts at `none`, so every row must overwrite it with its own reason.
        technik::open_failure why = technik::open_failure::none;
        EXPECT_EQ(technik::open_audio(r.path, &why), nullptr);
        EXPECT_EQ(why, r.why);
        // The duration lookup reports 0 for every kind of failure, not only for missing files.
        EXPECT_EQ(SoundDuration(r.path.c_str()), 0);
    }
    // Read permission is given back so the temporary folder can be removed afterwards.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace orvix::test
