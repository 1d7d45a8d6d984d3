#pragma once
// The technik engine: reads jobs, keeps the status text on channel 1, signals
// "ORVIXTechnikFinished" after each job, and ends on "ende". Songs play through
// song_player; the long jobs run in long_job_runner.
//
// Status text, 13 CR-ended fields: "#technik", job number, state, "progress", per mille,
// "time", milliseconds, "song", song key, "length", milliseconds, "message", message code.
#include <string>

#include "engine/technik/job_reader.h"
#include "engine/technik/long_jobs.h"
#include "engine/technik/song_player.h"

namespace technik {

class engine {
public:
    // Runs until "ende"; returns the exit code.
    int run();

    // One job; false when it was "ende".
    bool handle(const job& j);
    std::string status_text() const;

private:
    void start_song(const job& j, std::unique_ptr<audio_source> source, const std::string& shown);
    void play(const job& j);
    void play_cd_track(const job& j);
    void play_stream(const job& j);
    void audio(const job& j);
    void publish_status();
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
};

}  // namespace technik
