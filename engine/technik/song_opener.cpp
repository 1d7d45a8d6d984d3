#include "engine/technik/song_opener.h"

#include "core/path_utils.h"
#include "engine/technik/stream_source.h"
#include "platform/paths.h"

namespace technik {
namespace {

std::string failure_word(open_failure why) {
    switch (why) {
    case open_failure::missing: return "missing";
    case open_failure::unreadable: return "unreadable";
    default: return "notaudio";
    }
}

}  // namespace

opened_song open_file(const std::string& native_path) {
    opened_song song;
    open_failure why = open_failure::missing;  // a path that cannot be mapped names no file
    if (!native_path.empty()) song.source = open_audio(native_path, &why);
    if (!song.source) song.failure = failure_word(why);
    return song;
}

opened_song open_song(const std::string& path_or_url, open_cancel* cancel, stream_kind kind) {
    if (!orvix::is_url(path_or_url)) return open_file(platform::to_native(path_or_url));
    // The URL is outside input: it names only where to read from; nothing in it is run.
    opened_song song;
    song.source = open_stream(path_or_url, &song.failure, cancel, kind);
    return song;
}

}  // namespace technik
