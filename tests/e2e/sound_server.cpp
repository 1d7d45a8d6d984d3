/*
 * Runs a PulseAudio server of the test's own, with a null sink and a parec recording of that
 * sink's monitor, and reads back what was recorded. The constructor starts the server and then the
 * recorder, each only once the step before it has been seen working. When a step fails, it sets
 * `why_` and stops there. `frames` and `channel` read the raw file of interleaved 16-bit stereo
 * frames, four bytes each, that parec keeps writing. The destructor ends the recorder before the
 * server it records from.
 */
#include "tests/e2e/sound_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// True when something is listening on the Unix socket at this path. The socket is opened,
// connected and closed again, and nothing is sent.
bool accepts(const std::string& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and at most size - 1 bytes are copied, so the path stays terminated
    // even when it is too long.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

sound_server::sound_server(const fs::path& folder) : folder_(folder), socket_((folder / "native").string()) {
    // The server's runtime folder is made private to its owner (mode 0700, since `permissions`
    // replaces the bits).
    fs::create_directories(folder_ / "run");
    fs::permissions(folder_ / "run", fs::perms::owner_all);
    // The server script listens on `socket_` without authentication and makes the null sink "out",
    // at 44100 Hz stereo, the default.
    std::ofstream(folder_ / "server.pa") << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                         << socket_
                                         << "\nload-module module-null-sink sink_name=out rate=44100 channels=2\n"
                                         << "set-default-sink out\n";
    // Home, runtime and config folders all lie under `folder_`, so neither the server nor the
    // recorder touches the user's own sound setup.
    const std::map<std::string, std::string> own = {{"HOME", folder_.string()},
                                                    {"XDG_RUNTIME_DIR", (folder_ / "run").string()},
                                                    {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                                                    {"PULSE_RUNTIME_PATH", (folder_ / "run" / "pulse").string()}};
    // As root too (CI): the server warns and runs as the user's own.
    server_ = std::make_unique<program_run>(
        "/usr/bin/pulseaudio",
        std::vector<std::string>{"--daemonize=no", "-n", "-F", (folder_ / "server.pa").string(), "--exit-idle-time=-1",
                                 "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr"},
        folder_, own, folder_ / "server.log");
    // The server is up once its socket accepts a connection. Until then, the recorder could not
    // reach it.
    if (!eventually([&] { return accepts(socket_); }, 10s)) {
        why_ = "pulseaudio did not come up: " + server_->output();
        return;
    }
    // parec's standard output goes to monitor.raw, so the file grows with what the sink plays, 10
    // ms latency at a time.
    recorder_ = std::make_unique<program_run>(
        "/usr/bin/parec",
        std::vector<std::string>{"--server=unix:" + socket_, "--device=out.monitor", "--raw", "--format=s16le",
                                 "--rate=44100", "--channels=2", "--latency-msec=10"},
        folder_, own, folder_ / "monitor.raw");
    // The recorder counts as working only once monitor.raw holds a whole frame. The monitor
    // records silence too, so this happens without any player.
    if (!eventually([&] { return frames() > 0; }, 10s)) why_ = "parec records nothing: " + recorder_->output();
}

sound_server::~sound_server() {
    recorder_.reset();
    server_.reset();
}

std::map<std::string, std::string> sound_server::client_environment(const fs::path& home) const {
    // The pulse plugin as "default", whatever the machine's own ALSA configuration says.
    std::ofstream(home / ".asoundrc") << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
    return {{"PULSE_SERVER", "unix:" + socket_}, {"HOME", home.string()}};
}

std::size_t sound_server::frames() const {
    std::error_code error;
    const auto size = fs::file_size(folder_ / "monitor.raw", error);
    // A file that is missing or cannot be sized counts as 0 frames. Otherwise each 4 bytes of the
    // file make one frame.
    return error ? 0 : static_cast<std::size_t>(size / 4);
}

std::vector<std::int16_t> sound_server::channel(int which, std::size_t from) const {
    std::ifstream in(folder_ / "monitor.raw", std::ios::binary);
    // `from` is in frames; four bytes each.
    in.seekg(static_cast<std::streamoff>(from * 4));
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> out;
    out.reserve(bytes.size() / 4);
    // Channel 0 starts at byte 0 and channel 1 at byte 2 of each frame, then the read steps four
    // bytes. Each sample is put together little-endian, low byte first.
    for (std::size_t at = static_cast<std::size_t>(which) * 2; at + 2 <= bytes.size(); at += 4)
        out.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                (static_cast<unsigned char>(bytes[at + 1]) << 8)));
    return out;
}

}  // namespace orvix::test
