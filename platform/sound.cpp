// The sound service: WAV reading, the request record and the player thread.
#include "platform/sound.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
    std::ifstream in(native_path, std::ios::binary);
    wave_header header;
    if (!in || !read_wave_header(in, header)) return false;
    const bool playable = header.format_tag == 1 && header.channels > 0 && header.rate > 0 &&
                          (header.bits == 8 || header.bits == 16 || header.bits == 24 || header.bits == 32);
    if (!playable) return false;  // PCM only
    out.channels = header.channels;
    out.rate = header.rate;
    out.bits = header.bits;
    // A data chunk longer than the file is cut to what is there.
    in.seekg(0, std::ios::end);
    const std::uint64_t end = static_cast<std::uint64_t>(in.tellg());
    const std::uint64_t there = end > header.data_offset ? end - header.data_offset : 0;
    out.samples.resize(static_cast<std::size_t>(std::min<std::uint64_t>(header.data_size, there)));
    in.seekg(static_cast<std::streamoff>(header.data_offset));
    in.read(reinterpret_cast<char*>(out.samples.data()), static_cast<std::streamsize>(out.samples.size()));
    return static_cast<bool>(in) || out.samples.empty();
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
