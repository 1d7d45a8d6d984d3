#include "engine/technik/engine_loop.h"

#include <array>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "audio/cd_track_source.h"
#include "companion/zun_kom.h"
#include "engine/technik/editor_ring.h"
#include "engine/technik/export_feed.h"
#include "core/path_utils.h"
#include "engine/technik/song_opener.h"
#include "engine/technik/stream_source.h"
#include "platform/named_event.h"
#include "platform/paths.h"

namespace technik {
namespace {

constexpr int status_period_ms = 20;

std::string file_path(const job& j) {
    // "file000", path
    return j.parameters.size() >= 2 ? j.parameters[1] : "";
}

// A job that throws is a failed job with a log line; the engine goes on with the next one.
bool handle_guarded(engine& e, const job& j) {
    try {
        return e.handle(j);
    } catch (const std::exception& failure) {
        std::printf("technik: job %s failed: %s\n", j.verb.c_str(), failure.what());
    } catch (...) {
        std::printf("technik: job %s failed\n", j.verb.c_str());
    }
    std::fflush(stdout);
    return true;
}

}  // namespace

engine::engine() {
    player_.set_move_listener([this] { publish_move(); });
}

// The song thread publishes through this engine: it ends first.
engine::~engine() { player_.stop(); }

int engine::run() {
    exit_when_parent_gone();
    for (;;) {
        // While a long job works the status moves on its own: it is published every period.
        // A song publishes its own moves; otherwise only a job changes the status, and the
        // engine sleeps until one comes. Looked at before publishing, so the last move of an
        // ending job is published too.
        const bool working = jobs_.running();
        {
            std::lock_guard guard(status_mutex_);
            publish_status();
        }
        publish_pending_moves();
        std::string text = next_job_text(working ? status_period_ms : -1);
        job j;
        if (!text.empty() && parse_job(text, j) && !handle_guarded(*this, j)) return 0;
    }
}

void engine::publish_move() {
    moved_ = true;
    std::unique_lock guard(status_mutex_, std::try_to_lock);
    if (!guard) return;  // the engine's thread publishes it when its job is done
    moved_ = false;
    publish_status();
}

void engine::publish_pending_moves() {
    while (moved_.exchange(false)) {
        std::lock_guard guard(status_mutex_);
        publish_status();
    }
}

bool engine::handle(const job& j) {
    std::lock_guard guard(status_mutex_);
    return handle_job(j);
}

bool engine::handle_job(const job& j) {
    job_number_ = j.number;
    if (j.verb == "ende") {
        signal_done();
        return false;
    }
    if (j.verb == "play") {
        play(j);
    } else if (j.verb == "playfade") {
        play_fade(j);
    } else if (j.verb == "playhttp") {
        play_stream(j);
    } else if (j.verb == "play_radio") {
        play_radio(j);
    } else if (j.verb == "play_audio_cd_analog" || j.verb == "play_audio_cd_digital") {
        play_cd_track(j);
    } else if (j.verb == "stop") {
        // Stops the song, or cancels the long job in work.
        player_.stop();
        jobs_.cancel();
        job_word_.clear();
        job_progress_ = -1;
        state_ = "stop";
    } else if (j.verb == "pause") {
        player_.toggle_pause();
    } else if (j.verb == "seek" && !j.parameters.empty()) {
        player_.seek_permille(std::atoi(j.parameters[0].c_str()));
    } else if (j.verb == "audio") {
        audio(j);
    } else if (j.verb == "play_editor" || j.verb == "play_editor_fx") {
        // The wave editor's mix, streamed through its shared ring, with or without the effects.
        start_song(j, open_editor_ring(), "the editor ring");
        player_.set_effects_bypass(j.verb == "play_editor");
    } else if (const int progress = export_feed_job(j); progress >= 0) {
        // The film export's sound: nothing else plays into the ring meanwhile.
        player_.stop();
        jobs_.cancel();
        job_word_.clear();
        state_ = j.verb;
        job_progress_ = progress;
    } else if (!long_job_word(j.verb).empty()) {
        player_.stop();
        job_word_ = long_job_word(j.verb);
        state_ = job_word_;
        job_progress_ = -1;
        jobs_.start(j, &player_.effects());
    }
    publish_status();
    signal_done();
    return true;
}

void engine::before_songs() {
    jobs_.cancel();
    job_word_.clear();
    job_progress_ = -1;
    player_.set_effects_bypass(false);
    state_ = "play";
}

void engine::start_song(const job& j, std::unique_ptr<audio_source> source, const std::string& shown) {
    before_songs();
    song_entry entry;
    entry.key = std::to_string(j.number);  // a new key for every song
    entry.where = shown;
    opened_song first{std::move(source), ""};
    if (!first.source) first.failure = "missing";
    std::vector<song_entry> one;
    one.push_back(std::move(entry));
    play_entries(std::move(one), std::move(first));
}

void engine::play_entries(std::vector<song_entry> entries, std::optional<opened_song> first) {
    player_.play(std::move(entries), std::move(first));
}

song_entry engine::entry_for(const std::string& key, const std::string& where, stream_kind kind) {
    song_entry entry;
    entry.key = key;
    entry.where = where;
    entry.open = [where, kind](open_cancel& cancel) { return open_song(where, &cancel, kind); };
    return entry;
}

void engine::play(const job& j) {
    // A file opens at once, so that one that cannot play ends with its job; a stream connects
    // on the song thread's helper and holds no job back.
    before_songs();
    const std::string path = file_path(j);
    std::vector<song_entry> one{entry_for(std::to_string(j.number), path)};
    std::optional<opened_song> first;
    if (!orvix::is_url(path)) first = open_song(path);
    play_entries(std::move(one), std::move(first));
}

void engine::play_cd_track(const job& j) {
    // Lines: the drive letter (left out when the drive was unknown), the track number.
    const std::string drive = j.parameters.size() >= 2 ? j.parameters[0].substr(0, 1) + ":" : "";
    const int track = j.parameters.empty() ? 0 : std::atoi(j.parameters.back().c_str());
    start_song(j, drive.empty() ? nullptr : open_cd_track(drive, track), drive + " track " + std::to_string(track));
}

void engine::play_stream(const job& j) {
    before_songs();
    play_entries({entry_for(std::to_string(j.number), file_path(j))}, std::nullopt);
}

void engine::play_radio(const job& j) {
    // Lines: the radio's stream as the skin gave it, "dummy". The address is outside input:
    // it only names where to read from, a stream or a file.
    std::string where = j.parameters.empty() ? "" : j.parameters[0];
    const auto first = where.find_first_not_of(" \t");
    where = first == std::string::npos ? "" : where.substr(first, where.find_last_not_of(" \t") - first + 1);
    before_songs();
    play_entries({entry_for(std::to_string(j.number), where, stream_kind::radio)}, std::nullopt);
}

void engine::play_fade(const job& j) {
    // Four lines an entry: key, path, fade type (one digit), fade time in milliseconds.
    before_songs();
    std::vector<song_entry> entries;
    for (std::size_t at = 0; at + 3 < j.parameters.size(); at += 4) {
        song_entry entry = entry_for(j.parameters[at], j.parameters[at + 1]);
        const std::string& type = j.parameters[at + 2];
        entry.fade_type = !type.empty() && std::isdigit(static_cast<unsigned char>(type[0])) ? type[0] - '0' : 0;
        entry.fade_ms = std::max(std::atoi(j.parameters[at + 3].c_str()), 0);
        entries.push_back(std::move(entry));
    }
    std::optional<opened_song> first;
    if (!entries.empty() && !orvix::is_url(entries.front().where)) first = open_song(entries.front().where);
    play_entries(std::move(entries), std::move(first));
}

void engine::audio(const job& j) {
    if (j.parameters.size() < 2) return;
    const std::string& what = j.parameters[0];
    const std::string& value = j.parameters[1];
    const int number = std::atoi(value.c_str());
    std::string word = what;
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "pitch") {
        player_.set_pitch(number);
    } else if (word == "jog") {
        player_.set_jog(number);
    } else if (word == "equalizer_parameter") {
        // Ten gains 0..1000 separated by ","; missing ones stay flat.
        std::array<int, sound_effects::bands> gains;
        gains.fill(500);
        std::size_t at = 0;
        for (int band = 0; band < sound_effects::bands && at <= value.size(); ++band) {
            const std::size_t comma = value.find(',', at);
            gains[band] = std::atoi(value.substr(at, comma - at).c_str());
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        player_.effects().set_equalizer(gains);
    } else if (word == "editor_fx_on" || word == "editor_fx_off") {
        player_.set_effects_bypass(word == "editor_fx_off");
    } else if (word == "reverb") {
        player_.effects().set_reverb(number);
    } else if (word.find("equal") != std::string::npos) {
        player_.effects().set_equalizer_on(value == "1");
    } else if (word.find("effect") != std::string::npos || word.find("hall") != std::string::npos) {
        player_.effects().set_reverb_on(value == "1");
    }
    signal_event("BrindleZovividuFinished");
}

std::string engine::status_text() const {
    const bool job = !job_word_.empty();
    const int progress = job ? jobs_.progress() : job_progress_ >= 0 ? job_progress_ : player_.progress();
    // The editor waits for "editor_save" to go: once the file is written the engine is idle.
    const bool saved = job_word_ == "editor_save" && !jobs_.running();
    const song_failure failed = player_.last_failure();
    // A song the user holds shows "pause": the program keeps its pause key pressed meanwhile.
    const bool paused = state_ == "play" && player_.running() && !player_.playing() && player_.progress() < 1000;
    std::string fields[] = {"#technik",
                            std::to_string(job_number_),
                            saved ? std::string("stop") : paused ? std::string("pause") : state_,
                            "progress",
                            std::to_string(progress),
                            "time",
                            std::to_string(player_.position_ms()),
                            "song",
                            player_.song_key(),
                            "length",
                            std::to_string(player_.length_ms()),
                            "message",
                            job ? jobs_.message() : message_,
                            "error",
                            failed.key,
                            failed.reason,
                            failed.where};
    std::string text;
    for (const auto& f : fields) text += f + "\r";
    return text;
}

void engine::publish_status() {
    std::string text = status_text();
    if (text == last_status_) return;
    KomSetString(text.c_str(), 1);
    last_status_ = text;
}

void engine::signal_done() { signal_event("ORVIXTechnikFinished"); }

void engine::signal_event(const std::string& name) {
    // Events the program makes; one that does not exist (yet) is not waited for.
    static std::map<std::string, std::unique_ptr<platform::named_event>> opened;
    auto& event = opened[name];
    if (!event) {
        try {
            event = std::make_unique<platform::named_event>(platform::named_event::open(name));
        } catch (const std::exception&) {
            return;
        }
    }
    event->set();
}

}  // namespace technik
