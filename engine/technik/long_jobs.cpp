#include "engine/technik/long_jobs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/carried_words.h"
#include "audio/cd_track_source.h"
#include "audio/id3v2_length.h"
#include "audio/mp3_splice.h"
#include "audio/wave_effects.h"
#include "platform/cd_drive.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/trash.h"

namespace technik {
namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

int number_in(const std::string& text) {
    long long n = 0;
    for (unsigned char c : text)
        if (std::isdigit(c) && n < 100000) n = n * 10 + (c - '0');
    return static_cast<int>(n);
}

std::string value_of(const std::vector<std::pair<std::string, std::string>>& lines, const char* key) {
    for (const auto& [k, v] : lines)
        if (k == key) return v;
    return "";
}

// One conversion: where the sound comes from and where it goes.
struct conversion {
    std::string source;  // a native file, or empty for a CD track
    std::string drive;   // "e:" for a CD track
    int track = 0;
    std::string target;  // native
    song_tags tags;      // a CD track's, as the grabber names it
    // The MP3 file that the target replaces ("previous"): the wave editor's sound is saved
    // over it by copying the frames the edit left alone. The target itself as the player
    // sends it, or a copy of it elsewhere.
    std::string previous;
    // The source's frames the user pasted ("pasted"): encoded anew, never copied.
    std::vector<std::pair<std::int64_t, std::int64_t>> pasted;
};

// The grabber's names of a track: "tagtitle", "tagartist", "tagalbum" and "tagtrack" lines.
bool take_tag_line(const std::string& key, const std::string& value, song_tags& tags) {
    static constexpr std::pair<const char*, std::string song_tags::*> fields[] = {
        {"tagtitle", &song_tags::title},
        {"tagartist", &song_tags::artist},
        {"tagalbum", &song_tags::album},
        {"tagtrack", &song_tags::track},
    };
    for (const auto& [name, field] : fields)
        if (key == name) {
            tags.*field = value;
            return true;
        }
    return false;
}

// The track files of the first CD drive that holds a disc (the copy job names no drive).
std::vector<std::string> first_disc_tracks() {
    for (const platform::drive_entry& d : platform::drives()) {
        if (d.kind != platform::drive_kind::cdrom) continue;
        std::vector<std::string> files;
        for (int track = 1; track < 100; ++track) {
            std::string f = platform::cd_track_audio_file(d.name, track);
            if (f.empty()) break;
            files.push_back(std::move(f));
        }
        if (!files.empty()) return files;
    }
    return {};
}

void log(const std::string& line) {
    std::printf("technik: %s\n", line.c_str());
    std::fflush(stdout);
}

// The wave editor's sound saved over the MP3 file it came from, the frames the edit left
// alone copied from its previous version.
// `why` gets the splice's reason when it does not suit the song.
splice_result splice_over(const conversion& c, bool fast, const std::function<bool(int)>& going, std::string& why) {
    errno = 0;
    const splice_result result = splice_mp3(c.previous, c.source, c.target, fast, going, &why, c.pasted);
    // A song the splice does not suit is encoded whole, as the song was encoded; the box says
    // so first, the splice's own reason after it.
    if (result != splice_result::unsuited) return result;
    log("encoding " + c.target + " whole: " + orvix::in_words(why, [](const std::string&, const auto&) { return ""; }));
    why = why.empty() ? orvix::words("AnewWholePlain") : orvix::words("AnewWhole", {why});
    return result;
}

// A new version of an MP3 song is encoded as its previous version was; anything else as the
// job says.
mp3_settings settings_for(const conversion& c, const mp3_settings& job) {
    if (c.previous.empty()) return job;
    const mp3_format song = read_mp3_format(c.previous);
    return song.bitrate > 0 ? mp3_settings_like(song, job.fast) : job;
}

}  // namespace

std::string long_job_word(const std::string& verb) {
    if (starts_with(verb, "grab")) return "grab";
    if (verb == "fx_to_wav") return "editor_save";
    for (const char* w : {"encode", "decode", "burnaudio", "burniso", "cdcopy"})
        if (verb == w) return w;
    return "";
}

void long_job_runner::start(const job& j, sound_effects* effects) {
    cancel();
    if (effects) effects_.copy_settings_from(*effects);
    line_pairs lines;
    for (std::size_t i = 0; i + 1 < j.parameters.size(); i += 2) lines.emplace_back(j.parameters[i], j.parameters[i + 1]);
    cancelled_ = false;
    progress_ = 0;
    set_message("0");
    running_ = true;
    thread_ = std::thread([this, verb = j.verb, lines = std::move(lines)] { run(verb, lines); });
}

void long_job_runner::cancel() {
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
    running_ = false;
}

std::string long_job_runner::message() const {
    std::lock_guard guard(mutex_);
    return message_;
}

void long_job_runner::set_message(const std::string& code) {
    std::lock_guard guard(mutex_);
    message_ = code;
}

void long_job_runner::advance(std::int64_t thousandths) {
    // Only the job's thread moves it; 1000 is left for the job's end.
    const std::int64_t now = progress_;
    progress_ = static_cast<int>(std::max(now, std::min<std::int64_t>(thousandths, 999)));
}

void long_job_runner::report_failure(const std::string& text) {
    std::lock_guard guard(mutex_);
    // A failure outweighs a notice.
    if (message_ == "0" || starts_with(message_, "anew:")) message_ = text;
}

void long_job_runner::report_notice(const std::string& text) {
    std::lock_guard guard(mutex_);
    if (message_ == "0") message_ = text;
}

void long_job_runner::report_write_failure(const std::string& target) {
    const int error = errno ? errno : EIO;
    // The errno value: the player names the cause in the interface's language.
    report_failure("write:" + std::to_string(error) + ":" + target);
}

void long_job_runner::run(const std::string& verb, const line_pairs& lines) {
    const std::string word = long_job_word(verb);
    const bool done = word == "editor_save"                                       ? apply_effects(lines)
                      : word == "grab" || word == "encode" || word == "decode" ? convert(lines, verb)
                                                                              : burn(lines, verb);
    if (!cancelled_) progress_ = 1000;  // also after a failure: the job is over
    if (!done && !cancelled_) log(verb + " did not complete");
    running_ = false;
}

bool long_job_runner::apply_effects(const line_pairs& lines) {
    // The file is shaped a block at a time into a temporary that replaces it when whole.
    const std::string path = lines.empty() ? "" : platform::to_native(lines[0].first);
    // Effects that change no sample leave the file as it is, bit for bit.
    if (!path.empty() && std::filesystem::is_regular_file(path) && effects_.neutral()) return true;
    if (!path.empty() && wave_needs_own_form(path)) {
        const wave_effects_end end =
            apply_effects_in_own_form(path, effects_, [&](std::int64_t done, std::int64_t all) {
                advance(done * 1000 / std::max<std::int64_t>(all, 1));
                return !cancelled_;
            });
        if (end == wave_effects_end::unreadable) report_failure("read:" + path);
        if (end == wave_effects_end::unwritable) report_write_failure(path);
        return end == wave_effects_end::done;
    }
    auto source = path.empty() ? nullptr : open_audio(path);
    if (!source) {
        report_failure("read:" + path);
        return false;
    }
    errno = 0;
    auto writer = make_wave_writer(path, source->rate(), source->channels(), read_song_tags(path));
    if (!writer) {
        report_write_failure(path);
        return false;
    }
    const std::int64_t length = std::max<std::int64_t>(source->length_frames(), 1);
    std::vector<std::int16_t> buffer(4096 * static_cast<std::size_t>(source->channels()));
    std::int64_t done = 0;
    bool ok = true;
    for (std::size_t n; ok && !cancelled_ && (n = source->read(buffer.data(), 4096)) > 0;) {
        effects_.process(buffer.data(), n, source->channels(), source->rate());
        ok = writer->write(buffer.data(), n);
        done += static_cast<std::int64_t>(n);
        advance(done * 1000 / length);
    }
    if (cancelled_) return false;
    if (!ok || !writer->finish()) {
        report_write_failure(path);
        return false;
    }
    return true;
}

bool long_job_runner::convert(const line_pairs& lines, const std::string& verb) {
    std::vector<conversion> items;
    // Pairs of "fileNNN" lines: the source, then (after an optional "drive") the target.
    conversion current;
    bool have_source = false;
    for (const auto& [key, value] : lines) {
        if (key == "drive") current.drive = value.substr(0, 1) + ":";
        if (key == "previous") current.previous = platform::to_native(value);
        if (key == "pasted") current.pasted = parse_frame_spans(value);
        if (take_tag_line(key, value, current.tags) || !starts_with(key, "file")) continue;
        if (!have_source) {
            if (starts_with(verb, "grab")) current.track = number_in(value);
            else current.source = platform::to_native(value);
            have_source = true;
        } else {
            current.target = platform::to_native(value);
            items.push_back(current);
            current = {};
            have_source = false;
        }
    }
    mp3_settings settings;
    settings.bitrate = number_in(value_of(lines, "speed"));
    settings.fast = value_of(lines, "encoder") == "0";
    settings.mode = value_of(lines, "mode");
    const bool to_mp3 = verb == "encode" || verb == "grabmp3";
    bool all = true;
    for (std::size_t i = 0; i < items.size() && !cancelled_; ++i) {
        const conversion& c = items[i];
        // The item's part of the job, in thousandths.
        const auto part_from = static_cast<std::int64_t>(i * 1000 / items.size());
        const auto part_to = static_cast<std::int64_t>((i + 1) * 1000 / items.size());
        std::string anew;  // why a song the splice refused is encoded whole
        // A song saved over itself goes to the trash once its new version is whole.
        const platform::keeping_previous_version keeping(to_mp3 && c.previous == c.target ? c.target : "");
        const auto failed_write = [&] {
            if (keeping.error())
                report_failure("trash:" + std::to_string(keeping.error()) + ":" + c.target);
            else
                report_write_failure(c.target);
        };
        if (to_mp3 && !c.previous.empty()) {
            const auto going = [&](int done) {
                advance(part_from + done * (part_to - part_from) / 1000);
                return !cancelled_;
            };
            const splice_result spliced = splice_over(c, settings.fast, going, anew);
            // Frames encoded anew beyond those next to the edit are told as a whole encode is.
            if (spliced == splice_result::written_wider) report_notice("anew:" + c.target + "\t" + anew);
            if (spliced == splice_result::written || spliced == splice_result::written_wider || cancelled_) continue;
            if (spliced == splice_result::failed) {
                failed_write();
                all = false;
                continue;
            }
        }
        const std::string from = c.source.empty() ? c.drive + " track " + std::to_string(c.track) : c.source;
        auto source = c.source.empty() ? open_cd_track(c.drive, c.track) : open_audio(c.source);
        std::unique_ptr<audio_writer> writer;
        // A song's tags go with it into the new file; a CD track's come with the job.
        song_tags tags = c.source.empty() ? c.tags : read_song_tags(c.source);
        // An edited song's tag says its new length.
        if (source && !c.previous.empty()) tags.id3v2 = with_song_length(tags.id3v2, source->length_ms());
        errno = 0;
        if (source && !c.target.empty())
            writer =
                to_mp3 ? make_mp3_writer(c.target, source->rate(), source->channels(), settings_for(c, settings), tags)
                       : make_wave_writer(c.target, source->rate(), source->channels(), tags);
        if (!writer) {
            log("cannot convert " + from);
            if (!source)
                report_failure("read:" + from);
            else
                report_write_failure(c.target);
            all = false;
            continue;
        }
        std::vector<std::int16_t> buffer(4096 * source->channels());
        const std::int64_t length = std::max<std::int64_t>(source->length_frames(), 1);
        // After a splice that fell back, the encode goes on from where the splice got to.
        const std::int64_t base = std::max<std::int64_t>(part_from, progress_);
        std::int64_t done = 0;
        bool ok = true;
        for (std::size_t n; ok && !cancelled_ && (n = source->read(buffer.data(), 4096)) > 0;) {
            ok = writer->write(buffer.data(), n);
            done += static_cast<std::int64_t>(n);
            const std::int64_t part = std::min<std::int64_t>(done * 1000 / length, 1000);
            advance(base + part * (part_to - base) / 1000);
        }
        if (cancelled_) break;
        if (!ok || !writer->finish()) {
            failed_write();
            all = false;
            continue;
        }
        if (!anew.empty()) {
            report_notice("anew:" + c.target + "\t" + anew);
        }
    }
    return all && !cancelled_;
}

bool long_job_runner::burn(const line_pairs& lines, const std::string& verb) {
    // Simulated: the "disc" is an image file beside the list, with a log of what went on it.
    const std::string list = platform::to_native(value_of(lines, "list"));
    // A copy has no list: its image goes where a burn list would be.
    const std::filesystem::path folder =
        std::filesystem::absolute(list.empty() ? platform::to_native("burn.lst") : list).parent_path();
    std::vector<std::string> files;
    if (verb == "cdcopy") {
        files = first_disc_tracks();
        if (files.empty()) {
            set_message("13");
            return false;
        }
    } else {
        std::ifstream in(list);
        if (!in) {
            set_message("10");
            return false;
        }
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] != '#') files.push_back(platform::to_native(line));
        }
    }
    platform::pending_file image;
    std::ofstream out;
    if (image.open((folder / (verb + ".img")).string())) out.open(image.temporary(), std::ios::binary);
    std::ofstream burn_log(folder / (verb + ".log"), std::ios::trunc);
    bool ok = static_cast<bool>(out);
    for (std::size_t i = 0; ok && i < files.size() && !cancelled_; ++i) {
        std::ifstream in(files[i], std::ios::binary);
        if (!in) {
            set_message("11");
            ok = false;
            break;
        }
        out << in.rdbuf();
        burn_log << files[i] << "\n";
        progress_ = static_cast<int>(std::min<std::size_t>(999, (i + 1) * 1000 / files.size()));
    }
    out.close();
    if (ok && !cancelled_ && out && image.commit()) return true;
    if (!cancelled_ && message() == "0") set_message("12");
    return false;
}

}  // namespace technik
