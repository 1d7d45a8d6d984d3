#pragma once
// A fresh editor with songs made of in-memory samples, for the model, mixer and link tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/waveedit/pooled_sample.h"
#include "waveedit/edit_model.h"
#include "waveedit/editor_engine_link.h"
#include "waveedit/mixdown.h"

namespace orvix::test {

class editor_fixture : public ::testing::Test {
protected:
    editor_fixture() {
        auto& ed = wave_editor();
        ed.view = {};
        ed.mark = {};
        ed.cursor = {};
        // Empty clipboards first: the reset keeps the samples they play.
        wave_setup_songs();
        wave_reset_song(0);
        ed.loaded = false;
        ed.song_length_frames = 0;
        wave_mixer() = {};
        auto& link = editor_link();
        link.effects = false;
        link.play_requested = false;
        link.saved_cursor = 0.0;
    }
    ~editor_fixture() override {
        wave_mixer() = {};
        wave_editor().view = {};
    }

    // A pooled sample of interleaved values.
    static wave_sample* add_sample(const std::string& name, int channels, std::vector<std::int16_t> values) {
        return pooled_sample(name, channels, std::move(values));
    }
    // Appends a segment of a pooled sample to the end of track 0.
    static void append_segment(const std::string& name, std::int32_t offset, std::int32_t length) {
        wave_track& t = wave_editor().current_song->track(0);
        wave_segment seg;
        seg.sample_name = name;
        seg.start_frame = t.segments.empty() ? 0 : t.segments.back().end_frame();
        seg.offset_frames = offset;
        seg.length_frames = length;
        seg.rest_frames = wave_editor().pool.find(name)->frames - offset - length;
        seg.derive_times();
        t.add_segment(seg);
    }
    // A loaded song of one stereo sample whose frame k holds (k % 8000, -(k % 8000)).
    static void ramp_song(std::int32_t frames) {
        std::vector<std::int16_t> v;
        for (std::int32_t k = 0; k < frames; ++k) {
            v.push_back(static_cast<std::int16_t>(k % 8000));
            v.push_back(static_cast<std::int16_t>(-(k % 8000)));
        }
        add_sample("ramp", 2, std::move(v));
        append_segment("ramp", 0, frames);
        loaded();
    }
    static void loaded() {
        wave_editor().loaded = true;
        wave_update_length();
    }
    // Makes a line flat at a value.
    static void flat_line(int line, float value) {
        for (auto& p : wave_editor().current_song->track(0).line(line).points) p.value = value;
    }
    // The initial volume and pan: the mix is the sample itself.
    static void unity_gain() { flat_line(volume_line, volume_initial); }

    static std::vector<std::int16_t> mix(std::int32_t frames) {
        std::vector<std::int16_t> out(2 * static_cast<std::size_t>(frames), 12345);
        mix_frames(out.data(), frames);
        return out;
    }
};

}  // namespace orvix::test
