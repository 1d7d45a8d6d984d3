#pragma once
// Reading jobs on the engine side: the job text cut into its number, verb and parameters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace technik {

struct job {
    int number = 0;
    std::string verb;
    std::vector<std::string> parameters;
};

// Parses "#Anfang#" CR "Auftragsnummer" CR n CR "command" CR verb CR ... "#Ende#".
// False for texts that are not jobs (blank runs, partial texts).
bool parse_job(const std::string& text, job& out);

// The most frame spans a job line names.
constexpr std::size_t most_frame_spans = 4096;

// Frame spans "first-end first-end ..." (decimal, first below end, each one's first at or past
// the last one's end) as a job line gives them; none for any other text, or for more than
// most_frame_spans of them.
std::vector<std::pair<std::int64_t, std::int64_t>> parse_frame_spans(const std::string& text);

// Waits up to `timeout_ms` (negative: until one comes) for the next job text on channel 0;
// "" when none came.
std::string next_job_text(int timeout_ms);

// Ends the process when the program that started it is gone, or the process named by
// ORVIX_ENGINE_PARENT (tests set it so that no engine outlives a failed test): at once when
// that is so already, and later from a thread that sleeps until one of them ends, so the
// engine may wait for its jobs without a time limit.
void exit_when_parent_gone();

}  // namespace technik
