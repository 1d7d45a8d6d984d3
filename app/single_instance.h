#pragma once
// One running instance at a time. The lock "MutexORVIX" (an flock, taken atomically, freed
// when the process ends) marks the running instance; a second start hands its files over,
// one per line, through a hand-over file of its own (hand_over_file, window_procedure.h) and
// the registered message "ORVIX Song Update" to the running instance's main window, and ends.
// Any number of starts at the same moment all reach the player: those after the first wait
// for its window.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/instance_lock.h"

namespace orvix {

// The lock of the running instance; held for the whole run.
platform::instance_lock& single_instance_mutex();

// Takes the lock; true when this process is the first instance.
bool acquire_single_instance(const std::string& name = "MutexORVIX");

// The files named after the program, in order. One argument, or several whose text joined
// with single spaces names an existing file (a path with spaces that was not quoted), is one
// file; otherwise each argument is a file of its own. A native path comes back in Windows
// form; a relative one is taken from `start_folder` (the folder the program was started in)
// when it names an existing item there. Other texts (URLs, "restart") are kept as they are.
std::vector<std::string> command_line_files(int argc, char** argv, const std::string& start_folder);

// The files to play: those of command_line_files, in order, one per line ("\n" between
// them); "" for none. A name that holds a line break is named on stderr and passed as a
// "file:" URI, which the player decodes and refuses.
std::string parse_command_line(int argc, char** argv, const std::string& start_folder);

// A hand-over file that cannot be written; what() names the file and the cause.
class hand_over_failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a second instance does, without ending: false when no window of that class and title
// runs, or its process did not take the message. With files: a new hand-over file holds them,
// each line ending in CR LF, and the message names it; throws hand_over_failure when the file
// cannot be written. The window is brought to the front once it has them.
bool hand_over(const std::string& files, const std::string& window_class, const std::string& window_title,
               const std::string& message_name);
// hand_over, then the process ends with exit code 0. A player that is still starting is
// waited for until its window shows (exit code 1 when it never does); a hand-over that
// cannot be written is told on standard error, with exit code 1. Returns only when the
// running player ended meanwhile and this start took the lock: it then runs as the player.
void hand_over_to_running_instance(const std::string& files, const std::string& window_class,
                                   const std::string& window_title, const std::string& message_name);

// Hands files (one per line) to the live player control "PC_PlayerCommand" (never created here).
// Before take_hand_overs the text is kept for it.
void play_shell(const std::string& files);
// Called once the start's own first player commands ran: plays what was handed over
// meanwhile, in order, and every later hand-over at once.
void take_hand_overs();

}  // namespace orvix
