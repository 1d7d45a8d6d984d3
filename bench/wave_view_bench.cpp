// The wave view's drawing: one full redraw of an 800 x 400 area showing a ten-minute stereo
// song whole (peak pyramid), at a middle zoom (pyramid and raw ends) and at a span narrower
// than the area (interpolated); and building the song's pyramid once. Aim: a whole-song
// redraw well under the 40 ms timer tick. Run by hand: build/bench/wave_view_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/types.h"
#include "waveedit/edit_model.h"
#include "waveedit/peak_cache.h"
#include "waveedit/wave_view.h"

namespace {

using namespace orvix;

constexpr int frames = 600 * 44100;
constexpr int surface_w = 1000, surface_h = 500;

std::vector<std::int16_t> song_values() {
    std::vector<std::int16_t> v(2 * static_cast<std::size_t>(frames));
    std::uint32_t x = 12345;
    for (auto& s : v) {
        x = x * 1103515245u + 12345u;
        s = static_cast<std::int16_t>(x >> 16);
    }
    return v;
}

void load_song() {
    static bool loaded = [] {
        view_links().throttle = [] { return false; };
        view_links().editor_init = [] {};
        view_links().playing = [] { return false; };
        wave_reset_song(0);
        wave_sample s;
        s.name = "bench.wav";
        s.channels = 2;
        const auto values = song_values();
        s.data.assign(values.begin(), values.end());
        s.size = static_cast<std::int32_t>(s.data.size() * 2);
        s.frames = frames;
        wave_editor().pool.add(std::move(s));
        wave_add_sample_segment("bench.wav", 0);
        wave_editor().loaded = true;
        wave_update_length();
        return true;
    }();
    (void)loaded;
}

void BM_redraw(benchmark::State& state) {
    load_song();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(platform::row_bytes(surface_w)) * surface_h);
    int xs = 0, ys = 0, xe = 0, ye = 0, xt = 0, yt = 0;
    const auto zoom = static_cast<float>(state.range(0));
    auto update = [&] {
        wave_view_update(wave_editor().current_song.get(), pixels.data(), surface_w, surface_h, 160, 50, 800, 400,
                         zoom, 400.0f, 120.0f, xs, ys, xe, ye, xt, yt);
    };
    update();
    for (auto _ : state) {
        the_wave_view().pending_redraw = true;
        update();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(std::to_string(xe - xs) + " frames shown");
}
BENCHMARK(BM_redraw)->Arg(0)->Arg(200)->Arg(347)->Unit(benchmark::kMillisecond);

void BM_build_pyramid(benchmark::State& state) {
    const auto values = song_values();
    const std::int64_t bytes = 2 * static_cast<std::int64_t>(values.size());
    for (auto _ : state) {
        clear_peak_cache();
        benchmark::DoNotOptimize(sample_pyramid("bench", true, 0, values.data(), bytes));
    }
}
BENCHMARK(BM_build_pyramid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
