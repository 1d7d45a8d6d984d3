#pragma once
// Engine job texts and the engine status text.
//
// A job is "#Anfang#" CR "Auftragsnummer" CR number CR, the command lines, "#Ende#"; it is
// written to channel 0 of the companion library after the channel has been cleared with
// blanks. The status text comes back on channel 1 as CR-ended fields.
//
// Thread rules: job numbers come from one counter; building and sending stay on the main
// thread (or run under run_on_main_thread). The start threads only write blank runs.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class named_event;
}

namespace orvix {

// Number of the next job; the first job of a run is 1. Blank runs take no number.
int next_job_number();
// Takes the next number (post-increment).
int take_job_number();
// Back to 1 (tests only).
void reset_job_counter();

// The whole job text for `number` around the given command lines (used verbatim).
std::string engine_job_text(int number, std::string_view command_lines);

// The command lines of one job, built line by line: "command", the verb, the parameters.
class engine_job {
public:
    // Senders that list many files stop adding items once the text is beyond this.
    static constexpr std::size_t size_limit = 28000;

    explicit engine_job(std::string_view verb);
    // One parameter line. A line holding CR, LF or NUL would add lines to the job and change
    // what the engine does: the job is then refused (not sent) with a log line.
    engine_job& line(std::string_view text);
    // A file key "file000", "file001", ... then the path.
    engine_job& file(int index, std::string_view path);

    // True once the job text (with the next job number) has grown beyond size_limit.
    bool full() const;
    bool refused() const { return refused_; }
    const std::string& command_lines() const { return lines_; }

private:
    std::string lines_;
    bool refused_ = false;
};

// How a sender waits for the engine's completion event.
struct job_wait {
    platform::named_event* event = nullptr;  // none: no reset and no wait
    int timeout_ms = 300;
    std::string timeout_line;  // written on time-out ("" writes nothing)
};

constexpr int clearing_blanks = 29000;
constexpr int start_blanks = 1000;

// Writes a run of blanks to the command channel.
void clear_command_channel(int blanks);

// The send steps: clear with `blanks`, take a number, build, reset the event, write, wait.
// Returns the job's number.
int send_engine_text(std::string_view command_lines, const job_wait& wait = {}, int blanks = clearing_blanks);
// The same for a built job; a refused job is not sent, takes no number and gives 0.
int send_engine_job(const engine_job& job, const job_wait& wait = {}, int blanks = clearing_blanks);

// The auto-reset event "ORVIXTechnikFinished" (null until created at start-up).
platform::named_event* engine_done_event();
// Creates it; false (and no event) when it cannot be made.
bool create_engine_done_event();
void close_engine_done_event();

// The engine status text cut into its CR-ended fields; text after the last CR is no field.
struct engine_status {
    static constexpr int buffer_size = 6000;

    std::string text;
    std::vector<std::string> fields;

    static engine_status parse(const std::string& text);
    // Reads channel 1 of the companion library.
    static engine_status read();

    // The text begins with "#".
    bool valid() const;
    // Field `index`, or "" when the list does not reach it.
    std::string field(std::size_t index) const;
    // Fields 2, 4, 6 and 8: only when there are more than 4 fields.
    std::string state() const;
    int progress() const;
    int time_ms() const;
    std::string song_key() const;
    // Field 12: only when there are more than 12 fields.
    std::string burn_message() const;
};

}  // namespace orvix
