// The editor's model: time units, WAV files, the sample pool, songs and the editor state.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>

#include "platform/paths.h"
#include "tests/engine/wave_form_files.h"
#include "tests/support/file_bytes.h"
#include "tests/waveedit/model_fixture.h"
#include "tests/waveedit/wave_file_fuzz.h"
#include "waveedit/wave_file.h"

namespace orvix::test {
namespace {

// Joins the folder's path and a file name into a native path string; the reader calls below take
// this directly, while wave_load_file is given it through platform::from_native.
std::string native(const temp_folder& folder, const std::string& name) { return (folder.path() / name).string(); }

TEST(wave_time_units, convert_between_frames_seconds_and_bars) {
    struct row {
        double seconds;
        std::int32_t frames;
    };
    // Half a frame rounds away from zero.
    for (const row& r : {row{1.0, 44100}, row{0.5 / 44100, 1}, row{-0.5 / 44100, -1}, row{0.4 / 44100, 0},
                         row{-1.5 / 44100, -2}}) {
        SCOPED_TRACE(r.seconds);
        EXPECT_EQ(seconds_to_frames(r.seconds), r.frames);
    }
    // One bar is 240 / 140 s: 75600 frames.
    EXPECT_EQ(bars_to_frames(1.0), 75600);
    // 240 / 140 s at 44100 frames a second is 44100 × 12 / 7 = 75600 frames, so the conversions
    // must agree both ways.
    EXPECT_DOUBLE_EQ(frames_to_bars(75600), 1.0);
    EXPECT_DOUBLE_EQ(seconds_to_bars(240.0 / 140.0), 1.0);
    EXPECT_DOUBLE_EQ(bars_to_seconds(2.0), 480.0 / 140.0);
    // A time of 1.3 frames snaps down to a whole frame.
    EXPECT_DOUBLE_EQ(snap_seconds(1.3 / 44100), 1.0 / 44100);
    // Snapping in bars must not move the frame the time falls on.
    EXPECT_EQ(bars_to_frames(snap_bars(0.123456789)), bars_to_frames(0.123456789));
}

// "fmt ", a "LIST" chunk of odd size with its padding byte, then "data": the order most tools
// write.
std::string wave_with_list(const std::string& data) {
    // A one-second-free buffer: format 1 (PCM), two channels, 44100 Hz, 16 bits, with the given
    // sample bytes.
    std::string bytes = wave_bytes(1, 2, 44100, 16, data);
    // Byte 36 is just after the 12-byte RIFF header and the 24-byte fmt chunk, so the LIST chunk
    // sits between fmt and data; its size is 5 and one zero byte pads it to an even length.
    bytes.insert(36, "LIST" + little_endian(5, 4) + "INFOx" + std::string(1, '\0'));
    // The insert made the file longer, so the RIFF size at offset 4 is rewritten as the total
    // minus its 8-byte header.
    return bytes.replace(4, 4, little_endian(static_cast<std::uint32_t>(bytes.size() - 8), 4));
}

// 88200 data bytes are 22050 stereo or 44100 mono 16-bit frames; the 8-bit file has 44100 two-byte
// frames, and the 22050 Hz file's 22050 frames double to 44100.
TEST(wave_file, the_header_check_takes_mono_or_stereo_wav_files) {
    temp_folder folder;
    struct row {
        const char* name;
        std::string bytes;
        std::int32_t frames;  // -1: refused
    };
    const std::string second(88200, '\0');
    const row rows[] = {
        {"stereo.wav", wave_bytes(1, 2, 44100, 16, second), 22050},
        {"mono.wav", wave_bytes(1, 1, 44100, 16, second), 44100},
        {"three.wav", wave_bytes(1, 3, 44100, 16, second), -1},
        {"eight_bit.wav", wave_bytes(1, 2, 44100, 8, second), 44100},  // read as 16 bits
        {"22050_hz.wav", wave_bytes(1, 2, 22050, 16, second), 44100},  // resampled to 44100 Hz
        {"compressed.wav", wave_bytes(2, 2, 44100, 16, second), -1},
        {"list_first.wav", wave_bytes(1, 2, 44100, 16, second, -1, "LIST" + little_endian(4, 4) + "abcd"), 22050},
        {"list_after_format.wav", wave_with_list(second), 22050},
        {"data_before_format.wav", "RIFF" + little_endian(20, 4) + "WAVEdata" + little_endian(0, 4) +
                                       wave_bytes(1, 2, 44100, 16, "").substr(12), -1},
        {"short.wav", wave_bytes(1, 2, 44100, 16, "").substr(0, 43), -1},
        {"riff.wav", "RIFF" + little_endian(36, 4) + "AVI " + wave_bytes(1, 2, 44100, 16, "").substr(12), -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        folder.write(r.name, r.bytes);
        // Seeded with 7 so the test sees the header check overwrite it, with -1 on every refusal.
        std::int32_t frames = 7;
        EXPECT_EQ(read_wav_header(native(folder, r.name), frames), r.frames >= 0);
        EXPECT_EQ(frames, r.frames);
    }
    std::int32_t frames = 7;
    // A file that does not exist is refused the same way, leaving -1.
    EXPECT_FALSE(read_wav_header(native(folder, "missing.wav"), frames));
    EXPECT_EQ(frames, -1);
}

TEST(wave_file, the_reader_fills_a_sample_and_refuses_broken_files) {
    temp_folder folder;
    // Every byte is 0x01, so each 16-bit value reads 0x0101 whatever its place.
    const std::string data(88200, '\x01');
    struct row {
        const char* name;
        std::string bytes;
        bool ok;
        std::int32_t channels, frames;
        float seconds;
    };
    const row rows[] = {
        {"stereo.wav", wave_bytes(1, 2, 44100, 16, data), true, 2, 22050, 0.5f},
        {"mono.wav", wave_bytes(1, 1, 44100, 16, data), true, 1, 44100, 1.0f},
        {"list.wav", wave_with_list(data), true, 2, 22050, 0.5f},
        {"short.wav", wave_bytes(1, 2, 44100, 16, "").substr(0, 43), false, 0, 0, 0},
        // A data chunk that declares more than the file holds loads what is there, without
        // allocating the declared size.
        {"cut.wav", wave_bytes(1, 2, 44100, 16, data, 176400), true, 2, 22050, 0.5f},
        {"huge.wav", wave_bytes(1, 2, 44100, 16, data, 0xfffffff0u), true, 2, 22050, 0.5f},
        {"no_channels.wav", wave_bytes(1, 0, 44100, 16, data), false, 0, 0, 0},
        {"three.wav", wave_bytes(1, 3, 44100, 16, data), false, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        folder.write(r.name, r.bytes);
        wave_sample s;
        ASSERT_EQ(read_wav_data(s, native(folder, r.name)), r.ok);
        if (!r.ok) {
            // A refused file leaves the sample with no values at all.
            EXPECT_TRUE(s.values().empty());
            continue;
        }
        EXPECT_EQ(s.channels, r.channels);
        // The cut and huge rows declare more bytes than they hold, yet the size is the 88200 bytes
        // actually present.
        EXPECT_EQ(s.size, 88200);
        EXPECT_EQ(s.frames, r.frames);
        EXPECT_FLOAT_EQ(s.seconds, r.seconds);
        EXPECT_EQ(s.values()[0], 0x0101);
    }
}

// A song longer than the memory left (an address-space limit, in a child of its own) is
// refused like a broken file, instead of ending the program.
TEST(wave_file, a_song_too_long_for_the_memory_left_is_refused) {
    temp_folder folder;
    // One GiB of declared sample bytes.
    constexpr std::uint32_t data_bytes = 1u << 30;
    // The samples are a hole in the file: nothing is written to the disk.
    const auto path = folder.write("long.wav", wave_bytes(1, 2, 44100, 16, "", data_bytes));
    // Extends the file to the header plus the full GiB; the extension holds no written data.
    std::filesystem::resize_file(path, wav_header_size + std::uintmax_t{data_bytes});
    auto out_of_memory = [&] {
        long pages = 0;
        // The first field of /proc/self/statm is the process's total size in pages.
        if (!(std::ifstream("/proc/self/statm") >> pages)) return 9;
        // The limit is the current address space plus 256 MiB, well below the GiB the samples
        // would need.
        const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
        const rlimit limit{room, RLIM_INFINITY};
        // Each step that goes wrong returns its own exit code, so a failure shows which step
        // failed; only 0 passes.
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 10;
        wave_sample s;
        if (read_wav_data(s, path.string())) return 11;
        return s.values().empty() ? 0 : 12;
    };
    // EXPECT_EXIT runs the lambda in a child process, so the address-space limit never reaches the
    // test process itself.
    EXPECT_EXIT(std::exit(out_of_memory()), ::testing::ExitedWithCode(0), "");
}

// A plain WAV file (16-bit at 44100 Hz) is read where it lies. Cut short by another program
// while loaded, its lost part reads as silence instead of ending the program; what is left,
// and a file moved or deleted meanwhile, read as before.
TEST(wave_file, a_wav_read_in_place_survives_its_file_being_cut_short) {
    temp_folder folder;
    constexpr int frames = 3 * 44100;
    std::string data;
    // Values run 1 to 20000 and are never zero, so any value cut away is told apart by reading 0.
    for (int i = 0; i < 2 * frames; ++i) data += little_endian(1 + i % 20000, 2);
    // A chunk before the format's moves the samples off byte 44.
    const auto path =
        folder.write("long.wav", wave_bytes(1, 2, 44100, 16, data, -1, "LIST" + little_endian(5, 4) + "INFOx" + '\0'));
    wave_sample s;
    ASSERT_TRUE(read_wav_data(s, path.string()));
    // A set file field means the values come from the file where it lies.
    ASSERT_TRUE(s.file) << "not read in place";
    ASSERT_EQ(s.frames, frames);
    const auto moved = path.parent_path() / "moved.wav";
    // The file is renamed, then shortened, while the sample still reads from it.
    std::filesystem::rename(path, moved);
    // 58 is the 44-byte header plus the 14-byte LIST chunk (8 + 5 + 1 pad); 44100 × 4 bytes is one
    // second of stereo 16-bit samples.
    std::filesystem::resize_file(moved, 58 + 44100 * 4);  // one second of samples left
    const std::span<const std::int16_t> values = s.values();
    // Every 331st value; two values per frame, so the first 2 × 44100 values are the second kept
    // and the rest must read 0.
    for (std::size_t i = 0; i < values.size(); i += 331)
        ASSERT_EQ(values[i], i < 2 * 44100 ? 1 + static_cast<int>(i % 20000) : 0) << i;
    // Even with the file deleted, the values read as they did.
    std::filesystem::remove(moved);
    // values[7] is 1 + 7 % 20000 = 8.
    EXPECT_EQ(values[7], 8);
    EXPECT_EQ(values.back(), 0);
}

// What the editor keeps of a file: 16-bit samples at 44100 Hz, mono or stereo.
TEST(wave_file, every_wav_form_loads_as_16_bit_at_44100_hz) {
    temp_folder folder;
    for (const wave_form& form : wave_forms()) {
        SCOPED_TRACE(form.name);
        // A quarter second plus 7 frames at the form's rate; at 48000 Hz this would be 12007
        // frames.
        const int frames = form.rate / 4 + 7;
        const auto written = ramp_samples(frames, form.channels);
        ASSERT_TRUE(write_wave_form(native(folder, "form.wav"), form, written));
        // The frame count after resampling to 44100 Hz; 12007 frames at 48000 Hz would give
        // llround(11031.43) = 11031.
        const auto at_44100 = static_cast<std::int32_t>(std::llround(frames * 44100.0 / form.rate));
        std::int32_t header_frames = -1;
        EXPECT_TRUE(read_wav_header(native(folder, "form.wav"), header_frames));
        EXPECT_EQ(header_frames, at_44100);
        wave_sample s;
        ASSERT_TRUE(read_wav_data(s, native(folder, "form.wav")));
        EXPECT_EQ(s.channels, form.channels);
        EXPECT_EQ(s.frames, at_44100);
        // Size is in bytes: frames × channels × 2.
        EXPECT_EQ(s.size, at_44100 * form.channels * 2);
        EXPECT_EQ(s.values().size(), static_cast<std::size_t>(at_44100 * form.channels));
        // Only a 44100 Hz form is read without resampling, so only it must match value for value.
        if (form.rate == 44100) {
            EXPECT_EQ(std::vector<std::int16_t>(s.values().begin(), s.values().end()), written);
        }
    }
}

// Another rate is resampled: a tone keeps its pitch and level.
TEST(wave_file, a_48_khz_file_is_resampled_to_44100_hz) {
    temp_folder folder;
    const auto tone = [](int rate, int frames) {
        std::vector<std::int16_t> out;
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c) out.push_back(static_cast<std::int16_t>(std::lrint(12000 * std::sin(2 * M_PI * 1000.0 * i / rate))));
        return out;
    };
    // libsndfile's WAVE_FORMAT_EXTENSIBLE container with 24-bit PCM, at 48000 Hz, two channels.
    const wave_form form{"extensible 24-bit at 48 kHz", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 48000, 2};
    ASSERT_TRUE(write_wave_form(native(folder, "tone.wav"), form, tone(48000, 48000)));
    wave_sample s;
    ASSERT_TRUE(read_wav_data(s, native(folder, "tone.wav")));
    // 48000 frames at 48 kHz are one second, so 44100 frames.
    ASSERT_EQ(s.frames, 44100);
    EXPECT_FLOAT_EQ(s.seconds, 1.0f);
    const auto expected = tone(44100, 44100);
    int worst = 0;
    // The first and last 1000 frames (2000 values each) are left out of the comparison.
    for (std::size_t i = 2 * 1000; i < expected.size() - 2 * 1000; ++i)
        worst = std::max(worst, std::abs(s.values()[i] - expected[i]));
    // The largest difference must stay under 120, 1% of the tone's 12000 amplitude.
    EXPECT_LT(worst, 120);
}

// A sample's storage keeps its values through growth past the huge-page size, copies and a
// resize with a value; storage of 2 MB or more starts on a 2 MB boundary, so that it can be
// mapped in huge pages.
TEST(sample_storage, keeps_its_values_through_growth_and_copies) {
    // 2 MiB, the huge-page size the alignment is checked against.
    constexpr std::size_t huge = std::size_t{2} << 20;
    const auto value = [](std::size_t i) { return static_cast<std::int16_t>(i * 31); };
    // 10 values stays small; 1 << 20 values are exactly 2 MiB; 3 MiB + 7 values pass it well.
    for (const std::size_t count : {std::size_t{10}, std::size_t{1} << 20, (std::size_t{3} << 20) + 7}) {
        SCOPED_TRACE(count);
        sample_values values;
        for (std::size_t i = 0; i < count; ++i) values.push_back(value(i));
        const sample_values copy = values;
        ASSERT_EQ(copy.size(), count);
        for (std::size_t i = 0; i < count; i += 997) ASSERT_EQ(copy[i], value(i)) << i;
        EXPECT_EQ(copy.back(), value(count - 1));
        // The 2 MiB alignment is only required of storage at least that large.
        if (copy.size() * sizeof(std::int16_t) >= huge) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.data()) % huge, 0u);
        }
        // The five new values are 7 and the old ones must survive the growth.
        values.resize(count + 5, 7);
        EXPECT_EQ(values[count - 1], value(count - 1));
        EXPECT_EQ(values.back(), 7);
    }
}

TEST(wave_file, the_header_holds_the_format_little_endian) {
    wav_header h{};
    build_wav_header(h, 176400, 2, 44100, 16);
    const std::string bytes(h.begin(), h.end());
    // The RIFF size is 176400 + 36; the byte rate is 44100 × 2 channels × 2 bytes = 176400 and the
    // block align 4.
    const std::string expected = "RIFF" + little_endian(176436, 4) + "WAVEfmt " + little_endian(16, 4) +
                                 little_endian(1, 2) + little_endian(2, 2) + little_endian(44100, 4) +
                                 little_endian(176400, 4) + little_endian(4, 2) + little_endian(16, 2) + "data" +
                                 little_endian(176400, 4);
    EXPECT_EQ(bytes, expected);
}

using wave_model = editor_fixture;

TEST_F(wave_model, a_new_song_has_one_track_with_the_default_volume_and_pan_lines) {
    const wave_song& song = *wave_editor().current_song;
    ASSERT_EQ(song.track_count(), 1);
    ASSERT_EQ(song.track(0).lines.size(), 2u);
    for (int line : {volume_line, pan_line}) {
        SCOPED_TRACE(line);
        const auto& points = song.track(0).line(line).points;
        ASSERT_EQ(points.size(), 2u);
        const float value = line == volume_line ? 0.66f : 0.5f;
        // Each default line has two points far outside any song, holding 0.66 for volume and 0.5
        // for pan.
        EXPECT_FLOAT_EQ(points[0].time, -1000.0f);
        EXPECT_FLOAT_EQ(points[1].time, 10000.0f);
        EXPECT_FLOAT_EQ(points[0].value, value);
        EXPECT_FLOAT_EQ(points[1].value, value);
    }
    // Unlike a new song, an empty one has no tracks.
    EXPECT_EQ(wave_song::make_empty()->track_count(), 0);
}

TEST_F(wave_model, loading_a_one_second_stereo_file_gives_one_whole_segment) {
    temp_folder folder;
    // 176400 bytes of stereo 16-bit audio are 44100 frames, one second.
    folder.write("a.wav", wave_bytes(1, 2, 44100, 16, std::string(176400, '\0')));
    const std::string path = platform::from_native(native(folder, "a.wav"));
    int redraws = 0;
    // Counts calls to the view's redraw hook; a load must call it once.
    wave_editor().view.redraw_view_from_start = [&] { ++redraws; };
    // A mark set before the load, which the load must clear.
    wave_editor().mark.last_track = 3;

    ASSERT_TRUE(wave_load_file(path));
    const auto& ed = wave_editor();
    ASSERT_EQ(ed.current_song->track(0).segment_count(), 1);
    const wave_segment& s = ed.current_song->track(0).segment(0);
    EXPECT_EQ(s.sample_name, path);
    EXPECT_EQ(s.start_frame, 0);
    EXPECT_EQ(s.length_frames, 44100);
    EXPECT_EQ(s.offset_frames, 0);
    EXPECT_EQ(s.rest_frames, 0);
    EXPECT_FLOAT_EQ(s.gain, 1.0f);
    EXPECT_DOUBLE_EQ(s.start, 0.0);
    // start and length are seconds: 44100 frames give 1.0.
    EXPECT_DOUBLE_EQ(s.length, 1.0);
    EXPECT_TRUE(ed.loaded);
    EXPECT_TRUE(ed.stereo);
    EXPECT_EQ(ed.song_length_frames, 44100);
    EXPECT_FALSE(ed.mark.range_marked());
    EXPECT_DOUBLE_EQ(ed.cursor.position, 0.0);
    EXPECT_TRUE(ed.cursor.shown);
    EXPECT_EQ(redraws, 1);
    // Built-ins and the file.
    EXPECT_EQ(ed.pool.size(), 3);

    folder.write("bad.wav", "RIFF");
    // A 4-byte file is refused; the pool drops back to the two silences, so the earlier file goes
    // too.
    EXPECT_FALSE(wave_load_file(native(folder, "bad.wav")));
    EXPECT_FALSE(wave_editor().loaded);
    EXPECT_EQ(wave_editor().pool.size(), 2);
}

TEST_F(wave_model, a_reset_leaves_exactly_the_two_silences_in_the_pool) {
    add_sample("x", 1, {1, 2, 3});
    wave_reset_song(0);
    const auto& pool = wave_editor().pool;
    ASSERT_EQ(pool.size(), 2);
    EXPECT_EQ(pool.at(0).name, "silence_mono");
    // 88200 bytes of mono 16-bit silence are 44100 frames; the stereo one needs 176400.
    EXPECT_EQ(pool.at(0).size, 88200);
    EXPECT_EQ(pool.at(0).frames, 44100);
    EXPECT_EQ(pool.at(1).name, "silence_stereo");
    EXPECT_EQ(pool.at(1).size, 176400);
    EXPECT_EQ(pool.at(1).channels, 2);
    EXPECT_EQ(pool.at(1).frames, 44100);
    // Found by exact name.
    EXPECT_NE(wave_editor().pool.find_or_load("silence_mono"), nullptr);
    // Names are matched case-sensitively.
    EXPECT_EQ(wave_editor().pool.find_or_load("Silence_Mono"), nullptr);
}

TEST_F(wave_model, segments_stay_sorted_by_start) {
    wave_track t = wave_track::make();
    // Two segments share a start and two come earlier, so the order and the kept duplicate are
    // both checked.
    for (std::int32_t start : {44100, 44100, 0, 1000}) {
        wave_segment s;
        s.start_frame = start;
        s.derive_times();
        t.add_segment(s);
    }
    std::vector<std::int32_t> starts;
    for (const auto& s : t.segments) starts.push_back(s.start_frame);
    EXPECT_EQ(starts, (std::vector<std::int32_t>{0, 1000, 44100, 44100}));
}

TEST_F(wave_model, the_extent_spans_every_track_and_the_tiling_check_reports_gaps) {
    add_sample("a", 1, std::vector<std::int16_t>(1000));
    append_segment("a", 0, 1000);
    append_segment("a", 0, 500);
    wave_song& song = *wave_editor().current_song;
    EXPECT_EQ(wave_song_extent(song), 1500);
    song.ensure_tracks(3);
    wave_segment late;
    late.start_frame = 2000;
    late.length_frames = 100;
    song.track(2).add_segment(late);
    // The extent is the latest end over all tracks: 2000 + 100 on track 2.
    EXPECT_EQ(wave_song_extent(song), 2100);
    EXPECT_EQ(wave_song_extent(*wave_song::make_new()), 0);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(wave_check_tiling());
    // The first segment ends at 1000, so a start at 1001 leaves a one-frame gap.
    song.track(0).segment(1).start_frame = 1001;
    EXPECT_FALSE(wave_check_tiling());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fehler!!!!!!!\n");
}

TEST_F(wave_model, random_upto_reaches_n_only_for_the_top_value) {
    // Only the top raw value 32767 reaches 8; 32766 already gives 7.
    EXPECT_EQ(random_upto_value(32767, 8), 8);
    EXPECT_EQ(random_upto_value(32766, 8), 7);
    EXPECT_EQ(random_upto_value(0, 8), 0);
    // A fixed seed makes the thousand draws repeatable.
    wave_srand(1);
    for (int i = 0; i < 1000; ++i) {
        const int r = random_upto(8);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 8);
    }
}

TEST_F(wave_model, every_state_reset_draws_a_new_switch_pattern) {
    std::set<std::vector<std::uint8_t>> patterns;
    int resets = 0;
    wave_editor().view.reset_row_layout = [&](int tracks) { resets += tracks; };
    for (int i = 0; i < 3; ++i) {
        // Set before each reset to show the reset clears the selected lines.
        wave_editor().selected_line[5] = 1;
        wave_state_reset();
        EXPECT_EQ(wave_editor().selected_line[5], 0);
        std::vector<std::uint8_t> bytes;
        for (const auto& track : wave_editor().track_switches)
            for (const auto& row : track) bytes.insert(bytes.end(), row.begin(), row.end());
        for (std::uint8_t b : bytes) ASSERT_LE(b, 1);
        patterns.insert(bytes);
    }
    // Three resets gave three different switch patterns.
    EXPECT_EQ(patterns.size(), 3u);
    // The row-layout hook receives 1024 tracks in total for each reset.
    EXPECT_EQ(resets, 3 * 1024);
}

TEST_F(wave_model, remix_gives_a_new_default_song_and_keeps_the_pool_and_length) {
    ramp_song(1000);
    auto& ed = wave_editor();
    // wave_remix takes the old song by move and returns the song that replaces it.
    ed.current_song = wave_remix(std::move(ed.current_song));
    ASSERT_EQ(ed.current_song->track_count(), 1);
    EXPECT_EQ(ed.current_song->track(0).segment_count(), 0);
    EXPECT_TRUE(ed.loaded);
    EXPECT_EQ(ed.song_length_frames, 1000);
    EXPECT_NE(ed.pool.find("ramp"), nullptr);
}

TEST_F(wave_model, the_wav_corpus_reads_and_mixes_safely) {
    temp_folder folder;
    // The temp folder is the current directory while the corpus is checked.
    working_directory cwd(folder.path());
    const auto corpus = std::filesystem::path(ORVIX_SOURCE_DIR) / "tests/waveedit/wave_corpus";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = read_file(entry.path());
        ASSERT_FALSE(bytes.empty());
        // The test sets no expectations of its own on the call; the checks run inside
        // check_wav_input.
        check_wav_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

}  // namespace
}  // namespace orvix::test
