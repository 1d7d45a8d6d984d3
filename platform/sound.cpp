// The sound service: WAV reading, the request record and the player thread.
#include "platform/sound.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/paths.h"

namespace platform {

// The device side (sound_alsa.cpp): plays until done or `stop`; false when no device opened.
bool play_on_device(const wave_data& wave, const std::atomic<bool>& stop);

namespace {

std::uint32_t le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool device_allowed() {
    const char* audio = std::getenv("ORVIX_AUDIO");
    const char* display = std::getenv("ORVIX_DISPLAY");
    if (audio && std::strcmp(audio, "null") == 0) return false;
    return !(display && std::strcmp(display, "headless") == 0);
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
    if (!in) return false;
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    bool have_format = false;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::uint8_t* chunk = file.data() + at;
        const std::size_t size = le32(chunk + 4);
        const std::size_t body = at + 8;
        const std::size_t available = std::min(size, file.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < 16 || le16(chunk + 8) != 1) return false;  // PCM only
            out.channels = le16(chunk + 10);
            out.rate = static_cast<int>(le32(chunk + 12));
            out.bits = le16(chunk + 22);
            have_format = out.channels > 0 && out.rate > 0 &&
                          (out.bits == 8 || out.bits == 16 || out.bits == 24 || out.bits == 32);
            if (!have_format) return false;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) return false;
            out.samples.assign(file.begin() + body, file.begin() + body + available);
            return true;
        }
        // Chunks are padded to an even size.
        at = body + size + (size & 1);
    }
    return false;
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
