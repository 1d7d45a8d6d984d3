/*
 * Runs a private PulseAudio server in a test's folder and records what is played through it, so a
 * test can check the sound a program made. The constructor writes a server script, starts
 * `pulseaudio` with an environment kept inside the folder, waits until its socket accepts
 * connections, then starts `parec` on the null sink's monitor and waits until `monitor.raw` grows;
 * any failure leaves the reason in `why_` with the child's log. Client programs get their settings
 * from `client_environment`. `frames` and `channel` read the raw recording as 16-bit little-endian
 * stereo at 4 bytes a frame.
 */
#include "tests/support/sound_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

// The process environment as POSIX declares it; `spawn` copies it for each child.
extern char** environ;

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `args` with its standard output into `out` and its errors into `log`; our environment with
// `set` replacing what we have.
pid_t spawn(std::vector<std::string> args, const fs::path& out, const fs::path& log,
            const std::map<std::string, std::string>& set) {
    // Every inherited entry whose name (the text before '=') is a key of `set` is dropped, then
    // the pairs of `set` are appended, so `HOME=/home/u` becomes `HOME=<folder>` and no name
    // appears twice.
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!set.count(entry.substr(0, entry.find('=')))) variables.push_back(entry);
    }
    for (const auto& [name, value] : set) variables.push_back(name + "=" + value);
    // These pointers point into `args` and `variables`, which stay alive until `posix_spawnp` has
    // copied them.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& v : variables) envp.push_back(v.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    // Standard input is /dev/null, standard output truncates `out`, and errors are appended to
    // `log`, so a log keeps everything written to it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = 0;
    // `posix_spawnp` looks `argv[0]` up in PATH; on failure `pid` is forced to 0, which the
    // constructor takes as failure and `end_process` as nothing to end.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Asks with SIGTERM, polls every 10 ms for up to 5 s, then SIGKILL and a blocking wait, so the
// child is always reaped and leaves no zombie.
void end_process(pid_t pid) {
    if (pid == 0) return;
    ::kill(pid, SIGTERM);
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// True only when something listens on the socket path. The path is copied with one byte to spare,
// so the zeroed address always keeps its terminator.
bool accepts(const std::string& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Same as `eventually` but polling every 20 ms, with the limit given first.
template <class F>
bool within(std::chrono::milliseconds limit, F done) {
    for (auto end = std::chrono::steady_clock::now() + limit; !done();) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Whole file as text; empty when it cannot be opened.
std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

sound_server::sound_server(const fs::path& folder) : folder_(folder), socket_((folder / "native").string()) {
    // The runtime folder is made owner-only (0700), as the XDG base directory rules ask of
    // `XDG_RUNTIME_DIR`.
    fs::create_directories(folder_ / "run");
    fs::permissions(folder_ / "run", fs::perms::owner_all);
    // Anonymous authentication lets clients connect with no cookie; the null sink `out` is the
    // default, so everything played lands in its monitor `out.monitor`.
    std::ofstream(folder_ / "server.pa") << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                         << socket_
                                         << "\nload-module module-null-sink sink_name=out rate=44100 channels=2\n"
                                         << "set-default-sink out\n";
    // HOME and the XDG and Pulse folders all lie inside the test folder, so the server reads and
    // writes nothing of the user's.
    const std::map<std::string, std::string> own = {{"HOME", folder_.string()},
                                                    {"XDG_RUNTIME_DIR", (folder_ / "run").string()},
                                                    {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                                                    {"PULSE_RUNTIME_PATH", (folder_ / "run" / "pulse").string()}};
    // As root too (CI): the server warns and runs as the user's own.
    server_ = spawn({"pulseaudio", "--daemonize=no", "-n", "-F", (folder_ / "server.pa").string(),
                     "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr"},
                    "/dev/null", folder_ / "server.log", own);
    // The 10 s wait ends as soon as a connection to `socket_` succeeds; if it never does, the
    // recorder is never started.
    if (server_ == 0 || !within(10s, [&] { return accepts(socket_); })) {
        why_ = "pulseaudio did not come up: " + read_text(folder_ / "server.log");
        return;
    }
    // This raw format, rate and channel count must match what `frames` and `channel` assume: 2
    // channels × 2 bytes = 4 bytes a frame.
    recorder_ = spawn({"parec", "--server=unix:" + socket_, "--device=out.monitor", "--raw", "--format=s16le",
                       "--rate=44100", "--channels=2", "--latency-msec=10"},
                      folder_ / "monitor.raw", folder_ / "recorder.log", own);
    // Waits until at least one frame reaches `monitor.raw`, proving that recording flows before a
    // test plays anything.
    if (recorder_ == 0 || !within(10s, [&] { return frames() > 0; }))
        why_ = "parec records nothing: " + read_text(folder_ / "recorder.log");
}

// The recorder ends before the server it records from.
sound_server::~sound_server() {
    end_process(recorder_);
    end_process(server_);
}

// Writes `.asoundrc` into `home` as a side effect; the returned variables only add to the client's
// environment.
std::map<std::string, std::string> sound_server::client_environment(const fs::path& home) const {
    // The pulse plugin as "default", whatever the machine's own ALSA configuration says.
    std::ofstream(home / ".asoundrc") << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
    return {{"PULSE_SERVER", "unix:" + socket_}, {"HOME", home.string()}};
}

// Bytes divided by 4: a file of 176400 bytes holds 44100 frames, one second at 44100 Hz. A missing
// file counts as 0 frames.
std::size_t sound_server::frames() const {
    std::error_code error;
    const auto size = fs::file_size(folder_ / "monitor.raw", error);
    return error ? 0 : static_cast<std::size_t>(size / 4);
}

// `which` is 0 or 1 and `from` a frame index: the read seeks to byte `from*4` and takes 2 bytes
// every 4, starting at `which*2`. Frame bytes `01 00 FF FF` give 1 for channel 0 and -1 for
// channel 1. A trailing partial sample is left out, and a `from` past the end gives an empty
// vector.
std::vector<std::int16_t> sound_server::channel(int which, std::size_t from) const {
    std::ifstream in(folder_ / "monitor.raw", std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from * 4));
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> out;
    out.reserve(bytes.size() / 4);
    for (std::size_t at = static_cast<std::size_t>(which) * 2; at + 2 <= bytes.size(); at += 4)
        out.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                (static_cast<unsigned char>(bytes[at + 1]) << 8)));
    return out;
}

}  // namespace orvix::test
