// The sound service: WAV reading, the request record and the player thread.
#include "platform/sound.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <thread>

#include "platform/display_choice.h"
#include "platform/paths.h"
#include "platform/wave_file.h"

namespace platform {

// The device side (sound_alsa.cpp): plays until done or `stop`; false when no device opened.
bool play_on_device(const wave_data& wave, const std::atomic<bool>& stop);

namespace {

bool device_allowed() {
    const char* audio = std::getenv("ORVIX_AUDIO");
    // A capture is for the engine's sound; the program's own sounds stay silent then.
    if (audio && (std::strcmp(audio, "null") == 0 || std::strcmp(audio, "capture") == 0)) return false;
    return !headless_display();
}

struct player {
    std::mutex lock;  // guards requests
    std::vector<std::string> requests;
    std::thread worker;  // main thread only
    std::atomic<bool> stop{false};

    ~player() { halt(); }
    void halt() {
        stop = true;
        if (worker.joinable()) worker.join();
        stop = false;
    }
};

player& the_player() {
    static player p;
    return p;
}

}  // namespace

bool read_wave(const std::string& native_path, wave_data& out) {
    wave_file file;
    if (!file.open(native_path)) return false;
    out.channels = file.channels();
    out.rate = file.rate();
    out.bits = 16;
    out.samples.clear();
    // Block by block, so that only what the file really holds is kept.
    const std::size_t frame_bytes = static_cast<std::size_t>(out.channels) * sizeof(std::int16_t);
    std::vector<std::int16_t> block(4096 * static_cast<std::size_t>(out.channels));
    for (std::size_t got; (got = file.read(block.data(), 4096)) > 0;) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
        out.samples.insert(out.samples.end(), bytes, bytes + got * frame_bytes);
    }
    return true;
}

bool play_sound(const std::string& file) {
    const std::string native = to_native(file);
    wave_data wave;
    if (native.empty() || !read_wave(native, wave)) return false;
    player& p = the_player();
    p.halt();
    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.requests.push_back(file);
    }
    if (!device_allowed()) return true;
    p.worker = std::thread([&p, wave = std::move(wave)] { play_on_device(wave, p.stop); });
    return true;
}

void stop_sound() { the_player().halt(); }

std::vector<std::string> sound_requests() {
    player& p = the_player();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.requests;
}

void clear_sound_requests() {
    player& p = the_player();
    std::lock_guard<std::mutex> guard(p.lock);
    p.requests.clear();
}

}  // namespace platform
