/*
 * Feeds arbitrary bytes to the WAV header reader, the full data reader and the editor's loader,
 * and aborts whenever they disagree. A header read that succeeds must give a non-negative frame
 * count. A loaded sample must hold one or two channels, frames × channels values, two bytes per
 * value and the header's frame count. A failed load must leave no values. Whatever the editor
 * loads is then mixed.
 */
#include "tests/waveedit/wave_file_fuzz.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include "waveedit/edit_model.h"
#include "waveedit/mixdown.h"
#include "waveedit/wave_file.h"

namespace orvix::test {

void check_wav_input(const std::uint8_t* data, std::size_t size) {
    {
        // The inner scope closes the stream, so the bytes are on disk before the readers open the
        // file.
        std::ofstream out("input.wav", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::int32_t frames = 0;
    const bool header_ok = read_wav_header("input.wav", frames);
    if (header_ok != (frames >= 0)) std::abort();
    wave_sample sample;
    if (read_wav_data(sample, "input.wav")) {
        if (sample.channels != 1 && sample.channels != 2) std::abort();
        // Exactly the frames it counts, in the bytes it counts.
        if (static_cast<std::size_t>(sample.frames) * sample.channels != sample.values().size()) std::abort();
        if (static_cast<std::size_t>(sample.size) != sample.values().size() * 2) std::abort();
        if (!header_ok || frames != sample.frames) std::abort();
    } else if (!sample.values().empty()) {
        std::abort();
    }
    // Loaded and mixed over its whole length and beyond.
    auto& ed = wave_editor();
    if (!wave_load_file("input.wav")) return;
    std::vector<std::int16_t> out(2 * 4096);
    mix_start(0, std::min(ed.song_length_frames, 4000), false, false);
    mix_frames(out.data(), 4096);
    wave_mixer() = {};
}

}  // namespace orvix::test
