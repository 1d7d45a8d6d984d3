// The figures of scripts/bench's "wave_save" row, in a scratch folder:
//
//     wave_save_bench SECONDS    song.wav of SECONDS, 24-bit 48 kHz stereo; then, each in a
//                                process of its own, the song loaded into the editor alone,
//                                and loaded, changed whole (its gain halved) and saved in its
//                                own form as saved.wav: peak RSS MB of each, wall seconds of
//                                the load and of the save alone
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "waveedit/edit_model.h"
#include "waveedit/mixdown.h"

namespace {

using namespace orvix;
using clock_type = std::chrono::steady_clock;

double since(clock_type::time_point start) { return std::chrono::duration<double>(clock_type::now() - start).count(); }

// A saw wave with noise on it, written a second at a time: nothing repeats or is silent.
bool write_song(const char* path, int seconds) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file) return false;
    std::mt19937 random(5);
    std::vector<int> second(2 * 48000);
    bool ok = true;
    for (int s = 0; ok && s < seconds; ++s) {
        for (std::size_t i = 0; i < second.size(); ++i)
            second[i] =
                static_cast<int>(((i * 7 + s) % 40000) * 40000) - 800000000 + static_cast<int>(random() % 65536);
        ok = sf_writef_int(file, second.data(), 48000) == 48000;
    }
    return sf_close(file) == 0 && ok;
}

// The work in a process of its own: its exit code, peak RSS in MB and the seconds it wrote.
bool alone(bool save, double& peak_mb, double& seconds) {
    const char* told = save ? "save_seconds.txt" : "load_seconds.txt";
    const pid_t child = fork();
    if (child == 0) {
        wave_setup_songs();
        auto start = clock_type::now();
        if (!wave_load_file("song.wav")) _exit(1);
        if (save) {
            wave_editor().current_song->track(0).segments[0].gain = 0.5f;
            start = clock_type::now();
            if (wave_save("saved.wav", true) != 0) _exit(2);
        }
        std::ofstream(told) << since(start) << "\n";
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return false;
    peak_mb = static_cast<double>(usage.ru_maxrss) / 1024;
    std::ifstream(told) >> seconds;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: wave_save_bench SECONDS\n");
        return 2;
    }
    if (!write_song("song.wav", seconds)) return 1;
    double load_mb = 0, load_seconds = 0, save_mb = 0, save_seconds = 0;
    const bool loaded = alone(false, load_mb, load_seconds);
    const bool saved = alone(true, save_mb, save_seconds);
    std::remove("saved.wav");
    std::remove("song.wav");
    std::printf("load_peak_mb %.0f\nload_seconds %.2f\nsave_peak_mb %.0f\nsave_seconds %.2f\n", load_mb, load_seconds,
                save_mb, save_seconds);
    return loaded && saved ? 0 : 1;
}
