#pragma once
// A fresh editor whose song is made of in-memory samples, for the edit operation and marked
// range tests. The view gets a small surface only when a test asks for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "waveedit/edit_model.h"
#include "waveedit/edit_operations.h"
#include "waveedit/marked_range.h"
#include "waveedit/mixdown.h"
#include "waveedit/play_cursor.h"
#include "waveedit/wave_view.h"

namespace orvix::test {

// start frame, length frames, offset frames, sample name of one segment.
struct piece {
    std::int32_t start, length, offset;
    std::string sample;
    bool operator==(const piece&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const piece& p) {
    return os << "{" << p.start << "," << p.length << "," << p.offset << "," << p.sample << "}";
}

class edit_fixture : public ::testing::Test {
protected:
    edit_fixture() {
        auto& ed = wave_editor();
        ed.view = {};
        wave_view_reset();
        the_play_cursor() = {};
        // Empty clipboards first: the reset keeps the samples they play.
        wave_setup_songs();
        wave_reset_song(0);
        ed.mark = {};
        ed.cursor = {};
        ed.selected_line.fill(0);
        ed.loaded = false;
        ed.song_length_frames = 0;
        ed.song_length_bars = 0.0;
        ed.work_base_frame = 0;
        ed.clipboard_bars = 0.0;
        wave_mixer() = {};
        wave_undo_reset();
        wave_pressing() = {};
        wave_previous_mark() = {};
    }
    ~edit_fixture() override {
        wave_mixer() = {};
        wave_editor().view = {};
        wave_view_reset();
    }

    // What an action writes on the standard output.
    template <typename F>
    static std::string output_of(F action) {
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }

    // A pooled sample whose every value is produced by value(frame, channel).
    template <typename F>
    static void add_sample(const std::string& name, int channels, std::int32_t frames, F value) {
        wave_sample s;
        s.name = name;
        s.channels = channels;
        for (std::int32_t f = 0; f < frames; ++f) {
            for (int c = 0; c < channels; ++c) s.data.push_back(static_cast<std::int16_t>(value(f, c)));
        }
        s.size = static_cast<std::int32_t>(s.data.size() * 2);
        s.frames = frames;
        s.seconds = static_cast<float>(s.size / 88200.0 / channels);
        wave_editor().pool.add(std::move(s));
    }
    // A loaded song of one stereo sample of that many frames on track 0.
    static void song_of(std::int32_t frames, int channels = 2) {
        add_sample("take", channels, frames, [](std::int32_t f, int) { return f % 1000; });
        wave_add_sample_segment("take", 0);
        wave_editor().loaded = true;
        wave_update_length();
    }
    static void mark_frames(std::int32_t a, std::int32_t b, int first_track = 0, int last_track = 0) {
        auto& m = wave_editor().mark;
        m.start = frames_to_bars(a);
        m.end = frames_to_bars(b);
        m.first_track = first_track;
        m.last_track = last_track;
    }
    static void mark_lines(std::int32_t a, std::int32_t b, int track = 0) {
        auto& m = wave_editor().mark;
        m.start = frames_to_bars(a);
        m.end = frames_to_bars(b);
        m.last_track = -1;
        m.line_track = track;
        m.first_line = 0.0f;
        m.line_count = 1;
    }
    static std::vector<piece> pieces(int track = 0) {
        std::vector<piece> out;
        for (const auto& s : wave_editor().current_song->track(track).segments)
            out.push_back({s.start_frame, s.length_frames, s.offset_frames, s.sample_name});
        return out;
    }
    static std::vector<wave_line_point> points(int line, int track = 0) {
        return wave_editor().current_song->track(track).line(line).points;
    }
    static std::int32_t length() { return wave_editor().song_length_frames; }

    // Gives the view a surface and an area of width × height pixels right of the header
    // column and below the ruler, showing the whole song (one line row per track). The first
    // call starts the editor, which unloads the song: call it before loading one.
    void show_view(int width = 400, int height = 200) {
        surface_width_ = 150 + width + 10;
        surface_height_ = 40 + height + 10;
        pixels_.assign(static_cast<std::size_t>((surface_width_ * 3 + 3) & ~3) * surface_height_, 0);
        int xs = 0, ys = 0, xe = 0, ye = 0, xt = 0, yt = 0;
        the_wave_view().pending_redraw = true;
        wave_view_update(wave_editor().current_song.get(), pixels_.data(), surface_width_, surface_height_, 150, 40,
                         width, height, 0.0f, 400.0f, 120.0f, xs, ys, xe, ye, xt, yt);
    }
    std::vector<std::uint8_t> pixels_;
    int surface_width_ = 0, surface_height_ = 0;
};

}  // namespace orvix::test
