/*
 * Draws the wave bands of the view into a surface of 3 bytes per pixel, and maps between pixel
 * columns and song frames. render_wave_row splits a row into one or two bands. render_band builds
 * the colour ramp for the band height and draws the centre line. It then rebuilds the wave by sinc
 * interpolation when fewer frames than columns are shown, or otherwise asks frame_range_peaks for
 * each column's min and max. Segment data passes through the shared render cursor: render_band
 * sets its channel, select_render_segment loads a segment's sample and pyramid, and
 * frame_range_peaks moves it from segment to segment. column_of_frame and frame_of_column use
 * render_band's frame grid, so marks line up with the drawn columns.
 */
#include "waveedit/wave_render.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "waveedit/edit_model.h"
#include "waveedit/wave_view.h"

namespace orvix {

// One colour table shared by every caller, built on first use.
wave_view_colours& view_colours() {
    static wave_view_colours colours;
    return colours;
}

render_cursor& the_render_cursor() {
    static render_cursor cursor;
    return cursor;
}

namespace {

// Per-row ramp colours for bands of up to ramp_rows rows; height is the band height they were
// built for, -1 until the first build or after reset_colour_ramp.
struct colour_ramp {
    std::array<std::uint8_t, ramp_rows> red{}, green{}, blue{};
    int height = -1;
};

colour_ramp& ramp() {
    static colour_ramp tables;
    return tables;
}

// Null when no song is loaded or the index lies outside its tracks.
const wave_track* render_track(int track) {
    const auto* song = the_wave_view().song;
    if (!song || track < 0 || track >= song->track_count()) return nullptr;
    return &song->track(track);
}

// Three bytes per pixel, with rows stride bytes apart; null for a null surface or a point off it,
// so drawers can skip their own clipping.
std::uint8_t* pixel_at(std::uint8_t* pixels, int stride, int x, int y) {
    const auto& v = the_wave_view();
    if (!pixels || x < 0 || y < 0 || x >= v.surface_width || y >= v.surface_height) return nullptr;
    return pixels + static_cast<std::size_t>(y) * stride + 3 * static_cast<std::size_t>(x);
}

}  // namespace

// ---- the render cursor --------------------------------------------------------------------

void select_render_segment(int track, int index) {
    // Cleared first, so any early return leaves the cursor unusable for peak reads.
    auto& c = the_render_cursor();
    c.valid = false;
    const wave_track* t = render_track(track);
    if (!t || index < 0 || index >= t->segment_count()) return;
    const auto& s = t->segment(index);
    c.segment_start = s.start_frame;
    c.segment_end = s.start_frame + s.length_frames;
    c.sample_offset = s.offset_frames;
    c.segment_count = t->segment_count();
    c.segment_gain = s.gain;
    const wave_sample* sample = wave_editor().pool.find_or_load(s.sample_name);
    const std::span<const std::int16_t> values = sample ? sample->values() : std::span<const std::int16_t>{};
    if (values.empty()) return;
    c.stereo = sample->channels > 1;
    // A mono sample in a stereo song shows its one channel in both bands.
    const int channel = c.stereo ? c.channel : 0;
    // The byte count is capped at what values holds, two bytes per value; a stereo sample of 1000
    // values and 2000 bytes gives a count of 500 frames, read at step 2 from the chosen channel.
    const std::int64_t bytes = std::min<std::int64_t>(sample->size, 2 * static_cast<std::int64_t>(values.size()));
    c.source.samples = values.data() + channel;
    c.source.step = c.stereo ? 2 : 1;
    c.source.count = c.stereo ? bytes / 4 : bytes / 2;
    c.source.pyramid = sample_pyramid(s.sample_name, c.stereo, channel, values.data(), bytes);
    // Samples under 100 frames may be read without a pyramid; longer ones need one.
    c.valid = c.source.pyramid != nullptr || c.source.count < 100;
}

void segment_peaks(std::int64_t a, std::int64_t b, int& min, int& max) {
    auto& c = the_render_cursor();
    // Starts from an empty range that peak_range can only widen, so when nothing is read min stays
    // above max.
    c.running_max = -32768;
    c.running_min = 32767;
    // Callers pass b one past the last frame they want, hence b - 1.
    if (c.valid) peak_range(c.source, 0, a, b - 1, c.running_min, c.running_max);
    if (c.running_min > c.running_max) {  // nothing read: no values to fold in
        min = 32767;
        max = -32768;
        return;
    }
    // Gain is applied after the peaks are found; a running max of 20000 with gain 2.0 becomes
    // 40000, then is clamped to 32767.
    min = std::clamp(truncate_int(c.running_min * c.segment_gain), -32768, 32767);
    max = std::clamp(truncate_int(c.running_max * c.segment_gain), -32768, 32767);
}

// min and max start as an empty range, so a span with no covered frame returns min above max.
// index is advanced in place, so the next call continues through the track's segments without
// searching again.
void frame_range_peaks(int track, int& index, int from, int to, int& min, int& max) {
    auto& c = the_render_cursor();
    min = 32767;
    max = -32768;
    while (from < to) {
        if (index >= c.segment_count) break;
        // Frames no segment covers show nothing.
        if (from < c.segment_start) {
            from = std::min(to, c.segment_start);
            continue;
        }
        int lo = 0, hi = 0;
        // p is the frame's place in the sample: a segment at frames 100..200 with sample offset 50
        // maps frame 150 to sample frame 100.
        const std::int64_t p = static_cast<std::int64_t>(c.sample_offset) - c.segment_start + from;
        // The range ends inside this segment: read it whole and stop.
        if (to < c.segment_end) {
            segment_peaks(p, p + to - from, lo, hi);
            from = to;
        } else {
            segment_peaks(p, p + c.segment_end - from, lo, hi);
            from = c.segment_end;
            if (++index < c.segment_count)
                select_render_segment(track, index);
        }
        min = std::min(min, lo);
        max = std::max(max, hi);
    }
}

// ---- colour ramp ----------------------------------------------------------------------------

double power(float x, int n) {
    // Repeated multiplication; for n below 2 it returns x unchanged.
    if (n < 2) return x;
    double result = x;
    for (int i = 1; i < n; ++i) result *= x;
    return result;
}

double fade_curve(double x) {
    const double x4 = power(static_cast<float>(x), 4);
    // Blends the straight line x with sin(x·π/2), weighted by x^4: near 0 it follows x, and at 1
    // it reaches 1; fade_curve(0.5) is about 0.513.
    return x4 * std::sin(x * 1.570796) + (1 - x4) * x;
}

// A height of -1 matches no real height, so the next build_colour_ramp rebuilds the tables.
void reset_colour_ramp() { ramp().height = -1; }

void build_colour_ramp(int height) {
    auto& tables = ramp();
    // Skipped when the ramp was already built for this height, unless the view asks for a full
    // redraw.
    if (height == tables.height && !the_wave_view().force_redraw) return;
    tables.height = height;
    const auto& colours = view_colours();
    const std::uint32_t top = colours.wave_top, middle = colours.wave_middle, bottom = colours.wave_bottom;
    // h2 is the row of the middle colour. The upper half fades from top to middle and the lower
    // half from middle to bottom: with h = 10, row 0 takes the top colour, row 5 the middle colour
    // and row 9 mostly the bottom colour.
    const int h = std::min(height, ramp_rows), h2 = h >> 1;
    for (int i = 0; i < h; ++i) {
        std::array<int, 3> value{};
        for (int k = 0; k < 3; ++k) {
            const int shift = 16 - 8 * k;  // red, green, blue
            const int t = (top >> shift) & 0xff, m = (middle >> shift) & 0xff, b = (bottom >> shift) & 0xff;
            if (h2 == 0) {
                value[k] = m;  // a band of one row: its middle colour
            } else if (i < h2) {
                const double f = fade_curve(static_cast<double>(i) / h2);
                // Adding 0.5 rounds the blended channel to the nearest integer.
                value[k] = truncate_int((m - t) * f + t + 0.5);
            } else {
                // Capped at 1 so the blend never goes past the middle colour.
                const double f = std::min(fade_curve(static_cast<double>(h - i) / h2), 1.0);
                value[k] = truncate_int((m - b) * f + b + 0.5);
            }
        }
        tables.red[i] = static_cast<std::uint8_t>(value[0]);
        tables.green[i] = static_cast<std::uint8_t>(value[1]);
        tables.blue[i] = static_cast<std::uint8_t>(value[2]);
    }
}

// Clamped to the table, so rows past ramp_rows reuse the last entry; blue, green, red is the byte
// order the drawers write into each pixel.
void ramp_colour(int i, std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
    const auto& tables = ramp();
    i = std::clamp(i, 0, ramp_rows - 1);
    b = tables.blue[i];
    g = tables.green[i];
    r = tables.red[i];
}

// ---- drawing ------------------------------------------------------------------------------

int sample_row(int value, int height, int scale) { return (height >> 1) - (value * scale) / 128; }
// sample_row takes a sample shifted right by 8, about -128..127, so the wave reaches about scale
// rows on each side of the band middle; height 100 with scale 45 puts 127 at row 6 and -128 at row
// 95.
int sample_row_at(int value, int y, int height, int scale) { return y + sample_row(value, height, scale); }

void draw_ramp_column(int x, int y, int height, std::uint8_t* pixels, int stride, int top, int bottom) {
    // Rows are clamped to the band and to the ramp, and each pixel takes the colour of its own
    // row.
    const int last = std::min({bottom, height - 1, ramp_rows - 1});
    for (int row = std::max(top, 0); row <= last; ++row)
        if (std::uint8_t* p = pixel_at(pixels, stride, x, y + row)) ramp_colour(row, p[0], p[1], p[2]);
}

void draw_band_centre(int x, int y, int width, int height, std::uint8_t* pixels, int stride) {
    // The centre line uses its row's ramp colour at half brightness.
    const int row = height / 2;
    std::uint8_t b = 0, g = 0, r = 0;
    ramp_colour(row, b, g, r);
    for (int i = 0; i < width; ++i)
        if (std::uint8_t* p = pixel_at(pixels, stride, x + i, y + row)) {
            p[0] = static_cast<std::uint8_t>(b * 0.5);
            p[1] = static_cast<std::uint8_t>(g * 0.5);
            p[2] = static_cast<std::uint8_t>(r * 0.5);
        }
}

void render_wave_row(int track, int x, int y, int width, int height, std::uint8_t* pixels, int stride) {
    if (!wave_editor().loaded) return;
    if (!wave_editor().stereo) {
        // Mono: one band of 90% of the height, computed in float, so a height of 100 gives 89
        // rows.
        const int band = static_cast<int>(height * static_cast<double>(1 - 0.1f));
        render_band(track, false, 0, x, y, width, band, pixels, stride);
        return;
    }
    // Stereo: two bands of 45% each, the second starting 45% of the way down; a height of 100
    // gives 44-row bands at y and y + 45.
    const int band = static_cast<int>(height * static_cast<double>(0.45f));
    render_band(track, true, 0, x, y, width, band, pixels, stride);
    const double second = 1 - (static_cast<double>(0.45f) + static_cast<double>(0.1f));
    render_band(track, true, 1, x, static_cast<int>(second * height + y), width, band, pixels, stride);
}

namespace {

// The segment whose frames hold `frame`, else the first that ends after it; -1 when none.
int segment_holding(const wave_track& track, int frame) {
    for (int i = 0; i < track.segment_count(); ++i) {
        const auto& s = track.segment(i);
        if (frame >= s.start_frame && frame < s.start_frame + s.length_frames) return i;
    }
    for (int i = 0; i < track.segment_count(); ++i)
        if (track.segment(i).start_frame + track.segment(i).length_frames > frame) return i;
    return -1;
}

// Spans narrower than the area: the wave reconstructed between the samples.
void render_zoomed_in(int track, int index, int x, int y, int width, int height, std::uint8_t* pixels, int stride,
                      int scale) {
    const auto& c = the_render_cursor();
    const int start = c.render_start, span = c.render_width;
    const int n = wave_editor().song_length_frames;
    // The frames with a margin of up to 10 on each side; index 0 is the first visible frame.
    const int m0 = std::clamp(start, 0, interpolation_half_width);
    // m1 shrinks the same way at the song's end; margin frames that are not copied stay 0.
    const int m1 = std::clamp(n - start - span, 0, interpolation_half_width);
    const int origin = interpolation_half_width;
    std::vector<std::int16_t> values(span + 2 * interpolation_half_width, 0);
    std::vector<float> gains(values.size(), 0.0f);
    std::fill(gains.begin(), gains.begin() + origin, 1.0f);
    std::vector<std::int16_t> copied;
    std::vector<float> copied_gains;
    // Copied frames land from origin - m0 on, so the first visible frame always sits at index
    // origin.
    fill_interpolation_buffer(copied, copied_gains, track, index, start - m0, span + m0 + m1, c.channel);
    for (int k = 0; k < static_cast<int>(copied.size()); ++k) {
        values[origin - m0 + k] = copied[k];
        gains[origin - m0 + k] = copied_gains[k];
    }
    // Each column sums the windowed sinc of 20 neighbours, then joins the previous one.
    int previous = 0;
    for (int i = 0; i < width; ++i) {
        // p is the column's position in frames from the first visible frame; with span 50 and
        // width 200, column 100 sits at 24.5.
        const float p = -0.5f + static_cast<float>(i) * static_cast<float>(span) / static_cast<float>(width);
        int acc = 0;
        // The neighbours k run from p - 10 to p + 10, both truncated; at p = -0.5 that is -10..9,
        // indexes 0..19.
        for (int k = static_cast<int>(p - 10); k < static_cast<int>(p + 10); ++k) {
            const int at = k + origin;
            if (at < 0 || at >= static_cast<int>(values.size())) continue;
            const int v = static_cast<int>(values[at] * gains[at]);
            const float d = (p - static_cast<float>(k)) * 3.1415927f;
            // A neighbour exactly at p adds its whole value, and the others add value·sin(d)/d;
            // acc is an int, so each step is truncated.
            acc = d == 0 ? acc + v : static_cast<int>(std::sin(d) * v / d + acc);
        }
        // acc >> 8 brings the 16-bit sum to the 8-bit scale that sample_row expects.
        const int row = sample_row_at(acc >> 8, y, height, scale);
        int from = row, to = row;
        // After the first column, the rows between this column's row and the previous one are
        // filled, so the trace has no gaps.
        if (i > 0 && previous < row) from = previous + 1;
        if (i > 0 && previous > row) {
            from = row + 1;
            to = previous;
        }
        if (to >= y && from < y + height) draw_ramp_column(x + i, y, height, pixels, stride, from - y, to - y);
        previous = row;
    }
}

}  // namespace

void render_band(int track, bool stereo, int channel, int x, int y, int width, int height, std::uint8_t* pixels,
                 int stride) {
    // Only track 0 shows a wave.
    if (track != 0 || height <= 0) return;
    const wave_track* t = render_track(track);
    if (!t) return;
    auto& c = the_render_cursor();
    const int start = c.render_start, span = c.render_width;
    // Capped because the ramp holds only ramp_rows entries.
    height = std::min(height, ramp_rows);
    build_colour_ramp(height);
    draw_band_centre(x, y, width, height, pixels, stride);
    // The segment under the first visible frame.
    int index = segment_holding(*t, start);
    // Nothing to draw when every segment ends before the first visible frame.
    if (index < 0) return;
    // Set before select_render_segment, which reads it to choose the sample channel; mono bands
    // always read channel 0.
    c.channel = stereo ? channel : 0;
    select_render_segment(track, index);
    // Wave values reach about 45% of the band height on each side of the centre.
    const int scale = static_cast<int>(height * 1.0 * 0.45);
    if (span < width) {
        render_zoomed_in(track, index, x, y, width, height, pixels, stride, scale);
        return;
    }
    // Very wide spans read the pyramid alone.
    if (span > std::max(the_wave_view().area_width * 200, 441000)) c.source.use_raw_samples = false;
    // Columns on a grid of r frames fixed to frame 0, so that they keep their contents
    // while the view scrolls.
    const double r = static_cast<double>(span) / width;
    // With span 10000 over width 100, r is 100; a start of 1250 gives p0 = 12, so column 0 covers
    // frames 1200..1299.
    const int p0 = truncate_int(start / r);
    int previous_top = 0, previous_bottom = 0;
    bool first = true;
    for (int i = 0; i < width; ++i) {
        const int a = truncate_int((p0 + i) * r);
        // A column ends no later than the visible span's end but always covers at least one frame.
        const int b = std::max(std::min(truncate_int((p0 + i + 1) * r), start + span), a + 1);
        int min = 0, max = 0;
        // index carries over between columns, so the segments are walked once, from left to right.
        frame_range_peaks(track, index, a, b, min, max);
        if (min > max) {  // no frame of this column is covered
            first = true;
            continue;
        }
        int top = sample_row(max >> 8, height, scale), bottom = sample_row(min >> 8, height, scale);
        if (top < height && bottom >= 0) {
            // Stretches toward the previous column so that neighbouring columns touch; a column
            // after an uncovered one starts fresh.
            if (!first && top > previous_bottom) top = previous_bottom + 1;
            if (!first && bottom < previous_top) bottom = previous_top - 1;
            draw_ramp_column(x + i, y, height, pixels, stride, top, bottom);
        }
        previous_top = top;
        previous_bottom = bottom;
        first = false;
    }
    // Set back so that later reads may use raw samples again.
    c.source.use_raw_samples = true;
}

// ---- column mappings ------------------------------------------------------------------------

int column_of_frame(int f) {
    const auto& v = the_wave_view();
    const auto& c = the_render_cursor();
    // Empty sizes map every frame to the area's left edge.
    if (c.render_width <= 0 || v.area_width <= 0) return v.area_x;
    if (c.render_width < v.area_width)
        return clamp_round_int16((static_cast<double>(f) - v.x_start) / c.render_width * v.area_width + v.area_x + 0.5);
    const double r = static_cast<double>(c.render_width) / v.area_width;
    const int p0 = truncate_int(c.render_start / r);
    // Wide spans use render_band's grid; frames outside it map 1000 columns beyond either edge,
    // off the area.
    if (f < truncate_int(p0 * r)) return v.area_x - 1000;
    if (f >= truncate_int((p0 + v.area_width) * r)) return v.area_x + v.area_width + 1000;
    const int limit = c.render_start + c.render_width;
    // Starts from the estimate f / r - p0 and steps until the column's frame range holds f; with r
    // = 100 and p0 = 12, frame 1399 lands in column 1.
    int i = std::clamp(truncate_int(f / r) - p0, 0, v.area_width - 1);
    while (i > 0 && truncate_int((p0 + i) * r) > f) --i;
    while (i + 1 < v.area_width && truncate_int((p0 + i + 1) * r) <= f) ++i;
    // A frame at or past the column's end, capped at the span's end, counts as off to the right.
    if (f >= std::min(truncate_int((p0 + i + 1) * r), limit)) return v.area_x + v.area_width + 1000;
    return v.area_x + i;
}

int frame_of_column(int x) {
    const auto& v = the_wave_view();
    const int span = v.x_end - v.x_start;
    if (v.area_width <= 0) return v.x_start;
    if (span < v.area_width)
        return truncate_int(static_cast<double>(x - v.area_x) / v.area_width * span + v.x_start + 0.5);
    const double r = static_cast<double>(span) / v.area_width;
    const int p0 = truncate_int(v.x_start / r);
    // Wide spans give the first frame of the grid column under x; with r = 100 and p0 = 12, column
    // 3 gives frame 1500.
    return truncate_int((p0 + x - v.area_x) * r);
}

void fill_interpolation_buffer(std::vector<std::int16_t>& samples, std::vector<float>& gains, int track, int index,
                               int first, int count, int channel) {
    // Both buffers start zeroed, so frames left unread keep value 0 and gain 0; a negative count
    // gives empty buffers.
    samples.assign(std::max(count, 0), 0);
    gains.assign(samples.size(), 0.0f);
    const wave_track* t = render_track(track);
    if (!t) return;
    index = std::max(index, 0);
    int sample_index = -1;
    const wave_sample* sample = nullptr;
    for (int k = 0; k < count; ++k) {
        const int frame = first + k;
        // Skips segments that end at or before this frame; once past the last segment, the
        // remaining frames stay zero.
        while (index < t->segment_count() && frame >= t->segment(index).start_frame + t->segment(index).length_frames)
            ++index;
        if (index >= t->segment_count()) break;
        const auto& s = t->segment(index);
        if (frame < s.start_frame) continue;
        // The sample is looked up once per segment rather than once per frame.
        if (sample_index != index) {
            sample = wave_editor().pool.find_or_load(s.sample_name);
            sample_index = index;
        }
        if (!sample) continue;
        const std::int64_t at = static_cast<std::int64_t>(s.offset_frames) + frame - s.start_frame;
        const std::int16_t* values = sample->frame_pointer(at);
        if (!values) continue;
        // A mono sample gives its one channel whatever channel is asked for.
        samples[k] = values[sample->channels > 1 ? channel : 0];
        gains[k] = s.gain;
    }
}

}  // namespace orvix
