#pragma once
// The player on a private desktop with songs of its own: sine tones written as WAV files, the
// working playlist written for it, its rows played by double-clicks, and the sound that came
// out measured per 10 ms window.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr int rate = 44100;
inline constexpr int window = 441;  // 10 ms: every tone below fills it with whole periods
inline constexpr double window_ms = 10.0;

// The left channel of a 16-bit stereo WAV file as far as it has been written.
inline std::vector<double> left_channel(const fs::path& file) {
    const std::string bytes = read_file(file);
    const auto data = bytes.find("data");
    std::vector<double> out;
    if (data == std::string::npos) return out;
    for (std::size_t at = data + 8; at + 4 <= bytes.size(); at += 4)
        out.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                (static_cast<unsigned char>(bytes[at + 1]) << 8)));
    return out;
}

// The amplitude of one frequency in each 10 ms window.
inline std::vector<double> amplitudes(const std::vector<double>& samples, double hz) {
    std::vector<double> out;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        double re = 0, im = 0;
        for (int n = 0; n < window; ++n) {
            const double phase = 2 * M_PI * hz * n / rate;
            re += samples[start + n] * std::cos(phase);
            im += samples[start + n] * std::sin(phase);
        }
        out.push_back(2 * std::hypot(re, im) / window);
    }
    return out;
}

// Where a tone sounds in the capture: its first and last window above a trace of its full
// level, and that level.
struct tone_span {
    int first = -1, last = -1;
    double level = 0;
};

inline tone_span span_of(const std::vector<double>& a) {
    tone_span s;
    for (double v : a) s.level = std::max(s.level, v);
    for (int w = 0; w < static_cast<int>(a.size()); ++w)
        if (a[w] > s.level * 0.003) {
            if (s.first < 0) s.first = w;
            s.last = w;
        }
    return s;
}

class song_desktop : public desktop {
protected:
    fs::path songs() const { return user_folder() / "songs"; }
    // A sine tone at 44100 Hz, stereo; its native path.
    std::string tone(const std::string& name, double hz, double seconds) {
        std::string data;
        const int frames = static_cast<int>(seconds * rate);
        for (int n = 0; n < frames; ++n) {
            const auto v = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * hz * n / rate)));
            data += little_endian(static_cast<std::uint16_t>(v), 2) + little_endian(static_cast<std::uint16_t>(v), 2);
        }
        return file(name, wave_bytes(1, 2, rate, 16, data));
    }
    std::string file(const std::string& name, const std::string& bytes) {
        fs::create_directories(songs());
        std::ofstream(songs() / name, std::ios::binary) << bytes;
        return (songs() / name).string();
    }
    // The working copy of the playlist: each entry a path and its info ("" for none).
    void playlist_of(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string text = "#EXTM3U\r\n";
        for (const auto& [path, info] : entries) {
            if (!info.empty()) text += "#EXTINF:" + info + "\r\n";
            text += path + "\r\n";
        }
        write("temp.m3u", text);
    }
    std::string row_of(const std::string& property, int row) {
        return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", property + "." + std::to_string(row));
    }
    void double_click_playlist_row(int row) {
        const auto p = row_point("PlaylistFileLister", "C_PlaylistFileLister", row, 44);
        hands().click(p.x, p.y);
        hands().click(p.x, p.y);
    }
    std::string playing() {
        const std::string path = get("PlayerCommand", "PC_PlayerCommand", "PlayingFile");
        return path.substr(path.find_last_of("\\/") + 1);
    }
    ::testing::AssertionResult plays(const std::string& name, std::chrono::milliseconds limit = 10s) {
        std::string now;
        if (eventually([&] { return (now = playing()) == name; }, limit)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "playing \"" << now << "\", not " << name;
    }
    static int count(const std::string& text, const std::string& line) {
        int n = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }
    // The radio window opened from the tools, and its stream address field by a click.
    ::testing::AssertionResult radio_address_open() {
        click_on("Bitmap", "BM_OpenTools");
        if (!scene_shown("S_Tools")) return ::testing::AssertionFailure() << "no tools";
        click_on("Bitmap", "BM_OpenRadio");
        if (!scene_shown("S_Radio")) return ::testing::AssertionFailure() << "no radio window";
        click_on("Bitmap", "BM_RadioAddress");
        std::string relativ;
        if (eventually([&] { return (relativ = get("TextEdit", "TE_TextEdit", "Relativ")) == "$%$"; }, 5s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no address field: " << relativ << output();
    }
    // The failure box of a song: its line in the log, then the box, closed with its button.
    // When another box follows at once, the box seen after the click is that one.
    ::testing::AssertionResult told(const std::string& what, bool another_follows = false) {
        if (!eventually([&] { return output().find(what) != std::string::npos; }, 10s))
            return ::testing::AssertionFailure() << "no line \"" << what << "\"";
        if (!click_box_button("ORVIX", 0, 1) && !another_follows)
            return ::testing::AssertionFailure() << "no box for " << what;
        return ::testing::AssertionSuccess();
    }
};

}  // namespace orvix::test
