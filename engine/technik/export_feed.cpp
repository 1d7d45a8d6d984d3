/*
 * Feeds the companion library's sample ring: publish_samples turns any interleaved 16-bit sound
 * into stereo at ring_rate and writes it at the ring's offset, and the export jobs decode one song
 * block by block through that same path. A single export_song, reached through song(), is the
 * state shared between "exportstart", which replaces it, and each "exportnext", which reads on
 * from its position. Both return progress in thousandths, with 1000 meaning the song is over or
 * never opened.
 */
#include "engine/technik/export_feed.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "companion/zun_kom.h"
#include "platform/paths.h"

namespace technik {
namespace {

// The one song being exported; a new "exportstart" drops the previous one.
struct export_song {
    std::unique_ptr<audio_source> source;
    std::int64_t position = 0;
};

export_song& song() {
    static export_song s;
    return s;
}

// Stereo at the ring's rate, by straight blends between neighbouring frames.
std::vector<std::int16_t> ring_form(const std::int16_t* samples, std::size_t frames, int channels, int rate) {
    std::vector<std::int16_t> out;
    if (!samples || frames == 0 || channels <= 0 || rate <= 0) return out;
    // Output frame count scales by ring_rate / rate; 1000 mono frames at 22050 Hz give 2000 output
    // frames.
    const std::size_t out_frames = static_cast<std::size_t>(static_cast<std::int64_t>(frames) * ring_rate / rate);
    out.resize(out_frames * 2);
    for (std::size_t i = 0; i < out_frames; ++i) {
        // For that case, output frame 1 sits at source position 0.5, so a=0, b=1, t=0.5, and both
        // output channels blend from channel 0.
        const double at = static_cast<double>(i) * rate / ring_rate;
        const std::size_t a = std::min(static_cast<std::size_t>(at), frames - 1);
        const std::size_t b = std::min(a + 1, frames - 1);
        const double t = at - static_cast<double>(a);
        for (int c = 0; c < 2; ++c) {
            // Mono fills both sides from its one channel; a source with more than two channels
            // keeps its first two.
            const int from = std::min(c, channels - 1);
            const double v = samples[a * channels + from] * (1 - t) + samples[b * channels + from] * t;
            out[2 * i + c] = static_cast<std::int16_t>(v);
        }
    }
    return out;
}

void write_ring(const std::int16_t* stereo, std::size_t frames) {
    auto* ring = static_cast<unsigned char*>(KomGetPointer());
    // Rounded down to a multiple of 4, so the ring holds whole 4-byte stereo frames and the offset
    // stays frame-aligned.
    const int width = KomGetBreite() / 4 * 4;
    if (!ring || width <= 0 || frames == 0) return;
    std::atomic_ref<std::uint32_t> written(*reinterpret_cast<std::uint32_t*>(ring - 8));
    std::atomic_ref<std::uint32_t> offset(*reinterpret_cast<std::uint32_t*>(ring - 4));
    const auto* bytes = reinterpret_cast<const unsigned char*>(stereo);
    std::size_t size = frames * 2 * sizeof(std::int16_t);
    // More than the ring holds: only its newest part matters.
    if (size > static_cast<std::size_t>(width)) {
        bytes += size - width;
        size = static_cast<std::size_t>(width);
    }
    std::uint32_t at = offset.load() % static_cast<std::uint32_t>(width);
    // The part that fits before the ring's end; the second copy wraps the rest to its start, and
    // copies nothing when none is left.
    const std::size_t first = std::min(size, static_cast<std::size_t>(width - at));
    std::memcpy(ring + at, bytes, first);
    std::memcpy(ring, bytes + first, size - first);
    // The offset is stored before the written count grows, so a reader that sees the new count
    // also finds the new offset.
    offset.store(static_cast<std::uint32_t>((at + size) % width), std::memory_order_release);
    written.fetch_add(static_cast<std::uint32_t>(size), std::memory_order_release);
}

int start_export(const job& j) {
    export_song& s = song();
    s.source.reset();
    s.position = 0;
    // Lines: "file", the path.
    const auto file = std::find(j.parameters.begin(), j.parameters.end(), "file");
    const std::string path = file != j.parameters.end() && file + 1 != j.parameters.end() ? *(file + 1) : "";
    const std::string native = path.empty() ? "" : platform::to_native(path);
    if (!native.empty()) s.source = open_audio(native);
    return s.source ? 0 : 1000;
}

int next_block() {
    export_song& s = song();
    if (!s.source) return 1000;
    const int channels = s.source->channels();
    // One 1/25 s block, e.g. 44100 / 25 = 1764 frames; at least one frame for very low rates.
    const std::size_t frames = static_cast<std::size_t>(std::max(s.source->rate() / export_blocks_per_second, 1));
    std::vector<std::int16_t> buffer(frames * channels);
    const std::size_t got = s.source->read(buffer.data(), frames);
    if (got == 0) {
        s.source.reset();
        return 1000;
    }
    publish_samples(buffer.data(), got, channels, s.source->rate());
    s.position += static_cast<std::int64_t>(got);
    const std::int64_t length = s.source->length_frames();
    // Capped at 999 so 1000 stays for the end; a song of unknown length shows 0 until it ends.
    return length > 0 ? static_cast<int>(std::min<std::int64_t>(999, s.position * 1000 / length)) : 0;
}

}  // namespace

int export_feed_job(const job& j) {
    if (j.verb == "exportstart") return start_export(j);
    if (j.verb == "exportnext") return next_block();
    return -1;
}

void publish_samples(const std::int16_t* samples, std::size_t frames, int channels, int rate) {
    // What plays is in the ring's form already: it goes in as it is.
    if (channels == 2 && rate == ring_rate) return write_ring(samples, samples ? frames : 0);
    const std::vector<std::int16_t> stereo = ring_form(samples, frames, channels, rate);
    write_ring(stereo.data(), stereo.size() / 2);
}

}  // namespace technik
