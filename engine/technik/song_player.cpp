#include "engine/technik/song_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "companion/zun_kom.h"
#include "engine/technik/deck.h"
#include "engine/technik/export_feed.h"

namespace technik {
namespace {

constexpr std::size_t period_frames = output_rate / 50;  // 20 ms

// The sample std::lround gives, held to 16 bits, without a call for every sample: the half
// added in double precision is exact for any float. Not a number gives the lowest sample, as
// lround's error value does.
std::int16_t to_sample(float v) {
    const double held = std::max(-32768.0, std::min(static_cast<double>(v), 32767.0));
    return static_cast<std::int16_t>(static_cast<long>(held + std::copysign(0.5, held)));
}

// Gains of the song fading out and the song fading in at `t` (0..1) of a fade.
std::pair<float, float> fade_gains(int type, double t) {
    if (type == 2) return {static_cast<float>(1 - t), static_cast<float>(t)};
    return {static_cast<float>(std::cos(M_PI / 2 * t)), static_cast<float>(std::sin(M_PI / 2 * t))};
}

}  // namespace

// An entry being opened on a thread of its own, which ends before the opening is destroyed.
// The player may leave it (a stop while a stream connects): it cancels the opening, whose
// thread then drops the song and ends soon.
class song_player::pending_open {
public:
    explicit pending_open(const std::function<opened_song(open_cancel&)>& open)
        : thread_([this, open] { run(open); }) {}
    ~pending_open() {
        cancel();
        thread_.join();
    }
    pending_open(const pending_open&) = delete;
    pending_open& operator=(const pending_open&) = delete;

    // Waits for the song; false when `stop` came first (its setter then calls cancel).
    bool wait(const std::atomic<bool>& stop) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return done_ || stop; });
        return done_;
    }
    // The opening is broken off, and a waiter whose `stop` was set lets go at once.
    void cancel() {
        opening_.cancel();
        { std::lock_guard guard(mutex_); }  // a waiter is either asleep or sees `stop`
        ready_.notify_all();
    }
    bool done() {
        std::lock_guard guard(mutex_);
        return done_;
    }
    opened_song take() {
        std::lock_guard guard(mutex_);
        return std::move(result_);
    }

private:
    void run(const std::function<opened_song(open_cancel&)>& open) {
        opened_song result;
        try {
            if (open) result = open(opening_);
        } catch (...) {
            result = {};
        }
        if (!result.source && result.failure.empty()) result.failure = "notaudio";
        std::lock_guard guard(mutex_);
        result_ = std::move(result);
        done_ = true;
        ready_.notify_all();
    }

    open_cancel opening_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool done_ = false;
    opened_song result_;
    std::thread thread_;  // last: it starts once the rest is there
};

struct song_player::fade_state {
    int type = 1;
    std::int64_t length = 0;  // output frames
    std::int64_t done = 0;
};

song_player::song_player(std::unique_ptr<audio_output> output) : output_(std::move(output)) {}

// Openings still under way are broken off and waited for: no thread of the player outlives it.
song_player::~song_player() {
    stop();
    left_.clear();
}

void song_player::start(std::unique_ptr<audio_source> source, const std::string& key) {
    song_entry entry;
    entry.key = key;
    std::vector<song_entry> one;
    one.push_back(std::move(entry));
    play(std::move(one), opened_song{std::move(source), ""});
}

void song_player::play(std::vector<song_entry> entries, std::optional<opened_song> first) {
    // The end of a list that has played out still sounds: the next song follows it.
    halt(!(running_ && ended_));
    entries_ = std::move(entries);
    seek_to_ = -1;
    paused_ = false;
    stop_ = false;
    running_ = true;
    ended_ = false;
    converting_ = false;
    list_over_ = false;
    next_ = first && !entries_.empty() ? 1 : 0;
    show(entries_.empty() ? "" : entries_.front().key, 0, output_rate);
    if (entries_.empty() || !output_->open()) {
        ended_ = true;
        return;
    }
    if (first && first->source) {
        upcoming_ = std::make_unique<deck>(std::move(first->source));
        upcoming_entry_ = 0;
        show(entries_.front().key, upcoming_->length(), upcoming_->rate());
    } else if (first && !first->failure.empty()) {
        fail(entries_.front(), first->failure);
    }
    if (!upcoming_ && next_ >= entries_.size()) {
        ended_ = true;  // nothing to play
        return;
    }
    thread_ = std::thread([this] { run(); });
}

void song_player::stop() { halt(true); }

void song_player::halt(bool silence) {
    stop_ = true;
    wake_song_thread();
    {
        // A stream waiting for data, or the song thread waiting for one to open, lets go at once.
        std::lock_guard guard(decks_mutex_);
        for (deck* d : {now_.get(), leaving_.get(), upcoming_.get()})
            if (d) d->source().interrupt();
        if (ahead_) ahead_->cancel();
    }
    if (thread_.joinable()) thread_.join();
    if (silence) output_->drop();
    {
        std::lock_guard guard(decks_mutex_);
        now_.reset();
        leaving_.reset();
        upcoming_.reset();
    }
    fade_.reset();
    // An entry still opening was cancelled above: its thread ends soon and is joined later,
    // so that a stop never waits for a server.
    if (ahead_) left_.push_back(std::move(ahead_));
    std::erase_if(left_, [](const std::unique_ptr<pending_open>& p) { return p->done(); });
    entries_.clear();
    running_ = false;
    paused_ = false;
}

void song_player::toggle_pause() {
    if (!running_) return;
    paused_ = !paused_;
    wake_song_thread();
}

void song_player::seek_permille(int permille) {
    if (!running_ || length_ <= 0) return;
    seek_to_ = length_ * std::clamp(permille, 0, 1000) / 1000;
    wake_song_thread();
}

void song_player::set_pitch(int percent) { pitch_ = std::clamp(percent, -50, 100); }
void song_player::set_jog(int jog) { jog_ = std::clamp(jog, 0, 1000); }

double song_player::speed() const {
    // Jog bends the speed by up to a fifth either way around its rest value.
    return (1.0 + pitch_ / 100.0) * (1.0 + (jog_ - 500) / 2500.0);
}

std::string song_player::song_key() const {
    std::lock_guard guard(shown_mutex_);
    return key_;
}

song_failure song_player::last_failure() const {
    std::lock_guard guard(shown_mutex_);
    return failure_;
}

int song_player::length_ms() const {
    const int rate = rate_;
    return rate > 0 ? static_cast<int>(length_ * 1000 / rate) : 0;
}

int song_player::position_ms() const {
    if (!running_) return 0;
    if (ended_) return length_ms();
    const int rate = rate_;
    return rate > 0 ? static_cast<int>(position_ * 1000 / rate) : 0;
}

int song_player::progress() const {
    if (!running_) return 0;
    if (ended_ || length_ <= 0) return ended_ ? 1000 : 0;
    return static_cast<int>(std::clamp<std::int64_t>(position_ * 1000 / length_, 0, 999));
}

void song_player::show(const std::string& key, std::int64_t length, int rate) {
    {
        std::lock_guard guard(shown_mutex_);
        key_ = key;
    }
    position_ = 0;
    length_ = length;
    rate_ = rate;
}

void song_player::fail(const song_entry& entry, const std::string& reason) {
    std::printf("technik: cannot play %s (%s)\n", entry.where.c_str(), reason.c_str());
    std::fflush(stdout);
    std::lock_guard guard(shown_mutex_);
    failure_ = {entry.key, reason, entry.where};
}

void song_player::prefetch() {
    if (ahead_ || next_ >= entries_.size()) return;
    ahead_entry_ = next_++;
    auto pending = std::make_unique<pending_open>(entries_[ahead_entry_].open);
    std::lock_guard guard(decks_mutex_);
    ahead_ = std::move(pending);
}

bool song_player::resolve_upcoming() {
    while (!upcoming_ && !stop_) {
        prefetch();
        if (!ahead_) return false;  // no entry left
        if (!ahead_->wait(stop_)) return false;
        opened_song opened = ahead_->take();
        std::unique_ptr<pending_open> done;  // its thread is joined outside the lock
        {
            std::lock_guard guard(decks_mutex_);
            done = std::move(ahead_);
        }
        done.reset();
        if (!opened.source) {
            if (stop_) return false;  // broken off by the stop: nothing failed
            fail(entries_[ahead_entry_], opened.failure);
            continue;
        }
        std::lock_guard guard(decks_mutex_);
        upcoming_ = std::make_unique<deck>(std::move(opened.source));
        upcoming_entry_ = ahead_entry_;
    }
    return upcoming_ != nullptr;
}

bool song_player::take_next() {
    if (!resolve_upcoming()) return false;
    {
        std::lock_guard guard(decks_mutex_);
        now_ = std::move(upcoming_);
    }
    now_entry_ = upcoming_entry_;
    show(entries_[now_entry_].key, now_->length(), now_->rate());
    converting_ = now_->converting();
    prefetch();  // the next song opens while this one plays
    return true;
}

std::int64_t song_player::fade_frames(std::int64_t left) {
    const song_entry& entry = entries_[now_entry_];
    if (entry.fade_type == 0 || entry.fade_ms <= 0 || now_->length() <= 0 || left < 0) return 0;
    std::int64_t frames = std::min<std::int64_t>(static_cast<std::int64_t>(entry.fade_ms) * output_rate / 1000,
                                                 now_->output_length() / 2);
    // The next song's length bounds the fade too: it is opened once the fade comes near.
    if (left > frames + static_cast<std::int64_t>(period_frames)) return frames;
    if (!resolve_upcoming() || upcoming_->length() <= 0) return 0;  // a stream is never faded
    return std::min(frames, upcoming_->output_length() / 2);
}

void song_player::begin_fade(std::int64_t frames) {
    {
        std::lock_guard guard(decks_mutex_);
        leaving_ = std::move(now_);
    }
    fade_ = std::make_unique<fade_state>();
    fade_->type = entries_[now_entry_].fade_type;
    fade_->length = frames;
    take_next();
}

std::size_t song_player::mix_period(std::size_t frames) {
    mix_.assign(frames * 2, 0.0f);
    const double step = speed();
    std::size_t done = 0;
    while (done < frames && !stop_) {
        if (!now_ && !take_next()) {
            list_over_ = true;
            break;
        }
        std::size_t limit = frames - done;
        if (!fade_) {
            const std::int64_t left = now_->frames_left(step);
            const std::int64_t fade = fade_frames(left);
            if (fade > 0 && left <= fade && upcoming_) {
                begin_fade(fade);
                continue;
            }
            if (fade > 0 && left > fade) limit = std::min<std::size_t>(limit, static_cast<std::size_t>(left - fade));
        }
        float* at = mix_.data() + 2 * done;
        std::size_t got;
        if (fade_) {
            limit = std::min<std::size_t>(limit, static_cast<std::size_t>(fade_->length - fade_->done));
            const fade_state f = *fade_;
            auto at_fade = [&f](std::size_t i) { return static_cast<double>(f.done + static_cast<std::int64_t>(i)) / f.length; };
            got = now_->mix_into(at, limit, step, [&](std::size_t i) { return fade_gains(f.type, at_fade(i)).second; });
            leaving_->mix_into(at, limit, step, [&](std::size_t i) { return fade_gains(f.type, at_fade(i)).first; });
            fade_->done += static_cast<std::int64_t>(limit);
            if (fade_->done >= fade_->length || got < limit) end_fade();
        } else {
            got = now_->mix_into(at, limit, step, [](std::size_t) { return 1.0f; });
        }
        position_ = now_->position();
        converting_ = now_->converting();
        done += got;
        if (got < limit) {
            // The song has ended: the next one follows in the same period, without a gap. A
            // stream that stopped coming is told as a song that could not be played.
            if (const std::string why = now_->source().end_failure(); !why.empty() && !stop_)
                fail(entries_[now_entry_], why);
            std::lock_guard guard(decks_mutex_);
            now_.reset();
        }
    }
    return done;
}

void song_player::end_fade() {
    std::lock_guard guard(decks_mutex_);
    leaving_.reset();
    fade_.reset();
}

void song_player::apply_seek() {
    const std::int64_t to = seek_to_.exchange(-1);
    if (to < 0) return;
    end_fade();
    if (now_->seek(to)) position_ = to;
    output_->drop();
}

void song_player::run() {
    while (!stop_) {
        if (paused_) {
            // A held song moves too, so that its place shows and it goes on from there.
            if (seek_to_ >= 0) {
                if (now_ || take_next()) apply_seek();
                else seek_to_ = -1;
                moved();
            }
            // Held until the pause ends, a seek comes or the song is stopped; the device
            // falls silent now, not once its buffer has played.
            output_->pause(true);
            {
                std::unique_lock guard(pause_mutex_);
                pause_ended_.wait(guard, [this] { return !paused_ || stop_ || seek_to_ >= 0; });
            }
            if (!paused_) output_->pause(false);
            continue;
        }
        if (!now_ && !take_next()) break;  // seeks go to the song shown
        apply_seek();
        const std::size_t frames = mix_period(period_frames);
        if (frames > 0) write_period(frames);
        moved();
        if (list_over_) break;
    }
    if (!stop_) {
        output_->finish();
        ended_ = true;
        moved();
    }
}

void song_player::moved() {
    if (move_listener_) move_listener_();
}

void song_player::wake_song_thread() {
    // Taken so that the song thread is either before its test or inside its wait.
    { std::lock_guard guard(pause_mutex_); }
    pause_ended_.notify_all();
    // A song thread waiting for room in the output's buffer looks at once too.
    output_->interrupt();
}

void song_player::write_period(std::size_t frames) {
    const float gain = static_cast<float>(std::clamp(GetVol(), 0, 100) / 100.0);
    emitted_.resize(frames * 2);
    for (std::size_t i = 0; i < frames * 2; ++i) emitted_[i] = to_sample(mix_[i] * gain);
    if (!bypass_) effects_.process(emitted_.data(), frames, output_channels, output_rate);
    // What the visualisation shows; a source that fills the ring has counted its bytes already.
    const bool fills_ring = now_ && now_->source().fills_sample_ring();
    if (!fills_ring) publish_samples(emitted_.data(), frames, output_channels, output_rate);
    output_->write(emitted_.data(), frames);
}

}  // namespace technik
