#pragma once
// A sample of interleaved 16-bit values put into the editor's pool, as a loaded WAV file is.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "waveedit/edit_model.h"

namespace orvix::test {

inline wave_sample* pooled_sample(const std::string& name, int channels, std::vector<std::int16_t> values) {
    wave_sample s;
    s.name = name;
    s.channels = channels;
    s.size = static_cast<std::int32_t>(values.size() * 2);
    s.frames = s.size / 2 / channels;
    s.seconds = static_cast<float>(s.size / 88200.0 / channels);
    s.data.assign(values.begin(), values.end());
    return wave_editor().pool.add(std::move(s));
}

}  // namespace orvix::test
