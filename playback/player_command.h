#pragma once
// The control class "PlayerCommand": the player's command hub "PC_PlayerCommand". It has no
// picture of its own; skins, listers, trees, buttons and scripts write its properties, and
// each command turns into engine jobs, writes on other controls and changes of its own
// state. Its command event carries the window's timer ticks, on which it follows the
// engine's status. Main thread only.
//
// One class, several topic files (player_command_<topic>.cpp):
//   player_command.cpp            construction, the bindings, the commands without effect
//   player_command_play.cpp       Play, PlayModel, PlayList, PlaySingle
//   player_command_songs.cpp      song focus and navigation, Pause, GetSongFokus
//   player_command_radio.cpp      radio streams
//   player_command_skip.cpp       passing over missing songs of the playlist
//   player_command_status.cpp     the engine status on the timer
//   player_command_transport.cpp  stop, seek, volume, pitch, jog, cancel
//   player_command_life_cycle.cpp "Engine": new, load, save, delete
//   player_command_lock.cpp       the lock switch
//   player_command_options.cpp    option switches, languages, file types, restart, shuffle
//   player_command_progress.cpp   long engine jobs under the progress dialog
//   player_command_grab.cpp       grab jobs
//   player_command_encode.cpp     encode and decode jobs
//   player_command_burn.cpp       burn and CD copy jobs
//   player_command_playlist.cpp   playlist commands
//   player_command_add.cpp        adding to the playlist
//   player_command_files.cpp      copy, move, delete
//   player_command_rename.cpp     renaming, new folders, new playlist
//   player_command_shell.cpp      shell and wave-editor hand-over, file dialogs
//   player_command_pictures.cpp   picture list and archive folders
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_job.h"
#include "core/engine_processes.h"
#include "framework/control.h"

namespace orvix {

class PlayerCommand : public control {
public:
    PlayerCommand();

    // --- play (player_command_play.cpp) ------------------------------------------------
    bool Play(const std::string& property, const std::string& value);
    bool PlayModel(const std::string& property, const std::string& value);
    bool PlayList(const std::string& property, const std::string& value);
    bool PlaySingle(const std::string& property, const std::string& value);

    // --- song focus and navigation (player_command_songs.cpp) ---------------------------
    bool PlaySong(const std::string& property, const std::string& value);
    bool NextSong(const std::string& property, const std::string& value);
    bool PrevSong(const std::string& property, const std::string& value);
    bool Pause(const std::string& property, const std::string& value);
    bool GetSongFokus(const std::string& property, const std::string& value);
    // True when it handed the song focus to the lister `name`.
    bool focus_song_in_lister(const std::string& name);

    // --- radio (player_command_radio.cpp) -----------------------------------------------
    bool StartRadio(const std::string& property, const std::string& value);
    bool ResetRadio(const std::string& property, const std::string& value);

    // --- passing over missing songs (player_command_skip.cpp) ----------------------------
    // "row.limit" from the player script: looks from that row of the playlist for the first
    // entry whose file is there (a stream counts as there), passing over at most `limit`
    // missing ones. One slice now, the rest on the ticks; the end goes to the script's
    // "Skipped" as "passed.row" (row: the one found, or where the search stopped).
    bool SkipMissing(const std::string& property, const std::string& value);
    // One slice of the search under way: true when it ended and the script was told.
    bool skip_slice();
    bool row_missing(int row);

    // --- engine status on the timer (player_command_status.cpp) -------------------------
    bool on_command(base::event& e);
    // Whether a later tick has work that comes without a message: the engine's status moved
    // since the last tick or moves on its own, a job waits for the engine, a box or a resume
    // waits, an update was found, the engine was started again.
    bool wants_ticks() const;
    // One tick's reading of a status that begins with "#"; the result of the tick.
    bool follow_status(const engine_status& status);
    // A song the engine could not play (fields 13 to 16): logged, told to the player script
    // and, once per failing key, shown to the user.
    void note_failure(const engine_status& status);
    // A failure told to the player script (as "Failed" with `key`) and queued as a box, unless
    // one is open or queued.
    void tell_failure(const std::string& key, const std::string& text_key, const std::vector<std::string>& values);
    // A song whose job could not be sent (its name holds a line break or a NUL) fails as one
    // the engine cannot read: named in a box, and the next tick goes on to the next song.
    void fail_unsent_song(const std::string& path, const std::string& lister, bool single);
    // The boxes the tick has queued, one after the other; none while one is open.
    void show_queued_boxes();
    // The watchdog has started technik again: a song that was playing is sent again and,
    // once the new engine plays it, sought to where it was. True when a song was sent again.
    bool resume_after_restart();
    // The sound the user set, to an engine that starts flat: written after a clearing and
    // before a song's job, it reaches the engine before the song. Once per engine: at the
    // first song or tick after the start, and after each restart.
    void give_kept_sound();
    bool kept_sound_given() const { return kept_sound_for == technik_restarts(); }

    // --- transport (player_command_transport.cpp) ---------------------------------------
    bool Stop(const std::string& property, const std::string& value);
    bool Seek(const std::string& property, const std::string& value);
    bool SeekBack(const std::string& property, const std::string& value);
    bool SeekForward(const std::string& property, const std::string& value);
    bool SetVolume(const std::string& property, const std::string& value);
    bool SetPitch(const std::string& property, const std::string& value);
    bool SetJog(const std::string& property, const std::string& value);
    bool ResetJog(const std::string& property, const std::string& value);
    bool Cancel(const std::string& property, const std::string& value);

    // --- life cycle (player_command_life_cycle.cpp) -------------------------------------
    bool Engine(const std::string& property, const std::string& value);

    // --- lock switch (player_command_lock.cpp) ------------------------------------------
    bool SwitchLock(const std::string& property, const std::string& value);

    // --- option switches (player_command_options.cpp) -----------------------------------
    bool SwitchAnimation(const std::string& property, const std::string& value);
    bool ArchivSize(const std::string& property, const std::string& value);
    bool Shutdown(const std::string& property, const std::string& value);
    bool SetLanguage(const std::string& property, const std::string& value);
    bool NextLanguage(const std::string& property, const std::string& value);
    bool PrevLanguage(const std::string& property, const std::string& value);
    bool Register(const std::string& property, const std::string& value);
    bool SwitchQuickTips(const std::string& property, const std::string& value);
    bool SwitchAlwaysOnTop(const std::string& property, const std::string& value);
    bool BuildShuffle(const std::string& property, const std::string& value);
    bool Restart(const std::string& property, const std::string& value);

    // --- long jobs under the progress dialog (player_command_progress.cpp) --------------
    bool StopProgressAction(const std::string& property, const std::string& value);
    void open_progress_dialog(const std::string& text_key, const std::string& job_word);
    // One step of the wait for a long job.
    void poll_job_progress(const std::string& job_word);
    // The engine of the job shown under the dialog has gone: the job ends, and a box (the
    // text key's "EngineStopped" text, naming `subject` when there is one) tells the user.
    // When the job's result stands in place all the same, the job counts as done and the
    // text is the key's "EngineStopped...Done" one.
    // What the job's engine, or one started in its place, was writing goes before the box.
    void end_job_without_engine(const std::string& text_key, const std::string& subject, bool result_in_place,
                                const job_engine& engine);

    // --- grab (player_command_grab.cpp) -------------------------------------------------
    bool Grab(const std::string& property, const std::string& value);
    bool GrabWav(const std::string& property, const std::string& value);
    bool GrabMp3(const std::string& property, const std::string& value);

    // --- encode and decode (player_command_encode.cpp) ----------------------------------
    bool Encode(const std::string& property, const std::string& value);
    bool Decode(const std::string& property, const std::string& value);
    bool EncodeFile(const std::string& property, const std::string& value);
    bool DecodeFile(const std::string& property, const std::string& value);
    // The song just saved, decoded again for the editor to go on from its saved version. What
    // fails here is told as it is: the song is saved, the editor goes on with it as edited.
    bool DecodeSavedFile(const std::string& property, const std::string& value);

    // The editor's steps that run as engine jobs.
    enum class editor_step { load, save, read_back };
    // The editor's decode job of `song` into its own file (a load, or the read-back of a save).
    bool decode_for_editor(const std::string& song, editor_step step);

    // --- burn and copy (player_command_burn.cpp) ----------------------------------------
    bool BurnIso(const std::string& property, const std::string& value);
    bool BurnAudio(const std::string& property, const std::string& value);
    bool CDCopy(const std::string& property, const std::string& value);
    bool SetWriterFormat(const std::string& property, const std::string& value);

    // --- playlist (player_command_playlist.cpp) -----------------------------------------
    bool InfoAddToList(const std::string& property, const std::string& value);
    bool ResetPlaylist(const std::string& property, const std::string& value);
    bool SavePlaylist(const std::string& property, const std::string& value);
    bool CheckSavePlaylist(const std::string& property, const std::string& value);
    // Files dropped on a window and taken by no control join the playlist.
    void append_dropped_files();
    // A change of the list that its working copy could not take (a full disk) is told, once.
    void tell_failed_playlist_write();
    // Plays an M3U file (path with "/" separators) as the current playlist.
    void play_playlist_file(const std::string& path);

    // --- adding to the playlist (player_command_add.cpp) --------------------------------
    bool AddToList(const std::string& property, const std::string& value);
    // Several files named on the command line (or handed over) join the end of the current
    // playlist, whose rows stay, and the first of them plays. Names a list file cannot hold
    // are refused (tell_refused_songs).
    void add_command_line_songs(const std::vector<std::string>& files);
    // A file the player cannot use is named, with the reason, in a box.
    void tell_unusable_file(const std::string& path);
    // Files refused because a playlist file cannot hold their names (a line break) are named
    // in one box.
    void tell_refused_songs(const std::vector<std::string>& refused);

    // --- file operations (player_command_files.cpp) -------------------------------------
    bool Copy(const std::string& property, const std::string& value);
    bool Move(const std::string& property, const std::string& value);
    bool Delete(const std::string& property, const std::string& value);

    // --- renaming and new folders (player_command_rename.cpp) ---------------------------
    bool Rename(const std::string& property, const std::string& value);
    bool NewFolder(const std::string& property, const std::string& value);
    bool NewSubFolder(const std::string& property, const std::string& value);
    bool NewPlaylist(const std::string& property, const std::string& value);
    bool new_folder(const std::string& property, const std::string& value);

    // --- shell and wave-editor hand-over, dialogs (player_command_shell.cpp) ------------
    // One file (a song, stream, CD track or playlist) plays; several, one per line, are added
    // by add_command_line_songs.
    bool PlayShell(const std::string& property, const std::string& value);
    bool WaveEdit(const std::string& property, const std::string& value);
    // The folder chooser owned by `owner` (a Window control); "" when cancelled.
    std::string browse_for_folder(control* owner);
    std::string save_file_dialog(control* owner, const std::string& folder, const std::string& file,
                                 const std::string& description, const std::string& pattern);
    std::string open_file_dialog(control* owner, const std::string& folder, const std::string& description,
                                 const std::string& pattern);

    // --- picture list and archive folders (player_command_pictures.cpp) -----------------
    bool ShowPictureList(const std::string& property, const std::string& value);
    bool AddPicture(const std::string& property, const std::string& value);
    bool ResetPicture(const std::string& property, const std::string& value);
    bool SetArchiv(const std::string& property, const std::string& value);
    bool SetPlaylistArchiv(const std::string& property, const std::string& value);

    // --- helpers (player_command.cpp) ---------------------------------------------------
    // The decimal digits of `text` read as one number, in decimal; "0" when there are none.
    static std::string digits_only(const std::string& text);
    // The track number of a CD track's text ("Track05.cda", "E:\\(Title)Track05.cda",
    // "E:\\(Title)5"), never taking digits from the title.
    static std::string track_number(const std::string& text);

    // --- state --------------------------------------------------------------------------
    bool continue_flag = true;        // when the song ends, ask the script for the next one
    std::string ended_song_key;       // song key of the last end that asked for the next song
    std::string grab_output;          // "wav" or "mp3" forced while GrabWav or GrabMp3 runs
    bool subfolder_flag = false;      // false for NewFolder, true for NewSubFolder
    std::string progress_job;         // job word of the last progress dialog opened
    bool progress_succeeded = false;  // that job reached its end without a failure
    // The song the editor's job under the dialog works for ("" for any other job), and which
    // step of the editor's it is: a failure of the editor's own file is told of the song.
    std::string editor_song;
    editor_step editor_job = editor_step::load;
    std::string temp_folder;          // removed by Shutdown when set
    std::string temp_file;            // deleted by Shutdown when set
    std::map<std::string, std::string> language_map;  // the control's "Language" list
    std::string current_language;     // the language code last chosen
    bool job_sent = false;            // a play job was sent, the engine has not reported it yet
    std::string failed_song_key;      // song key of the last failure the tick has seen
    std::string shown_time;           // the text the time display was last given by the tick
    bool engine_paused = false;       // the last full status said "pause"
    bool box_open = false;            // a box of the tick is open (its timer ticks go on inside)
    bool unsent_song_failed = false;  // a song could not be sent: the next tick plays the next one
    // The command lines of the play job last sent by the play commands, and the song's path
    // as now_playing().current_song_path holds it: what a restarted engine is given again.
    std::string playing_job_lines;
    std::string playing_job_path;
    // Keeps the play job just sent for the song now in now_playing().current_song_path.
    void keep_playing_job(const engine_job& job);
    int seen_technik_restarts = technik_restarts();
    int kept_sound_for = -1;          // the engine (counted by its restarts) that has the user's sound
    std::string ticked_status;        // the status text the last tick read
    int last_time_ms = 0;             // field 6 of the last "play" or "pause" status
    int last_length_ms = 0;           // field 10 of the last "play" or "pause" status
    std::string resume_key;           // song key of the job resent after a restart, until it plays
    int resume_at = 0;                // thousandths of the song it is sought to then
    bool resume_held = false;         // that song was paused: it is paused again once it plays
    // The search for a song whose file is there, while it lasts: the next row to look at, how
    // many rows it may still pass over and how many it has.
    struct skip_search {
        bool active = false;
        int row = 0;
        int left = 0;
        int passed = 0;
    };
    skip_search skip;
    // Boxes the tick still has to show: the text key and its values.
    std::vector<std::pair<std::string, std::vector<std::string>>> queued_boxes;
};

}  // namespace orvix
