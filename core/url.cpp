#include "core/url.h"

#include <boost/regex.hpp>

#include <climits>

namespace orvix {
namespace {

const boost::regex scheme_pattern("(.*)://(.*)");
const boost::regex authority_pattern("([^/]+)(.*)");
const boost::regex user_pattern("(.*)@(.*)");
const boost::regex colon_pattern("(.*):(.*)");

// Leading decimal digits; no digits give 0, too many saturate.
int leading_number(const std::string& text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(value);
}

}  // namespace

void url::split(const std::string& given) {
    *this = url{};
    text = given;
    std::string rest = given;
    boost::smatch m;
    // The scheme, before the last "://".
    scheme = "http";
    if (boost::regex_match(given, m, scheme_pattern)) {
        scheme = m[1];
        rest = m[2];
    }
    // The authority up to the first "/", then the path; a user part ends at the last "@".
    if (boost::regex_match(rest, m, authority_pattern)) {
        std::string authority = m[1];
        path = m[2];
        host_and_port = authority;
        if (boost::regex_match(authority, m, user_pattern)) {
            user_and_password = m[1];
            host_and_port = m[2];
        }
    }
    // Host and port, split at the last ":".
    if (boost::regex_match(host_and_port, m, colon_pattern)) {
        host = m[1];
        port = leading_number(m[2]);
    } else {
        host = host_and_port;
    }
    // User and password, split at the last ":".
    if (boost::regex_match(user_and_password, m, colon_pattern)) {
        user = m[1];
        password = m[2];
    } else {
        user = user_and_password;
    }
}

// Cut independently of split: the authority is taken after the first "://", so a user part
// is removed even from a URL whose query holds another "://".
std::string url::without_user() const {
    std::size_t start = text.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start || at >= end) return text;
    return text.substr(0, start) + text.substr(at + 1);
}

}  // namespace orvix
