#include "engine/technik/song_opener.h"

#include <unistd.h>

#include <filesystem>

#include "core/path_utils.h"
#include "engine/technik/stream_source.h"
#include "platform/paths.h"

namespace technik {
namespace {

// Why a file that did not open cannot play.
std::string file_failure(const std::string& native_path) {
    std::error_code error;
    const auto status = std::filesystem::status(native_path, error);
    if (native_path.empty() || status.type() == std::filesystem::file_type::not_found) return "missing";
    if (error || std::filesystem::is_directory(status) || access(native_path.c_str(), R_OK) != 0) return "unreadable";
    return "notaudio";
}

}  // namespace

opened_song open_file(const std::string& native_path) {
    opened_song song;
    if (!native_path.empty()) song.source = open_audio(native_path);
    if (!song.source) song.failure = file_failure(native_path);
    return song;
}

opened_song open_song(const std::string& path_or_url) {
    if (!orvix::is_url(path_or_url)) return open_file(platform::to_native(path_or_url));
    // The URL is outside input: it names only where to read from; nothing in it is run.
    opened_song song;
    song.source = open_stream(path_or_url, &song.failure);
    return song;
}

}  // namespace technik
