#pragma once
// WAV songs of any form for the own-form save tests: written and read through libsndfile, and
// their RIFF chunks taken apart.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace orvix::test {

struct form_case {
    const char* name;
    int format;  // libsndfile's
    int rate, channels;
    bool marked = false;   // a description, iXML and cue points with labels
    bool effects = false;  // saved with the engine's effects on
};

inline void PrintTo(const form_case& c, std::ostream* os) { *os << c.name; }

// The song's samples, normalised: equal values are equal samples at the song's own width.
struct song_sound {
    std::vector<double> values;
    int rate = 0, channels = 0;
    std::int64_t frames() const { return static_cast<std::int64_t>(values.size()) / channels; }
    double at(std::int64_t frame, int channel) const {
        return values[static_cast<std::size_t>(frame * channels + channel)];
    }
};

inline song_sound read_song(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    song_sound s{std::vector<double>(static_cast<std::size_t>(info.frames * info.channels)), info.samplerate,
                 info.channels};
    s.values.resize(static_cast<std::size_t>(sf_readf_double(file, s.values.data(), info.frames) * info.channels));
    sf_close(file);
    return s;
}

// A second of a tone with a little noise below 16 bits, titled through a LIST chunk.
inline void write_song(const std::string& path, const form_case& c) {
    SF_INFO info{};
    info.samplerate = c.rate;
    info.channels = c.channels;
    info.format = c.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_set_string(file, SF_STR_TITLE, "Kept title");
    std::vector<double> values;
    std::uint32_t noise = 12345;
    for (int i = 0; i < c.rate; ++i) {
        for (int ch = 0; ch < c.channels; ++ch) {
            noise = noise * 1664525u + 1013904223u;
            const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 1e-4;
            values.push_back(0.5 * std::sin(2 * M_PI * (440 + 110 * ch) * i / c.rate) + hiss);
        }
    }
    sf_writef_double(file, values.data(), c.rate);
    sf_close(file);
}

// The chunks of a RIFF file in order: id, then body.
inline std::vector<std::pair<std::string, std::string>> chunks_of(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        out.emplace_back(bytes.substr(at, 4), bytes.substr(at + 8, size));
        at += 8 + size + (size & 1);
    }
    return out;
}

inline std::string le32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return out;
}

inline std::uint32_t le32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

inline std::string chunk(const std::string& id, const std::string& body) {
    return id + le32(static_cast<std::uint32_t>(body.size())) + body + (body.size() & 1 ? std::string(1, '\0') : "");
}

}  // namespace orvix::test
