#pragma once
// The shared road of the hub's long engine jobs (grab, encode, decode, burn, CD copy): the
// job text with its number taken up front, the encoder settings, and the modal run under the
// progress dialog. Main thread only.
#include <string>
#include <string_view>

#include "core/engine_job.h"
#include "platform/types.h"

namespace orvix {

class control;
class PlayerCommand;

class job_run {
public:
    // Takes the job number now, so a job that is dropped later still uses one. The caller
    // clears the command channel first.
    explicit job_run(std::string_view verb);

    engine_job& lines() { return job_; }
    // The text so far has grown past the limit: senders of lists stop taking items.
    bool full() const;
    // The whole text, frame and number included.
    std::string text() const;

    // Opens the dialog, sends the text and waits while the dialog is open. A job refused for
    // a line break in a parameter opens nothing and sends nothing: false. The wait also ends
    // when the player is to end, or when no engine runs the job any more: then a box says
    // so, naming `subject` (the one song the job works on) when it is given. `result` is the
    // file the job puts in place, when it makes one: an engine that ended just after it did
    // so leaves the job's work on the disk, and the box tells that instead.
    bool run(PlayerCommand& hub, const std::string& text_key, const std::string& job_word,
             const std::string& subject = {}, const std::string& result = {}) const;

private:
    int number_;
    engine_job job_;
};

// The "speed", "quality" and "encoder" lines from the options, shared by grab and encode.
void add_encoder_lines(engine_job& job);

}  // namespace orvix
