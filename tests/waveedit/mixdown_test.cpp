// The mixer: envelopes, gain and pan, segment boundaries, loops, and WAV rendering.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/waveedit/model_fixture.h"

namespace orvix::test {
namespace {

using mixdown = editor_fixture;

TEST_F(mixdown, each_frame_is_scaled_by_volume_gain_and_pan_and_saturated) {
    struct row {
        const char* name;
        float volume, pan, gain;
        int channels;
        std::int16_t left, right;  // the sample
        std::int16_t out_left, out_right;
    };
    const row rows[] = {
        // The initial envelopes leave every sample as it is, the loudest ones too.
        {"defaults", 0.66f, 0.5f, 1.0f, 2, 1000, -1000, 1000, -1000},
        {"defaults at the edges", 0.66f, 0.5f, 1.0f, 2, 32767, -32768, 32767, -32768},
        {"defaults odd values", 0.66f, 0.5f, 1.0f, 2, 12345, -777, 12345, -777},
        {"pan hard to the second channel", 0.66f, 0.0f, 1.0f, 2, 1000, 1000, 0, 1000},
        {"pan hard to the first channel", 0.66f, 1.0f, 1.0f, 2, 1000, 1000, 1000, 0},
        {"pan a quarter", 0.66f, 0.25f, 1.0f, 2, 1000, 1000, 500, 1000},
        {"louder", 0.99f, 0.5f, 1.0f, 2, 1000, -1000, 1500, -1500},
        {"saturated high", 1.0f, 0.5f, 1.0f, 2, 32767, 30000, 32767, 32767},
        {"saturated low", 1.0f, 0.5f, 1.0f, 2, -32768, -30000, -32768, -32768},
        {"segment gain", 0.66f, 0.5f, 0.5f, 2, 1000, -1000, 500, -500},
        {"mono to both", 0.66f, 0.5f, 1.0f, 1, 1000, 0, 1000, 1000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        wave_reset_song(0);
        std::vector<std::int16_t> v;
        for (int k = 0; k < 10; ++k) {
            v.push_back(r.left);
            if (r.channels == 2) v.push_back(r.right);
        }
        add_sample("s", r.channels, v);
        append_segment("s", 0, 10);
        wave_editor().current_song->track(0).segment(0).gain = r.gain;
        flat_line(volume_line, r.volume);
        flat_line(pan_line, r.pan);
        loaded();
        mix_start(0, 10, false, false);
        const auto out = mix(10);
        EXPECT_EQ(out[0], r.out_left);
        EXPECT_EQ(out[1], r.out_right);
        EXPECT_EQ(out[18], r.out_left);
        EXPECT_EQ(out[19], r.out_right);
    }
}

TEST_F(mixdown, the_envelope_is_interpolated_between_its_points) {
    ramp_song(100);
    wave_line& volume = wave_editor().current_song->track(0).line(volume_line);
    volume.points = {{-1000.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.5f}, {10000.0f, 0.5f}};
    mix_start(0, 100, false, false);
    mix_cursor& c = wave_mixer().volume;
    EXPECT_FLOAT_EQ(mix_cursor_value(c, 0), 0.0f);
    EXPECT_NEAR(mix_cursor_value(c, 37800), 0.5f, 1e-5);
    EXPECT_NEAR(mix_cursor_value(c, 75600), 1.0f, 1e-5);
    EXPECT_NEAR(mix_cursor_value(c, 75600 + 37800), 0.75f, 1e-5);
    // Beyond the last point its value holds.
    EXPECT_FLOAT_EQ(mix_cursor_value(c, 2'000'000'000), 0.5f);

    // Started in the middle, the cursor finds its points at once.
    mix_start(75600 + 37800, 75600 + 37900, false, false);
    EXPECT_EQ(wave_mixer().volume.before_index, 2);
    EXPECT_NEAR(mix_cursor_value(wave_mixer().volume, 75600 + 37800), 0.75f, 1e-5);
}

// One frame as the mixer defines it, with the envelopes' values at that frame.
std::int16_t mixed_value(std::int16_t sample, float volume, float pan, float gain, bool first_channel) {
    const float g = volume * gain / 0.66f;
    const float a = first_channel ? (pan < 0.5f ? 2.0f * pan * g : g) : (pan > 0.5f ? (2.0f - 2.0f * pan) * g : g);
    const float v = static_cast<float>(sample) * a;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<std::int16_t>(v);
}

TEST_F(mixdown, a_long_block_under_moving_envelopes_matches_the_mix_of_each_frame) {
    ramp_song(200000);
    wave_track& track = wave_editor().current_song->track(0);
    // Steps, two points on one frame, and the last point before the block's end.
    track.line(volume_line).points = {{-1000.0f, 0.2f}, {0.3f, 0.9f}, {0.31f, 0.1f}, {1.0f, 1.2f}, {2.0f, 2.0f}};
    track.line(pan_line).points = {{-1000.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 0.2f}, {1.5f, 0.7f}, {10000.0f, 0.5f}};
    track.segment(0).gain = 0.8f;
    // The segment runs 20 frames past its sample's end: those frames are silent.
    append_segment("ramp", 199990, 30);
    loaded();
    const std::int32_t start = 1000, frames = 199030;
    mix_start(start, start + frames, false, false);
    mix_cursor volume = wave_mixer().saved_volume, pan = wave_mixer().saved_pan;
    const auto out = mix(frames);
    for (std::int32_t k = 0; k < frames; ++k) {
        const std::int32_t f = start + k;
        const float v = mix_cursor_value(volume, f), p = mix_cursor_value(pan, f);
        const std::int32_t at = f < 200000 ? f : 199990 + (f - 200000);
        const std::int16_t left = at < 200000 ? static_cast<std::int16_t>(at % 8000) : 0;
        const float gain = f < 200000 ? 0.8f : 1.0f;
        ASSERT_EQ(out[2 * k], mixed_value(left, v, p, gain, true)) << f;
        ASSERT_EQ(out[2 * k + 1], mixed_value(static_cast<std::int16_t>(-left), v, p, gain, false)) << f;
    }
}

TEST_F(mixdown, segments_play_their_own_window_of_the_sample_in_turn) {
    ramp_song(1000);
    unity_gain();
    // The song: frames 100..199 of the ramp, then frames 500..549.
    wave_editor().current_song->track(0).segments.clear();
    append_segment("ramp", 100, 100);
    append_segment("ramp", 500, 50);
    loaded();
    ASSERT_EQ(wave_editor().song_length_frames, 150);
    mix_start(0, 150, false, false);
    const auto out = mix(160);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[2 * 99], 199);
    EXPECT_EQ(out[2 * 100], 500);
    EXPECT_EQ(out[2 * 100 + 1], -500);
    EXPECT_EQ(out[2 * 149], 549);
    // After the end: silence, while the mixer drains.
    EXPECT_EQ(out[2 * 150], 0);
    EXPECT_FALSE(wave_mixer().playing);
    EXPECT_TRUE(wave_mixer().draining);
}

TEST_F(mixdown, a_start_inside_a_segment_and_a_missing_sample_are_handled) {
    ramp_song(1000);
    unity_gain();
    mix_start(250, 1000, false, false);
    EXPECT_EQ(mix(1)[0], 250);

    // A segment whose sample is gone and cannot be read again plays as silence.
    append_segment("ramp", 0, 10);
    wave_editor().current_song->track(0).segment(1).sample_name = "/nowhere/gone.wav";
    loaded();
    mix_start(995, 1010, false, false);
    const auto out = mix(15);
    EXPECT_EQ(out[2 * 4], 999);
    for (int k = 5; k < 15; ++k) EXPECT_EQ(out[2 * k], 0) << k;
}

TEST_F(mixdown, a_loop_over_the_mark_returns_to_its_start_without_a_gap) {
    ramp_song(1000);
    unity_gain();
    mix_start(300, 400, true, true);
    const auto out = mix(250);
    for (int k = 0; k < 250; ++k) ASSERT_EQ(out[2 * k], 300 + k % 100) << k;
    EXPECT_TRUE(wave_mixer().playing);
    EXPECT_FALSE(wave_mixer().draining);
}

TEST_F(mixdown, a_loop_from_the_cursor_restarts_at_the_song_start) {
    ramp_song(1000);
    unity_gain();
    mix_start(900, 1000, true, false);
    const auto out = mix(1200);
    EXPECT_EQ(out[0], 900);
    EXPECT_EQ(out[2 * 99], 999);
    EXPECT_EQ(out[2 * 100], 0);
    EXPECT_EQ(out[2 * 1100], 0);
    EXPECT_EQ(out[2 * 1099], 999);
    EXPECT_EQ(wave_mixer().range_length, 1000);
}

TEST_F(mixdown, rendering_writes_a_wav_file_of_the_range) {
    ramp_song(44100);
    flat_line(volume_line, 0.66f);
    temp_folder folder;
    const std::string path = (folder.path() / "song.wav").string();
    ASSERT_TRUE(render_wav(path, 0, 44100));
    const std::string bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 44u + 176400u);
    EXPECT_EQ(bytes.substr(4, 4), little_endian(176436, 4));
    EXPECT_EQ(bytes.substr(40, 4), little_endian(176400, 4));
    // Frame 1000 as it is in the sample: the initial volume is unity.
    EXPECT_EQ(bytes.substr(44 + 4000, 4), little_endian(1000, 2) + little_endian(static_cast<std::uint16_t>(-1000), 2));
    EXPECT_FALSE(wave_mixer().playing);
    EXPECT_FALSE(wave_mixer().draining);

    // A length that is no multiple of the block.
    unity_gain();
    ASSERT_TRUE(render_wav(path, 10000, 25000));
    const std::string part = read_file(path);
    ASSERT_EQ(part.size(), 44u + 100000u);
    EXPECT_EQ(part.substr(44, 2), little_endian(10000 % 8000, 2));
    EXPECT_EQ(part.substr(44 + 4 * 24999, 2), little_endian(34999 % 8000, 2));
}

// File to file: a loud stereo file and a mono one loaded from disk, one after the other on
// track 0, rendered at the default volume: the written file holds exactly the header and each
// frame scaled and saturated, across render blocks and the join of the two.
TEST_F(mixdown, two_loaded_wav_files_render_to_the_expected_bytes) {
    temp_folder folder;
    const std::int32_t stereo_frames = 25001, mono_frames = 12345;
    std::vector<std::int16_t> stereo, mono;
    for (std::int32_t k = 0; k < stereo_frames; ++k) {
        stereo.push_back(static_cast<std::int16_t>((k * 37) % 65536 - 32768));
        stereo.push_back(static_cast<std::int16_t>(32767 - (k * 53) % 65536));
    }
    for (std::int32_t k = 0; k < mono_frames; ++k) mono.push_back(static_cast<std::int16_t>((k * 11) % 30000 - 15000));
    const std::string first = folder.write("first.wav", wave_bytes(1, 2, 44100, 16, pcm_bytes(stereo))).string();
    const std::string second = folder.write("second.wav", wave_bytes(1, 1, 44100, 16, pcm_bytes(mono))).string();
    for (const std::string& name : {first, second}) {
        const wave_sample* sample = wave_editor().pool.find_or_load(name);
        ASSERT_NE(sample, nullptr) << name;
        append_segment(name, 0, sample->frames);
    }
    loaded();
    const std::int32_t total = stereo_frames + mono_frames;
    ASSERT_EQ(wave_editor().song_length_frames, total);

    std::vector<std::int16_t> expected;
    for (std::int32_t k = 0; k < total; ++k) {
        const bool in_first = k < stereo_frames;
        const std::int16_t left = in_first ? stereo[2 * k] : mono[k - stereo_frames];
        const std::int16_t right = in_first ? stereo[2 * k + 1] : left;
        expected.push_back(mixed_value(left, 0.66f, 0.5f, 1.0f, true));
        expected.push_back(mixed_value(right, 0.66f, 0.5f, 1.0f, false));
    }
    const std::string path = (folder.path() / "mixed.wav").string();
    ASSERT_TRUE(render_wav(path, 0, total));
    const std::string bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 44u + 4u * total);
    EXPECT_EQ(bytes, wave_bytes(1, 2, 44100, 16, pcm_bytes(expected)));
}

TEST_F(mixdown, a_file_that_cannot_be_created_is_not_written_and_the_mixer_stops) {
    ramp_song(100);
    temp_folder folder;
    const auto path = folder.path() / "missing_folder" / "song.wav";
    EXPECT_FALSE(render_wav(path.string(), 0, 100));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(wave_mixer().playing);
    EXPECT_FALSE(wave_mixer().draining);
    // A save tells the caller why, so the user reads the true cause.
    wave_editor().loaded = true;
    EXPECT_EQ(wave_save(path.string(), true), ENOENT);
}

// A full disk: nothing is left behind, and the cause is the full disk. The disk is a small
// tmpfs, which needs root; without it the test skips.
TEST_F(mixdown, a_save_on_a_full_disk_leaves_nothing_and_names_the_full_disk) {
    temp_folder folder;
    const auto disk = folder.path() / "disk";
    std::filesystem::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
    ramp_song(44100);
    wave_editor().loaded = true;
    const auto path = disk / "song (part).wav";
    EXPECT_EQ(wave_save(path.string(), true), ENOSPC);
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(disk)) left.push_back(item.path().string());
    EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
    ::umount2(disk.c_str(), MNT_DETACH);
}

TEST_F(mixdown, saving_renders_the_song_or_the_marked_range_only_while_loaded) {
    temp_folder folder;
    const std::string whole = (folder.path() / "whole.wav").string();
    const std::string range = (folder.path() / "range.wav").string();
    ramp_song(75600);
    wave_editor().loaded = false;
    wave_save(whole, true);
    EXPECT_FALSE(std::filesystem::exists(whole));

    wave_editor().loaded = true;
    wave_save(whole, true);
    EXPECT_EQ(std::filesystem::file_size(whole), 44u + 4u * 75600u);

    // Without marked tracks nothing is written; with them the mark's span.
    wave_save(range, false);
    EXPECT_FALSE(std::filesystem::exists(range));
    wave_editor().mark.start = 0.25;
    wave_editor().mark.end = 0.5;
    wave_editor().mark.last_track = 0;
    wave_save(range, false);
    EXPECT_EQ(std::filesystem::file_size(range), 44u + 4u * 18900u);
}

}  // namespace
}  // namespace orvix::test
