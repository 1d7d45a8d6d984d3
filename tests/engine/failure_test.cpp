// What the engine's status says about songs that cannot play and about streams: a failure
// names the song's key, a reason word and the path or URL after the field "error", and stays
// until the next failure; a live stream counts its time without a progress.
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "companion/zun_kom.h"
#include "engine/technik/engine_loop.h"
#include "platform/paths.h"
#include "tests/core/http_test_server.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/eventually.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

// A port on 127.0.0.1 where nothing listens: bound, then let go.
int closed_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// A stereo MP3 of a 440 Hz tone, made with the encoder library.
std::string mp3_tone(double seconds) {
    std::vector<std::int16_t> pcm;
    for (int i = 0; i < static_cast<int>(44100 * seconds); ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 44100));
        pcm.push_back(v);
        pcm.push_back(v);
    }
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_init_params(lame);
    std::vector<unsigned char> out(pcm.size() * 2 + 7200);
    int n = lame_encode_buffer_interleaved(lame, pcm.data(), static_cast<int>(pcm.size() / 2), out.data(),
                                           static_cast<int>(out.size()));
    n += lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    lame_close(lame);
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

class engine_failure : public ::testing::Test {
protected:
    std::string field(std::size_t index) const { return field_in(engine.status_text(), index); }
    // Field `index` of one status text: fields that must agree are read from the same one.
    static std::string field_in(const std::string& text, std::size_t index) {
        std::vector<std::string> fields;
        std::string piece;
        for (char c : text) {
            if (c == '\r') fields.push_back(std::exchange(piece, {}));
            else piece += c;
        }
        return index < fields.size() ? fields[index] : "";
    }
    // Fields 13 to 16.
    std::vector<std::string> failure() const { return {field(13), field(14), field(15), field(16)}; }
    std::string listed(const std::string& name) { return platform::from_native((folder.path() / name).string()); }

    kernel_scope kernel;
    temp_folder folder;
    // The channels close once the engine has ended: its song thread writes to them.
    struct channels_closer {
        ~channels_closer() { KomClose(); }
    } channels;
    technik::engine engine;
};

TEST_F(engine_failure, a_file_that_cannot_play_ends_its_song_at_once_and_says_why) {
    EXPECT_EQ(failure(), (std::vector<std::string>{"error", "", "", ""}));
    folder.write("empty.wav", "");
    std::string noise(20000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    folder.write("noise.mp3", noise);
    std::filesystem::create_directory(folder.path() / "folder.wav");
    struct row {
        const char* name;
        const char* reason;
    };
    int number = 20;
    for (const row r : {row{"gone.wav", "missing"}, row{"empty.wav", "notaudio"}, row{"noise.mp3", "notaudio"},
                        row{"folder.wav", "unreadable"}}) {
        SCOPED_TRACE(r.name);
        const std::string key = std::to_string(++number);
        engine.handle({number, "play", {"file000", listed(r.name)}});
        EXPECT_EQ(field(2), "play");
        EXPECT_EQ(field(4), "1000");
        EXPECT_EQ(field(8), key);
        EXPECT_EQ(failure(), (std::vector<std::string>{"error", key, r.reason, listed(r.name)}));
    }
    // A song that plays leaves the last failure in place.
    folder.write("good.wav", wave_bytes(1, 1, 8000, 16, std::string(16000, '\0')));
    engine.handle({40, "play", {"file000", listed("good.wav")}});
    EXPECT_EQ(field(8), "40");
    EXPECT_EQ(failure(), (std::vector<std::string>{"error", std::to_string(number), "unreadable", listed("folder.wav")}));
}

TEST_F(engine_failure, a_stream_that_cannot_play_says_why) {
    http_test_server server({{http_response("404 Not Found", "no")},
                             {"HTTP/1.0 200 OK\r\n\r\n" + std::string(6000, 'x')}});
    struct row {
        const char* name;
        std::string url;
        std::string reason;
    };
    const std::string port = std::to_string(closed_port());
    const row rows[] = {
        {"closed port", "http://127.0.0.1:" + port + "/radio", "connect:Connection refused:127.0.0.1:" + port},
        {"no server named", "http:///radio", "refused"},
        {"not found", server.url("/missing"), "http:404"},
        {"not MP3", server.url("/noise"), "notaudio"},
    };
    int number = 50;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string key = std::to_string(++number);
        engine.handle({number, "playhttp", {"file000", r.url}});
        EXPECT_EQ(field(8), key);
        ASSERT_TRUE(eventually([&] { return field(14) == key; }));
        EXPECT_EQ(failure(), (std::vector<std::string>{"error", key, r.reason, r.url}));
        EXPECT_TRUE(eventually([&] { return field(4) == "1000"; }));
    }
}

// A server that takes the connection and never answers holds back neither the job nor a stop.
TEST_F(engine_failure, a_stream_that_never_answers_holds_no_job_back) {
    http_test_server server({{"", http_reply::silent}});
    engine.handle({60, "playhttp", {"file000", server.url("/live")}});
    EXPECT_EQ(field(2), "play");
    EXPECT_EQ(field(8), "60");
    EXPECT_EQ(field(4), "0");
    EXPECT_EQ(field(14), "");  // the answer is still awaited
    engine.handle({61, "stop", {"dummy", "dummy"}});
    EXPECT_EQ(field(2), "stop");
    EXPECT_EQ(field(14), "");
}

// Engines ended while a stream still opens, each in a process of its own and many at once:
// the opener is broken off and joined before the process's statics go, so none crashes on its
// way out. The server's system takes the connection and no one ever answers; the ends come at
// once or a few milliseconds on, so the opener is met at its start, its connect, its request
// or its wait.
TEST(engine_end, an_engine_ended_while_a_stream_opens_ends_cleanly) {
    kernel_scope kernel;
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(server, 4096), 0);
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/live";
    const std::string scope = std::getenv("ORVIX_KERNEL_SCOPE");
    // The children are forked: no thread of this process may be running.
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}), 1);
    constexpr int ends = 500, at_once = 12;
    std::map<pid_t, int> slots;  // running children and their slots
    std::vector<std::string> failures;
    auto reap = [&] {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid <= 0) return -1;
        const int slot = slots[pid];
        slots.erase(pid);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failures.push_back(WIFSIGNALED(status) ? strsignal(WTERMSIG(status))
                                                   : "exit code " + std::to_string(WEXITSTATUS(status)));
        return slot;
    };
    for (int i = 0; i < ends; ++i) {
        const int slot = static_cast<int>(slots.size()) < at_once ? static_cast<int>(slots.size()) : reap();
        ASSERT_GE(slot, 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child in the kernel scope of its slot, inside this test's; its log unseen.
            setenv("ORVIX_KERNEL_SCOPE", (scope + "_c" + std::to_string(slot)).c_str(), 1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            int code = 0;
            {
                technik::engine engine;
                if (!engine.handle({1, "playhttp", {"file000", url}})) code = 3;
                std::this_thread::sleep_for(std::chrono::milliseconds(i % 4));
                if (engine.handle({2, "ende", {"dummy", "dummy"}})) code = 4;
            }
            std::exit(code);  // the statics go as the engine program's do when its main returns
        }
        slots[pid] = slot;
    }
    while (!slots.empty()) reap();
    close(server);
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << ends
                                  << " ends failed, the first: " << failures.front();
}

}  // namespace
}  // namespace orvix::test

namespace orvix::test {
namespace {

// A live stream has no length: while it plays the status counts its time and keeps its
// progress at 0, and 1000 comes when it ends.
TEST_F(engine_failure, a_live_stream_shows_its_time_and_no_progress_until_it_ends) {
    http_test_server radio({{"ICY 200 OK\r\n\r\n" + mp3_tone(1.5)}});
    engine.handle({3, "playhttp", {"file000", radio.url("/live")}});
    std::vector<int> times;
    ASSERT_TRUE(eventually([&] {
        const std::string status = engine.status_text();
        const std::string progress = field_in(status, 4), time = field_in(status, 6);
        if (progress == "1000") return true;
        EXPECT_EQ(progress, "0");
        EXPECT_EQ(field_in(status, 10), "0");
        times.push_back(std::stoi(time));
        return false;
    }));
    ASSERT_FALSE(times.empty());
    EXPECT_GT(times.back(), 500);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(field(8), "3");
    // A live stream has no end of its own: its server closing it is the song's failure.
    EXPECT_EQ(field(14), "3");
    EXPECT_EQ(field(15), "closed");
}

}  // namespace
}  // namespace orvix::test

namespace orvix::test {
namespace {

// A song whose body runs to the end of the connection ends there without a failure; the same
// reply started as a radio has no end of its own, so its server closing it is told.
TEST_F(engine_failure, a_server_closing_an_unframed_body_ends_a_song_and_breaks_off_a_radio) {
    http_test_server server({{"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + mp3_tone(0.5)}});
    const struct {
        const char* verb;
        std::vector<std::string> lines;
        const char* reason;
    } rows[] = {{"playhttp", {"file000", server.url("/song")}, ""},
                {"play_radio", {server.url("/radio"), "dummy"}, "closed"}};
    int number = 70;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.verb);
        const std::string key = std::to_string(++number);
        engine.handle({number, r.verb, r.lines});
        ASSERT_TRUE(eventually([&] { return field(8) == key && field(4) == "1000"; }, 10s));
        EXPECT_EQ(field(14), *r.reason ? key : "");
        EXPECT_EQ(field(15), r.reason);
    }
}

}  // namespace
}  // namespace orvix::test
