#pragma once
// A fresh editor and view over a small surface of our own, for the view and renderer tests.
// The area sits at (160, 50) so that the header column and the ruler band fit beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tests/waveedit/pooled_sample.h"
#include "waveedit/edit_model.h"
#include "waveedit/peak_cache.h"
#include "waveedit/play_cursor.h"
#include "waveedit/wave_render.h"
#include "waveedit/wave_view.h"

namespace orvix::test {

class view_fixture : public ::testing::Test {
protected:
    static constexpr int surface_w = 480;
    static constexpr int surface_h = 320;
    static constexpr int area_x = 160;
    static constexpr int area_y = 50;

    view_fixture() : pixels(static_cast<std::size_t>(platform::row_bytes(surface_w)) * surface_h, 0) {
        auto& ed = wave_editor();
        ed.view = {};
        wave_view_reset();
        clear_peak_cache();
        view_links() = {};
        view_links().throttle = [] { return false; };
        view_links().editor_init = [] {};
        view_links().playing = [this] { return playing; };
        view_colours() = {};
        // Empty clipboards first: the reset keeps the samples they play.
        wave_setup_songs();
        wave_reset_song(0);
        ed.mark = {};
        ed.cursor = {};
        ed.selected_line.fill(0);
        ed.track_switches = {};
        ed.loaded = false;
        ed.song_length_frames = 0;
        ed.song_length_bars = 0.0;
    }
    ~view_fixture() override {
        view_links() = {};
        wave_editor().view = {};
        wave_view_reset();
        clear_peak_cache();
    }

    // A pooled sample of interleaved values, one segment over all of it at frame 0, loaded.
    static void load_song(const std::string& name, int channels, std::vector<std::int16_t> values) {
        pooled_sample(name, channels, std::move(values));
        ASSERT_TRUE(wave_add_sample_segment(name, 0));
        wave_editor().loaded = true;
        wave_update_length();
    }
    // A mono song of `frames` frames, every value `value`.
    static void flat_song(int frames, std::int16_t value = 0) {
        load_song("flat", 1, std::vector<std::int16_t>(frames, value));
    }

    // One update with the given zoom values and scroll requests; the ranges come back.
    void update(float zoom_x, float zoom_y, int area_w = 200, int area_h = 200) {
        wave_view_update(wave_editor().current_song.get(), pixels.data(), surface_w, surface_h, area_x, area_y,
                         area_w, area_h, zoom_x, zoom_y, 120.0f, x_start, y_start, x_end, y_end, x_total, y_total);
    }

    const std::uint8_t* pixel(int x, int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * platform::row_bytes(surface_w) + 3 * x;
    }
    // Blue, green, red of a pixel as 0xRRGGBB.
    std::uint32_t colour_at(int x, int y) const {
        const std::uint8_t* p = pixel(x, y);
        return (p[2] << 16) | (p[1] << 8) | p[0];
    }

    std::vector<std::uint8_t> pixels;
    bool playing = false;
    int x_start = 0, y_start = 0, x_end = 0, y_end = 0, x_total = 0, y_total = 0;
};

}  // namespace orvix::test
