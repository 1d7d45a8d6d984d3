/*
 * Pulls input through one libsamplerate state in blocks of 4096 frames, turns each step's float
 * output into 16-bit values and hands them to `put` until exactly `output_frames` frames have gone
 * out. Input frames that the converter has not used yet stay in the buffer and are offered again
 * before the next read. When the converter finishes early, zeros make up the rest, so a true
 * result means exactly `wanted` values were put.
 */
#include "platform/resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/wave_file.h"

namespace platform {
namespace {

constexpr std::size_t block_frames = 4096;

}  // namespace

bool resample(const resampling& r, const std::function<std::size_t(float*, std::size_t)>& read,
              const std::function<void(const std::int16_t*, std::size_t)>& put) {
    int error = 0;
    std::unique_ptr<SRC_STATE, SRC_STATE* (*)(SRC_STATE*)> state(src_new(SRC_SINC_FASTEST, r.channels, &error),
                                                                 src_delete);
    if (!state) return false;
    const auto width = static_cast<std::size_t>(r.channels);
    // Room for one full block's output plus a small margin. For example, a ratio of 2 gives
    // ceil(8192) + 16 = 8208 frames, so no step can run out of output space.
    const auto out_frames = static_cast<std::size_t>(std::ceil(block_frames * r.ratio)) + 16;
    std::vector<float> in(block_frames * width), out(out_frames * width);
    std::vector<std::int16_t> values(out_frames * width);
    const auto wanted = static_cast<std::size_t>(r.output_frames) * width;
    std::size_t done = 0;
    std::int64_t read_frames = 0;
    std::size_t in_at = 0, in_left = 0;
    bool end = false;
    for (;;) {
        // New input is read only when the last block is used up. A read shorter than block_frames
        // marks the end, and nothing is read after that.
        if (in_left == 0 && !end) {
            in_left = read(in.data(), block_frames);
            in_at = 0;
            read_frames += static_cast<std::int64_t>(in_left);
            end = in_left < block_frames;
            // This compares the running total of frames read with what the caller declared, so
            // input that runs out early fails instead of being padded.
            if (end && read_frames < r.input_frames) return false;  // a short read
        }
        SRC_DATA step{};
        step.data_in = in.data() + in_at * width;
        step.input_frames = static_cast<long>(in_left);
        step.data_out = out.data();
        step.output_frames = static_cast<long>(out_frames);
        step.end_of_input = end ? 1 : 0;
        step.src_ratio = r.ratio;
        if (src_process(state.get(), &step) != 0) return false;
        in_at += static_cast<std::size_t>(step.input_frames_used);
        in_left -= static_cast<std::size_t>(step.input_frames_used);
        // Counts are in values (frames × channels), so 3 stereo frames are 6 values. The clamp
        // keeps the total from ever passing `wanted`.
        const auto made = std::min(static_cast<std::size_t>(step.output_frames_gen) * width, wanted - done);
        std::transform(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(made), values.begin(), to_16_bit);
        put(values.data(), made);
        done += made;
        // Stops once every wanted value is out, or once the input has ended and been used up and
        // the converter has nothing left to give.
        if (done == wanted || (end && in_left == 0 && step.output_frames_gen == 0)) break;
    }
    // The resampler may end a frame or two short of the rounded length.
    std::fill(values.begin(), values.end(), 0);
    // The remaining zeros are put in pieces no larger than the values buffer.
    while (done < wanted) {
        const std::size_t n = std::min(values.size(), wanted - done);
        put(values.data(), n);
        done += n;
    }
    return true;
}

}  // namespace platform
