#include <cstdlib>
#include <string>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_engine_status_input(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The fields are the CR-ended pieces: joined again, each with its CR, they are the text
    // up to its last CR.
    const engine_status parsed = engine_status::parse(bytes);
    std::string joined;
    for (const std::string& field : parsed.fields) {
        if (field.find('\r') != std::string::npos) std::abort();
        joined += field + '\r';
    }
    const auto last = bytes.rfind('\r');
    if (joined != (last == std::string::npos ? "" : bytes.substr(0, last + 1))) std::abort();
    (void)parsed.valid(), (void)parsed.state(), (void)parsed.progress(), (void)parsed.time_ms();
    (void)parsed.song_key(), (void)parsed.burn_message(), (void)parsed.field(size + 1);

    // Through the status channel, as the player reads it: what comes back is the text as
    // written (up to its first NUL), or nothing when the channel refused it.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    const bool taken = KomSetString(text.c_str(), 1) == 1;
    const engine_status read = engine_status::read();
    if (read.text.size() >= engine_status::buffer_size) std::abort();
    if (taken && read.text != text.substr(0, engine_status::buffer_size - 1)) std::abort();
}

}  // namespace orvix::test
