#pragma once
// The player's work file ("decode.wav": an MP3 song decoded for the editor) taken over by the
// editor when it reads it. It is moved to a name of the editor's own beside it, so that the
// next decode or save into the work file neither replaces nor deletes the sound that the
// song, an undo step or the clipboard still plays: a deleted file held open would keep its
// disk space, unseen, until the player ends. A taken file is removed once nothing plays it.
#include <string>
#include <vector>

namespace orvix {

// The work file's name, as the player's decode and encode jobs name it.
inline constexpr const char* wave_work_file_name = "decode.wav";

// When `path` names the work file: moves it to a name of the editor's own beside it and
// returns that name, which from now on is the editor's to remove. Any other file, or a work
// file that cannot be moved, comes back as it was given.
std::string wave_take_work_file(const std::string& path);
// True for a file the editor took over: its sound can be read again while the file is kept.
bool wave_took_file(const std::string& name);
// Removes the taken files whose names are not among `kept`.
void wave_remove_taken_files(const std::vector<std::string>& kept);

}  // namespace orvix
