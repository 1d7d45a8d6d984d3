#pragma once
// A WAV song whose sound is stored in a compressed form that a save cannot keep (ADPCM,
// GSM...): its sound decoded once, as it is loaded, into 16-bit PCM at its own rate and
// channels. A save keeps that form as it keeps any PCM song's, so the song comes back at the
// rate and in the channels it had. The decoded file is a temporary in the cache folder, named
// for the song, that goes once nothing plays the song any more; one that a killed player left
// goes at the next start (as every temporary, file_system.h).
#include <memory>
#include <string>

#include "waveedit/riff_layout.h"

namespace orvix {

// The song's file as a save keeps it: the file itself in its own form, the decoded file for a
// compressed form it cannot keep (layout::decoded), or none (another form, or no room for the
// decoded file): then the song is saved in the editor's form.
std::shared_ptr<const wave_source_file> open_song_source(const std::string& path);

}  // namespace orvix
