/*
 * Turns the downloaded version file's text into the message shown to the user. The first line,
 * cleaned by printable, is the version, and an empty result gives no notice at all. The second
 * line, cleaned the same way, names where to get it only when is_web_address accepts it; otherwise
 * a fixed site name stands in its place.
 */
#include "engine/update/update_notice.h"

#include <sstream>

namespace orvix {
namespace {

constexpr std::size_t longest_part = 200;

// Drops bytes below 0x20 and 0x7f, keeps at most longest_part of the rest (leading spaces count
// toward the cap), then trims spaces at both ends. For example, "\t 1.2 \r" gives "1.2"; bytes
// above 0x7f pass through.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7f && out.size() < longest_part) out += static_cast<char>(c);
    std::size_t first = out.find_first_not_of(' ');
    std::size_t last = out.find_last_not_of(' ');
    return first == std::string::npos ? "" : out.substr(first, last - first + 1);
}

// A space anywhere rejects the address, so a line with text after the link falls back to the site
// name.
bool is_web_address(const std::string& text) {
    return (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) &&
           text.find(' ') == std::string::npos;
}

}  // namespace

std::string update_notice(const std::string& version_file_text) {
    std::istringstream in(version_file_text);
    std::string version_line, address_line;
    std::getline(in, version_line);
    std::getline(in, address_line);
    std::string version = printable(version_line);
    if (version.empty()) return "";
    std::string address = printable(address_line);
    std::string where = is_web_address(address) ? address : "the ORVIX web site";
    return "ORVIX " + version + " is available.\nGet it from " + where +
           " and install it yourself.\nThis updater downloads and installs nothing.";
}

}  // namespace orvix
