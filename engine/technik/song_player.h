#pragma once
// The engine's player: a list of songs (one for a plain play job), decoded, mixed and written
// to the output on a thread of its own, so that jobs keep being read while it plays. A song
// may overlap the next by a cross-fade. Pause, seek, pitch and jog act on the song shown;
// the volume is the companion library's, read for every period.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_source.h"
#include "audio/sound_effects.h"
#include "engine/technik/open_cancel.h"

namespace technik {

class deck;

// A song opened for playing, or why it could not be ("missing", "refused", "http:404"...).
struct opened_song {
    std::unique_ptr<audio_source> source;
    std::string failure;
};

// One song of a list, with how it joins the next one.
struct song_entry {
    std::string key;    // what the status shows while it plays
    std::string where;  // the path or URL, for a failure's report
    // Opens the song; called on a thread of its own, so a stream that is slow to answer
    // holds nothing else back. The player cancels it when it no longer wants the song.
    std::function<opened_song(open_cancel&)> open;
    int fade_type = 0;  // 0: the next song follows without a gap; 2 linear; others equal-power
    int fade_ms = 0;
};

// The song that failed last.
struct song_failure {
    std::string key;
    std::string reason;
    std::string where;
};

class song_player {
public:
    explicit song_player(std::unique_ptr<audio_output> output);
    ~song_player();
    song_player(const song_player&) = delete;
    song_player& operator=(const song_player&) = delete;

    // Plays `source` from its start, ending what played before. A null source is a song that
    // has ended at once.
    void start(std::unique_ptr<audio_source> source, const std::string& key = "");
    // Plays the entries in turn, ending what played before; an entry that cannot be opened
    // is reported and skipped. `first`: the first entry, opened already; without it the
    // first entry opens on the song thread's helper too.
    void play(std::vector<song_entry> entries, std::optional<opened_song> first = std::nullopt);
    void stop();
    void toggle_pause();
    // Moves to a position in thousandths of the song, also while it is paused.
    void seek_permille(int permille);
    // Pitch in percent of the speed (0 is the normal speed); jog around its rest value 500.
    void set_pitch(int percent);
    void set_jog(int jog);

    // The equalizer and reverb applied to what plays.
    sound_effects& effects() { return effects_; }
    // Plays without the equalizer and reverb (the wave editor's mix with its effects off).
    void set_effects_bypass(bool bypass) { bypass_ = bypass; }

    bool running() const { return running_; }
    // Songs move on: started, not paused and not past the last.
    bool playing() const { return running_ && !ended_ && !paused_; }
    // The song shown: the one playing, the last one once the list has ended.
    std::string song_key() const;
    int length_ms() const;
    int position_ms() const;
    // Thousandths of the song; 1000 once the list has ended.
    int progress() const;
    song_failure last_failure() const;

    // Whether the song shown plays through the converter (tests look at the bypass).
    bool converting() const { return converting_; }

    // Called on the song thread whenever what the status shows may have moved: after each
    // period, a seek while held, the end of the list. Set before playing.
    void set_move_listener(std::function<void()> listener) { move_listener_ = std::move(listener); }

private:
    class pending_open;
    struct fade_state;

    // Ends the song thread; `silence`: what the output holds is dropped too.
    void halt(bool silence);
    void run();
    void show(const std::string& key, std::int64_t length, int rate);
    void fail(const song_entry& entry, const std::string& reason);
    // Starts opening the next entry.
    void prefetch();
    // Opens entries into upcoming_ until one plays, reporting those that fail; false when
    // none is left.
    bool resolve_upcoming();
    // Makes the upcoming song the one shown; false when none is left.
    bool take_next();
    // Moves the song shown to the position a seek asked for, if one waits.
    void apply_seek();
    // Output frames of the fade at the end of the song shown (0: none), `left` frames before
    // its end; near the fade it opens the next song, whose length bounds the fade too.
    std::int64_t fade_frames(std::int64_t left);
    void begin_fade(std::int64_t frames);
    void end_fade();
    // Mixes up to `frames` into mix_; fewer once the list is over.
    std::size_t mix_period(std::size_t frames);
    void write_period(std::size_t frames);
    double speed() const;
    void moved();
    void wake_song_thread();

    std::unique_ptr<audio_output> output_;
    sound_effects effects_;
    std::thread thread_;

    // The list and what the song thread plays; the song thread's own while it runs.
    std::vector<song_entry> entries_;
    std::size_t next_ = 0;                 // the first entry not yet opening
    std::unique_ptr<pending_open> ahead_;  // an entry opening
    std::vector<std::unique_ptr<pending_open>> left_;  // cancelled, their threads not yet joined
    std::size_t ahead_entry_ = 0;
    std::mutex decks_mutex_;           // guards the decks and ahead_ against stop()'s interrupt
    std::unique_ptr<deck> upcoming_;   // opened, not yet playing
    std::size_t upcoming_entry_ = 0;
    std::unique_ptr<deck> now_;        // the song shown
    std::size_t now_entry_ = 0;
    std::unique_ptr<deck> leaving_;    // the song before, fading out
    std::unique_ptr<fade_state> fade_;
    bool list_over_ = false;
    std::vector<float> mix_;
    std::vector<std::int16_t> emitted_;

    mutable std::mutex shown_mutex_;  // guards key_, failure_
    std::string key_;
    song_failure failure_;
    std::atomic<std::int64_t> position_{0};
    std::atomic<std::int64_t> length_{0};
    std::atomic<int> rate_{output_rate};
    std::atomic<bool> converting_{false};

    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> ended_{false};
    std::atomic<std::int64_t> seek_to_{-1};
    std::atomic<int> pitch_{0};
    std::atomic<int> jog_{500};
    std::atomic<bool> bypass_{false};
    std::function<void()> move_listener_;
    std::mutex pause_mutex_;  // with pause_ended_: the held song thread's wait
    std::condition_variable pause_ended_;
};

}  // namespace technik
