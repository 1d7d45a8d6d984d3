// What a desktop user hears: the player on ALSA's "default" device into a sound server of the
// test's own, the server's output recorded as it plays, the player worked by real clicks.
// A double-clicked song sounds at once; songs without a fade follow one another with no
// silence between them, also while every core is busy; Pause is silent at once and the
// resume, a seek, Forward and Back sound at once; a volume change is heard within the output's
// buffer, not later; files of one and of six channels are heard on both sides; a stream's
// address typed in the radio window plays at once, is kept on a radio button and plays again
// from there.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "tests/core/http_test_server.h"
#include "tests/e2e/song_desktop.h"
#include "tests/e2e/sound_server.h"
#include "tests/e2e/tool_window.h"
#include "tests/support/command_output.h"

namespace orvix::test {
namespace {

constexpr std::size_t ms = rate / 1000;  // frames
constexpr int loud = 1000;               // a sample above this is sound

class device : public on_sound_device<song_desktop> {
protected:
    // The first frame from `from` on whose sample is sound; -1 when none is.
    long first_sound(std::size_t from, int side = 0) {
        const auto s = server().channel(side, from);
        for (std::size_t i = 0; i < s.size(); ++i)
            if (std::abs(s[i]) > loud) return static_cast<long>(from + i);
        return -1;
    }
    // Waits for sound from `from` on; how many milliseconds after `from` it came, or -1.
    long sounds_after(std::size_t from, std::chrono::milliseconds limit = 5s) {
        long at = -1;
        eventually([&] { return (at = first_sound(from)) >= 0; }, limit);
        return at < 0 ? -1 : static_cast<long>((static_cast<std::size_t>(at) - from) / ms);
    }
    // The first 10 ms window from `from` on in which the tone sounds at full level, in
    // milliseconds after `from`; -1 when it did not within `limit`.
    long tone_after(std::size_t from, double hz, std::chrono::milliseconds limit = 5s) {
        long at = -1;
        eventually(
            [&] {
                const auto s = server().channel(0, from);
                const auto a = amplitudes(std::vector<double>(s.begin(), s.end()), hz);
                for (std::size_t w = 0; w < a.size(); ++w)
                    if (a[w] > 4000) {
                        at = static_cast<long>(w * window_ms);
                        return true;
                    }
                return false;
            },
            limit);
        return at;
    }
    // The last frame of sound from `from` on, once the recording has run `quiet` past it.
    long last_sound(std::size_t from, std::chrono::milliseconds quiet = 500ms) {
        std::this_thread::sleep_for(quiet);
        const auto s = server().channel(0, from);
        for (std::size_t i = s.size(); i-- > 0;)
            if (std::abs(s[i]) > loud) return static_cast<long>(from + i);
        return -1;
    }
    // The longest silence, in milliseconds, between the first and the last sound from `from`.
    long longest_silence(std::size_t from, int side = 0) {
        const auto s = server().channel(side, from);
        std::size_t first = s.size(), last = 0, run = 0, longest = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (std::abs(s[i]) > loud) first = std::min(first, i), last = i;
        for (std::size_t i = first; i < last; ++i) {
            run = std::abs(s[i]) > loud / 10 ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        return static_cast<long>(longest / ms);
    }
    // Plays the first row with a double-click; the recording's frame at the click.
    std::size_t play_first_row() {
        const auto p = row_point("PlaylistFileLister", "C_PlaylistFileLister", 0, 44);
        const std::size_t at = server().frames();
        hands().click(p.x, p.y);
        hands().click(p.x, p.y);
        return at;
    }
    std::size_t click_button(const std::string& name) {
        const auto p = centre_of("Button", name);
        const std::size_t at = server().frames();
        hands().click(p.x, p.y);
        return at;
    }
};

TEST_F(device, songs_sound_at_once_and_follow_one_another_without_silence_on_a_busy_machine) {
    playlist_of({{tone("a.wav", 500, 1.5), ""}, {tone("b.wav", 1000, 1.5), ""}, {tone("c.wav", 1500, 1.5), ""}});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("Name", 2).find("c.wav") == 0; }, 5s)) << output();
    busy_machine busy;
    const std::size_t clicked = play_first_row();
    const long first = sounds_after(clicked);
    ASSERT_GE(first, 0) << output();
    EXPECT_LE(first, 250);
    ASSERT_TRUE(plays("c.wav")) << output();
    ASSERT_GE(tone_after(clicked, 1500), 0) << output();
    const long last = last_sound(clicked, 2s);
    EXPECT_NEAR(static_cast<double>(last - (static_cast<long>(clicked) + first * static_cast<long>(ms))) / ms, 4500,
                60);
    EXPECT_LT(longest_silence(clicked), 20);
}

TEST_F(device, pause_is_silent_at_once_and_resume_seek_forward_and_back_sound_at_once) {
    playlist_of({{tone("a.wav", 500, 20), ""}, {tone("b.wav", 1500, 20), ""}});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("Name", 1).find("b.wav") == 0; }, 5s)) << output();
    ASSERT_GE(sounds_after(play_first_row()), 0) << output();
    std::this_thread::sleep_for(1s);

    const std::size_t paused = click_button("B_Pause");
    const long last = last_sound(paused);
    EXPECT_LE((last - static_cast<long>(paused)) / static_cast<long>(ms), 50);
    const std::size_t resumed = click_button("B_Pause");
    const long again = sounds_after(resumed);
    EXPECT_GE(again, 0);
    EXPECT_LE(again, 150);
    std::this_thread::sleep_for(500ms);

    // A seek to the middle: the song goes on from there at once.
    const auto bar =
        point_in("MultiBitmap", "MBM_POSITION", std::atoi(get("MultiBitmap", "MBM_POSITION", "Width").c_str()) / 2, 13);
    const std::size_t sought = server().frames();
    hands().click(bar.x, bar.y);
    EXPECT_TRUE(eventually([&] { return get("Bitmap", "TO_Time", "Text.Label") >= "00:09"; }, 5s))
        << get("Bitmap", "TO_Time", "Text.Label");
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(longest_silence(sought), 150);

    const std::size_t forward = click_button("B_Forward");
    const long next = tone_after(forward, 1500);
    EXPECT_GE(next, 0) << output();
    EXPECT_LE(next, 150);
    std::this_thread::sleep_for(500ms);
    const std::size_t back = click_button("B_Back");
    const long before = tone_after(back, 500);
    EXPECT_GE(before, 0) << output();
    EXPECT_LE(before, 150);
}

// The place a seek goes to is what sounds next, soon: what the output held of the old place
// is dropped. The song's second half has another tone than its first; a click in the middle
// of the position bar brings it.
TEST_F(device, a_seek_sounds_at_its_new_place_soon) {
    const std::string low = tone("low.wav", 500, 10), high = tone("high.wav", 1500, 10);
    auto samples = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.substr(44);
    };
    const std::string both = file("halves.wav", wave_bytes(1, 2, rate, 16, samples(low) + samples(high)));
    playlist_of({{both, ""}});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("Name", 0).find("halves.wav") == 0; }, 5s)) << output();
    const long first = sounds_after(play_first_row());
    ASSERT_GE(first, 0) << output();
    std::this_thread::sleep_for(1s);
    const auto bar = point_in("MultiBitmap", "MBM_POSITION",
                              std::atoi(get("MultiBitmap", "MBM_POSITION", "Width").c_str()) * 3 / 4, 13);
    const std::size_t sought = server().frames();
    hands().click(bar.x, bar.y);
    const long there = tone_after(sought, 1500);
    std::printf("first sound %ld ms, seek to sound %ld ms\n", first, there);
    EXPECT_GE(there, 0) << output();
    EXPECT_LE(there, 600) << "the old place played on";
}

TEST_F(device, a_volume_change_is_heard_within_the_output_buffer) {
    playlist_of({{tone("a.wav", 500, 20), ""}});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("Name", 0).find("a.wav") == 0; }, 5s)) << output();
    ASSERT_GE(sounds_after(play_first_row()), 0) << output();
    std::this_thread::sleep_for(1s);
    const auto level_from = [&](std::size_t from) {
        const auto s = server().channel(0, from);
        return amplitudes(std::vector<double>(s.begin(), s.end()), 500);
    };
    const auto before = level_from(server().frames() - 500 * ms);
    ASSERT_FALSE(before.empty());
    const double loud_level = *std::min_element(before.begin(), before.end());

    // The slider clicked near its low end: the tone falls to a fraction of its level.
    const auto slider = place_of("MultiBitmap", "MBM_Volume");
    const std::size_t clicked = server().frames();
    hands().click(slider.x + slider.width / 10, slider.y + slider.height / 2);
    long quieter = -1;
    eventually(
        [&] {
            const auto a = level_from(clicked);
            for (std::size_t w = 0; w < a.size(); ++w)
                if (a[w] < loud_level / 2) {
                    quieter = static_cast<long>(w * window_ms);
                    return true;
                }
            return false;
        },
        5s);
    ASSERT_GE(quieter, 0) << get("PlayerCommand", "PC_PlayerCommand", "SetVolume");
    // Within the output's buffer of about half a second: nothing mixed waits beside it.
    EXPECT_LE(quieter, 500);
}

TEST_F(device, files_of_one_and_of_six_channels_are_heard_on_both_sides) {
    // Each channel's tone alone in its place: mono, then only the centre of six.
    auto wave = [&](const std::string& name, int channels, int sounding) {
        std::string data;
        for (int n = 0; n < 2 * rate; ++n) {
            const auto v = static_cast<std::uint16_t>(std::lround(16000 * std::sin(2 * M_PI * 500 * n / rate)));
            for (int c = 0; c < channels; ++c) data += little_endian(c == sounding ? v : 0, 2);
        }
        return file(name, wave_bytes(1, channels, rate, 16, data));
    };
    playlist_of({{wave("mono.wav", 1, 0), ""}, {wave("six.wav", 6, 2), ""}});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("Name", 1).find("six.wav") == 0; }, 5s)) << output();
    const std::size_t clicked = play_first_row();
    ASSERT_TRUE(plays("six.wav")) << output();
    const std::size_t six = server().frames();
    ASSERT_GE(sounds_after(clicked), 0) << output();
    EXPECT_GE(first_sound(clicked, 1), 0) << "mono: nothing on the right";
    std::this_thread::sleep_for(1500ms);
    for (int side : {0, 1}) {
        auto s = server().channel(side, six + 400 * ms);
        s.resize(std::min<std::size_t>(s.size(), 1000 * ms));
        int peak = 0;
        for (auto v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 1500) << "six channels: side " << side;
    }
}

TEST_F(device, a_typed_stream_address_plays_at_once_and_a_radio_button_keeps_it) {
    // A tone as MP3, served again and again as a radio server does.
    const fs::path mp3 = user_folder() / "tone.mp3";
    const std::string make =
        "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i sine=frequency=1000:duration=5 "
        "-af volume=12dB -ac 2 -ar 44100 -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 '" +
        mp3.string() + "'";
    ASSERT_EQ(exit_code_of(make), 0);
    const std::string frames = read_file(mp3);
    http_reply reply;
    reply.bytes = "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + frames;
    reply.repeat = frames;
    http_test_server radio({reply});
    ASSERT_TRUE(start()) << output();

    ASSERT_TRUE(radio_address_open());
    hands().type(radio.url("/live"));
    const std::size_t typed = server().frames();
    hands().key("Return");
    const long first = tone_after(typed, 1000);
    EXPECT_GE(first, 0) << output();
    EXPECT_LE(first, 500);
    EXPECT_EQ(radio.requests().size(), 1u);
    EXPECT_EQ(get("Bitmap", "BM_NOTHING", "Text.Label"), "CONNECTING ");

    // Kept on the lit button (the first), it plays from there after a stop.
    click_on("Bitmap", "BM_RadioKeep");
    EXPECT_TRUE(eventually([&] { return get("Script", "PY_Radio", "Station.B_Radio1") == radio.url("/live"); }, 5s));
    const std::size_t stopped = click_button("B_Stop");
    EXPECT_LE((last_sound(stopped) - static_cast<long>(stopped)) / static_cast<long>(ms), 150)
        << "sounds on after Stop";
    const std::size_t pressed = click_button("B_Radio1");
    const long again = tone_after(pressed, 1000);
    EXPECT_GE(again, 0) << output();
    EXPECT_LE(again, 500);
    EXPECT_EQ(radio.requests().size(), 2u);
    EXPECT_EQ(get("Button", "B_Radio1", "State"), "Aktiv");
}

// The tool windows with the player on the desktop's sound device.
using tool_window_on_device = on_sound_device<tool_window>;

TEST_F(tool_window_on_device, the_visualisation_moves_and_its_film_is_exported_while_every_core_is_busy) {
    busy_machine busy;
    visualisation_and_film();
}

}  // namespace
}  // namespace orvix::test
