// The wave editor's save of an MP3 song, as far as the engine carries it: a song encoded
// whole keeps the encoding it had and the job says why it was encoded anew; its previous
// version goes to the trash only once the new one is whole; and a save killed at any moment
// leaves the song, old or new but whole, at its path. lame and ffmpeg make the songs;
// ffprobe reads the results back.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "engine/technik/job_reader.h"
#include "engine/technik/long_jobs.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/command_output.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/disk_trouble.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using technik::mp3_rate_kind;

bool have_tools() {
    return run("ffprobe -version 2>/dev/null").find("ffprobe") != std::string::npos &&
           run("lame --version 2>/dev/null").find("LAME") != std::string::npos;
}

// Seconds of a tone with pink noise below it (the same noise each run) at a sample rate.
std::string noisy_wav(const fs::path& folder, int rate, int seconds, int channels = 2) {
    const std::string path = (folder / ("source" + std::to_string(rate) + ".wav")).string();
    const std::string each = ":sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds);
    run("ffmpeg -v error -y -f lavfi -i sine=frequency=440" + each +
        " -f lavfi -i anoisesrc=color=pink:seed=7:amplitude=0.2" + each +
        " -filter_complex amix=inputs=2:normalize=0 -ac " + std::to_string(channels) + " " + quoted(path));
    return path;
}

// The stream's "key=value" lines as ffprobe gives them.
std::string probed(const std::string& path, const std::string& key) {
    const std::string out = run("ffprobe -v error -select_streams a -show_entries stream=" + key +
                                " -of default=noprint_wrappers=1:nokey=1 " + quoted(path));
    return out.substr(0, out.find('\n'));
}

// The version bits of the first audio frame's header: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5.
int mpeg_version(const std::string& path) {
    const std::string bytes = read_file(path);
    std::size_t at = 0;
    if (bytes.compare(0, 3, "ID3") == 0)
        at = 10 + ((bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 | (bytes[8] & 0x7F) << 7 | (bytes[9] & 0x7F));
    return at + 1 < bytes.size() ? (static_cast<unsigned char>(bytes[at + 1]) >> 3) & 3 : -1;
}

// What the editor hands over: the song as our decoder gives it (ffmpeg reads no free format),
// as 44100 Hz stereo.
std::string edited(const fs::path& folder, const std::string& song) {
    const std::string decoded = (folder / "decoded.wav").string(), path = (folder / "decode.wav").string();
    auto source = technik::open_audio(song);
    auto writer = source ? technik::make_wave_writer(decoded, source->rate(), source->channels()) : nullptr;
    if (!writer) return {};
    std::vector<std::int16_t> buffer(4096 * 2);
    for (std::size_t n; (n = source->read(buffer.data(), 4096)) > 0;) writer->write(buffer.data(), n);
    writer->finish();
    run("ffmpeg -v error -y -i " + quoted(decoded) + " -ar 44100 -ac 2 " + quoted(path));
    return path;
}

// The sample rate and channels our decoder finds.
std::pair<int, int> decoded_format(const std::string& path) {
    auto source = technik::open_audio(path);
    return source ? std::pair{source->rate(), source->channels()} : std::pair{0, 0};
}

// The VBR quality, the average's aim or the constant bit rate, as the kind of bit rate is.
int measure(const technik::mp3_format& f) {
    return f.bit_rate.kind == mp3_rate_kind::variable  ? f.bit_rate.quality
           : f.bit_rate.kind == mp3_rate_kind::average ? f.bit_rate.kbps
                                                       : f.bitrate;
}

// Each kind of song lame and ffmpeg make, encoded whole from the editor's file by the
// settings the song gives: its rate (and MPEG version), mode and bit rate or quality stay.
TEST(Mp3Save, AWholeEncodeKeepsTheSongsRateVersionModeAndBitRate) {
    ASSERT_TRUE(have_tools()) << "lame and ffmpeg are needed (scripts/setup installs them)";
    const struct {
        const char* name;
        int rate, channels;
        const char* lame;
        int version;
        mp3_rate_kind kind;
        int kbps;  // the constant rate, the average's aim, or the most a VBR quality may be
    } cases[] = {
        {"lame -V 2", 44100, 2, "-V 2", 3, mp3_rate_kind::variable, 2},
        {"lame -V 0 mono", 44100, 1, "-V 0 -m m", 3, mp3_rate_kind::variable, 0},
        {"lame -V 2 with CRCs", 44100, 2, "-V 2 -p", 3, mp3_rate_kind::variable, 2},
        {"lame --abr 200", 44100, 2, "--abr 200", 3, mp3_rate_kind::average, 200},
        {"lame -b 160 at 48 kHz", 48000, 2, "-b 160", 3, mp3_rate_kind::constant, 160},
        {"MPEG-2 22050 Hz", 22050, 2, "-b 64", 2, mp3_rate_kind::constant, 64},
        {"MPEG-2.5 11025 Hz", 11025, 1, "-b 32 -m m", 0, mp3_rate_kind::constant, 32},
        {"free format 320", 44100, 2, "--freeformat -b 320", 3, mp3_rate_kind::constant, 320},
        {"free format 400", 44100, 2, "--freeformat -b 400", 3, mp3_rate_kind::constant, 400},
    };
    temp_folder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string song = (folder.path() / "song.mp3").string();
        run("lame --quiet " + std::string(c.lame) + " " + quoted(noisy_wav(folder.path(), c.rate, 3, c.channels)) +
            " " + quoted(song));
        ASSERT_EQ(decoded_format(song), std::pair(c.rate, c.channels));
        ASSERT_EQ(mpeg_version(song), c.version);
        const technik::mp3_format format = technik::read_mp3_format(song);
        EXPECT_EQ(format.rate, c.rate);
        EXPECT_EQ(format.bit_rate.kind, c.kind);
        EXPECT_EQ(measure(format), c.kbps);

        const std::string work = edited(folder.path(), song);
        auto source = technik::open_audio(work);
        ASSERT_TRUE(source);
        const std::string out = (folder.path() / "new.mp3").string();
        auto writer = technik::make_mp3_writer(out, source->rate(), source->channels(),
                                               technik::mp3_settings_like(format, false));
        ASSERT_TRUE(writer);
        std::vector<std::int16_t> buffer(4096 * 2);
        for (std::size_t n; (n = source->read(buffer.data(), 4096)) > 0;) ASSERT_TRUE(writer->write(buffer.data(), n));
        ASSERT_TRUE(writer->finish());

        EXPECT_EQ(decoded_format(out), std::pair(c.rate, c.channels));
        EXPECT_EQ(mpeg_version(out), c.version);
        // Other players read it alike (ffmpeg reads no free format).
        if (c.kbps <= 320) {
            EXPECT_EQ(probed(out, "sample_rate"), std::to_string(c.rate));
            EXPECT_EQ(probed(out, "channels"), std::to_string(c.channels));
        }
        const technik::mp3_format now = technik::read_mp3_format(out);
        EXPECT_EQ(now.bit_rate.kind, c.kind);
        EXPECT_EQ(now.mode, format.mode);
        // A quality number no higher, an average no lower, the same constant rate.
        if (c.kind == mp3_rate_kind::variable) {
            EXPECT_LE(measure(now), c.kbps);
        } else if (c.kind == mp3_rate_kind::average) {
            EXPECT_GE(measure(now), c.kbps);
        } else {
            EXPECT_EQ(measure(now), c.kbps);
        }
        // Decoded whole: as long as the song, to a frame of the resampling.
        const auto before = decoded_samples(song), after = decoded_samples(out);
        EXPECT_NEAR(static_cast<double>(after.size()), static_cast<double>(before.size()), 2.0 * c.channels * 1152);
    }
}

// A song whose frames the splice cannot copy: its new version is encoded whole, at the song's
// rate and bit rate, and the job ends with the notice that names the song and why.
TEST(Mp3Save, AnEditEncodedWholeKeepsTheSongsEncodingAndSaysWhy) {
    ASSERT_TRUE(have_tools()) << "lame and ffmpeg are needed (scripts/setup installs them)";
    temp_folder folder;
    const std::string song = (folder.path() / "song.mp3").string(), kept = (folder.path() / "kept.mp3").string();
    // Without LAME's tag, and longer by part of a frame: no decoder could be told the new length
    // of copied frames.
    run("lame --quiet -t -b 160 " + quoted(noisy_wav(folder.path(), 48000, 3)) + " " + quoted(song));
    fs::copy_file(song, kept);
    const std::string work = edited(folder.path(), song), longer = (folder.path() / "longer.wav").string();
    run("ffmpeg -v error -y -i " + quoted(work) + " -af apad=pad_len=100 " + quoted(longer));
    technik::job j;
    j.verb = "encode";
    j.parameters = {"speed", "128", "previous", kept, "file000", longer, "file001", song};
    technik::long_job_runner runner;
    runner.start(j);
    while (runner.running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(probed(song, "sample_rate"), "48000");
    EXPECT_EQ(probed(song, "bit_rate"), "160000");
    const std::string message = runner.message();
    ASSERT_EQ(message.rfind("anew:" + song + "\t", 0), 0u) << message;
    EXPECT_GT(message.size(), ("anew:" + song + "\t").size()) << "no reason given";
    // In the box's words, which the player puts in its language: what was encoded anew, then why.
    EXPECT_NE(message.find("\t{AnewWhole|{SpliceWhy"), std::string::npos) << message;
}

// A song kept as a link: the save, spliced or encoded whole, puts the new version at the file
// the link names, which keeps its mode; the link stays and nothing is left beside it.
TEST(Mp3Save, ASaveThroughALinkWritesTheSongItNamesAndKeepsItsMode) {
    ASSERT_TRUE(have_tools()) << "lame and ffmpeg are needed (scripts/setup installs them)";
    const struct {
        const char* name;
        int rate;
        const char* lame;
        bool whole;
    } cases[] = {
        {"spliced", 44100, "-b 128", false},
        {"encoded whole", 48000, "-t -b 160", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        fs::create_directories(folder.path() / "music");
        fs::create_directories(folder.path() / "list");
        const std::string song = (folder.path() / "music/song.mp3").string(),
                          kept = (folder.path() / "kept.mp3").string();
        run("lame --quiet " + std::string(c.lame) + " " + quoted(noisy_wav(folder.path(), c.rate, 6)) + " " +
            quoted(song));
        fs::permissions(song, static_cast<fs::perms>(0600));
        fs::copy_file(song, kept);
        const std::string old_bytes = read_file(song);
        const fs::path link = folder.path() / "list/song.mp3";
        fs::create_symlink("../music/song.mp3", link);
        const std::string work = edited(folder.path(), song), faded = (folder.path() / "faded.wav").string();
        run("ffmpeg -v error -y -i " + quoted(work) + " -af afade=t=out:st=3:d=3 " + quoted(faded));
        technik::job j;
        j.verb = "encode";
        j.parameters = {"speed", "128", "previous", kept, "file000", faded, "file001", link.string()};
        technik::long_job_runner runner;
        runner.start(j);
        while (runner.running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

        EXPECT_EQ(runner.message().rfind("anew:", 0) == 0, c.whole) << runner.message();
        EXPECT_EQ(list_tree(folder.path() / "list"),
                  (std::map<std::string, std::string>{{"song.mp3", "link:../music/song.mp3"}}));
        const auto music = list_tree(folder.path() / "music");
        EXPECT_EQ(music.size() == 1 ? music.begin()->first : "", "song.mp3") << "the song alone";
        EXPECT_NE(read_file(song), old_bytes);
        EXPECT_EQ(probed(song, "sample_rate"), std::to_string(c.rate));
        EXPECT_EQ(fs::status(song).permissions(), static_cast<fs::perms>(0600));
    }
}

// The user's folders of the test, set before the kernel scope (which lives below the runtime
// folder) and handed on to the engine; the old values come back at the end.
class user_folders {
public:
    explicit user_folders(const fs::path& root) {
        for (const char* name :
             {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ORVIX_AUDIO"}) {
            const char* value = std::getenv(name);
            kept_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            const fs::path folder = root / name;
            fs::create_directories(folder);
            setenv(name, std::string(name) == "ORVIX_AUDIO" ? "null" : folder.c_str(), 1);
        }
    }
    ~user_folders() {
        for (const auto& [name, value] : kept_)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// The engine program as the player starts it; killed when it goes.
class engine_process {
public:
    engine_process() {
        // The status an engine of an earlier round left is no answer of this one.
        KomSetString("", 1);
        pid_ = fork();
        if (pid_ == 0) {
            execl(ORVIX_PROGRAM_DIR "/technik", "technik", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~engine_process() { kill(); }
    // True once it published its status: it reads jobs.
    bool answers() const {
        char status[4096];
        for (int i = 0; i < 500; ++i) {
            if (KomGetString(status, sizeof status, 1) && std::string(status).rfind("#technik", 0) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The trash's files and their info files, by their place below it.
std::map<std::string, std::string> trash_of(const fs::path& data_home) { return list_tree(data_home / "Trash"); }

// The engine's save of an MP3 song over itself: the song stays at its path while the new
// version is written and goes to the trash only once that is whole, right before the rename.
// A save that fails before (a read-only folder, a full disk, a file-size limit) says why and
// leaves the song byte for byte and the trash as it was, no trash folder made on the song's
// disk either; a trash that cannot keep the song leaves it as it was and says so. The disks
// are tmpfs mounts, which need root; without it the test skips.
TEST(Mp3Save, OnlyASaveThatReplacesTheSongKeepsItsPreviousVersionInTheTrash) {
    ASSERT_TRUE(have_tools()) << "lame and ffmpeg are needed (scripts/setup installs them)";
    temp_folder folder;
    user_folders users(folder.path());
    const fs::path home = folder.path() / "XDG_DATA_HOME";
    // A song spliced (44100 Hz) and one encoded whole (48000 Hz without LAME's tag), each with
    // the editor's file of it faded out.
    struct made {
        std::string song, work;
    };
    auto make = [&](const char* name, int rate, const char* lame) {
        const fs::path at = folder.path() / name;
        fs::create_directories(at);
        const std::string song = (at / "song.mp3").string(), faded = (at / "faded.wav").string();
        run("lame --quiet " + std::string(lame) + " " + quoted(noisy_wav(at, rate, 6)) + " " + quoted(song));
        run("ffmpeg -v error -y -i " + quoted(edited(at, song)) + " -af afade=t=out:st=3:d=3 " + quoted(faded));
        return made{song, faded};
    };
    const made spliced = make("spliced", 44100, "-b 128"), whole = make("whole", 48000, "-t -b 160");
    const struct {
        const char* name;
        const made& from;
        // Makes the trouble at the song's folder; false when it cannot be made here.
        std::function<bool(disk_trouble&, const fs::path& music)> setup;
        const char* told;  // how the job ends: its message up to the errno value
    } cases[] = {
        {"spliced", spliced, nullptr, "0"},
        {"encoded whole", whole, nullptr, "anew:"},
        {"a read-only folder", spliced, [](disk_trouble& t, const fs::path& m) { return t.read_only(m, m); }, "write:"},
        {"a full disk", whole,
         [&](disk_trouble& t, const fs::path& m) {
             // Room for the song and a little more, not for its new version beside it.
             if (!t.tmpfs(m, "size=160k")) return false;
             fs::copy_file(whole.song, m / "song.mp3");
             std::ofstream(m / "filler") << std::string(160 * 1024 - 16 * 1024 - fs::file_size(whole.song), 'f');
             return true;
         },
         "write:28:"},
        {"a file-size limit", spliced, [](disk_trouble& t, const fs::path&) { return t.size_limit(16 * 1024); },
         "write:"},
        {"a trash that cannot keep the song", spliced,
         [&](disk_trouble& t, const fs::path&) {
             std::ofstream(folder.path() / "blocked") << "a file where the data folder would be";
             t.data_home(folder.path() / "blocked");
             return true;
         },
         "trash:20:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path music = folder.path() / "music";
        fs::remove_all(music);
        fs::create_directories(music);
        fs::copy_file(c.from.song, music / "song.mp3");
        disk_trouble trouble;
        if (c.setup && !c.setup(trouble, music)) GTEST_SKIP() << "cannot make the case: " << std::strerror(errno);
        const std::string song = (music / "song.mp3").string(), old_bytes = read_file(song);
        const auto trash = trash_of(home);
        const auto beside = list_tree(music);

        technik::job j;
        j.verb = "encode";
        j.parameters = {"speed", "128", "previous", song, "file000", c.from.work, "file001", song};
        technik::long_job_runner runner;
        runner.start(j);
        while (runner.running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string message = runner.message();

        EXPECT_EQ(message.rfind(c.told, 0), 0u) << message;
        if (c.setup) {
            EXPECT_EQ(message.substr(message.rfind(':') + 1), song);
            EXPECT_TRUE(read_file(song) == old_bytes) << "the song changed";
            EXPECT_TRUE(list_tree(music) == beside) << "the song's folder changed";
            EXPECT_TRUE(trash_of(home) == trash) << "the trash changed";
            continue;
        }
        EXPECT_TRUE(read_file(song) != old_bytes) << "the song was not saved";
        // The trash gained the old version and its info, nothing else.
        std::vector<std::pair<std::string, std::string>> added;
        for (const auto& item : trash_of(home))
            if (!trash.count(item.first) && item.second != "folder") added.push_back(item);
        ASSERT_EQ(added.size(), 2u);
        EXPECT_EQ(added[0].first.rfind("files/song.mp3", 0), 0u);
        EXPECT_TRUE(added[0].second == "file:" + old_bytes) << "not the old version";
        EXPECT_NE(added[1].second.find("\nPath=" + song + "\n"), std::string::npos) << added[1].second;
    }
}

// A save is killed (SIGKILL) at moments of the job, the same moments each run: the song's
// path never stands empty, and the song there is the old version or the new one and decodes
// whole. Only the new one has sent the old one to the trash: a save killed while it writes
// the new version leaves the trash as it was. A 44100 Hz song is spliced, a 48000 Hz one
// encoded whole.
TEST(Mp3Save, ASaveKilledAtAnyMomentLeavesTheSongWholeAtItsPathAndTheTrashAsItWasBeforeItsRename) {
    ASSERT_TRUE(have_tools()) << "lame and ffmpeg are needed (scripts/setup installs them)";
    temp_folder folder;
    user_folders users(folder.path());
    kernel_scope scope;
    const fs::path home = folder.path() / "XDG_DATA_HOME";
    std::mt19937 random(20261216);
    for (const int rate : {44100, 48000}) {
        const std::string old_song = (folder.path() / ("old" + std::to_string(rate) + ".mp3")).string();
        run("lame --quiet -b 128 " + quoted(noisy_wav(folder.path(), rate, 12)) + " " + quoted(old_song));
        const std::string old_bytes = read_file(old_song);
        const std::size_t old_samples = decoded_samples(old_song).size();
        ASSERT_GT(old_samples, 0u);
        // The edit: the song faded out over its second half, as the editor hands it over.
        const std::string work = edited(folder.path(), old_song);
        run("ffmpeg -v error -y -i " + quoted(work) + " -af afade=t=out:st=6:d=6 " +
            quoted((folder.path() / "faded.wav").string()));
        fs::rename(folder.path() / "faded.wav", work);
        const std::string song = (folder.path() / "song.mp3").string();
        // The old version at the song's path, a new file each round; its inode.
        auto start_round = [&] {
            fs::copy_file(old_song, song + ".new", fs::copy_options::overwrite_existing);
            fs::rename(song + ".new", song);
            EXPECT_EQ(read_file(song), old_bytes);
            struct stat st {};
            ::stat(song.c_str(), &st);
            return st.st_ino;
        };
        auto same_file = [&](ino_t inode) {
            struct stat st {};
            return ::stat(song.c_str(), &st) == 0 && st.st_ino == inode;
        };
        auto send_save = [&] {
            send_engine_job(engine_job("encode")
                                .line("speed")
                                .line("128")
                                .line("previous")
                                .line(song)
                                .line("file000")
                                .line(work)
                                .line("file001")
                                .line(song));
        };
        // A temporary of the song's, written beside it.
        auto writing = [&] {
            for (const auto& item : fs::directory_iterator(folder.path()))
                if (item.path().filename().string().rfind(".song.mp3.", 0) == 0) return true;
            return false;
        };
        // The files the trash gained: a version ("files/...") and its info ("info/...").
        auto added = [&](const std::map<std::string, std::string>& before) {
            std::vector<std::string> names;
            for (const auto& [name, item] : trash_of(home))
                if (!before.count(name) && item != "folder") names.push_back(name);
            return names;
        };
        // The trash gained the old version and its info, and nothing else.
        auto kept = [&](const std::map<std::string, std::string>& before) {
            const auto names = added(before);
            return names.size() == 2 && read_file(home / "Trash" / names[0]) == old_bytes &&
                   names[1].find(".trashinfo") != std::string::npos;
        };
        // How long the save takes up to the new version's rename, without a kill.
        std::chrono::milliseconds whole{};
        {
            const ino_t old = start_round();
            const auto trash = trash_of(home);
            engine_process engine;
            ASSERT_TRUE(engine.answers());
            const auto began = std::chrono::steady_clock::now();
            send_save();
            while (same_file(old) && std::chrono::steady_clock::now() - began < std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            whole = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
            ASSERT_FALSE(same_file(old)) << "the save did not end";
            EXPECT_TRUE(kept(trash)) << "the old version is not in the trash";
        }
        // Killed as soon as the new version is being written: long before its rename.
        {
            SCOPED_TRACE(std::to_string(rate) + " Hz, killed while writing");
            const ino_t old = start_round();
            const auto trash = trash_of(home);
            engine_process engine;
            ASSERT_TRUE(engine.answers());
            send_save();
            const auto began = std::chrono::steady_clock::now();
            while (!writing() && std::chrono::steady_clock::now() - began < std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            engine.kill();
            EXPECT_TRUE(same_file(old));
            EXPECT_EQ(read_file(song), old_bytes);
            EXPECT_TRUE(trash_of(home) == trash) << "the trash changed";
        }
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, round " + std::to_string(round));
            const ino_t old = start_round();
            const auto trash = trash_of(home);
            engine_process engine;
            ASSERT_TRUE(engine.answers());
            std::atomic<bool> watching{true}, gone{false};
            std::thread watch([&] {
                while (watching)
                    if (!fs::exists(song)) gone = true;
            });
            send_save();
            // Anywhere in the job, its rename included, and after it.
            const auto delay = std::chrono::milliseconds(random() % (whole.count() * 3 / 2 + 1));
            std::this_thread::sleep_for(delay);
            engine.kill();
            watching = false;
            watch.join();

            EXPECT_FALSE(gone) << "the song's path stood empty";
            if (same_file(old)) {
                EXPECT_EQ(read_file(song), old_bytes);
                // Killed between the two last steps, the trash holds a link to the song
                // itself: no version lost, nothing copied. Killed as the trash took it, only
                // the info that reserves its name may be there.
                const auto names = added(trash);
                const bool info_alone = names.size() == 1 && names[0].rfind("info/", 0) == 0;
                if (!names.empty() && !info_alone) {
                    EXPECT_TRUE(kept(trash) && fs::equivalent(home / "Trash" / names[0], song));
                }
                continue;
            }
            EXPECT_TRUE(kept(trash)) << "the old version is not in the trash";
            auto source = technik::open_audio(song);
            ASSERT_TRUE(source) << "the new version does not decode";
            EXPECT_EQ(source->rate(), rate);
            EXPECT_NEAR(static_cast<double>(decoded_samples(song).size()), static_cast<double>(old_samples),
                        2.0 * 2 * 1152);
        }
    }
}

}  // namespace
}  // namespace orvix::test
