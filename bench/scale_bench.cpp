// The figures of scripts/bench that need ORVIX's own code, one per sub-command; each prints
// "name value" lines that the script puts beside its peers. Run in a scratch folder: files are
// written to the working directory.
//
//     scale_bench playlist ENTRIES     load ENTRIES into the playlist's model: seconds, RSS MB
//     scale_bench insert ENTRIES       on a list of ENTRIES, the run's first add at its end,
//                                      a second one and one insert in its middle, each with
//                                      the lister's reload after it, as the window waits for
//                                      them: wall seconds
//     scale_bench write_m3u ENTRIES    write_m3u, and the same lines written through a stdio
//                                      buffer, flushed to the disk and renamed into place as
//                                      write_m3u does: wall seconds
//     scale_bench mixdown SECONDS      two WAV files (a.wav, b.wav) of SECONDS each, then file
//                                      to file: both loaded into the editor's pool, joined
//                                      (one after the other on track 0, the track the mixer
//                                      plays) and written to mixed.wav: seconds, frames
//                                      written; the loads alone, the job's page faults;
//                                      the mixer alone
//     scale_bench encode SECONDS       a.wav of SECONDS, then the engine's encode job at 128
//                                      kbit/s: a.wav read and fed to the MP3 writer 4096
//                                      frames a call, into a.mp3: seconds
//     scale_bench splice SECONDS       song.mp3 of SECONDS at 128 kbit/s, saved by the wave
//                                      editor's splice with a fade of 10 s in its middle and
//                                      trimmed to its 10 % to 90 %, each in a process of its
//                                      own: its peak RSS MB and wall seconds
//     scale_bench splice_runs SECONDS  the same song saved with one fade of 10 s in its middle,
//                                      and with four spread over it, each in a process of its
//                                      own: peak RSS MB and wall seconds of each
//     scale_bench mp3_save SECONDS     as splice_runs, and the peak RSS of a process that saves
//                                      nothing (forked at the same point), so that what the save
//                                      adds shows; song.mp3 stays for the peers' runs
// Seconds are processor seconds where no "wall" is said.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/mp3_splice.h"
#include "bench/cpu_time.h"
#include "models/playlist_document.h"
#include "models/playlist_file_model.h"
#include "waveedit/edit_model.h"
#include "waveedit/mixdown.h"
#include "waveedit/wave_file.h"

namespace {

using namespace orvix;
template <class F>
double seconds_of(F&& work) {
    const double start = bench::cpu_seconds();
    work();
    return bench::cpu_seconds() - start;
}

// Wall seconds: a save waits for the disk, and the window waits for the save.
template <class F>
double wall_seconds_of(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long page_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double rss_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

// A playlist of `entries` songs with their info lines, as a player writes it.
std::string m3u_text(int entries) {
    std::string text = "#EXTM3U\r\n";
    for (int i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        text += "#EXTINF:" + std::to_string(120 + i % 200) + ",Artist " + std::to_string(i % 97) + " - Song " + n + "\r\n";
        text += "C:\\music\\album " + std::to_string(i / 12) + "\\song " + n + ".mp3\r\n";
    }
    return text;
}

void write_text(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

int playlist(int entries) {
    write_text("temp.m3u", m3u_text(entries));
    const double before = rss_mb();
    std::size_t rows = 0;
    const double took = seconds_of([&] {
        static playlist_file_model model(false);  // kept, so the RSS holds its rows
        rows = static_cast<std::size_t>(model.count());
    });
    std::printf("playlist_seconds %.4f\nplaylist_rows %zu\nplaylist_rss_mb %.1f\nplaylist_rss_growth_mb %.1f\n", took,
                rows, rss_mb(), rss_mb() - before);
    return rows == static_cast<std::size_t>(entries) ? 0 : 1;
}

int insert(int entries) {
    write_text("temp.m3u", m3u_text(entries));
    playlist_file_model model(false);
    // The run's first add writes the list in the program's own form; the next ones go onto
    // its end.
    const double first = wall_seconds_of([&] {
        playlist_insert_file("C:\\music\\new\\first.mp3", -1);
        model.refresh();
    });
    const double add = wall_seconds_of([&] {
        playlist_insert_file("C:\\music\\new\\added.mp3", -1);
        model.refresh();
    });
    const double middle = wall_seconds_of([&] {
        playlist_insert_file("C:\\music\\new\\inserted.mp3", entries / 2);
        model.refresh();
    });
    std::printf("first_add_seconds %.4f\nadd_seconds %.4f\ninsert_seconds %.4f\ninsert_rows %d\n", first, add, middle,
                model.count());
    return model.count() == entries + 3 ? 0 : 1;
}

int write_m3u(int entries) {
    playlist_document doc;
    {
        playlist_document::edit editing(doc);
        for (int i = 0; i < entries; ++i)
            editing.entries().emplace(
                i, playlist_entry{"C:\\music\\album " + std::to_string(i / 12) + "\\song " + std::to_string(i) + ".mp3",
                                  "#EXTINF:" + std::to_string(120 + i % 200) + ",Song " + std::to_string(i)});
    }
    // The peer writes the same lines through a stdio buffer and makes them as lasting as a save
    // does: flushed to the disk, renamed into place, the folder flushed.
    const double ours = wall_seconds_of([&] { doc.write_m3u("written.m3u"); });
    const double buffered = wall_seconds_of([&] {
        std::FILE* f = std::fopen("buffered.tmp", "wb");
        std::fputs("#EXTM3U\r\n", f);
        for (const auto& [key, entry] : doc.entries()) {
            std::fputs(entry.info.c_str(), f);
            std::fputs("\r\n", f);
            std::fputs(entry.path.c_str(), f);
            std::fputs("\r\n", f);
        }
        std::fflush(f);
        fsync(fileno(f));
        std::fclose(f);
        std::rename("buffered.tmp", "buffered.m3u");
        const int folder = open(".", O_RDONLY | O_DIRECTORY);
        fsync(folder);
        close(folder);
    });
    std::printf("write_m3u_seconds %.4f\nbuffered_write_seconds %.4f\n", ours, buffered);
    return 0;
}

// A stereo sample of `frames` frames: a saw wave, so nothing is silent.
std::vector<std::int16_t> saw(std::int32_t frames, int step) {
    std::vector<std::int16_t> v(2 * static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>((i * step) % 40000 - 20000);
    return v;
}

void write_wav(const std::string& file, const std::vector<std::int16_t>& values) {
    wav_header header{};
    build_wav_header(header, static_cast<std::uint32_t>(values.size() * 2), 2, frames_per_second, 16);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 2));
}

int mixdown(int seconds) {
    const std::int32_t frames = seconds * frames_per_second;
    write_wav("a.wav", saw(frames, 7));
    write_wav("b.wav", saw(frames, 13));
    wave_reset_song(0);
    wave_setup_songs();
    // What a user does: load both files, put them on the track, write it. The pool reads the
    // files; track 0 holds both, one after the other, as the mixer plays only track 0: the
    // work is a join, as `sox a.wav b.wav` does it.
    bool ok = true;
    std::int32_t total = 0;
    double load = 0.0;
    const long faults_before = page_faults();
    const double took = seconds_of([&] {
        wave_song& song = *wave_editor().current_song;
        for (const char* name : {"a.wav", "b.wav"}) {
            const wave_sample* sample = nullptr;
            load += seconds_of([&] { sample = wave_editor().pool.find_or_load(name); });
            if (!sample) {
                ok = false;
                return;
            }
            wave_segment seg;
            seg.sample_name = name;
            seg.start_frame = song.track(0).segments.empty() ? 0 : song.track(0).segments.back().end_frame();
            seg.length_frames = sample->frames;
            seg.derive_times();
            song.track(0).segments.push_back(seg);
        }
        wave_editor().loaded = true;
        wave_update_length();
        total = wave_editor().song_length_frames;
        ok = render_wav("mixed.wav", 0, total);
    });
    const long faults = page_faults() - faults_before;
    // The mixer alone on the loaded samples, in the blocks a render asks for.
    std::vector<std::int16_t> block(2 * static_cast<std::size_t>(render_block_frames));
    mix_start(0, total, false, false);
    const double mix = seconds_of([&] {
        for (std::int32_t done = 0; done < total; done += render_block_frames)
            mix_frames(block.data(), std::min(render_block_frames, total - done));
    });
    std::printf(
        "mixdown_seconds %.4f\nmixdown_load_seconds %.4f\nmixdown_page_faults %ld\nmix_seconds %.4f\n"
        "mixdown_frames %d\n",
        took, load, faults, mix, total);
    return ok && total == 2 * frames ? 0 : 1;
}

int encode(int seconds) {
    write_wav("a.wav", saw(seconds * frames_per_second, 7));
    bool ok = false;
    // As the engine's encode job does it: open, tags, writer, 4096 frames a call, finish.
    const double took = seconds_of([&] {
        auto source = technik::open_audio("a.wav");
        if (!source) return;
        auto writer = technik::make_mp3_writer("a.mp3", source->rate(), source->channels(), technik::mp3_settings{},
                                               technik::read_song_tags("a.wav"));
        if (!writer) return;
        std::vector<std::int16_t> buffer(4096 * static_cast<std::size_t>(source->channels()));
        ok = true;
        for (std::size_t n; ok && (n = source->read(buffer.data(), 4096)) > 0;) ok = writer->write(buffer.data(), n);
        ok = ok && writer->finish();
    });
    std::printf("encode_seconds %.4f\n", took);
    return ok ? 0 : 1;
}

// The song's sound as the editor hands it to a save: frames [from, to) of it, those of each of
// `fades` faded out. Read and written a block at a time.
bool edited_copy(const std::string& song, const std::string& to, std::int64_t from, std::int64_t end,
                 const std::vector<std::pair<std::int64_t, std::int64_t>>& fades) {
    auto source = technik::open_audio(song);
    auto writer = source ? technik::make_wave_writer(to, source->rate(), source->channels()) : nullptr;
    if (!writer) return false;
    const int channels = source->channels();
    std::vector<std::int16_t> block(4096 * static_cast<std::size_t>(channels));
    std::int64_t at = 0;
    for (std::size_t n; (n = source->read(block.data(), 4096)) > 0; at += static_cast<std::int64_t>(n)) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t frame = at + static_cast<std::int64_t>(i);
            for (const auto& [fade_from, fade_to] : fades) {
                if (frame < fade_from || frame >= fade_to) continue;
                const double gain = static_cast<double>(fade_to - frame) / static_cast<double>(fade_to - fade_from);
                for (int c = 0; c < channels; ++c) {
                    auto& v = block[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
                    v = static_cast<std::int16_t>(v * gain);
                }
            }
        }
        const std::int64_t first = std::max(at, from), last = std::min(at + static_cast<std::int64_t>(n), end);
        if (first < last &&
            !writer->write(block.data() + (first - at) * channels, static_cast<std::size_t>(last - first)))
            return false;
    }
    return writer->finish();
}

// One splice in a process of its own (none with an empty `edited`): false when it did not
// write; its peak RSS in MB and wall seconds.
bool splice_alone(const std::string& edited, double& peak_mb, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (edited.empty()) _exit(0);
        const auto result = technik::splice_mp3("song.mp3", edited, "saved.mp3", false, [](int) { return true; });
        _exit(result == technik::splice_result::written || result == technik::splice_result::written_wider ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return false;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak_mb = static_cast<double>(usage.ru_maxrss) / 1024;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// song.mp3 of `seconds` at 128 kbit/s: a saw wave with noise on it, so that no stretch repeats.
bool made_song(int seconds) {
    auto writer = technik::make_mp3_writer("song.mp3", frames_per_second, 2, technik::mp3_settings{});
    if (!writer) return false;
    std::mt19937 random(11);
    // A minute at a time.
    for (int minute = 0; minute * 60 < seconds; ++minute) {
        auto sound = saw(std::min(60, seconds - minute * 60) * frames_per_second, 7 + minute % 5);
        for (auto& v : sound) v = static_cast<std::int16_t>(v / 2 + static_cast<int>(random() % 4001) - 2000);
        if (!writer->write(sound.data(), sound.size() / 2)) return false;
    }
    return writer->finish();
}

int splice(int seconds) {
    if (!made_song(seconds)) return 1;
    const std::int64_t frames = std::int64_t{seconds} * frames_per_second;
    const std::int64_t middle = frames / 2, ten_seconds = 10 * frames_per_second;
    if (!edited_copy("song.mp3", "fade.wav", 0, frames, {{middle, middle + ten_seconds}}) ||
        !edited_copy("song.mp3", "trim.wav", frames / 10 + 777, frames * 9 / 10 + 777, {}))
        return 1;
    bool ok = true;
    for (const char* edit : {"fade", "trim"}) {
        double peak = 0, took = 0;
        ok = splice_alone(std::string(edit) + ".wav", peak, took) && ok;
        std::printf("%s_peak_mb %.0f\n%s_seconds %.1f\n", edit, peak, edit, took);
    }
    return ok ? 0 : 1;
}

// One fade of 10 s in the middle, and four spread over the song (each its own run), each
// saved in a process of its own: the wall seconds of each.
int splice_runs(int seconds) {
    if (!made_song(seconds)) return 1;
    const std::int64_t frames = std::int64_t{seconds} * frames_per_second, ten_seconds = 10 * frames_per_second;
    std::vector<std::pair<std::int64_t, std::int64_t>> four;
    for (int k = 1; k <= 4; ++k) four.emplace_back(frames * k / 5, frames * k / 5 + ten_seconds);
    if (!edited_copy("song.mp3", "one.wav", 0, frames, {{frames / 2, frames / 2 + ten_seconds}}) ||
        !edited_copy("song.mp3", "four.wav", 0, frames, four))
        return 1;
    bool ok = true;
    for (const char* edit : {"one", "four"}) {
        double peak = 0, took = 0;
        ok = splice_alone(std::string(edit) + ".wav", peak, took) && ok;
        std::printf("%s_peak_mb %.0f\n%s_seconds %.1f\n", edit, peak, edit, took);
    }
    return ok ? 0 : 1;
}

// The same saves as splice_runs, beside a process forked at the same point that saves
// nothing: its peak RSS is what every save process starts from.
int mp3_save(int seconds) {
    if (!made_song(seconds)) return 1;
    const std::int64_t frames = std::int64_t{seconds} * frames_per_second, ten_seconds = 10 * frames_per_second;
    std::vector<std::pair<std::int64_t, std::int64_t>> four;
    for (int k = 1; k <= 4; ++k) four.emplace_back(frames * k / 5, frames * k / 5 + ten_seconds);
    if (!edited_copy("song.mp3", "one.wav", 0, frames, {{frames / 2, frames / 2 + ten_seconds}}) ||
        !edited_copy("song.mp3", "four.wav", 0, frames, four))
        return 1;
    double base = 0, took = 0;
    bool ok = splice_alone("", base, took);
    std::printf("base_peak_mb %.0f\n", base);
    for (const char* edit : {"one", "four"}) {
        double peak = 0;
        ok = splice_alone(std::string(edit) + ".wav", peak, took) && ok;
        std::printf("%s_peak_mb %.0f\n%s_added_mb %.0f\n%s_seconds %.1f\n", edit, peak, edit, peak - base, edit, took);
    }
    std::remove("one.wav");
    std::remove("four.wav");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: scale_bench playlist|insert|write_m3u|mixdown|encode|splice|splice_runs|mp3_save ARGUMENT\n");
        return 2;
    }
    const std::string what = argv[1];
    if (what == "playlist") return playlist(std::atoi(argv[2]));
    if (what == "insert") return insert(std::atoi(argv[2]));
    if (what == "write_m3u") return write_m3u(std::atoi(argv[2]));
    if (what == "mixdown") return mixdown(std::atoi(argv[2]));
    if (what == "encode") return encode(std::atoi(argv[2]));
    if (what == "splice") return splice(std::atoi(argv[2]));
    if (what == "splice_runs") return splice_runs(std::atoi(argv[2]));
    if (what == "mp3_save") return mp3_save(std::atoi(argv[2]));
    std::fprintf(stderr, "scale_bench: unknown figure %s\n", what.c_str());
    return 2;
}
