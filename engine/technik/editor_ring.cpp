/*
 * Makes the shared block that the wave editor keeps filled into an endless audio_source. read
 * copies bytes cyclically out of the block and hands each chunk to publish. publish writes the
 * chunk into the buffer from KomGetPointer and advances the two 32-bit words just before that
 * buffer. The counters are zeroed when a source is made and again when it is destroyed.
 * open_editor_ring returns null whenever the block cannot be opened at full size.
 */
#include "engine/technik/editor_ring.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "companion/zun_kom.h"
#include "platform/shared_memory.h"

namespace technik {
namespace {

constexpr const char* ring_name = "ZUN_EDIT_MEMORY";
constexpr std::size_t ring_size = 282240;

// Treats the 32-bit word `bytes_before` bytes ahead of the buffer start as one atomic value.
std::atomic_ref<std::int32_t> word(unsigned char* buffer, int bytes_before) {
    return std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(buffer - bytes_before));
}

class editor_ring_source : public audio_source {
public:
    explicit editor_ring_source(platform::shared_memory ring) : ring_(std::move(ring)) {
        rate_ = 44100;
        channels_ = 2;
        length_ = 0;  // endless
        reset_counters();
    }
    ~editor_ring_source() override { reset_counters(); }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const auto* ring = static_cast<const unsigned char*>(ring_.data());
        auto* target = reinterpret_cast<unsigned char*>(out);
        // Four bytes a frame: two 16-bit samples.
        std::size_t left = frames * 4;
        while (left > 0) {
            // Copies up to the block's end, then read_at_ wraps to 0 and copying goes on from the
            // start.
            const std::size_t n = std::min(left, ring_size - read_at_);
            std::memcpy(target, ring + read_at_, n);
            publish(target, n);
            read_at_ = (read_at_ + n) % ring_size;
            target += n;
            left -= n;
        }
        // Always reports every frame asked for, so the song never ends by itself.
        return frames;
    }
    bool seek(std::int64_t) override { return false; }
    bool fills_sample_ring() const override { return true; }

private:
    // The bytes go to the library's buffer at its read offset; then the offset and the count
    // move on, so the program overwrites only what is already copied.
    static void publish(const unsigned char* bytes, std::size_t n) {
        auto* buffer = static_cast<unsigned char*>(KomGetPointer());
        const int width = KomGetBreite();
        // Without a buffer or width the bytes are dropped, but read still moves read_at_ on.
        if (!buffer || width <= 0) return;
        // Taken modulo width so that a stored offset past the end still lands inside the buffer.
        auto offset = static_cast<std::size_t>(word(buffer, 4).load(std::memory_order_relaxed)) % width;
        for (std::size_t done = 0; done < n;) {
            // Copies in pieces that stop at the buffer's end and wrap to offset 0.
            const std::size_t part = std::min(n - done, static_cast<std::size_t>(width) - offset);
            std::memcpy(buffer + offset, bytes + done, part);
            offset = (offset + part) % width;
            done += part;
        }
        // Release order makes the copied bytes visible before the new offset and count.
        word(buffer, 4).store(static_cast<std::int32_t>(offset), std::memory_order_release);
        // Added as unsigned so the count wraps around instead of overflowing a signed value.
        const auto taken = static_cast<std::uint32_t>(word(buffer, 8).load(std::memory_order_relaxed)) + n;
        word(buffer, 8).store(static_cast<std::int32_t>(taken), std::memory_order_release);
    }
    static void reset_counters() {
        if (auto* buffer = static_cast<unsigned char*>(KomGetPointer())) {
            // Both words start at 0 for a new source and go back to 0 when it is destroyed.
            word(buffer, 4).store(0, std::memory_order_release);
            word(buffer, 8).store(0, std::memory_order_release);
        }
    }

    platform::shared_memory ring_;
    std::size_t read_at_ = 0;
};

}  // namespace

std::unique_ptr<audio_source> open_editor_ring() {
    try {
        platform::shared_memory ring = platform::shared_memory::open(ring_name, ring_size);
        // A block smaller than ring_size would let read run past its end, so it is refused like a
        // missing one.
        if (!ring || ring.size() < ring_size) return nullptr;
        return std::make_unique<editor_ring_source>(std::move(ring));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace technik
