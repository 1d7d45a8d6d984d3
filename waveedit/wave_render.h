#pragma once
// The wave rows of the wave view: per channel one band across the area, each pixel column
// showing the range of values that the column covers, in a vertical colour ramp. Wide spans
// read the peak cache; spans narrower than the area are reconstructed between the samples by
// windowed-sinc interpolation. Only track 0 shows a wave. Main thread only.
#include <cstdint>
#include <vector>

#include "waveedit/peak_cache.h"

namespace orvix {

// The colour table of the view (0x00RRGGBB), loaded by the WaveEdit control.
struct wave_view_colours {
    std::uint32_t cursor_line = 0;
    std::uint32_t volume_line = 0;
    std::uint32_t pan_line = 0;
    std::uint32_t wave_top = 0;
    std::uint32_t wave_middle = 0;
    std::uint32_t wave_bottom = 0;
    std::uint32_t background_wave_a = 0;
    std::uint32_t background_wave_b = 0;
    std::uint32_t background_fx_a = 0;
    std::uint32_t background_fx_b = 0;
    std::uint32_t fx_coords_lines = 0;
    bool fx_coords_lines_from_background = false;
};
wave_view_colours& view_colours();

constexpr int ramp_rows = 1000;
constexpr int interpolation_half_width = 10;

// The renderer's cursor over the segments of a track, refreshed per segment.
struct render_cursor {
    int segment_start = 0;  // first frame of the segment on the song timeline
    int segment_end = 0;    // first frame after it
    int sample_offset = 0;  // the segment's first frame within its sample
    int segment_count = 0;
    float segment_gain = 1.0f;
    int channel = 0;
    bool stereo = false;
    bool valid = false;     // the segment's sample was found
    peak_source source;     // the channel of the sample and its pyramid
    int render_start = 0;
    int render_width = 0;
    int running_min = 32767;
    int running_max = -32768;
};
render_cursor& the_render_cursor();

void select_render_segment(int track, int index);
void segment_peaks(std::int64_t a, std::int64_t b, int& min, int& max);
void frame_range_peaks(int track, int& index, int from, int to, int& min, int& max);

double power(float x, int n);
double fade_curve(double x);
void build_colour_ramp(int height);
// The ramp colour of band row i (blue, green, red).
void ramp_colour(int i, std::uint8_t& b, std::uint8_t& g, std::uint8_t& r);
// Forgets the remembered ramp height (new colours, tests).
void reset_colour_ramp();

void render_wave_row(int track, int x, int y, int width, int height, std::uint8_t* pixels, int stride);
void render_band(int track, bool stereo, int channel, int x, int y, int width, int height, std::uint8_t* pixels,
                 int stride);
void draw_ramp_column(int x, int y, int height, std::uint8_t* pixels, int stride, int top, int bottom);
void draw_band_centre(int x, int y, int width, int height, std::uint8_t* pixels, int stride);
int sample_row(int value, int height, int scale);
int sample_row_at(int value, int y, int height, int scale);

int column_of_frame(int f);
int frame_of_column(int x);

// Values of the channel and segment gains of frames first..first + count - 1 of the track,
// walking the segments from `index` on; frames no segment covers get 0 and gain 0.
void fill_interpolation_buffer(std::vector<std::int16_t>& samples, std::vector<float>& gains, int track, int index,
                               int first, int count, int channel);

}  // namespace orvix
