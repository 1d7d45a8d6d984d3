#pragma once
// A URL cut into its parts by url::split. Nothing is checked or decoded beyond what the
// split patterns do.
#include <string>

namespace orvix {

struct url {
    std::string text;               // the URL exactly as given
    std::string scheme;             // "http" when the text has no "://"
    std::string host_and_port;      // the authority without its user part
    std::string host;
    std::string user_and_password;  // the user part of the authority, before "@"
    std::string user;
    std::string password;
    std::string path;               // from the first "/" after the authority, query included
    int port = 80;

    // Fills every field from `text`; parts that the text lacks stay empty. Never fails.
    void split(const std::string& text);

    // The text without its user part: what may be shown, logged or sent in a request.
    std::string without_user() const;
};

}  // namespace orvix
