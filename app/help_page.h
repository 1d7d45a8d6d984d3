#pragma once
// F1: the help page of the chosen language, shown by the desktop's opener (xdg-open).
#include <string>
#include <vector>

namespace orvix {

// Hands the page to the opener, which runs on a thread of its own; when there is no opener or
// it fails (no browser), a box on the main thread names the page's path.
void open_help_page(const std::string& file);

// Runs `program` with the arguments (looked up on PATH) and waits for its end: true when it
// ended with code 0.
bool runs_to_success(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace orvix
