/*
 * Tests the engine's export feed job through the companion ring. The "exportstart" verb opens a
 * WAV song and returns 0. Each "exportnext" then puts 1/25 s of the song into the ring, read
 * through KomGetPointer and KomGetBreite, and returns the progress in thousandths of the song. Any
 * failure to read the song, or any verb outside the export, gives an at-once end (1000) or -1.
 * Each test runs inside a kernel_scope and calls KomClose at its end.
 */
#include "engine/technik/export_feed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "companion/zun_kom.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

// A 16-bit mono WAV file of `frames` frames at `rate`, every sample `value`.
std::string wave(int rate, int frames, std::int16_t value) {
    std::string b;
    auto u32 = [&](std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    b += "RIFF";
    // 36 header bytes follow the size field before the sample data starts.
    u32(36 + frames * 2);
    b += "WAVEfmt ";
    // fmt chunk: size 16, PCM, one channel, the rate, bytes per second (rate * 2), block align 2
    // and 16 bits.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    b += "data";
    u32(frames * 2);
    for (int i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>(value));
    return b;
}

technik::job export_job(const std::string& verb, std::vector<std::string> lines = {}) {
    technik::job j;
    j.verb = verb;
    j.parameters = std::move(lines);
    return j;
}

std::uint32_t ring_word(int bytes_before) {
    std::uint32_t v;
    // The words before the ring pointer are used as counters: 8 bytes back is the count of bytes
    // written, and 4 bytes back is the write offset.
    std::memcpy(&v, static_cast<unsigned char*>(KomGetPointer()) - bytes_before, 4);
    return v;
}

TEST(export_feed, song_goes_into_the_ring_block_by_block_with_its_progress) {
    kernel_scope kernel;
    temp_folder folder;
    const auto song = folder.write("song.wav", wave(22050, 11025, 1000)).string();
    // A verb that is not part of an export is refused with -1.
    EXPECT_EQ(technik::export_feed_job(export_job("play")), -1);
    ASSERT_EQ(technik::export_feed_job(export_job("exportstart", {"file", song})), 0);
    const std::uint32_t before = ring_word(8);
    // 1/25 s of 22050 Hz mono becomes 1764 stereo frames at 44100 Hz.
    EXPECT_EQ(technik::export_feed_job(export_job("exportnext")), 80);
    EXPECT_EQ(ring_word(8) - before, 1764u * 4);
    // The offset wraps at the ring width rounded down to whole 4-byte stereo frames.
    EXPECT_EQ(ring_word(4), (before + 1764u * 4) % (KomGetBreite() / 4 * 4));
    std::int16_t first[2];
    // The first new frame sits where the written count stood before, modulo the width. The mono
    // value appears on both channels.
    std::memcpy(first, static_cast<unsigned char*>(KomGetPointer()) + before % KomGetBreite(), 4);
    EXPECT_EQ(first[0], 1000);
    EXPECT_EQ(first[1], 1000);
    int blocks = 1, progress = 0;
    while ((progress = technik::export_feed_job(export_job("exportnext"))) < 1000 && blocks < 100) ++blocks;
    // 12.5 blocks round up to 13, the last one partial.
    EXPECT_EQ(blocks, 13);
    EXPECT_EQ(progress, 1000);
    // Once the song has ended, further calls keep returning 1000.
    EXPECT_EQ(technik::export_feed_job(export_job("exportnext")), 1000);
    KomClose();
}

TEST(export_feed, unreadable_song_ends_the_export_at_once) {
    kernel_scope kernel;
    temp_folder folder;
    for (const auto& lines : {std::vector<std::string>{"file", (folder.path() / "none.wav").string()},
                              std::vector<std::string>{"file"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(lines.size());
        // A missing file, a "file" line without a name and no lines at all each end the export at
        // once.
        EXPECT_EQ(technik::export_feed_job(export_job("exportstart", lines)), 1000);
        EXPECT_EQ(technik::export_feed_job(export_job("exportnext")), 1000);
    }
    KomClose();
}

}  // namespace
}  // namespace orvix::test
