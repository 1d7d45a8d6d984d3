// The equalizer curve's picture, drawn as the slider draws it: a whole rendering (background,
// grid, sampled curve, full ribbon, 2 x 2 averaging of the whole control) and one drag step
// (ribbon and copy around five points), for a 240 x 140 slider. A drag step runs for every
// mouse move, so it should stay far below a frame. Run by hand: build/bench/spline_slider_bench
#include <benchmark/benchmark.h>

#include "playback/spline_slider_control.h"

namespace {

using orvix::SplineSlider;

struct scene {
    orvix::spline_state s;
    orvix::bitmap work, back;
    SplineSlider::curve_values points{};

    scene() {
        s.x0 = 20;
        s.y0 = 10;
        s.w = 240;
        s.h = 140;
        s.iw = s.w - 2 * s.fx;
        s.ih = s.h - 2 * s.fy;
        work.create(2 * s.w, 2 * s.h);
        back.create(300, 200);
        for (int i = 0; i < s.n; ++i) points[i] = i % 2 ? 0.8f : 0.2f;
    }
    void render(int first, int last) {
        SplineSlider::fill_background(work);
        SplineSlider::draw_grid(work, s);
        SplineSlider::sample_curve(s, points);
        SplineSlider::draw_ribbon(work, s, first, last);
        SplineSlider::copy_downsampled(work, back, s, first, last);
    }
};

void BM_full_rendering(benchmark::State& state) {
    scene sc;
    sc.s.full_copy = true;
    for (auto _ : state) {
        sc.render(0, sc.s.n - 1);
        benchmark::DoNotOptimize(sc.back.pixels());
    }
}
BENCHMARK(BM_full_rendering)->Unit(benchmark::kMicrosecond);

void BM_drag_step(benchmark::State& state) {
    scene sc;
    sc.s.full_copy = false;
    sc.s.selected = 4;
    for (auto _ : state) {
        sc.render(2, 6);
        benchmark::DoNotOptimize(sc.back.pixels());
    }
}
BENCHMARK(BM_drag_step)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
