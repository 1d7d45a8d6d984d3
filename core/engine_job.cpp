/*
 * Builds the numbered job texts written to channel 0 of the companion library, and cuts the status
 * text read from channel 1 into fields. An engine_job gathers CR-ended command lines and marks
 * itself refused when a parameter holds CR, LF or NUL. send_engine_job drops a refused job;
 * otherwise send_engine_text clears the channel, takes a number, resets the completion event,
 * writes the job and waits. The job counter and the event are shared, file-wide state.
 */
#include "core/engine_job.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "companion/zun_kom.h"
#include "core/log_line.h"
#include "core/string_utils.h"
#include "platform/named_event.h"

namespace orvix {
namespace {

// Starts at 1, so the first job taken is numbered 1; fetch_add keeps numbers distinct across
// threads.
std::atomic<int> job_counter{1};
std::unique_ptr<platform::named_event> done_event;

const std::string job_end = "#Ende#";

std::string job_head(int number) { return "#Anfang#\rAuftragsnummer\r" + std::to_string(number) + "\r"; }

}  // namespace

int next_job_number() { return job_counter.load(); }
int take_job_number() { return job_counter.fetch_add(1); }
void reset_job_counter() { job_counter.store(1); }

std::string engine_job_text(int number, std::string_view command_lines) {
    std::string text = job_head(number);
    text += command_lines;
    text += job_end;
    return text;
}

engine_job::engine_job(std::string_view verb) {
    lines_ = "command\r";
    line(verb);
}

engine_job& engine_job::line(std::string_view text) {
    // The three-character view is needed: a plain "\r\n\0" literal would end at its NUL, so NUL
    // would never be searched for.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        const bool nul = text.find('\0') != std::string_view::npos;
        // Only the first bad parameter is logged. Its text is still appended, but the job will not
        // be sent.
        if (!refused_)
            log_line(std::string("engine job refused: a parameter holds ") + (nul ? "a NUL" : "a line break"));
        refused_ = true;
    }
    lines_ += text;
    lines_ += '\r';
    return *this;
}

engine_job& engine_job::file(int index, std::string_view path) {
    char key[16];
    // "%03d" pads to three digits, so index 7 gives "file007". Sixteen bytes hold "file" plus any
    // int with its sign and the terminator.
    std::snprintf(key, sizeof key, "file%03d", index);
    line(key);
    return line(path);
}

// Uses the number that would be taken next, so the head's length matches a job sent now; going
// from number 9 to 10 adds one character.
bool engine_job::full() const {
    return job_head(next_job_number()).size() + lines_.size() + job_end.size() > size_limit;
}

void clear_command_channel(int blanks) {
    std::string run(static_cast<std::size_t>(blanks), ' ');
    KomSetString(run.c_str(), 0);
}

int send_engine_text(std::string_view command_lines, const job_wait& wait, int blanks) {
    // Clearing.
    clear_command_channel(blanks);
    // Number and text.
    const int number = take_job_number();
    // The number is taken after the clearing, so blank runs use no number.
    std::string text = engine_job_text(number, command_lines);
    // The event is non-signalled before the job is written.
    if (wait.event) wait.event->reset();
    // Write.
    KomSetString(text.c_str(), 0);
    // Wait.
    if (wait.event && !wait.event->wait(wait.timeout_ms) && !wait.timeout_line.empty())
        log_line(wait.timeout_line);
    return number;
}

int send_engine_job(const engine_job& job, const job_wait& wait, int blanks) {
    // Returns before clearing or numbering, so the counter is left unchanged.
    if (job.refused()) return 0;
    return send_engine_text(job.command_lines(), wait, blanks);
}

platform::named_event* engine_done_event() { return done_event.get(); }

bool create_engine_done_event() {
    try {
        done_event = std::make_unique<platform::named_event>(
            platform::named_event::create("ORVIXTechnikFinished", platform::named_event::reset_kind::automatic));
    } catch (const std::exception&) {
        // With no event, engine_done_event gives null and senders skip the reset and the wait.
        done_event.reset();
    }
    return done_event != nullptr;
}

void close_engine_done_event() { done_event.reset(); }

engine_status engine_status::parse(const std::string& text) {
    string_tokenizer tokens('\r');
    tokens.split(text);
    return {text, std::move(tokens.pieces)};
}

engine_status engine_status::read() {
    char buffer[buffer_size] = {};
    KomGetString(buffer, buffer_size, 1);
    return parse(buffer);
}

bool engine_status::valid() const { return !text.empty() && text[0] == '#'; }

std::string engine_status::field(std::size_t index) const { return index < fields.size() ? fields[index] : ""; }

// With five to eight fields, the later indexes fall back through field() to an empty string, and
// numbers parse to zero.
std::string engine_status::state() const { return fields.size() > 4 ? field(2) : ""; }
int engine_status::progress() const { return fields.size() > 4 ? parse_int_or_zero(field(4)) : 0; }
int engine_status::time_ms() const { return fields.size() > 4 ? parse_int_or_zero(field(6)) : 0; }
std::string engine_status::song_key() const { return fields.size() > 4 ? field(8) : ""; }
std::string engine_status::burn_message() const { return fields.size() > 12 ? field(12) : ""; }

}  // namespace orvix
