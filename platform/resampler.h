#pragma once
// Sound brought from one sample rate to another with libsamplerate's fastest sinc, block by
// block: how the wave editor loads a file of another rate, and how a save takes the changed
// part of it back. The same steps give the same samples, bit for bit.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

struct resampling {
    int channels = 2;
    double ratio = 1.0;              // output rate over input rate
    std::int64_t input_frames = 0;   // what `read` has in all
    std::int64_t output_frames = 0;  // exactly this many are put out (zeros where it ends short)
};

// `read` gives up to `frames` interleaved frames of samples from -1 to 1 (fewer only at the
// end); `put` takes the 16-bit values made, in order. False when the resampler fails or the
// input ends before `input_frames`.
bool resample(const resampling& r, const std::function<std::size_t(float* out, std::size_t frames)>& read,
              const std::function<void(const std::int16_t* values, std::size_t count)>& put);

}  // namespace platform
