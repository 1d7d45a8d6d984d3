#pragma once
// What the play road knows about the song now playing, shared by the player command, the
// listers and the visualisation. Main thread only.
#include <string>

namespace orvix {

struct play_state {
    // Name of the lister that holds the song now playing; empty after Stop.
    std::string current_song_lister;
    // Full path of the song now playing, lower case (a CD track's own path); empty after Stop.
    std::string current_song_path;
    // The song started last is an HTTP stream: the position slider then ignores the mouse.
    bool current_song_is_stream = false;

    // Kept by the status tick: the last full status said "play" below 1000 thousandths.
    bool song_playing = false;
    // Field 4 of the last "play" status.
    int song_progress = 0;
    // Progress of the last "play" status that was processed; -1 before the first.
    int last_song_progress = -1;
    // Song key of the last "play" status that was processed.
    std::string last_song_key;
    // Cleared at the start of every tick, set when that tick sent NextSong.
    bool next_song_sent = false;
    // Song key of the last fade-list song whose title was shown.
    std::string last_fade_song;

    // The user paused the song playing: each Pause turns it over, a new song or Stop clears it.
    // The status tick keeps the Pause key pressed meanwhile, also on a tick that still saw the
    // song move before the engine took the pause.
    bool song_paused = false;
    // The user is moving the position slider (owned by the slider; read by the status tick).
    bool position_dragging = false;
};

// The program's one play state. A test starts from a fresh one: `now_playing() = {}`.
inline play_state& now_playing() {
    static play_state state;
    return state;
}

}  // namespace orvix
