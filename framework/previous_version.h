#pragma once
// A file a save writes over: the version it replaces goes to the trash once the new one is
// whole, right before the rename (platform::keeping_previous_version). The boxes that tell
// the user about it. Main thread only.
#include <string>

namespace orvix {

class control;

// Before a save over `path`: a file with other hard links gets a file of its own, its other
// names keeping the version before the save; a box in the window of `owner` says so.
void tell_when_saved_apart(control& owner, const std::string& path);

// A save that left `path` as it was because the trash could not keep its previous version
// (`error` the errno value of the cause): the box that says so.
void tell_previous_version_not_kept(control& owner, const std::string& path, int error);

}  // namespace orvix
