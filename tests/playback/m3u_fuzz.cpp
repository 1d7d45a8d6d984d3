/*
 * Runs the playlist document's M3U reader on arbitrary bytes and aborts on any broken promise, so
 * the fuzzer keeps that input. Each read entry must hold no line break and parse to a duration of
 * digits only and a fade type of at most one character. Writing, reading back and writing again
 * must then give two identical files.
 */
#include "tests/playback/m3u_fuzz.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "models/playlist_document.h"

namespace orvix::test {
namespace {

std::string bytes_of(const char* file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool all_digits(const std::string& text) {
    // The empty text passes as all digits, so an entry without a duration is accepted.
    return text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

void check_m3u_input(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out("input.m3u", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    playlist_document doc;
    if (!doc.read_m3u("input.m3u")) std::abort();
    for (const auto& [key, e] : doc.entries()) {
        if (e.path.find_first_of("\r\n") != std::string::npos || e.info.find_first_of("\r\n") != std::string::npos)
            std::abort();
        std::string duration, title, fade_type, fade_time;
        parse_extinf_line(e, duration, title, fade_type, fade_time);
        if (!all_digits(duration) || fade_type.size() > 1) std::abort();
    }
    if (!doc.write_m3u("first.m3u")) std::abort();
    playlist_document again;
    if (!again.read_m3u("first.m3u") || !again.write_m3u("second.m3u")) std::abort();
    // Only the two written forms are compared, because any bytes may come in: a written file must
    // read back to the same bytes.
    if (bytes_of("first.m3u") != bytes_of("second.m3u")) std::abort();
}

}  // namespace orvix::test
