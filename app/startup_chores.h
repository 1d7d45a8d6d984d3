#pragma once
// Small start-up chores and helpers around the main window "W_MainScreen": the program
// folder as working directory, the debug switch files, CD changes for the drive windows,
// closing quick tips, minimising, display changes and always-on-top. Main thread only.
#include <string>

namespace orvix {

namespace base { struct event; }

// The program folder becomes the current directory; fills program_path and program_folder.
// When the folder cannot be entered: the box "cannot set current directory", then exit 0.
void set_working_directory();
// The same for a given program file (Windows form); the testable core of the above.
void set_working_directory(const std::string& program_file);

// From here on the files the program writes beside itself go below the user's folders; an
// earlier run's files in the program folder are taken over once.
void use_user_folders();

// What writers killed before their commit left: every temporary in the record of temporaries
// in flight, wherever it is, and any temporary in the program's own folders. The first instance
// only.
void remove_left_temporaries();

// "debug" and "debug_log" in the current folder switch the two debug flags; only their
// presence counts.
void init_debug_flags();

// "cdchanged" / "cdremoved": to the explorer window (created when needed) and, when it is
// live, the grab window.
void notify_cd_change(base::event& e);
void close_quick_tip();
void minimize_main_screen();
void main_screen_display_change(int width, int height);
void set_main_screen_topmost(bool on);
// Redraws every native window.
void refresh_windows();

// Fills the window procedure's hooks with the functions above and the hand-over.
void install_main_window_links();
// Fills the hooks through which the player command hub reaches the application: language
// files, file-type links, always on top and the instance lock.
void install_application_links();

}  // namespace orvix
