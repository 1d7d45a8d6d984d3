/*
 * Applies the engine's effects to a WAV file whose samples are not 16-bit PCM, keeping its own
 * sample form. `wave_needs_own_form` picks such files; `apply_effects_in_own_form` then reads the
 * file in blocks of doubles, passes each block through `sound_effects::process` and writes it in
 * the input's format, rate and channels into a `platform::pending_file` opened beside it. Only
 * after every frame is written and the output is closed does the part get committed. libsndfile
 * failures set `errno` to EIO, so callers reading `errno` see a cause.
 */
#include "audio/wave_effects.h"

#include <sndfile.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/file_system.h"

namespace technik {
namespace {

// Lets every early return close its libsndfile handle; the output is released at the close below,
// so that close happens once and its result is checked.
struct sndfile_closer {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using sndfile_ptr = std::unique_ptr<SNDFILE, sndfile_closer>;

}  // namespace

bool wave_needs_own_form(const std::string& native_path) {
    SF_INFO info{};
    const sndfile_ptr file(sf_open(native_path.c_str(), SFM_READ, &info));
    // `info` is zeroed, so a failed open still gives a defined `major`, and the `file &&` test
    // makes the result false.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    return file && (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) &&
           (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16;
}

wave_effects_end apply_effects_in_own_form(const std::string& native_path, sound_effects& effects,
                                           const std::function<bool(std::int64_t, std::int64_t)>& going) {
    SF_INFO in_info{};
    const sndfile_ptr in(sf_open(native_path.c_str(), SFM_READ, &in_info));
    // With no channels the block buffer would have no room and `process` would get no frames.
    if (!in || in_info.channels <= 0) return wave_effects_end::unreadable;
    platform::pending_file part;
    // Cleared so that a value left over from an earlier call is not taken as the cause if the open
    // fails.
    errno = 0;
    if (!part.open(native_path)) return wave_effects_end::unwritable;
    SF_INFO out_info{};
    out_info.samplerate = in_info.samplerate;
    out_info.channels = in_info.channels;
    // The same format word keeps the sub-type, so 24-bit PCM or float input is written back as
    // 24-bit PCM or float.
    out_info.format = in_info.format;
    // The temporary's descriptor stays the part's.
    sndfile_ptr out(sf_open_fd(part.descriptor(), SFM_WRITE, &out_info, SF_FALSE));
    if (!out) {
        errno = EIO;
        return wave_effects_end::unwritable;
    }
    // Effects can push doubles past ±1; with clipping on, integer forms are clamped at full scale
    // rather than wrapping around.
    sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // A float file keeps no PEAK chunk of the sound before.
    sf_command(out.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    constexpr sf_count_t block = 4096;
    // 4096 frames of interleaved doubles: for a stereo file that is 8192 values.
    std::vector<double> values(static_cast<std::size_t>(block * in_info.channels));
    sf_count_t done = 0;
    for (sf_count_t n; (n = sf_readf_double(in.get(), values.data(), block)) > 0;) {
        effects.process(values.data(), static_cast<std::size_t>(n), in_info.channels, in_info.samplerate);
        if (sf_writef_double(out.get(), values.data(), n) != n) {
            errno = EIO;
            return wave_effects_end::unwritable;
        }
        done += n;
        // Progress goes out after each block; on cancel the part is never committed.
        if (!going(done, in_info.frames)) return wave_effects_end::cancelled;
    }
    // A read error also ends the loop, just as the end of the file does; comparing against the
    // header's count separates the two. With 100000 frames and reads stopping at 81920, the result
    // is unreadable.
    if (done != in_info.frames) return wave_effects_end::unreadable;
    // The header gets its sizes as the file closes.
    if (sf_close(out.release()) != 0) {
        errno = EIO;
        return wave_effects_end::unwritable;
    }
    // Cleared so that any `errno` seen after a failed commit comes from the commit itself.
    errno = 0;
    return part.commit() ? wave_effects_end::done : wave_effects_end::unwritable;
}

}  // namespace technik
