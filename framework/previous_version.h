#pragma once
// A file about to be saved over: its previous version goes to the trash first, so that it
// stays recoverable, while the file stays at its path until the new version takes its place
// in one rename. Main thread only.
#include <string>

namespace orvix {

class control;

// True when nothing is at `path` or the trash holds its version; false, after a box in the
// window of `owner` that names the reason, when it does not (the save must not go on).
// `kept_at` gets the native path of the version in the trash ("" when there was none).
bool keep_previous_version(control& owner, const std::string& path, std::string* kept_at = nullptr);

}  // namespace orvix
