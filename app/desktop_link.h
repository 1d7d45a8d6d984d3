#pragma once
// The desktop's side of linking a music type: a desktop entry for ORVIX in
// $XDG_DATA_HOME/applications and ORVIX as the type's default application (xdg-mime). The
// default found before the first link is remembered ($XDG_CONFIG_HOME/orvix/desktop-links)
// and given back when the type is unlinked.
#include <string>
#include <vector>

namespace orvix {

// The media type of a dotted music extension (".mp3" -> "audio/mpeg"); "" for others.
std::string desktop_media_type(const std::string& ext);

// The desktop entry that opens files of the media types with the program (native path); ""
// for a path that an entry cannot hold.
std::string desktop_entry_text(const std::string& program, const std::vector<std::string>& types);

// Links or unlinks one dotted extension for `program`. Only a change runs xdg-mime. False
// when the desktop could not be told (no xdg-mime, an unwritable folder).
bool link_desktop_type(const std::string& ext, bool on, const std::string& program);
// The same on the desktop-link thread, in the order asked; the caller does not wait.
void link_desktop_type_later(const std::string& ext, bool on, const std::string& program);

}  // namespace orvix
