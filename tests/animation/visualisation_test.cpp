/*
 * Tests the animation's parts without a window. parse_color_table turns colour text into a palette
 * indexed by level. latest_frames and ring_reader take stereo samples out of a sound_ring. The
 * tests also check the visualisation's drawing, motion, fade and compose steps, and apply_key
 * changing a scene.
 */
#include "animation/visualisation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "animation/animation_state.h"
#include "animation/color_table.h"
#include "animation/sound_block.h"
#include "tests/animation/sound_ring.h"

namespace orvix::test {
namespace {

using namespace animation;

// Empty or unreadable text gives a black-to-white ramp, and one colour fills every level. Listed
// colours are spread evenly, with junk and separators skipped. With three colours, level 128 lands
// just past the middle one: 0xFF0100.
TEST(color_table, spreads_the_listed_colours_over_the_levels) {
    struct row {
        const char* text;
        std::uint32_t level0, level128, level255;
    } rows[] = {
        {"", 0x000000, 0x808080, 0xFFFFFF},
        {"nonsense 12345", 0x000000, 0x808080, 0xFFFFFF},
        {"FF0000", 0xFF0000, 0xFF0000, 0xFF0000},
        {"000000,FFFFFF", 0x000000, 0x808080, 0xFFFFFF},
        {"#0000ff; zz 00ff00", 0x0000FF, 0x00807F, 0x00FF00},
        {"000000 FF0000 FFFF00", 0x000000, 0xFF0100, 0xFFFF00},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const palette p = parse_color_table(r.text);
        EXPECT_EQ(p[0], r.level0);
        // Each channel of level 128 may differ by 2 from the expected value, to allow for
        // rounding.
        EXPECT_NEAR(double(p[128] >> 16), double(r.level128 >> 16), 2);
        EXPECT_NEAR(double((p[128] >> 8) & 0xFF), double((r.level128 >> 8) & 0xFF), 2);
        EXPECT_NEAR(double(p[128] & 0xFF), double(r.level128 & 0xFF), 2);
        EXPECT_EQ(p[255], r.level255);
    }
}

TEST(sound_ring_reading, newest_frames_come_from_before_the_offset_across_the_wrap) {
    sound_ring r;
    // Fill so that the newest frames straddle the end of the ring.
    r.push(sound_ring::block(sound_ring::width / 4 - 2, 1, -1));
    r.push(sound_ring::block(4, 7, -7));
    // The six newest frames come oldest first: the two 1s from before the wrap, then the four 7s.
    const sound_block b = latest_frames(r.ring(), sound_ring::width, 6);
    EXPECT_EQ(b.left, (std::vector<std::int16_t>{1, 1, 7, 7, 7, 7}));
    EXPECT_EQ(b.right, (std::vector<std::int16_t>{-1, -1, -7, -7, -7, -7}));
    // A ring holding fewer frames than asked: silence before them.
    sound_ring young;
    young.push(sound_ring::block(2, 5, 5));
    // Only 2 frames were ever written, so the first 2 of the 4 asked for are silence.
    EXPECT_EQ(latest_frames(young.ring(), sound_ring::width, 4).left, (std::vector<std::int16_t>{0, 0, 5, 5}));
    // With no ring, the result is silence of the asked length.
    EXPECT_EQ(latest_frames(nullptr, 0, 2).left, (std::vector<std::int16_t>{0, 0}));
}

TEST(sound_ring_reading, reader_takes_only_what_came_since_the_last_take) {
    sound_ring r;
    r.push(sound_ring::block(10, 1, 1));
    ring_reader reader;
    // start marks the current position, so the 10 frames pushed before it are never taken.
    reader.start(r.ring(), sound_ring::width);
    EXPECT_TRUE(reader.take(r.ring(), sound_ring::width).empty());
    r.push(sound_ring::block(3, 9, -9));
    // take returns the new samples interleaved, left then right.
    EXPECT_EQ(reader.take(r.ring(), sound_ring::width), (std::vector<std::int16_t>{9, -9, 9, -9, 9, -9}));
    // More than a ring's width at once: only the ring's width.
    r.push(sound_ring::block(sound_ring::width / 4 + 50, 2, 2));
    // 4146 frames overrun the 4096-frame ring, so take returns width / 2 bytes-per-sample = 8192
    // samples.
    EXPECT_EQ(reader.take(r.ring(), sound_ring::width).size(), std::size_t(sound_ring::width / 2));
}

sound_block constant(int frames, std::int16_t left, std::int16_t right) {
    sound_block b;
    b.left.assign(frames, left);
    b.right.assign(frames, right);
    return b;
}

// Counts the pixels in column x that are at full level.
int lit_rows(const visualisation& v, int x) {
    int n = 0;
    for (int y = 0; y < v.height(); ++y) n += v.level(x, y) == 255;
    return n;
}

TEST(visualisation, oscilloscope_draws_the_wave_at_its_height) {
    visualisation v;
    // 21 rows put the middle at row 10. Half scale up is 10 - 5 = row 5 in style 1.
    v.resize(40, 21);
    look l;
    l.style = 1;
    v.step(l, constant(64, 16384, 16384));  // half scale up
    EXPECT_EQ(v.level(20, 5), 255);
    EXPECT_EQ(v.level(20, 10), 0);
    // Stereoscope: the left channel in the upper half, the right one in the lower half.
    v.clear();
    l.stereo = true;
    // Full negative scale on the right lands on the bottom row of the lower half.
    v.step(l, constant(64, 0, -32767));
    EXPECT_EQ(v.level(20, 4), 255);   // middle of the upper half
    EXPECT_EQ(v.level(20, 19), 255);  // bottom of the lower half
    EXPECT_EQ(v.level(20, 15), 0);
}

TEST(visualisation, style_none_and_silence_of_spectra_draw_little) {
    visualisation v;
    v.resize(64, 30);
    look l;
    l.style = 0;
    // Style 0 draws nothing, even for loud sound.
    v.step(l, constant(512, 30000, 30000));
    EXPECT_EQ(lit_rows(v, 10), 0);
    // A loud tone raises the bars well above a silent spectrum.
    sound_block tone;
    for (int i = 0; i < 1024; ++i) {
        // A sine of amplitude 20000 advancing 0.3 radians per sample.
        const auto s = static_cast<std::int16_t>(20000 * std::sin(i * 0.3));
        tone.left.push_back(s), tone.right.push_back(s);
    }
    for (int style : {3, 4}) {
        SCOPED_TRACE(style);
        l.style = style;
        v.clear();
        v.step(l, constant(1024, 0, 0));
        int quiet = 0, loud = 0;
        for (int x = 0; x < 64; ++x) quiet += lit_rows(v, x);
        v.clear();
        v.step(l, tone);
        for (int x = 0; x < 64; ++x) loud += lit_rows(v, x);
        // The tone must light at least 20 more pixels than silence.
        EXPECT_GT(loud, quiet + 20);
    }
}

TEST(visualisation, motion_moves_and_fade_dims_the_field) {
    visualisation v;
    v.resize(30, 30);
    picture dot;
    dot.width = dot.height = 1;
    dot.levels = {200};
    v.stamp(dot);  // the middle, (14, 14)
    look l;
    l.style = 0;
    l.fade = 0;
    l.motion = 1;  // up
    l.pace = 0;    // one pixel every other frame at least
    v.step(l, {});
    v.step(l, {});
    int row = -1;
    for (int y = 0; y < 30; ++y)
        if (v.level(14, y) == 200) row = y;
    // After two upward steps the dot is above the middle but still inside the field.
    EXPECT_GT(row, 0);
    EXPECT_LT(row, 14);
    l.motion = 0;
    l.fade = 100;
    v.step(l, {});
    // With motion off the dot stays put, and one step at fade 100 takes it from 200 to 150.
    EXPECT_EQ(v.level(14, row), 150);
}

TEST(visualisation, compose_lays_the_colours_over_the_background_by_level_and_blend_map) {
    visualisation v;
    v.resize(2, 1);
    picture bright;
    bright.width = 2, bright.height = 1, bright.levels = {255, 255};
    v.stamp(bright);
    const palette white = parse_color_table("FFFFFF");
    std::vector<std::uint8_t> out;
    v.compose(white, {}, out);
    // With no background, level 255 shows the table's colour, white here.
    EXPECT_EQ(out[0], 0xFF);
    // Background blue; the blend map lets the visualisation cover the first pixel only.
    const unsigned char under[8] = {0xFF, 0, 0, 0xFF, 0, 0, 0, 0};
    picture blend;
    blend.width = 2, blend.height = 1, blend.levels = {255, 0};
    // The background is 2 by 1 with 3-byte pixels in blue, green, red order, its row padded to 8
    // bytes. Blend level 255 shows the visualisation and 0 keeps the background, so out[3] is the
    // second pixel's blue.
    v.compose(white, {under, 2, 1, &blend}, out);
    EXPECT_EQ(out[1], 0xFF);  // white over the first pixel
    EXPECT_EQ(out[4], 0x00);  // the background's green stays 0 at the second pixel
    EXPECT_EQ(out[3], 0xFF);
}

TEST(keys, choose_motion_style_tables_pictures_and_modes) {
    const std::vector<std::pair<char, palette>> tables = {{'r', parse_color_table("FF0000")},
                                                           {'5', parse_color_table("00FF00")}};
    std::map<char, picture> pictures;
    // Only 'p' has a picture, so only that key shows one.
    pictures['p'].width = 1;
    struct row {
        unsigned char key;
        int motion, style, pace;
        char table;
        bool automode, stereo, picture, full;
    } rows[] = {
        {'3', 3, 1, 50, 0, false, false, false, false},
        {'y', 10, 1, 50, 0, false, false, false, false},
        {'Y', 10, 1, 50, 0, false, false, false, false},
        {'w', 0, 1, 50, 0, false, false, false, false},
        {'T', 0, 4, 50, 0, false, false, false, false},
        {'r', 0, 1, 50, 'r', false, false, false, false},
        {'5', 0, 1, 50, '5', false, false, false, false},  // a table key wins over motion 5
        {'p', 0, 1, 50, 0, false, false, true, false},
        {'a', 0, 1, 50, 0, true, false, false, false},
        {'S', 0, 1, 50, 0, false, true, false, false},
        {'+', 0, 1, 60, 0, false, false, false, false},
        {13, 0, 1, 50, 0, false, false, false, true},
        {'?', 0, 1, 50, 0, false, false, false, false},
    };
    // Each key goes to a fresh scene with motion 0, style 1 and pace 50. 'y' and 'Y' both give
    // motion 10, 'T' gives style 4, '+' adds 10 to the pace, only 13 returns true, and '?' changes
    // nothing.
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.key));
        scene s;
        const picture* shown = nullptr;
        const bool full = apply_key(s, r.key, tables, pictures, &shown);
        EXPECT_EQ(s.l.motion, r.motion);
        EXPECT_EQ(s.l.style, r.style);
        EXPECT_EQ(s.l.pace, r.pace);
        EXPECT_EQ(s.table_key, r.table);
        EXPECT_EQ(s.automode, r.automode);
        EXPECT_EQ(s.l.stereo, r.stereo);
        EXPECT_EQ(shown != nullptr, r.picture);
        EXPECT_EQ(full, r.full);
    }
    scene s;
    s.l.pace = 95;
    // The pace stops at 100: 95 + 10 gives 100. A null picture out-pointer is accepted.
    apply_key(s, '+', tables, pictures, nullptr);
    EXPECT_EQ(s.l.pace, 100);
}

}  // namespace
}  // namespace orvix::test
