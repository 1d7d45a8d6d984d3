#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/technik/job_reader.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_job_text_input(const std::uint8_t* data, std::size_t size) {
    // The channel hands over NUL-ended texts.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    technik::job j;
    if (!technik::parse_job(text, j)) return;
    // A job has its frame, a verb line and at most the lines between them as parameters.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')) + 1;
    if (j.parameters.size() + 5 > lines) std::abort();
    if (text.rfind("#Anfang#\r", 0) != 0) std::abort();
    // Frame spans (an encode's "pasted" line) are bounded, each non-empty, in order and apart.
    for (const std::string& line : j.parameters) {
        const auto spans = technik::parse_frame_spans(line);
        if (spans.size() > technik::most_frame_spans) std::abort();
        for (std::size_t k = 0; k < spans.size(); ++k)
            if (spans[k].first < 0 || spans[k].first >= spans[k].second ||
                (k > 0 && spans[k].first < spans[k - 1].second))
                std::abort();
    }
}

}  // namespace orvix::test
