#pragma once
// The whole life of the process: start-up in its fixed order, the message loop, shutdown.
#include <string>

namespace orvix {

// The program word, the main window's class and title, and the hand-over message.
inline const std::string prog_id = "ORVIX";
inline const std::string main_window_class = "window 0";
inline const std::string main_window_title = "Ombrel ORVIX";
inline const std::string song_update_message_name = "ORVIX Song Update";

// Runs the program; never returns (the process ends with exit code 0).
[[noreturn]] void run_program(int argc, char** argv);

// What the drawing layer needs of the window side, once the window system is open: drawn
// message boxes (with a real display) owned by the main window, repaints after a box, and
// the half-bright drawing of switched-off controls.
void install_graphics_links();

// The rest of the start-up, after the engines were started.
void start_with_engines(const std::string& files, const std::string& language);
// The first player commands: "PlayShell" with the files (or "Stop"), then "Engine" = "load", with
// "PlayListAsk" false while the files are handed over and true afterwards.
void first_player_commands(const std::string& files);
// The options read at start: the language to the options script, the quick-tip delay, quick tips and
// animations from the database and the options.
void read_options(const std::string& language);

// GetMessage, TranslateMessage, DispatchMessage until the quit message.
void message_loop();

// Ends the link to the engines: job "ende", the companion library closed, the audio-CD
// autostart and the dial-up setting of a running update check restored. Runs once; later
// calls do nothing. Every exit after the engines were started goes through it.
void close_engine_link();

// Saves the main scene's place and every control's persistent values at the end of a run,
// before the controls go. A settings folder that could not take them (or a damaged settings
// file met meanwhile) is told in a box when `ask`; a session's end asks nothing, the writers
// only log it.
void save_settings_at_exit(bool ask);

// The shutdown steps after the loop; never returns.
[[noreturn]] void shutdown();

}  // namespace orvix
