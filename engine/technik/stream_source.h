#pragma once
// An MP3 stream over HTTP (internet radio): the body of one GET, decoded as it arrives.
#include <chrono>
#include <memory>
#include <string>

#include "audio/audio_source.h"
#include "engine/technik/open_cancel.h"

namespace technik {

// Connects and reads up to the first decoded frame; null when the URL names no server
// (`failure` "refused"), the server cannot be reached ("connect:<cause>:<host:port>" with the
// system's cause, "connect:Connection refused:127.0.0.1:8000"), answers with another status
// than 200 ("http:404"), or sends a head past its bounds or nothing that decodes ("notaudio").
// A chunked body is decoded. A stream that does not deliver its next piece within the stall
// limit has ended ("stalled"); one whose server closes the connection before its body's framed
// end ("closed") or drops it ("closed:<cause>", "closed:Connection reset by peer") has ended too.
// A `cancel` from another thread breaks off the connect and the wait for the server's answer.
std::unique_ptr<audio_source> open_stream(const std::string& url, std::string* failure = nullptr,
                                          open_cancel* cancel = nullptr);

// The stall limit (10 s; tests shorten it).
void set_stream_stall_limit(std::chrono::milliseconds limit);

}  // namespace technik
