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
// limit has ended ("stalled"); one whose server drops the connection ("closed:<cause>",
// "closed:Connection reset by peer") has ended too, and so has one whose server closes it
// before its body's framed end ("closed"). A song whose body runs to the end of the connection
// ends there as a file does; a radio stream has no end of its own, so its close is told. A
// stream is a radio when it is asked for as one or its server answers as one ("ICY 200 OK",
// "icy-" headers).
// A `cancel` from another thread breaks off the connect and the wait for the server's answer.
enum class stream_kind { song, radio };
std::unique_ptr<audio_source> open_stream(const std::string& url, std::string* failure = nullptr,
                                          open_cancel* cancel = nullptr, stream_kind kind = stream_kind::song);

// The stall limit (10 s; tests shorten it).
void set_stream_stall_limit(std::chrono::milliseconds limit);

}  // namespace technik
