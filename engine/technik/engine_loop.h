#pragma once
// The technik engine: reads jobs, keeps the status text on channel 1, signals
// "ORVIXTechnikFinished" after each job, and ends on "ende". Songs play through
// song_player; the long jobs run in long_job_runner.
//
// Status text, 17 CR-ended fields: "#technik", job number, state, "progress", per mille,
// "time", milliseconds, "song", song key, "length", milliseconds, "message", message code,
// "error", then the key, reason word and path or URL of the song that failed last (empty
// until one fails).
//
// "playfade" plays a list, four lines an entry: key, path, fade type, fade time (ms); an
// entry's fade joins it to the next. The song key shown turns to the next entry's when its
// fade-in begins.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/technik/job_reader.h"
#include "engine/technik/long_jobs.h"
#include "engine/technik/song_player.h"
#include "engine/technik/stream_source.h"

namespace technik {

class engine {
public:
    engine();
    ~engine();
    // Runs until "ende"; returns the exit code.
    int run();

    // One job; false when it was "ende". Safe beside the song thread's publishing.
    bool handle(const job& j);
    std::string status_text() const;

private:
    bool handle_job(const job& j);
    // What every job that plays songs does first: a long job in work ends.
    void before_songs();
    void start_song(const job& j, std::unique_ptr<audio_source> source, const std::string& shown);
    void play_entries(std::vector<song_entry> entries, std::optional<opened_song> first);
    static song_entry entry_for(const std::string& key, const std::string& where, stream_kind kind = stream_kind::song);
    void play(const job& j);
    void play_fade(const job& j);
    void play_cd_track(const job& j);
    void play_stream(const job& j);
    void play_radio(const job& j);
    void audio(const job& j);
    void publish_status();
    // A song moved (song thread): published at once unless a job is being handled, whose
    // end publishes it.
    void publish_move();
    // Publishes what moved while the status was busy.
    void publish_pending_moves();
    void signal_done();
    void signal_event(const std::string& name);

    int job_number_ = 0;
    std::string state_ = "stop";
    std::string message_ = "0";
    int job_progress_ = -1;  // set for jobs that are not songs
    song_player player_{make_audio_output()};
    long_job_runner jobs_;
    std::string job_word_;  // the long job shown in the status, "" when none
    std::string last_status_;
    // Held while a job is handled and while the status is published: the song thread
    // publishes its moves itself, so the engine sleeps until a job comes while a song plays.
    std::mutex status_mutex_;
    std::atomic<bool> moved_{false};
};

}  // namespace technik
