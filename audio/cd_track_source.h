#pragma once
// A track of an audio CD as a song: read from a device or a disc image (through paranoia),
// or from the track's WAV file in a simulated drive folder.
#include <memory>
#include <string>

#include "audio/audio_source.h"

namespace technik {

// Null when the drive ("e:") holds no such audio track.
std::unique_ptr<audio_source> open_cd_track(const std::string& drive, int track);

}  // namespace technik
