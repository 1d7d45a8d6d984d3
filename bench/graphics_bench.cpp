// Drawing throughput: a full-window blit (800x600, 1920x1080) and a back-buffer paste beside
// memcpy of the same bytes; text drawing in glyphs per second at 12 px (plain) and 20 px
// (supersampled), Latin and CJK (glyphs from a fallback face). Run by hand: build/bench/graphics_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/font.h"
#include "gfx/gc.h"

#ifdef ORVIX_BENCH_WINDOW
#include "platform/window.h"
#endif

namespace {

using orvix::bitmap;
using orvix::gc;

const int sizes[][2] = {{800, 600}, {1920, 1080}};

platform::window_handle bench_window(int w, int h) {
#ifdef ORVIX_BENCH_WINDOW
    static bool registered = [] {
        setenv("ORVIX_DISPLAY", "headless", 1);
        platform::window_class cls;
        cls.name = "bench window";
        cls.procedure = &platform::default_window_proc;
        return platform::register_class(cls);
    }();
    (void)registered;
    return platform::create_window(0, "bench window", "bench", 0, 0, 0, w, h, 0);
#else
    return 1;
#endif
}

void BM_memcpy(benchmark::State& state) {
    const int w = sizes[state.range(0)][0], h = sizes[state.range(0)][1];
    const std::size_t bytes = static_cast<std::size_t>(platform::row_bytes(w)) * h;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

void BM_blit(benchmark::State& state) {
    const int w = sizes[state.range(0)][0], h = sizes[state.range(0)][1];
    gc g;
    g.window = bench_window(w, h);
    g.back_buffer.create_dib(w, h);
    g.back_buffer.fill(10, 20, 30);
    for (auto _ : state) {
        g.blit(0, 0, w, h);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(g.back_buffer.size()));
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h) +
#ifdef ORVIX_BENCH_WINDOW
                   " headless window"
#else
                   " screen double"
#endif
    );
#ifdef ORVIX_BENCH_WINDOW
    platform::destroy_window(g.window);
#endif
}

void BM_paste(benchmark::State& state) {
    const int w = sizes[state.range(0)][0], h = sizes[state.range(0)][1];
    gc g;
    g.back_buffer.create_dib(w, h);
    bitmap picture;
    picture.create(w, h);
    picture.fill(1, 2, 3);
    for (auto _ : state) {
        g.paste(picture, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(picture.size()));
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

// Draws `line` at the benchmark's font height; glyphs counted as characters, not bytes.
void draw_text_line(benchmark::State& state, const std::string& line) {
    gc g;
    g.set_text_color(0xFFFFFF);
    bitmap target;
    target.create(600, 40);
    orvix::font f;
    f.height = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(g.draw_text(target, 2, 2, f, line, 590, 36));
    state.counters["glyphs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * orvix::decode_text(line).size()), benchmark::Counter::kIsRate);
}

void BM_text(benchmark::State& state) { draw_text_line(state, "The quick brown fox jumps over the lazy dog"); }

// A CJK file name in the Latin list font: its ideographs and kana come from another installed
// face, its digits and punctuation from the Latin one.
void BM_text_cjk(benchmark::State& state) { draw_text_line(state, "音楽フォルダ/歌曲 01 - 夜明けの歌.mp3"); }

BENCHMARK(BM_memcpy)->Arg(0)->Arg(1);
BENCHMARK(BM_blit)->Arg(0)->Arg(1);
BENCHMARK(BM_paste)->Arg(0)->Arg(1);
BENCHMARK(BM_text)->Arg(12)->Arg(20);
BENCHMARK(BM_text_cjk)->Arg(12)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
