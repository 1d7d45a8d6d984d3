#pragma once
// The sound of a saved span the edit changed, in the song's own form: the song's samples times
// a gain, worked at the song's rate and width from its own samples; or other sound, taken from
// the editor's mix (16-bit stereo at 44100 Hz) to the song's rate (libsamplerate) and channels.
// Either is encoded by libsndfile in the song's sample format, a block at a time, straight
// into the saved file.
#include <cstddef>
#include <cstdint>

#include "waveedit/riff_layout.h"
#include "waveedit/save_plan.h"

namespace orvix {

// Where the saved file's bytes go, in order; the first failure's errno is kept.
class byte_sink {
public:
    virtual ~byte_sink() = default;
    virtual bool put(const void* bytes, std::size_t count) = 0;
    // A failure that is no writing's (reading the song, libsndfile, the resampler).
    virtual bool fail(int error) = 0;
};

// Where the mixed sound comes from: 16-bit stereo frames at 44100 Hz.
class sound_feed {
public:
    virtual ~sound_feed() = default;
    // Frames [first, end) of the timeline are read next.
    virtual bool start(std::int64_t first, std::int64_t end) = 0;
    virtual bool read(std::int16_t* stereo, std::int64_t frames) = 0;
};

// The span's song frames times its piece's gain.
bool write_scaled(const wave_source_file::layout& f, const saved_span& s, byte_sink& out);
// The span's sound from the mix of a timeline of `length` frames.
bool write_mixed(const wave_source_file::layout& f, const saved_span& s, std::int64_t length, sound_feed& feed,
                 byte_sink& out);

}  // namespace orvix
