// What a user hears and reads while the player plays: the engine's output is captured to a
// file and measured. A cross-fade overlaps two tones by its time with its shape, songs without
// a fade follow one another without overlapping, a stream starts at once and its time runs,
// songs that cannot be played (also an entry no job can name) say why while the next one
// plays, a song whose name holds a backslash plays, a stream that stalls, or whose server
// closes or drops it, while it plays says so, a song sent without a length ends quietly where
// its server closes the connection, a playlist of which no song plays stops after
// one pass and says so, a stream's address pasted into the radio window from another
// program's clipboard plays (a clipboard without text says so), and a stream started with the
// radio window closed plays without a fault in the log.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/core/http_test_server.h"
#include "tests/e2e/song_desktop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/x_clipboard.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

class sound : public song_desktop {
protected:
    void SetUp() override {
        song_desktop::SetUp();
        extra_environment["ORVIX_AUDIO"] = "capture";
        extra_environment["ORVIX_AUDIO_CAPTURE"] = capture().string();
    }
    fs::path capture() const { return user_folder() / "capture.wav"; }
};

// A port on 127.0.0.1 that nothing listens on.
int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST_F(sound, a_cross_fade_overlaps_the_songs_by_its_time_and_a_song_without_one_follows_after) {
    playlist_of({{tone("a.wav", 500, 4), "4,a,FADE(1,2000)"}, {tone("b.wav", 1500, 4), "4,b"},
                 {tone("c.wav", 2500, 1), "1,c"}});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("Name", 2).find("c.wav") == 0; }, 5s)) << output();
    double_click_playlist_row(0);
    ASSERT_TRUE(plays("a.wav")) << output();
    // The title follows the song that fades in.
    ASSERT_TRUE(plays("b.wav")) << output();
    ASSERT_TRUE(plays("c.wav")) << output();
    // The last song has ended: the capture holds all three and grows no more.
    std::vector<double> left;
    ASSERT_TRUE(eventually(
        [&] {
            const std::size_t before = left.size();
            left = left_channel(capture());
            return span_of(amplitudes(left, 2500)).last >= 0 && left.size() == before;
        },
        10s))
        << output();
    const auto a = amplitudes(left, 500), b = amplitudes(left, 1500), c = amplitudes(left, 2500);
    const tone_span sa = span_of(a), sb = span_of(b), sc = span_of(c);
    const int overlap = sa.last - sb.first + 1;
    EXPECT_NEAR(overlap * window_ms, 2000, 50);
    // Equal power: the song going out at cos, the one coming in at sin of the fade's quarter turn.
    for (int w = sb.first; w <= sa.last; ++w) {
        const double t = (w - sb.first + 0.5) / overlap;
        EXPECT_NEAR(a[w] / sa.level, std::cos(M_PI / 2 * t), 0.05) << "window " << w - sb.first;
        EXPECT_NEAR(b[w] / sb.level, std::sin(M_PI / 2 * t), 0.05) << "window " << w - sb.first;
    }
    // Without a fade: at most the one window in which one song ends and the next begins.
    EXPECT_LE(sb.last - sc.first + 1, 1);
    EXPECT_GT(sc.first, sb.first);
}

TEST_F(sound, a_stream_starts_at_once_and_its_time_runs) {
    const std::string frames = read_file(fs::path(ORVIX_SOURCE_DIR) / "tests/fuzz/mp3_input_corpus/silent_frames.mp3");
    std::mutex mutex;
    steady::time_point asked{};
    http_reply reply;
    reply.bytes = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + frames;
    reply.repeat = frames;
    reply.trickle_ms = 0;
    http_test_server server({reply}, [&](const std::string&) {
        std::lock_guard lock(mutex);
        if (asked == steady::time_point{}) asked = steady::now();
    });
    playlist_of({{server.url("/live"), ""}});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return !row_of("Name", 0).empty(); }, 5s)) << output();
    const std::size_t before = output().size();
    double_click_playlist_row(0);
    steady::time_point played{};
    ASSERT_TRUE(eventually(
        [&] {
            if (output().find("play from C_PlaylistFileLister", before) == std::string::npos) return false;
            played = steady::now();
            return true;
        },
        5s))
        << output();
    ASSERT_TRUE(eventually([&] { return !server.requests().empty(); }, 5s)) << output();
    {
        std::lock_guard lock(mutex);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(asked - played).count(), 500);
    }
    // Its progress stays at 0, its time moves on.
    EXPECT_TRUE(eventually([&] { return get("Bitmap", "TO_Time", "Text.Label") >= "00:02"; }, 10s))
        << get("Bitmap", "TO_Time", "Text.Label") << output();
}

TEST_F(sound, a_stream_address_pasted_with_ctrl_v_into_the_radio_window_plays) {
    const std::string frames = read_file(fs::path(ORVIX_SOURCE_DIR) / "tests/fuzz/mp3_input_corpus/silent_frames.mp3");
    http_reply reply;
    reply.bytes = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + frames;
    reply.repeat = frames;
    reply.trickle_ms = 0;
    http_test_server server({reply});
    ASSERT_TRUE(start()) << output();

    ASSERT_TRUE(radio_address_open());
    // A picture is no address: the user is told, and the field takes keys again.
    {
        x_clipboard picture(display_name(), x_clipboard::offers{{"image/png", "\x89PNG\r\n\x1A\n"}});
        ASSERT_TRUE(picture.owned());
        hands().key("v", {"Control"});
        ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
        EXPECT_EQ(picture.answered(), 0);
    }
    // A hung program's clipboard: the paste gives up and says so, and the field takes keys again.
    auto hung = std::make_unique<x_clipboard>(display_name(), "never", false);
    ASSERT_TRUE(hung->owned());
    hands().key("v", {"Control"});
    ASSERT_TRUE(eventually([&] { return hung->asked() > 0; }, 5s)) << output();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    // Copied in a terminal: the line's end comes along.
    const std::string address = server.url("/live");
    x_clipboard clipboard(display_name(), address + "\n");
    ASSERT_TRUE(clipboard.owned());
    hands().key("v", {"Control"});
    ASSERT_TRUE(eventually([&] { return clipboard.answered() > 0; }, 5s)) << output();
    hung.reset();
    hands().key("Return");
    ASSERT_TRUE(eventually([&] { return !server.requests().empty(); }, 5s)) << output();
    EXPECT_NE(server.requests()[0].find("GET /live "), std::string::npos) << server.requests()[0];
    EXPECT_EQ(get("TextEdit", "TE_TextEdit", "Text"), address);
}

// A stream started through the message channel while the radio window was never opened: it
// plays, its label waits for the window, and nothing is logged as a fatal fault.
TEST_F(sound, a_stream_started_with_the_radio_window_closed_logs_no_fatal_fault) {
    const std::string frames = read_file(fs::path(ORVIX_SOURCE_DIR) / "tests/fuzz/mp3_input_corpus/silent_frames.mp3");
    http_reply reply;
    reply.bytes = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + frames;
    reply.repeat = frames;
    http_test_server server({reply});
    ASSERT_TRUE(start()) << output();
    send({"set", "PlayerCommand", "PC_PlayerCommand", "StartRadio", server.url("/live")});
    ASSERT_TRUE(eventually([&] { return !server.requests().empty(); }, 5s)) << output();
    EXPECT_EQ(get("Bitmap", "BM_NOTHING", "Text.Label"), "CONNECTING ");
    EXPECT_EQ(output().find("FATAL"), std::string::npos) << output();
}

// A radio stream that stops coming while it plays ends with a box that says so, as one that
// cannot start does.
TEST_F(sound, a_stream_that_stalls_while_it_plays_says_so) {
    const std::string frames = read_file(fs::path(ORVIX_SOURCE_DIR) / "tests/fuzz/mp3_input_corpus/silent_frames.mp3");
    http_reply reply;
    reply.bytes = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
    for (int i = 0; i < 20; ++i) reply.bytes += frames;
    reply.ending = http_reply::hang;
    http_test_server server({reply});
    ASSERT_TRUE(start()) << output();
    const std::string address = server.url("/live");
    send({"set", "PlayerCommand", "PC_PlayerCommand", "StartRadio", address});
    ASSERT_TRUE(eventually([&] { return !server.requests().empty(); }, 5s)) << output();
    // The engine waits ten seconds for more before it gives the stream up.
    EXPECT_TRUE(
        eventually([&] { return output().find("cannot play " + address + " (stalled): ") != std::string::npos; }, 30s))
        << output();
    EXPECT_NE(output().find(address + " has stopped: the stream sent no more sound."), std::string::npos) << output();
    EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
}

// A radio stream whose server closes the connection, or drops it as a killed server does,
// while it plays ends with a box naming the address and the cause, also when the server
// answers as any web server does; the player goes on, and the next stream plays.
TEST_F(sound, a_stream_whose_server_closes_or_drops_it_says_so_and_the_next_plays) {
    const std::string frames = read_file(fs::path(ORVIX_SOURCE_DIR) / "tests/fuzz/mp3_input_corpus/silent_frames.mp3");
    std::string sound = "ICY 200 OK\r\n\r\n", plain = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
    for (int i = 0; i < 20; ++i) sound += frames, plain += frames;
    http_reply closes{sound}, drops{sound, http_reply::reset}, plain_closes{plain}, goes_on{sound};
    goes_on.repeat = frames;
    http_test_server server({closes, drops, plain_closes, goes_on});
    ASSERT_TRUE(start()) << output();
    const struct {
        const char* path;
        const char* told;
        const char* box;
    } rows[] = {{"/closes", "(closed): ", " has stopped: the server closed the connection."},
                {"/drops", "(closed:Connection reset by peer): ",
                 " has stopped: the connection to the server broke off (Connection reset by peer)."},
                {"/plain-closes", "(closed): ", " has stopped: the server closed the connection."}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        const std::string address = server.url(r.path);
        send({"set", "PlayerCommand", "PC_PlayerCommand", "StartRadio", address});
        EXPECT_TRUE(eventually(
            [&] { return output().find("cannot play " + address + " " + r.told) != std::string::npos; }, 20s))
            << output();
        EXPECT_TRUE(eventually([&] { return output().find(address + r.box) != std::string::npos; }, 10s)) << output();
        EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    }
    // The player still plays: the next stream is asked for and runs.
    send({"set", "PlayerCommand", "PC_PlayerCommand", "StartRadio", server.url("/next")});
    EXPECT_TRUE(eventually([&] { return server.requests().size() == 4; }, 5s)) << output();
    // Past the two seconds the streams before have played.
    EXPECT_TRUE(eventually([&] { return get("Bitmap", "TO_Time", "Text.Label") >= "00:04"; }, 15s))
        << get("Bitmap", "TO_Time", "Text.Label") << output();
}

// A song handed to the player by its address, which its server sends without a length and
// then closes the connection after, plays to its end as a file does: nothing is told.
TEST_F(sound, a_song_served_without_a_length_ends_quietly_where_its_server_closes) {
    const std::string frames = read_file(fs::path(ORVIX_SOURCE_DIR) / "tests/fuzz/mp3_input_corpus/silent_frames.mp3");
    std::string song = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
    for (int i = 0; i < 29; ++i) song += frames;  // about 3 s
    http_test_server server({{song}});
    const std::string address = server.url("/song.mp3");
    ASSERT_TRUE(start({address})) << output();
    ASSERT_TRUE(eventually([&] { return !server.requests().empty(); }, 5s)) << output();
    // The whole song is heard, and then nothing more for half a second: long past the tick
    // that would tell a broken-off stream.
    std::size_t heard = 0;
    steady::time_point changed = steady::now();
    ASSERT_TRUE(eventually(
        [&] {
            if (const std::size_t now = left_channel(capture()).size(); now != heard) {
                heard = now;
                changed = steady::now();
            }
            return heard >= 2.5 * rate && steady::now() - changed > 500ms;
        },
        15s))
        << heard << output();
    EXPECT_EQ(output().find("cannot play"), std::string::npos) << output();
    EXPECT_EQ(output().find(" has stopped"), std::string::npos) << output();
}

TEST_F(sound, songs_that_cannot_be_played_say_why_and_the_next_one_plays) {
    std::string noise(64 * 1024, '\0');
    std::uint32_t x = 12345;
    for (char& ch : noise) ch = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    const std::string bad = file("bad.mp3", noise), empty = file("empty.wav", "");
    const std::string address = "127.0.0.1:" + std::to_string(closed_port());
    const std::string closed = "http://" + address + "/live";
    playlist_of({{bad, ""}, {tone("one.wav", 500, 2), ""}, {empty, ""}, {tone("two.wav", 500, 2), ""},
                 {closed, ""}, {tone("three.wav", 500, 2), ""}});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("Name", 5).find("three.wav") == 0; }, 5s)) << output();
    double_click_playlist_row(0);

    EXPECT_TRUE(told("bad.mp3 (notaudio): ")) << output();
    EXPECT_TRUE(plays("one.wav")) << output();
    EXPECT_TRUE(told("empty.wav (notaudio): ")) << output();
    EXPECT_TRUE(plays("two.wav")) << output();
    EXPECT_TRUE(told(closed + " (connect:Connection refused:" + address + "): ")) << output();
    EXPECT_NE(output().find("/live cannot be played: no connection to " + address + " (Connection refused)."),
              std::string::npos)
        << output();
    EXPECT_TRUE(plays("three.wav")) << output();
    // The English texts name the song.
    EXPECT_NE(output().find("bad.mp3 cannot be played"), std::string::npos) << output();
}

// A song whose Linux name holds a "\\", named so in the working copy as other Linux players
// name it: its row shows that name and it plays, never "not there".
TEST_F(sound, a_song_whose_name_holds_a_backslash_plays_as_itself) {
    const std::string song = tone("back\\slash.wav", 500, 2);
    playlist_of({{song, ""}});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("File", 0) == "back\\slash.wav"; }, 5s)) << row_of("File", 0);
    double_click_playlist_row(0);
    // The player names the song it plays in lower case.
    std::string lower = song;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(eventually([&] { return get("PlayerCommand", "PC_PlayerCommand", "PlayingFile") == lower; }, 10s))
        << get("PlayerCommand", "PC_PlayerCommand", "PlayingFile") << output();
    EXPECT_EQ(output().find("cannot play"), std::string::npos) << output();
}

// An entry of a list file holding a NUL byte cannot be named in a job: played, it fails as a
// file that cannot be read, named in the box, and the next song plays.
TEST_F(sound, an_entry_holding_a_nul_is_named_in_the_box_and_the_next_song_plays) {
    const std::string nul_entry = (songs() / std::string("x\0y.wav", 7)).string();
    playlist_of({{nul_entry, ""}, {tone("one.wav", 500, 2), ""}});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("Name", 1).find("one.wav") == 0; }, 5s)) << output();
    double_click_playlist_row(0);

    EXPECT_TRUE(told("x\\0y.wav (unsendable): ")) << output();
    EXPECT_NE(output().find("x\\0y.wav cannot be played: the file cannot be read."), std::string::npos) << output();
    EXPECT_TRUE(plays("one.wav")) << output();
}

TEST_F(sound, a_playlist_of_missing_files_stops_after_one_pass_and_says_so) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 1000; ++i) entries.push_back({(songs() / ("gone" + std::to_string(i) + ".wav")).string(), ""});
    playlist_of(entries);
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count") == "1000"; },
                           10s))
        << output();
    double_click_playlist_row(0);

    EXPECT_TRUE(told("gone0.wav (missing): ", true)) << output();
    EXPECT_TRUE(told("no song of the playlist could be played")) << output();
    // Nothing more is tried.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(count(output(), "cannot play "), 1) << output();
    EXPECT_EQ(count(output(), "playmodel from "), 0) << output();
}

}  // namespace
}  // namespace orvix::test
