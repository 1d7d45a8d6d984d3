#pragma once
// An edited WAV song saved in its own form. The editor mixes at 44100 Hz in 16-bit stereo;
// writing that over a song of another form would change every sample of it (the bits below
// 16 gone, the untouched sound resampled). So the song keeps its sample format, rate and
// channels, its header as it was (an extensible one too) and its other chunks, in their
// order: where the mix is still the song's sound as the editor loaded it, the song's own
// samples are copied byte for byte, wherever the edit moved them (a cut, a paste); only the
// runs the edit changed are taken back from the mix to the song's rate (libsamplerate) and
// channels, and written in its sample format (libsndfile), a block at a time straight into the
// new file, so that a save needs little memory beside the loaded song whatever its length. A
// "fact" chunk gets the new frame count; a "PEAK" chunk, whose peaks the edit may have
// changed, is left out unless the samples are as they were; the cue points move with their
// sound (cue_points.h).
#include <cstdint>
#include <memory>
#include <string>

namespace orvix {

// A WAV file as the editor loaded it, kept open: a later save copies its samples from it even
// when an earlier save has put a new file at its path.
class wave_source_file {
public:
    // Null for a file whose form a save cannot keep (RF64, compressed samples, more than two
    // channels...): that song is saved in the editor's form.
    static std::shared_ptr<const wave_source_file> open(const std::string& path);
    ~wave_source_file();
    wave_source_file(const wave_source_file&) = delete;
    wave_source_file& operator=(const wave_source_file&) = delete;

    struct layout;
    const layout& form() const { return *form_; }

private:
    explicit wave_source_file(std::unique_ptr<layout> form);
    std::unique_ptr<layout> form_;
};

// Writes track 0's mix to `path` in the form of `source`, whose sound the editor loaded as
// the sample named `song_sample`. With `effected` (a WAV file of the mix's length at 44100 Hz
// in 16-bit stereo: the mix with the engine's effects on it) every frame is changed and taken
// from that file. 0, or the errno of what failed (EIO for a file that cannot be read, a
// libsndfile or libsamplerate failure); the file at `path` is then as it was.
int save_in_own_form(const std::string& path, const wave_source_file& source, const std::string& song_sample,
                     const std::string& effected = "");

}  // namespace orvix
