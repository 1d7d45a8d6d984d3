/*
 * Tests the companion's C-style interface: a job queue of strings shared between processes, the
 * volume setting, numbered variables, a sample ring and the duration of WAV files. Each test runs
 * inside a kernel_scope, and TearDown calls KomClose so the next test starts on a fresh
 * connection. The read_all helper drains the calling reader's pending jobs. A job made only of
 * blanks acts as a clearing: readers that start after it see only the jobs written later.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "companion/zun_kom.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

class companion : public ::testing::Test {
protected:
    void TearDown() override { KomClose(); }

    // Calls KomGetString until it returns zero, copying one job per call into a 65536-byte buffer.
    // A text too long for the queue, like the 70000-character one below, is refused when it is
    // written.
    static std::vector<std::string> read_all() {
        std::vector<std::string> out;
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) out.push_back(buffer.data());
        return out;
    }

    orvix::test::kernel_scope scope;
};

TEST_F(companion, every_reader_gets_every_job_written_after_the_last_clearing) {
    KomSetString("#old", 0);
    KomSetString("   ", 0);  // clearing: a reader starting now begins after it
    KomSetString("#one", 0);
    KomSetString("#two", 0);
    // The child reads the same jobs through its own reader, and the parent still gets both
    // afterwards, so one process reading a job does not use it up for another. The result comes
    // back through the exit code because gtest expectations made in a forked child are not
    // reported.
    pid_t child = fork();
    if (child == 0) {
        auto jobs = read_all();  // another process reads the same jobs
        _exit(jobs == std::vector<std::string>{"#one", "#two"} ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_all(), (std::vector<std::string>{"#one", "#two"}));
    // After draining, KomWaitString reports nothing pending (0); one new write makes it report 1.
    EXPECT_EQ(KomWaitString(0, 0), 0);
    KomSetString("#three", 0);
    EXPECT_EQ(KomWaitString(0, 0), 1);
    EXPECT_EQ(read_all(), (std::vector<std::string>{"#three"}));
}

TEST_F(companion, a_reader_a_whole_ring_behind_keeps_the_newest_and_long_texts_are_refused) {
    read_all();
    // Twenty writes into a ring that keeps sixteen jobs: the reader that has fallen behind loses
    // the four oldest (#0 to #3) and gets #4 to #19.
    for (int i = 0; i < 20; ++i) KomSetString(("#" + std::to_string(i)).c_str(), 0);
    auto jobs = read_all();
    ASSERT_EQ(jobs.size(), 16u);
    EXPECT_EQ(jobs.front(), "#4");
    EXPECT_EQ(jobs.back(), "#19");
    EXPECT_EQ(KomSetString(std::string(70000, 'x').c_str(), 0), 0);
    EXPECT_TRUE(read_all().empty());
}

TEST_F(companion, volume_variables_and_sample_ring) {
    // Values above 100 are clamped to 100.
    SetVol(150);
    EXPECT_EQ(GetVol(), 100);
    SetVol(37);
    EXPECT_EQ(GetVol(), 37);
    KomSetVar(0, 44100);
    EXPECT_EQ(KomGetVar(0), 44100);
    KomSetVar(99, 1);  // out of range: ignored
    auto* ring = static_cast<unsigned char*>(KomGetPointer());
    ASSERT_NE(ring, nullptr);
    std::int32_t counters[2];
    // The eight bytes just before the ring hold two 32-bit counters, and a fresh ring has both at
    // zero.
    std::memcpy(counters, ring - 8, 8);  // count and read offset stay readable
    EXPECT_EQ(counters[0], 0);
    EXPECT_EQ(counters[1], 0);
    // Writing the last byte at KomGetBreite() - 1 relies on the ring being at least that wide.
    ring[KomGetBreite() - 1] = 1;
}

TEST_F(companion, sound_duration_of_wav_files) {
    orvix::test::temp_folder folder;
    // 44100 Hz, 16-bit stereo: 176400 bytes a second, after an odd-sized "LIST" chunk; a data
    // chunk that declares more than the file holds counts what is there, as it plays.
    using orvix::test::little_endian;
    // A LIST chunk of declared size 3 followed by one pad byte, so the reader must round odd chunk
    // sizes up to an even length.
    const std::string list = "LIST" + little_endian(3, 4) + "abc" + std::string(1, '\0');
    auto good = folder.write("a.wav", orvix::test::wave_bytes(1, 2, 44100, 16, std::string(176400 * 2 + 17640, '\0'), -1, list));
    auto cut = folder.write("c.wav", orvix::test::wave_bytes(1, 2, 44100, 16, std::string(176400, '\0'), 176400 * 2 + 17640, list));
    auto bad = folder.write("b.wav", "RIFF....WAVEdata");
    struct row {
        std::string path;
        int ms;
    } rows[] = {{good.string(), 2100}, {cut.string(), 1000}, {bad.string(), 0}, {(folder.path() / "none.wav").string(), 0}, {"", 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(SoundDuration(r.path.c_str()), r.ms);
    }
}

}  // namespace
