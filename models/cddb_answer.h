#pragma once
// The bodies of a CDDB server's answers, read line by line (cddb_line.h). The budget bounds
// the bytes taken from the body.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <string>

namespace orvix {

// The category of a query answer: of an exact match ("200 rock <id> <title>"), else the
// first word of the next line (the first of a list of matches); "" for errors ("4xx",
// "5xx"), informational answers ("1xx") and anything else.
std::string cddb_query_category(std::istream& body, std::size_t& budget);

// The titles of a read answer: "DTITLE=" values are appended to `title`; each "TTITLEn="
// value goes to track n, appended when n is there already. Other lines are ignored.
void cddb_read_titles(std::istream& body, std::size_t& budget, std::string& title,
                      std::map<std::int32_t, std::string>& tracks);

}  // namespace orvix
