#pragma once
// The user's own folders for what the program writes beside itself. The program names those
// files relative to its folder ("config\S_Main.pcd", "temp.m3u", "Archive\New"), but an
// installed program folder is read-only and shared by every user, so the path boundary
// (to_native, paths.h) sends each of them below the user's folders instead:
//   settings ("config", "language", "texte.txt", "sound.txt", ...)  -> config folder
//   lists and caches ("temp.m3u", "cddb.db", "Playlist", ...)      -> data folder
//   the fallback for new files ("Ombrel")                          -> data folder
//   the downloaded version file ("uptmp")                          -> cache folder
//   the archive ("Archive")                                        -> the music folder
//   the hand-over file ("play")                                    -> the runtime folder
// Everything else of the program folder (the skin, the language tables) is read in place.
#include <string>

namespace platform {

struct user_folders {
    std::string program;  // the native program folder; empty: nothing is mapped
    std::string config;   // $XDG_CONFIG_HOME/orvix
    std::string data;     // $XDG_DATA_HOME/orvix
    std::string music;    // the user's music folder
    std::string runtime;  // private to the user and display; empty: the data folder
    std::string cache;    // $XDG_CACHE_HOME/orvix; empty: the data folder
};

// The folders for a program folder from the environment: XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_CACHE_HOME (else ~/.config, ~/.local/share and ~/.cache), the music folder named in
// user-dirs.dirs (else ~/Music). The runtime folder is left empty.
user_folders find_user_folders(const std::string& program_folder);

// Turns the mapping on and names the music folder in the drive table as a drive of its own.
// With `make_folders` the folders are made first (a config folder that cannot be made is
// noted as settings trouble, settings_trouble.h; the other writes fail later, one by one); the
// engines only follow the program's mapping.
void use_user_folders(const user_folders& folders, bool make_folders = true);
// Back to no mapping (tests).
void stop_user_folders();
user_folders current_user_folders();
// The cache folder of the mapping, else of the environment, made when it is missing (a folder
// that cannot be made fails the writes into it later).
std::string made_cache_folder();
// The drive the drive table names the music folder by ("M:"); empty when it has none.
std::string music_drive();

// Makes a native folder again when it is the config, data or cache folder or lies below one
// (the user deleted it while the program ran); false for any other folder or when it cannot
// be made.
bool remake_own_folder(const std::string& native_folder);

// A native path as the program folder's written item it may name, mapped below the user's
// folders; any other path comes back unchanged. Relative paths are taken from the program
// folder (the working folder of the program).
std::string user_place(std::string native);

// The folder that takes new files when the one the user chose cannot be made, in Windows
// form: "Ombrel" in the user's data folder (without a mapping, in the program folder).
std::string fallback_work_folder();

// Copies what an earlier run wrote into the program folder to the user's folders, without
// replacing anything there; done once per user (a mark in the config folder remembers it).
void take_over_program_files();

}  // namespace platform
