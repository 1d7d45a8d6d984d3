// The sound service: which WAV files it reads, and that tests never reach a device.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/wave_fuzz.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

// A WAV file whose data chunk declares `declared` bytes, with an optional chunk first.
std::string wav(int tag, int channels, int rate, int bits, const std::string& data, std::uint32_t declared,
                const std::string& extra_chunk = "") {
    // `declared` may differ from data.size(), so a header can claim more bytes than follow it.
    return wave_bytes(tag, channels, rate, bits, data, declared, extra_chunk);
}

// Expected sample counts are bytes of 16-bit data: 4 data bytes of 16-bit stereo stay 4, and 4
// bytes of 8-bit mono widen to 8; a data chunk declared at 1000 bytes yields only the 4 that are
// present.
TEST(sound, wave_files_are_read_or_refused) {
    const std::string four(4, '\x10');
    struct row {
        const char* what;
        std::string bytes;
        bool ok;
        std::size_t samples;
    } rows[] = {
        {"16-bit stereo", wav(1, 2, 44100, 16, four, 4), true, 4},
        {"8-bit mono", wav(1, 1, 8000, 8, four, 4), true, 8},  // read as 16 bits
        {"odd chunk before fmt", wav(1, 1, 8000, 16, four, 4, "LIST" + little_endian(3, 4) + "abc" + '\0'), true, 4},
        {"data longer than the file", wav(1, 1, 8000, 16, four, 1000), true, 4},
        {"compressed", wav(2, 1, 8000, 16, four, 4), false, 0},
        {"12 bits in 16", wav(1, 1, 8000, 12, four, 4), true, 4},
        {"zero channels", wav(1, 0, 8000, 16, four, 4), false, 0},
        {"no RIFF", "RIFX" + wav(1, 1, 8000, 16, four, 4).substr(4), false, 0},
        {"empty", "", false, 0},
        {"header only", wav(1, 1, 8000, 16, four, 4).substr(0, 12), false, 0},
    };
    // Every row overwrites the same a.wav file.
    temp_folder folder;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto file = folder.write("a.wav", r.bytes);
        // A fresh wave per row means a refused file must leave samples empty.
        platform::wave_data wave;
        EXPECT_EQ(platform::read_wave(file.string(), wave), r.ok);
        EXPECT_EQ(wave.samples.size(), r.samples);
        if (r.ok) {
            // Every accepted file reports 16 bits, including the 8-bit and 12-bit inputs.
            EXPECT_EQ(wave.bits, 16);
        }
    }
}

// The checked-in fuzz inputs.
TEST(sound, the_wave_corpus_reads_safely) {
    temp_folder folder;
    // Relative paths used while checking resolve inside the temporary folder.
    working_directory cwd(folder.path());
    int inputs = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(ORVIX_SOURCE_DIR) / "tests/platform/wave_corpus")) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = read_file(entry.path());
        check_wave_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++inputs;
    }
    // Fails when the corpus folder is empty, so a run with no inputs cannot pass.
    EXPECT_GT(inputs, 0);
}

TEST(sound, requests_are_recorded_without_a_device) {
    temp_folder folder;
    working_directory cwd(folder.path());
    // 16000 zero bytes of 16-bit mono at 8000 Hz make one second of silence.
    folder.write("startup.wav", wav(1, 1, 8000, 16, std::string(16000, '\0'), 16000));
    folder.write("broken.wav", "not a wave");
    // Requests recorded by earlier tests would otherwise appear in the list below.
    platform::clear_sound_requests();
    EXPECT_TRUE(platform::play_sound("startup.wav"));
    EXPECT_FALSE(platform::play_sound("broken.wav"));
    EXPECT_FALSE(platform::play_sound("missing.wav"));
    // Only the file that could be read is recorded; the broken and missing files are refused and
    // leave no request.
    EXPECT_EQ(platform::sound_requests(), std::vector<std::string>{"startup.wav"});
    platform::stop_sound();
}

}  // namespace
}  // namespace orvix::test
