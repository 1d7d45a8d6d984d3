#pragma once
// Opening a song as a job names it: a file (Windows form or native path) or an HTTP stream,
// with the word that says why it cannot play.
#include <string>

#include "engine/technik/song_player.h"
#include "engine/technik/stream_source.h"

namespace technik {

// Failure words: "missing", "unreadable", "notaudio" for files; "refused",
// "connect:<cause>:<host:port>", "http:<code>", "silent", "notaudio" for streams.
// A `cancel` from another thread breaks off a stream's opening; `kind` tells a radio stream's
// close from a song's end.
opened_song open_song(const std::string& path_or_url, open_cancel* cancel = nullptr,
                      stream_kind kind = stream_kind::song);
opened_song open_file(const std::string& native_path);

}  // namespace technik
