#pragma once
// The engine's long jobs, done on a thread of their own while jobs keep being read: grab
// (CD tracks to WAV or MP3), encode (WAV to MP3), decode (MP3 or WAV to WAV), the wave
// editor's "fx_to_wav" (the engine's equalizer and reverb applied to a saved WAV file, shown
// as "editor_save" while it runs), and the simulated burns and CD copy, which write an image
// file and a log beside the burn list.
// The status shows the job's word with its progress; 1000 when done. A "stop" cancels:
// the file in work is not left behind.
//
// Burn message codes (field 12): "0" fine, "10" the burn list cannot be read, "11" a file of
// the list is missing, "12" the image cannot be written, "13" the drive to copy holds no disc.
// A grab, encode or decode names its first failure there: "read:<source>" for a source that
// gives no sound, "write:<errno>:<target>" for a file that could not be written,
// "trash:<errno>:<target>" for a target left as it was because the trash could not keep the
// version it replaces.
// An encode whose target replaces an MP3 file names that file's previous version in a
// "previous" line before the pair: the frames the edit left alone are copied from it. When
// that is the target itself (the wave editor's save), its version goes to the trash once the
// new one is whole, right before the rename; a save that fails before leaves the trash
// alone. Where
// they cannot be, the song is encoded whole as the previous version was (sample rate, channel
// mode, a bit rate or quality no lower), and the job ends with the notice
// "anew:<target>" TAB "<why>" in place of "0".
// A "pasted" line before the pair names the source's frames the user pasted
// ("first-end first-end ...", parse_frame_spans): they are encoded anew whatever they hold.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/sound_effects.h"
#include "engine/technik/job_reader.h"

namespace technik {

// The status word of a job verb: "grab" for grabwav, grabmp3, ...; "" when the verb is no
// long job.
std::string long_job_word(const std::string& verb);

class long_job_runner {
public:
    ~long_job_runner() { cancel(); }

    // Starts the job (a job still running is cancelled first). `effects` gives the sound
    // settings that "fx_to_wav" applies.
    void start(const job& j, sound_effects* effects = nullptr);
    void cancel();

    bool running() const { return running_; }
    int progress() const { return progress_; }
    std::string message() const;

private:
    using line_pairs = std::vector<std::pair<std::string, std::string>>;
    void run(const std::string& verb, const line_pairs& lines);
    bool convert(const line_pairs& lines, const std::string& verb);
    bool burn(const line_pairs& lines, const std::string& verb);
    bool apply_effects(const line_pairs& lines);
    // Moves the progress forward to `thousandths` of the whole job, never back (a save whose
    // splice falls back to a whole encode goes on from where the splice got to).
    void advance(std::int64_t thousandths);
    void set_message(const std::string& code);
    // The first failure of a conversion; a later one does not replace it.
    void report_failure(const std::string& text);
    // With errno's cause.
    void report_write_failure(const std::string& target);
    // What a user should know of a job that went well; a failure replaces it.
    void report_notice(const std::string& text);

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<int> progress_{0};
    sound_effects effects_;
    mutable std::mutex mutex_;
    std::string message_ = "0";
};

}  // namespace technik
