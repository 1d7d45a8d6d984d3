#pragma once
// An MP3 stream over HTTP (internet radio): the body of one GET, decoded as it arrives.
#include <memory>
#include <string>

#include "audio/audio_source.h"

namespace technik {

// Connects and reads up to the first decoded frame; null when the server cannot be reached,
// answers with an error or sends nothing that decodes.
std::unique_ptr<audio_source> open_stream(const std::string& url);

}  // namespace technik
