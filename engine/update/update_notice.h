#pragma once
// The updater stand-in's message. It never runs or installs anything it was given: it only
// tells the user which version is on offer and where to get it.
#include <string>

namespace orvix {

// The notice for a version file (line 1: the version on offer; line 2, when it is an
// http or https address: where to get it). Empty when the file offers no version.
// Control characters are dropped and each part is cut to a sane length, since the file
// comes from a server.
std::string update_notice(const std::string& version_file_text);

}  // namespace orvix
