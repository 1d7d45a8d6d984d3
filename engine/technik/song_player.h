#pragma once
// The engine's player: one song at a time, decoded and written to the output on a thread of
// its own, so that jobs keep being read while it plays. Pause, seek, pitch and jog act on
// the running song; the volume is the companion library's, read for every period.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_source.h"
#include "audio/sound_effects.h"

namespace technik {

class song_player {
public:
    explicit song_player(std::unique_ptr<audio_output> output);
    ~song_player();
    song_player(const song_player&) = delete;
    song_player& operator=(const song_player&) = delete;

    // Plays `source` from its start, ending the song before. A null source is a song that
    // has ended at once.
    void start(std::unique_ptr<audio_source> source);
    void stop();
    void toggle_pause();
    // Moves to a position in thousandths of the song.
    void seek_permille(int permille);
    // Pitch in percent of the speed (0 is the normal speed); jog around its rest value 500.
    void set_pitch(int percent);
    void set_jog(int jog);

    // The equalizer and reverb applied to what plays.
    sound_effects& effects() { return effects_; }
    // Plays without the equalizer and reverb (the wave editor's mix with its effects off).
    void set_effects_bypass(bool bypass) { bypass_ = bypass; }

    bool running() const { return running_; }
    // A song moves on: started, not paused and not at its end.
    bool playing() const { return running_ && !ended_ && !paused_; }
    int length_ms() const;
    int position_ms() const;
    // Thousandths of the song; 1000 once it has ended.
    int progress() const;

private:
    void run();
    // Writes one decoded period at the current speed and volume.
    void emit(const std::int16_t* samples, std::size_t frames, int channels);
    double speed() const;

    std::unique_ptr<audio_output> output_;
    sound_effects effects_;
    std::unique_ptr<audio_source> source_;
    std::thread thread_;
    std::mutex mutex_;  // guards source_ against seeks from the job thread
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> ended_{false};
    std::atomic<std::int64_t> position_{0};
    std::atomic<std::int64_t> seek_to_{-1};
    std::atomic<int> pitch_{0};
    std::atomic<int> jog_{500};
    std::atomic<bool> bypass_{false};
    bool publish_ = true;  // false while the source fills the sample ring itself
    std::int64_t length_ = 0;
    int rate_ = 44100;
    double phase_ = 0;                   // fractional read position while the speed is not 1
    std::vector<std::int16_t> emitted_;  // the period after speed, volume and effects
};

}  // namespace technik
