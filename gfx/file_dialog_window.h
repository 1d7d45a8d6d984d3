#pragma once
// The drawn open, save and folder dialogs: modal windows of our window system, drawn with our
// own text renderer. While one is open it keeps serving the program's messages (paints,
// timers, requests of other threads) but takes the input of the program's windows for itself.
//
// The list shows ".." (up; from a drive's root, the drive list), then the folders, then the
// files the chosen filter lets through. A click selects, a double click or Enter opens a
// folder or accepts a file; the arrow and page keys and the wheel scroll. Open and save have a
// file-name field (typed characters, Backspace; a typed folder is opened) and a filter box
// (a click shows the next filter); Esc, Cancel and closing the window cancel.
#include <functional>
#include <optional>
#include <string>

#include "platform/dialogs.h"
#include "platform/types.h"

namespace orvix {

// The chosen path in Windows form, or nothing when the dialog was cancelled.
std::optional<std::string> show_drawn_file_dialog(const platform::dialog_request& request);

// Makes the platform dialog service show drawn dialogs (unless ORVIX_DISPLAY=headless).
void install_drawn_file_dialogs();

// --- Tests ---------------------------------------------------------------------------------
// Called with the dialog's window once it is shown (tests drive it from here).
std::function<void(platform::window_handle dialog)>& drawn_dialog_shown_hook();
// The screen point in the middle of a list row as shown now (row 0 is the top visible row).
platform::point drawn_dialog_row_point(platform::window_handle dialog, int visible_row);
// The screen point in the middle of the OK button, the Cancel button and the filter box.
enum class dialog_part { ok, cancel, filter, name_field };
platform::point drawn_dialog_part_point(platform::window_handle dialog, dialog_part part);

}  // namespace orvix
