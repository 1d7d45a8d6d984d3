#include "models/cddb_answer.h"

#include "core/string_utils.h"
#include "models/cddb_line.h"

namespace orvix {
namespace {

// The value of a "KEY=value" line up to its last carriage return.
std::string value_of(const std::string& line, std::size_t equals) {
    std::string value = line.substr(equals + 1);
    const std::size_t cr = value.rfind('\r');
    if (cr != std::string::npos) value.resize(cr);
    return value;
}

}  // namespace

std::string cddb_query_category(std::istream& body, std::size_t& budget) {
    std::string line;
    // An exact match names its category on the status line; errors and informational
    // answers end here.
    if (read_cddb_line(body, line, budget)) {
        if (!line.empty() && (line[0] == '4' || line[0] == '5' || line[0] == '1')) return {};
        if (line.compare(0, 3, "200") == 0) {
            const std::size_t blank = line.find(' ', 4);
            if (blank != std::string::npos) return line.substr(4, blank - 4);
        }
    }
    // Otherwise the first word of the next line.
    if (!read_cddb_line(body, line, budget)) return {};
    const std::size_t blank = line.find(' ');
    return blank == std::string::npos ? std::string() : line.substr(0, blank);
}

void cddb_read_titles(std::istream& body, std::size_t& budget, std::string& title,
                      std::map<std::int32_t, std::string>& tracks) {
    std::string line;
    while (read_cddb_line(body, line, budget)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (line.compare(0, 6, "TTITLE") == 0 && equals >= 6) {
            // A title may continue over several lines of the same number.
            const std::int32_t number = parse_int_or_zero(line.substr(6, equals - 6));
            auto [at, added] = tracks.try_emplace(number, value_of(line, equals));
            if (!added) at->second += value_of(line, equals);
        } else if (line.compare(0, 6, "DTITLE") == 0 && equals >= 6) {
            title += value_of(line, equals);
        }
    }
}

}  // namespace orvix
