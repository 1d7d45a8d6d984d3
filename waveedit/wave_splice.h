#pragma once
// An edited WAV song saved in its own form. The editor mixes at 44100 Hz in 16-bit stereo;
// writing that over a song of another form would change every sample of it (the bits below
// 16 gone, the untouched sound resampled). So the song keeps its sample format, rate and
// channels, its header as it was (an extensible one too), its other chunks in their order and
// any bytes after its RIFF body: what the edit left of the song is copied byte for byte,
// wherever the edit moved it (a cut, a paste); the song's sound times a gain (a fade, silence,
// the volume line) is worked from the song's own samples; only other sound is taken from the
// mix (changed_sound.h). The file is written a block at a time, so that a save needs little
// memory beside the loaded song whatever its length. A "fact" chunk gets the new frame count;
// a "PEAK" chunk, whose peaks the edit may have changed, is left out unless the samples are
// as they were; the markers move with their sound (save_plan.h, cue_points.h).
#include <string>

#include "platform/file_system.h"
#include "waveedit/changed_sound.h"
#include "waveedit/riff_layout.h"
#include "waveedit/song_edit.h"

namespace orvix {

// The editor's mix of track 0.
sound_feed& editor_mix();

// Writes the edit into the open `part` (not committed) in the form of `source`, whose sound
// the edit's song pieces play; `mix` gives the mixed pieces. With `effected` (a file in the
// song's form of the saved song's length: the saved sound with the engine's effects on it)
// every sample is taken from that file. 0, or the errno of what failed (EIO for a file that
// cannot be read, a libsndfile or libsamplerate failure, EFBIG for more than a RIFF file holds).
int write_edit(platform::pending_file& part, const wave_source_file& source, const song_edit& edit, sound_feed& mix,
               const wave_source_file* effected = nullptr);
// The same into a new file at `path`, put in place whole; on failure the file is as it was.
int save_edit(const std::string& path, const wave_source_file& source, const song_edit& edit, sound_feed& mix,
              const wave_source_file* effected = nullptr);

// Writes track 0 of the editor's song to `path` in the form of `source`, whose sound the
// editor loaded as the sample named `song_sample`: save_edit of edit_of_editor. `effected`
// names the effected file, as above.
int save_in_own_form(const std::string& path, const wave_source_file& source, const std::string& song_sample,
                     const std::string& effected = "");

// The frames [first, end) of the song that save_in_own_form writes that a paste put there, in
// order: "first-end first-end ...", as the engine's encode job takes them.
std::string pasted_frames_text(const wave_source_file& source, const std::string& song_sample);

}  // namespace orvix
