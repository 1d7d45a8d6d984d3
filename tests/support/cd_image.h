#pragma once
// A small audio-CD image of our own: a ".bin" file of generated 16-bit stereo samples and the
// ".cue" sheet that lays out its tracks, as a disc-image drive reads it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvix::test {

constexpr std::int64_t cd_sector_frames = 588;

// The generated sample of a track's frame: a saw of its own per track and channel, whose
// values do not repeat within 30011 frames, so a sample from the wrong track, frame or
// channel shows.
inline std::int16_t cd_image_sample(int track, std::int64_t frame, int channel) {
    const std::int64_t v = (frame * (3 + track) + track * 1000 + channel * 7777) % 30011;
    return static_cast<std::int16_t>(v - 15005);
}

// What a track of the image holds: its frames, then silence up to a whole sector.
inline std::int16_t cd_image_expected(int track, std::int64_t frames, std::int64_t frame, int channel) {
    return frame < frames ? cd_image_sample(track, frame, channel) : 0;
}

inline std::int64_t cd_image_track_frames(std::int64_t frames) {
    return (frames + cd_sector_frames - 1) / cd_sector_frames * cd_sector_frames;
}

// Writes `name`.bin and `name`.cue into the folder, one audio track (numbered from 1) per
// entry of `frames`, with the disc's CD-Text title and performer when they are given and the
// tracks' titles (a track without one, or an empty one, has none). Returns the cue file.
inline std::filesystem::path write_cd_image(const std::filesystem::path& folder, const std::string& name,
                                            const std::vector<std::int64_t>& frames, const std::string& title = "",
                                            const std::vector<std::string>& track_titles = {},
                                            const std::string& performer = "") {
    std::ofstream bin(folder / (name + ".bin"), std::ios::binary);
    // The cue is written under another name and renamed at the end: a watch of the folder
    // never sees half a disc.
    const std::filesystem::path part = folder / (name + ".cue.part");
    std::ofstream cue(part, std::ios::binary);
    if (!performer.empty()) cue << "PERFORMER \"" << performer << "\"\n";
    if (!title.empty()) cue << "TITLE \"" << title << "\"\n";
    cue << "FILE \"" << name << ".bin\" BINARY\n";
    std::int64_t sector = 0;
    for (std::size_t t = 0; t < frames.size(); ++t) {
        const int track = static_cast<int>(t) + 1;
        char line[160];
        std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n", track);
        cue << line;
        if (t < track_titles.size() && !track_titles[t].empty()) cue << "    TITLE \"" << track_titles[t] << "\"\n";
        std::snprintf(line, sizeof line, "    INDEX 01 %02lld:%02lld:%02lld\n", static_cast<long long>(sector / 4500),
                      static_cast<long long>(sector / 75 % 60), static_cast<long long>(sector % 75));
        cue << line;
        const std::int64_t padded = cd_image_track_frames(frames[t]);
        for (std::int64_t f = 0; f < padded; ++f)
            for (int c = 0; c < 2; ++c) {
                const std::int16_t v = cd_image_expected(track, frames[t], f, c);
                const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
                bin.write(bytes, 2);
            }
        sector += padded / cd_sector_frames;
    }
    bin.close();
    cue.close();
    std::filesystem::rename(part, folder / (name + ".cue"));
    return folder / (name + ".cue");
}

}  // namespace orvix::test
