// The editor's link to the engine: the ring is filled before the engine starts, refilled by
// exactly what the engine took, the play cursor follows the engine, and the jobs are sent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "engine/technik/editor_ring.h"
#include "engine/technik/engine_loop.h"
#include "tests/platform/kernel_scope.h"
#include "tests/waveedit/model_fixture.h"

namespace orvix::test {
namespace {

std::string job(int number, const std::string& lines) {
    return "#Anfang#\rAuftragsnummer\r" + std::to_string(number) + "\r" + lines + "#Ende#";
}

class engine_link : public editor_fixture {
protected:
    engine_link() {
        reset_job_counter();
        editor_init();
        jobs();
    }
    ~engine_link() override { KomClose(); }

    // What the engine reports through the two words before its buffer.
    static void engine_reports(std::int32_t position, std::int32_t consumed) {
        auto* buffer = static_cast<std::uint8_t*>(KomGetPointer());
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer - 4, &position, 4);
        std::memcpy(buffer - 8, &consumed, 4);
    }
    static std::int16_t ring_sample(std::int32_t frame, int channel = 0) {
        std::int16_t v;
        std::memcpy(&v, editor_link().ring + 4 * frame + 2 * channel, 2);
        return v;
    }
    static std::vector<std::string> jobs() {
        std::vector<std::string> out;
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) out.push_back(buffer.data());
        return out;
    }
    static std::int32_t cursor_frame() { return bars_to_frames(wave_editor().cursor.position); }

    kernel_scope kernel;
};

TEST_F(engine_link, play_fills_the_whole_ring_before_it_starts_the_engine) {
    ASSERT_NE(editor_link().ring, nullptr);
    ramp_song(100000);
    unity_gain();
    wave_play();
    for (std::int32_t k : {0, 1, 7999, 8000, 70559}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ring_sample(k), k % 8000);
        EXPECT_EQ(ring_sample(k, 1), -(k % 8000));
    }
    EXPECT_EQ(wave_mixer().segment.position, 70560);
    EXPECT_EQ(editor_link().write_offset, 0);
    EXPECT_EQ(jobs(), std::vector<std::string>{job(1, "command\rplay_editor\rdummy\rdummy\r")});
    EXPECT_TRUE(editor_playing());
    EXPECT_TRUE(editor_play_requested());
}

TEST_F(engine_link, the_refill_replaces_exactly_the_bytes_the_engine_took) {
    ramp_song(200000);
    unity_gain();
    wave_play();
    engine_reports(17640, 17640);
    edit_ring_refill();
    EXPECT_EQ(editor_link().write_offset, 17640);
    EXPECT_EQ(ring_sample(0), 70560 % 8000);
    EXPECT_EQ(ring_sample(4409), (70560 + 4409) % 8000);
    EXPECT_EQ(ring_sample(4410), 4410);  // still the first fill

    // Across the ring's end.
    editor_link().write_offset = edit_memory_size - 8000;
    engine_reports(35280, 35280);
    edit_ring_refill();
    EXPECT_EQ(ring_sample(70560 - 2000), 74970 % 8000);
    EXPECT_EQ(ring_sample(70559), 76969 % 8000);
    EXPECT_EQ(ring_sample(0), 76970 % 8000);
    EXPECT_EQ(ring_sample(2409), 79379 % 8000);
    EXPECT_EQ(editor_link().write_offset, 17640 - 8000);

    // A count that falls is the new reference, without a refill.
    engine_reports(35280, 4000);
    edit_ring_refill();
    EXPECT_EQ(editor_link().write_offset, 17640 - 8000);
    engine_reports(35280, 4400);
    edit_ring_refill();
    EXPECT_EQ(editor_link().write_offset, 17640 - 8000 + 400);
}

TEST_F(engine_link, the_cursor_follows_the_engine_position_with_its_wraps) {
    ramp_song(200000);
    wave_set_play_position(frames_to_bars(1000), true);
    wave_play();
    editor_link().engine_width = 100000;
    engine_reports(90000, 0);
    edit_ring_refill();
    EXPECT_EQ(cursor_frame(), 1000 + 22500);
    engine_reports(1000, 0);
    edit_ring_refill();
    EXPECT_EQ(editor_link().wraps, 1);
    EXPECT_EQ(cursor_frame(), 1000 + 25250);

    // Stop returns the cursor to where playback began.
    wave_stop();
    EXPECT_EQ(cursor_frame(), 1000);
    EXPECT_FALSE(editor_playing());
    EXPECT_FALSE(editor_play_requested());
    EXPECT_EQ(jobs().back(), job(2, "command\rstop\rdummy\rdummy\r"));
}

TEST_F(engine_link, a_loop_over_the_mark_wraps_the_cursor_inside_the_mark) {
    ramp_song(200000);
    auto& mark = wave_editor().mark;
    mark.start = 0.5;  // frame 37800
    mark.end = frames_to_bars(37800 + 44100);
    mark.last_track = 0;
    wave_play_loop();
    edit_play_cursor(50000);
    EXPECT_EQ(cursor_frame(), 37800 + 5900);

    // Stop after the mark hides the cursor at the mark's start.
    wave_stop();
    EXPECT_EQ(cursor_frame(), 37800);
    EXPECT_FALSE(wave_editor().cursor.shown);
}

TEST_F(engine_link, the_effects_switch_chooses_the_play_job_and_asks_for_the_saved_file) {
    ramp_song(1000);
    wave_toggle_effects();
    wave_play();
    temp_folder folder;
    const std::string path = (folder.path() / "out.wav").string();
    wave_save(path, true);
    wave_toggle_effects();
    EXPECT_EQ(jobs(), (std::vector<std::string>{
                          job(1, "command\raudio\reditor_fx_on\rdummy\r"),
                          job(2, "command\rplay_editor_fx\rdummy\rdummy\r"),
                          job(3, "command\rfx_to_wav\r" + path + "\rdummy\r"),
                          job(4, "command\raudio\reditor_fx_off\rdummy\r"),
                      }));
    // A path that would add job lines is never sent.
    wave_toggle_effects();
    jobs();
    wave_save(path + "\rstop", true);
    EXPECT_TRUE(jobs().empty());
}

TEST_F(engine_link, after_the_end_the_ring_drains_and_the_editor_stops_itself) {
    ramp_song(1000);
    wave_play();
    EXPECT_TRUE(wave_mixer().draining);
    EXPECT_EQ(ring_sample(1000), 0);
    jobs();
    engine_reports(0, edit_memory_size);
    edit_ring_refill();
    EXPECT_FALSE(editor_playing());
    EXPECT_FALSE(editor_play_requested());
    EXPECT_EQ(jobs(), std::vector<std::string>{job(2, "command\rstop\rdummy\rdummy\r")});
}

TEST_F(engine_link, the_view_is_throttled_while_playing) {
    EXPECT_FALSE(edit_view_throttle());
    ramp_song(200000);
    wave_play();
    EXPECT_FALSE(edit_view_throttle());
    EXPECT_TRUE(edit_view_throttle());
    editor_link().last_view_update_ms -= 200;
    editor_link().busy = true;
    EXPECT_TRUE(edit_view_throttle());
    editor_link().busy = false;
    EXPECT_FALSE(edit_view_throttle());
}

TEST_F(engine_link, the_cursor_is_redrawn_only_when_it_moves_to_another_column) {
    ramp_song(200000);
    std::vector<std::string> calls;
    auto& view = wave_editor().view;
    view.cursor_column_of = [](double bars) { return static_cast<int>(bars * 100); };
    view.erase_play_cursor = [&] {
        calls.push_back("erase");
        return static_cast<int>(wave_editor().cursor.position * 100);
    };
    view.draw_play_cursor = [&] {
        calls.push_back("draw");
        return static_cast<int>(wave_editor().cursor.position * 100);
    };
    view.show_column = [&](int x) { calls.push_back("show " + std::to_string(x)); };
    wave_set_play_position(0.0, false);
    wave_play();
    edit_play_cursor(100);  // still column 0
    EXPECT_TRUE(calls.empty());
    edit_play_cursor(75600);  // bar 1: column 100
    EXPECT_EQ(calls, (std::vector<std::string>{"erase", "draw", "show 0", "show 100"}));
    EXPECT_TRUE(wave_editor().cursor.shown);
}

TEST_F(engine_link, the_engine_plays_the_ring_continuously_as_the_program_refills_it) {
    ramp_song(300000);
    unity_gain();
    wave_play();
    auto source = technik::open_editor_ring();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->rate(), 44100);
    EXPECT_EQ(source->channels(), 2);
    // The engine reads in periods; between them the program's timer refills what was taken.
    std::vector<std::int16_t> period(2 * 25000);
    for (std::int32_t done = 0; done < 200000; done += 25000) {
        ASSERT_EQ(source->read(period.data(), 25000), 25000u);
        for (std::int32_t k : {0, 12345, 24999}) ASSERT_EQ(period[2 * k], (done + k) % 8000) << done + k;
        edit_ring_refill();
    }
    // The engine's words: bytes taken, and its offset in its own buffer.
    engine_counters counters;
    ASSERT_TRUE(read_engine_counters(counters));
    EXPECT_EQ(counters.consumed, 800000);
    EXPECT_EQ(counters.position, 800000 % KomGetBreite());
    EXPECT_EQ(cursor_frame(), 200000);
}

TEST_F(engine_link, the_engine_stand_in_plays_the_ring_until_stop) {
    ramp_song(300000);
    wave_play();
    technik::engine engine;
    engine.handle({1, "play_editor", {"dummy", "dummy"}});
    EXPECT_NE(engine.status_text().find("\rplay\r"), std::string::npos);
    // The window timer's refills, until the engine has taken a tenth of a second.
    engine_counters counters;
    for (int tick = 0; tick < 100; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        edit_ring_refill();
        if (read_engine_counters(counters) && counters.consumed >= 17640) break;
    }
    EXPECT_GE(counters.consumed, 17640);
    // The engine plays on meanwhile: the refill wrote what it had taken at the refill's look.
    EXPECT_EQ(editor_link().write_offset, editor_link().last_consumed % edit_memory_size);
    EXPECT_GT(cursor_frame(), 0);
    engine.handle({2, "stop", {"dummy", "dummy"}});
    ASSERT_TRUE(read_engine_counters(counters));
    EXPECT_EQ(counters.consumed, 0);
}

// Field `index` of the engine's status text.
std::string status_field(const technik::engine& engine, std::size_t index) {
    std::string text = engine.status_text(), piece;
    std::vector<std::string> fields;
    for (char c : text) {
        if (c == '\r') fields.push_back(std::exchange(piece, {}));
        else piece += c;
    }
    return index < fields.size() ? fields[index] : "";
}

// Through the engine's timed silent output: each byte its player reads counts once, so the
// program refills no faster than the song plays, and the song lasts its length.
TEST_F(engine_link, the_engine_stand_in_counts_what_it_plays_and_the_song_lasts_its_length) {
    constexpr std::int32_t two_seconds = 88200;
    ramp_song(two_seconds);
    unity_gain();
    technik::engine engine;
    const auto started = std::chrono::steady_clock::now();
    wave_play();
    engine.handle({1, "play_editor", {"dummy", "dummy"}});
    // The window timer's refills, until the editor has played the song and stops itself.
    for (int tick = 0; tick < 250 && editor_playing(); ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        edit_ring_refill();
    }
    ASSERT_FALSE(editor_playing());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));

    // Held still, the bytes the engine reports taken are the frames its player read.
    engine.handle({2, "pause", {}});
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    engine_counters counters;
    ASSERT_TRUE(read_engine_counters(counters));
    const std::int64_t read_ms = std::stoll(status_field(engine, 6));
    EXPECT_EQ(std::int64_t{counters.consumed} / 4 * 1000 / 44100, read_ms);
    EXPECT_GE(read_ms, 2000);
    engine.handle({3, "stop", {"dummy", "dummy"}});
}

TEST(editor_ring, there_is_nothing_to_play_before_the_program_made_the_ring) {
    kernel_scope kernel;
    EXPECT_EQ(technik::open_editor_ring(), nullptr);
    KomClose();
}

}  // namespace
}  // namespace orvix::test
