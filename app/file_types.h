#pragma once
// File-type registration: the two file types named after the program word, the links of the
// music extensions to them (each switched by an option of "PY_Options"; unlinking restores
// what was there before the first link) and the browser's helper keys for playlists.
// It all lands in the registry store; the program also tells the desktop (desktop_link.h).
#include <functional>
#include <string>

namespace orvix {

// prog + ".File" and prog + ".Stream": description, icon and open command for `path`.
void register_progids(const std::string& prog, const std::string& path);
// Links (option "true") or unlinks (option "false") ".extension", by the option stored in
// the live control "PY_Options"; any other value, or no such control, does nothing.
void register_file_type(const std::string& prog, const std::string& option, const std::string& extension);
// `ext` with its dot (".mp3").
void link_extension(const std::string& prog, const std::string& ext, bool on);
// What the desktop is told when an extension is linked or unlinked; the program sets it,
// tests of the registry leave the desktop alone.
std::function<void(const std::string& ext, bool on)>& desktop_link_hook();
// Registers the program as the browser's helper for playlists, when the browser is there.
void register_browser_helper(const std::string& prog);

}  // namespace orvix
