// The figures of scripts/bench's "mono_save" row, in a scratch folder:
//
//     editor_mp3_save_bench SECONDS    song.mp3 of SECONDS, mono 22.05 kHz at 64 kbit/s, decoded
//                                      into the work file and loaded into the editor (converted
//                                      to its 44.1 kHz) in a process of its own, the player's;
//                                      a 10 s fade in its middle, then saved as the editor's
//                                      script saves it: the work file written by the player, the
//                                      engine's splice into saved.mp3 and its decode into the work
//                                      file (each in a process of its own), the player resting
//                                      on that decoded version. Wall seconds of each step; what
//                                      the save adds to the player (its peak resident memory
//                                      during the save, and its anonymous memory after it,
//                                      beside after the edit), and the engine's peak RSS in the
//                                      splice and the decode beside a process that does nothing.
// song.mp3 stays for the peers' runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/mp3_splice.h"
#include "waveedit/edit_model.h"
#include "waveedit/edit_operations.h"
#include "waveedit/mixdown.h"

namespace {

using namespace orvix;
using clock_type = std::chrono::steady_clock;

constexpr int song_rate = 22050;

double since(clock_type::time_point start) { return std::chrono::duration<double>(clock_type::now() - start).count(); }

// A field of /proc/self/status in MB.
double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string name = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0) return std::atof(line.c_str() + name.size()) / 1024.0;
    return 0.0;
}

// song.mp3: a saw wave with noise on it, a minute at a time, so that no stretch repeats.
bool made_song(int seconds) {
    technik::mp3_settings settings;
    settings.bitrate = 64;
    settings.mode = "mono";
    settings.rate = song_rate;
    auto writer = technik::make_mp3_writer("song.mp3", song_rate, 1, settings);
    if (!writer) return false;
    std::mt19937 random(11);
    std::vector<std::int16_t> minute;
    for (int at = 0; at < seconds; at += 60) {
        minute.resize(static_cast<std::size_t>(std::min(60, seconds - at)) * song_rate);
        for (std::size_t i = 0; i < minute.size(); ++i)
            minute[i] = static_cast<std::int16_t>(static_cast<int>((i * (7 + at / 60 % 5)) % 20000) - 10000 +
                                                  static_cast<int>(random() % 4001) - 2000);
        if (!writer->write(minute.data(), minute.size())) return false;
    }
    return writer->finish();
}

// The engine's decode job: the song as a WAV file of its own rate and channels.
bool decoded(const std::string& song, const std::string& to) {
    auto source = technik::open_audio(song);
    auto writer = source ? technik::make_wave_writer(to, source->rate(), source->channels()) : nullptr;
    if (!writer) return false;
    std::vector<std::int16_t> block(4096 * static_cast<std::size_t>(source->channels()));
    for (std::size_t n; (n = source->read(block.data(), 4096)) > 0;)
        if (!writer->write(block.data(), n)) return false;
    return writer->finish();
}

// The work in a process of its own: false when it failed; its peak RSS in MB and wall seconds.
bool alone(const std::function<bool()>& work, double& peak_mb, double& seconds) {
    const auto start = clock_type::now();
    const pid_t child = fork();
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return false;
    seconds = since(start);
    peak_mb = static_cast<double>(usage.ru_maxrss) / 1024;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The player's part, in the forked player: load, edit, write the work file; then, once the
// engine is done (a byte on `go`), rest on its decoded version. Its figures go to player.txt.
bool player(int seconds, int saved, int go) {
    wave_setup_songs();
    if (!wave_load_file("decode.wav")) return false;
    auto& ed = wave_editor();
    const std::int32_t middle = seconds / 2 * frames_per_second, ten = 10 * frames_per_second;
    ed.mark.start = frames_to_bars(middle);
    ed.mark.end = frames_to_bars(middle + ten);
    ed.mark.first_track = 0;
    ed.mark.last_track = 0;
    wave_fade_out(0);
    const double anon_before = status_mb("RssAnon"), rss_before = status_mb("VmRSS");
    // The peak from here on.
    std::ofstream("/proc/self/clear_refs") << "5";
    auto start = clock_type::now();
    // The script's save: the work file the editor took is no longer there; it is written anew.
    if (wave_save("decode.wav", true) != 0) return false;
    const double write_seconds = since(start);
    char byte = 0;
    if (::write(saved, "s", 1) != 1 || ::read(go, &byte, 1) != 1 || byte != 'g') return false;
    start = clock_type::now();
    if (!wave_rest_on_file("decode.wav")) return false;
    const double rest_seconds = since(start);
    std::ofstream("player.txt") << "player_loaded_anon_mb " << anon_before << "\nplayer_save_peak_added_mb "
                                << status_mb("VmHWM") - rss_before << "\nplayer_anon_added_mb "
                                << status_mb("RssAnon") - anon_before << "\nwrite_seconds " << write_seconds
                                << "\nrest_seconds " << rest_seconds << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    if (seconds < 60) {
        std::fprintf(stderr, "usage: editor_mp3_save_bench SECONDS (60 or more)\n");
        return 2;
    }
    if (!made_song(seconds) || !decoded("song.mp3", "decode.wav")) return 1;
    int saved[2], go[2];
    if (::pipe(saved) != 0 || ::pipe(go) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) _exit(player(seconds, saved[1], go[0]) ? 0 : 1);
    char byte = 0;
    bool ok = child > 0 && ::read(saved[0], &byte, 1) == 1;
    // The engine's part, as the encode job and the decode after it run it.
    double base = 0, splice_peak = 0, splice_seconds = 0, decode_peak = 0, decode_seconds = 0, none = 0;
    ok = ok && alone([] { return true; }, base, none);
    ok = ok && alone(
                   [] {
                       const auto result =
                           technik::splice_mp3("song.mp3", "decode.wav", "saved.mp3", false, [](int) { return true; });
                       return result == technik::splice_result::written ||
                              result == technik::splice_result::written_wider;
                   },
                   splice_peak, splice_seconds);
    ok = ok && alone([] { return std::remove("decode.wav") == 0 && decoded("saved.mp3", "decode.wav"); }, decode_peak,
                     decode_seconds);
    ok = ::write(go[1], ok ? "g" : "x", 1) == 1 && ok;
    int status = 0;
    ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    std::ifstream player_figures("player.txt");
    std::string figures((std::istreambuf_iterator<char>(player_figures)), {});
    std::printf(
        "%sbase_peak_mb %.0f\nsplice_peak_mb %.0f\nsplice_added_mb %.0f\nsplice_seconds %.1f\n"
        "decode_peak_mb %.0f\ndecode_added_mb %.0f\ndecode_seconds %.1f\n",
        figures.c_str(), base, splice_peak, splice_peak - base, splice_seconds, decode_peak, decode_peak - base,
        decode_seconds);
    for (const char* file : {"player.txt", "saved.mp3", "decode.wav", "decode.1.wav", "decode.2.wav"})
        std::remove(file);
    return ok ? 0 : 1;
}
