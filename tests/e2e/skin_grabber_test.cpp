// The CD grabber as a user meets it, with a disc image that carries CD-Text in the drive: the
// disc's names in the track list, the output chosen with the grabber's buttons and kept, a
// track played by a double-click; and the burn window's rows filled from the playlist.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "models/cd_toc.h"
#include "platform/cd_drive.h"
#include "platform/paths.h"
#include "tests/core/http_test_server.h"
#include "tests/e2e/answer_time.h"
#include "tests/e2e/desktop.h"
#include "tests/models/title_database_bytes.h"
#include "tests/support/cd_image.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tracks of the disc: two and three seconds, whole sectors both.
constexpr std::int64_t track_frames[] = {2 * 44100, 3 * 44100};

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What ffprobe tells of a song (by default of its first stream and its format), as
// "key=value" lines.
std::string probe(const fs::path& song, const std::string& entries = "stream=codec_name,bit_rate:format=duration") {
    int code = -1;
    return run_to_end("/usr/bin/ffprobe",
                      {"-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=1", song.string()},
                      fs::temp_directory_path(), {}, code, 30s);
}

// The value of one "key=value" line of ffprobe's answer; "" when it has none.
std::string probed(const std::string& answer, const std::string& key) {
    const auto at = answer.find(key + "=");
    if (at == std::string::npos) return {};
    const auto start = at + key.size() + 1;
    return answer.substr(start, answer.find('\n', start) - start);
}

// Seconds of a tone, as a WAV file's bytes.
std::string tone(int seconds) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 44100 * seconds; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440.0 * i / 44100)));
        samples.push_back(v);
        samples.push_back(v);
    }
    return wave_bytes(1, 2, 44100, 16, pcm_bytes(samples));
}

class grabber : public desktop {
protected:
    void SetUp() override {
        desktop::SetUp();
        fs::create_directories(user_folder() / "cd");
        const fs::path cue = write_cd_image(user_folder() / "cd", "disc", {track_frames[0], track_frames[1]},
                                            "Our Disc", {"Opening", "Encore"});
        extra_environment["ORVIX_DRIVES"] = "E=cdrom," + cue.string();
    }
    // The CDDB id of the disc in the drive, read as the program reads it.
    std::uint32_t disc_id() {
        const fs::path cue = user_folder() / "cd" / "disc.cue";
        EXPECT_TRUE(platform::set_drive({"E:", platform::drive_kind::cdrom, cue.string(), ""}));
        cd_toc toc;
        EXPECT_TRUE(toc.read("E:"));
        platform::reset_drives();
        return toc.disc_id;
    }
    // The skin's CDDB settings: this one server, asked by its port, and the lookup's limit.
    void cddb_server(int port, int timeout_ms) {
        std::string db = read_bytes(program_folder() / "zundb.txt");
        db += "(CDDB\n(CDDB\n.Timeout = " + std::to_string(timeout_ms) +
              "\n.Server.S0 = 127.0.0.1:" + std::to_string(port) + "\n)\n)\n";
        write("zundb.txt", db);
    }
    // The options window's CDDB switches turned on by pointer, the window closed again.
    void switch_cddb_on() {
        click_on("Bitmap", "BM_OpenOptions");
        ASSERT_TRUE(scene_shown("S_Options")) << output();
        for (const char* name : {"CDDBOffline", "CDDBOnline"}) {
            EXPECT_NE(get("Script", "PY_Options", std::string("Option.Toggle.") + name), "true") << name;
            click_on("Button", std::string("B_Opt") + name);
            EXPECT_TRUE(eventually(
                [&] { return get("Script", "PY_Options", std::string("Option.Toggle.") + name) == "true"; }, 5s))
                << name;
            EXPECT_TRUE(eventually([&] { return get("Button", std::string("B_Opt") + name, "State") == "Aktiv"; }, 5s))
                << name;
        }
        click_on("Bitmap", "BM_CloseOptions");
    }
    // The grabber asked for while the online lookup is allowed: its question answered Yes.
    // The grabber shows once the lookup has ended.
    bool open_grabber_going_online() {
        click_on("Bitmap", "BM_OpenTools");
        if (!scene_shown("S_Tools")) return false;
        click_on("Bitmap", "BM_OpenGrab");
        return click_box_button("ORVIX", 0, 2);
    }
    // Through the "Tools" button and its menu entry, as a user opens it.
    bool open_grabber() {
        click_on("Bitmap", "BM_OpenTools");
        if (!scene_shown("S_Tools")) return false;
        click_on("Bitmap", "BM_OpenGrab");
        return scene_shown("S_Grab");
    }
    std::string row(int k) { return ask("RecordTree", "C_Record", "Model", "Name." + std::to_string(k)); }
    bool rows_shown() { return eventually([&] { return row(2) == "02 - Encore"; }, 10s); }
    // Which of the buttons is lit; every one of them is either lit or dark.
    ::testing::AssertionResult lit(const std::vector<std::string>& buttons, const std::string& chosen) {
        std::string states;
        const bool right = eventually([&] {
            states.clear();
            bool all = true;
            for (const auto& b : buttons) {
                const std::string state = get("Button", b, "State");
                states += b + "=" + state + " ";
                all = all && state == (b == chosen ? "Aktiv" : "Passiv");
            }
            return all;
        }, 5s);
        if (right) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << states;
    }
    // The songs of that extension in the archive's working folder, by name.
    std::vector<std::string> grabbed(const std::string& extension) {
        std::vector<std::string> names;
        std::error_code none;
        for (const auto& item : fs::directory_iterator(user_folder() / "Music" / "New", none))
            if (item.path().extension() == extension) names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    const std::vector<std::string> formats{"B_GrabWav", "B_GrabMp3"};
    const std::vector<std::string> rates{"B_GrabRate128", "B_GrabRate192", "B_GrabRate256", "B_GrabRate320"};
    const std::vector<std::string> paces{"B_GrabQuality", "B_GrabFast"};
};

TEST_F(grabber, names_the_disc_by_its_cd_text_grabs_to_mp3_at_the_bit_rate_chosen_and_keeps_the_choice) {
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_grabber()) << output();
    // The drive and the tracks under the disc's CD-Text names.
    ASSERT_TRUE(rows_shown()) << row(2);
    EXPECT_EQ(row(0), "Our Disc(E:)");
    EXPECT_EQ(row(1), "01 - Opening");
    // A first start grabs WAV files; an MP3 would be encoded with care at 128 kbit/s.
    EXPECT_TRUE(lit(formats, "B_GrabWav"));
    EXPECT_TRUE(lit(rates, "B_GrabRate128"));
    EXPECT_TRUE(lit(paces, "B_GrabQuality"));

    click_on("Button", "B_GrabMp3");
    click_on("Button", "B_GrabRate192");
    EXPECT_TRUE(lit(formats, "B_GrabMp3"));
    EXPECT_TRUE(lit(rates, "B_GrabRate192"));
    EXPECT_TRUE(lit(paces, "B_GrabQuality"));

    click_on("Bitmap", "BM_Grab");
    const std::vector<std::string> names{"01 - Our Disc - Opening.mp3", "02 - Our Disc - Encore.mp3"};
    // Done once the browser shows the archive's folder the tracks went to.
    ASSERT_TRUE(eventually([&] { return get("ButtonBar", "BBAR_Outlook", "Active") == "1"; }, 30s)) << output();
    ASSERT_EQ(grabbed(".mp3"), names) << output();
    EXPECT_TRUE(grabbed(".wav").empty());
    // Read back as another program reads them (scripts/setup installs ffprobe).
    for (std::size_t t = 0; t < names.size() && fs::exists("/usr/bin/ffprobe"); ++t) {
        SCOPED_TRACE(names[t]);
        const std::string answer = probe(user_folder() / "Music" / "New" / names[t]);
        EXPECT_EQ(probed(answer, "codec_name"), "mp3") << answer;
        EXPECT_EQ(probed(answer, "bit_rate"), "192000") << answer;
        const double seconds = std::atof(probed(answer, "duration").c_str());
        EXPECT_NEAR(seconds, static_cast<double>(track_frames[t]) / 44100, 0.05) << answer;
    }

    // The choice outlives the run: the next start grabs MP3 files at 192 kbit/s again.
    send({"set", "Window", "W_MainScreen", "Command", "Close"});
    ASSERT_EQ(wait_for_end(), 0) << output();
    ASSERT_TRUE(start()) << output();
    EXPECT_EQ(get("Script", "PY_Options", "Option.Radio.EncoderRate"), "192");
    ASSERT_TRUE(open_grabber()) << output();
    EXPECT_TRUE(lit(formats, "B_GrabMp3"));
    EXPECT_TRUE(lit(rates, "B_GrabRate192"));
    EXPECT_EQ(get("Script", "PY_Grabber", "Grab.Output"), "mp3");

    // The fast encoder and WAV again, chosen in the same way.
    click_on("Button", "B_GrabFast");
    click_on("Button", "B_GrabWav");
    EXPECT_TRUE(lit(paces, "B_GrabFast"));
    EXPECT_TRUE(lit(formats, "B_GrabWav"));
    EXPECT_EQ(get("Script", "PY_Options", "Option.Radio.EncoderSpeed"), "high");
}

// Grabbed MP3 files carry the disc's artist besides its title, album and track number: the
// performer its CD-Text names, or the artist of the CDDB entry that names the disc.
TEST_F(grabber, grabbed_mp3_files_carry_the_artist_of_the_cd_text_or_of_the_cddb_entry) {
    if (!fs::exists("/usr/bin/ffprobe")) GTEST_SKIP() << "no ffprobe";
    const struct {
        const char* source;
        bool cddb;
        const char* artist;
        const char* album;
    } sources[] = {{"CD-Text", false, "The Performers", "Our Disc"}, {"CDDB", true, "The Band", "Named Disc"}};
    for (const auto& source : sources) {
        SCOPED_TRACE(source.source);
        fs::remove_all(user_folder() / "Music");
        write_cd_image(user_folder() / "cd", "disc", {track_frames[0], track_frames[1]}, "Our Disc",
                       {"Opening", "Encore"}, "The Performers");
        if (source.cddb)
            write("pdata", local_database({{disc_id(), title_record("The Band / Named Disc", 2, {"Alpha", "Beta"})}}));
        ASSERT_TRUE(start()) << output();
        if (source.cddb) switch_cddb_on();
        ASSERT_TRUE(open_grabber()) << output();
        ASSERT_TRUE(eventually([&] { return row(2).find(source.cddb ? "Beta" : "Encore") != std::string::npos; }, 10s))
            << row(2);
        click_on("Button", "B_GrabMp3");
        click_on("Bitmap", "BM_Grab");
        ASSERT_TRUE(eventually([&] { return grabbed(".mp3").size() == 2; }, 30s)) << output();
        for (const std::string& name : grabbed(".mp3")) {
            const std::string tags =
                probe(user_folder() / "Music" / "New" / name, "format_tags=title,artist,album,track");
            EXPECT_NE(tags.find(std::string("TAG:artist=") + source.artist + "\n"), std::string::npos) << tags;
            EXPECT_NE(tags.find(std::string("TAG:album=") + source.album + "\n"), std::string::npos) << tags;
        }
        send({"set", "Window", "W_MainScreen", "Command", "Close"});
        ASSERT_EQ(wait_for_end(), 0) << output();
    }
}

// A double-click plays, in the grabber as in the browser, whatever the language: the windows'
// titles, which give them their double clicks, are not translated.
TEST_F(grabber, a_double_click_plays_a_track_and_a_browsed_song_in_german_too) {
    const fs::path capture = user_folder() / "capture.wav";
    extra_environment["ORVIX_AUDIO"] = "capture";
    extra_environment["ORVIX_AUDIO_CAPTURE"] = capture.string();
    extra_environment["LANG"] = "de_DE.UTF-8";
    const fs::path songs = user_folder() / "songs";
    fs::create_directories(songs);
    std::ofstream(songs / "a.wav", std::ios::binary) << tone(2);
    ASSERT_TRUE(start()) << output();
    ASSERT_EQ(get("Script", "PY_Options", "Option.Language"), "de");
    ASSERT_TRUE(open_grabber()) << output();
    ASSERT_TRUE(rows_shown()) << row(2);
    // The drive's row is no song: a double-click there only ticks and unticks the tracks, and
    // plays nothing, and says nothing.
    const std::string before = get("PlayerCommand", "PC_PlayerCommand", "PlayingFile");
    auto p = row_point("RecordTree", "C_Record", 0, 80);
    hands().click(p.x, p.y);
    hands().click(p.x, p.y);
    EXPECT_TRUE(eventually([&] { return ask("RecordTree", "C_Record", "Model", "TreeNodeStatus.2") == "Checked"; }, 5s));
    EXPECT_FALSE(eventually([&] { return hands().window_area("ORVIX").has_value(); }, 2s)) << output();
    EXPECT_EQ(get("PlayerCommand", "PC_PlayerCommand", "PlayingFile"), before);
    p = row_point("RecordTree", "C_Record", 2, 80);
    hands().click(p.x, p.y);
    hands().click(p.x, p.y);
    EXPECT_TRUE(eventually([&] { return get("PlayerCommand", "PC_PlayerCommand", "PlayingFile") == "e:\\track02.cda"; },
                           10s))
        << get("PlayerCommand", "PC_PlayerCommand", "PlayingFile") << output();
    EXPECT_TRUE(eventually([&] { return get("Bitmap", "TO_Title", "Text.Label") == "02 - Our Disc - Encore"; }, 5s))
        << get("Bitmap", "TO_Title", "Text.Label");
    // The engine plays it: the capture fills with sound.
    EXPECT_TRUE(eventually([&] {
        const std::string bytes = read_bytes(capture);
        return bytes.size() > 44 + 44100 && bytes.find_first_not_of('\0', 44) != std::string::npos;
    }, 10s)) << output();
    // A double-click on a track leaves its tick alone.
    EXPECT_EQ(ask("RecordTree", "C_Record", "Model", "TreeNodeStatus.2"), "Checked");

    // The browser's list of a folder.
    click_on("Bitmap", "BM_OpenExplorer");
    ASSERT_TRUE(scene_shown("S_Explorer")) << output();
    send({"set", "ExplorerTree", "C_Explorer", "Goto", platform::from_native(songs.string())});
    ASSERT_TRUE(eventually([&] { return ask("ExplorerLister", "C_ExplorerLister", "Model", "Count") == "1"; }, 5s))
        << output();
    p = row_point("ExplorerLister", "C_ExplorerLister", 0, 38);
    hands().click(p.x, p.y);
    hands().click(p.x, p.y);
    EXPECT_TRUE(eventually([&] { return get("PlayerCommand", "PC_PlayerCommand", "PlayingFile").ends_with("a.wav"); },
                           10s))
        << get("PlayerCommand", "PC_PlayerCommand", "PlayingFile") << output();
}

// A disc whose cue sheet is UTF-8, as Linux tools write it.
class utf8_disc : public grabber {
protected:
    void SetUp() override {
        grabber::SetUp();
        const fs::path folder = user_folder() / "utf8";
        fs::create_directories(folder);
        const fs::path cue =
            write_cd_image(folder, "disc", {track_frames[0], track_frames[1]}, album, {first, "Second Song"});
        extra_environment["ORVIX_DRIVES"] = "E=cdrom," + cue.string();
    }
    const std::string album =
        "Testplatte \xC3\x9C"
        "ber";
    const std::string first =
        "Erstes St\xC3\xBC"
        "ck";
};

TEST_F(utf8_disc, is_shown_named_and_tagged_in_utf8) {
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_grabber()) << output();
    ASSERT_TRUE(eventually([&] { return row(2) == "02 - Second Song"; }, 10s)) << row(2);
    EXPECT_EQ(row(0), album + "(E:)");
    EXPECT_EQ(row(1), "01 - " + first);
    click_on("Button", "B_GrabMp3");
    click_on("Bitmap", "BM_Grab");
    const std::vector<std::string> names{"01 - " + album + " - " + first + ".mp3",
                                         "02 - " + album + " - Second Song.mp3"};
    ASSERT_TRUE(eventually([&] { return grabbed(".mp3").size() == 2; }, 30s)) << output();
    ASSERT_EQ(grabbed(".mp3"), names) << output();
    if (!fs::exists("/usr/bin/ffprobe")) GTEST_SKIP() << "no ffprobe";
    // Tagged as the grabber showed the tracks (the disc names no artist).
    const std::string tags = probe(user_folder() / "Music" / "New" / names[0], "format_tags=title,artist,album,track");
    EXPECT_NE(tags.find("TAG:title=" + first + "\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:album=" + album + "\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:track=1\n"), std::string::npos) << tags;
    const std::string second =
        probe(user_folder() / "Music" / "New" / names[1], "format_tags=title,artist,album,track");
    EXPECT_NE(second.find("TAG:title=Second Song\n"), std::string::npos) << second;
    EXPECT_NE(second.find("TAG:track=2\n"), std::string::npos) << second;
}

// After a grab (which chooses the ticked tracks) a double-click on track 2 plays track 2 and
// leaves that row alone chosen.
TEST_F(grabber, a_double_click_after_a_grab_plays_the_track_under_the_pointer) {
    const fs::path capture = user_folder() / "capture.wav";
    extra_environment["ORVIX_AUDIO"] = "capture";
    extra_environment["ORVIX_AUDIO_CAPTURE"] = capture.string();
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_grabber()) << output();
    ASSERT_TRUE(rows_shown()) << row(2);
    click_on("Bitmap", "BM_Grab");
    ASSERT_TRUE(eventually([&] { return grabbed(".wav").size() == 2; }, 30s)) << output();
    ASSERT_TRUE(scene_shown("S_Grab")) << output();
    EXPECT_TRUE(eventually([&] { return ask("RecordTree", "C_Record", "DragDrop", "Count") == "2"; }, 5s))
        << ask("RecordTree", "C_Record", "DragDrop", "Count");
    const auto p = row_point("RecordTree", "C_Record", 2, 80);
    hands().click(p.x, p.y);
    hands().click(p.x, p.y);
    EXPECT_TRUE(
        eventually([&] { return get("PlayerCommand", "PC_PlayerCommand", "PlayingFile") == "e:\\track02.cda"; }, 10s))
        << get("PlayerCommand", "PC_PlayerCommand", "PlayingFile") << output();
    EXPECT_EQ(ask("RecordTree", "C_Record", "DragDrop", "Count"), "1");
    EXPECT_EQ(ask("RecordTree", "C_Record", "DragDrop", "Track.0"), "Track02.cda");
    EXPECT_TRUE(eventually(
        [&] {
            const std::string bytes = read_bytes(capture);
            return bytes.size() > 44 + 44100 && bytes.find_first_not_of('\0', 44) != std::string::npos;
        },
        10s))
        << output();
}

// The grabber opened after the wave editor looks as the grabber opened first: nothing of the
// editor's larger window shows around it.
TEST_F(grabber, opened_after_the_editor_shows_none_of_its_controls) {
    ASSERT_TRUE(start()) << output();
    auto open_tool = [&](const char* entry, const char* scene) {
        click_on("Bitmap", "BM_OpenTools");
        if (!scene_shown("S_Tools")) return false;
        click_on("Bitmap", entry);
        return scene_shown(scene);
    };
    // The main window below the grabber, where its own transport row is.
    auto below_grabber = [&] {
        const auto grab = place_of("Window", "W_Grab");
        const auto main = place_of("Window", "W_MainScreen");
        const int top = grab.y + grab.height;
        return hands().pixels(main.x, top, main.width, main.y + main.height - top);
    };
    ASSERT_TRUE(open_tool("BM_OpenGrab", "S_Grab")) << output();
    ASSERT_TRUE(rows_shown()) << row(2);
    hands().move(1, 1);
    std::this_thread::sleep_for(500ms);
    const auto first = below_grabber();
    click_on("Bitmap", "BM_CloseGrab");
    ASSERT_TRUE(open_tool("BM_OpenEdit", "S_Edit")) << output();
    ASSERT_TRUE(open_tool("BM_OpenGrab", "S_Grab")) << output();
    EXPECT_TRUE(eventually([&] { return scene_status("S_Edit") == "hide"; }, 5s)) << scene_status("S_Edit");
    hands().move(1, 1);
    std::size_t differ = 0;
    eventually(
        [&] {
            const auto now = below_grabber();
            differ = 0;
            for (std::size_t i = 0; i < now.size() && i < first.size(); ++i) differ += now[i] != first[i];
            return now.size() == first.size() && differ == 0;
        },
        5s);
    EXPECT_EQ(differ, 0u) << "pixels differ below the grabber";
}

// The options window's CDDB switches, turned on with the pointer, let the grabber name the
// disc from the local title database; without them the disc goes by its CD-Text.
TEST_F(grabber, the_cddb_switches_set_by_pointer_name_the_disc_from_the_title_database) {
    write("pdata", local_database({{disc_id(), title_record("The Band / Named Disc", 2, {"Alpha", "Beta"})}}));
    ASSERT_TRUE(start()) << output();
    switch_cddb_on();
    ASSERT_TRUE(open_grabber()) << output();
    EXPECT_TRUE(eventually([&] { return row(2).find("Beta") != std::string::npos; }, 10s)) << row(2) << output();
    EXPECT_NE(row(1).find("Alpha"), std::string::npos) << row(1);
}

// The same switches with the disc in no local database: after a Yes to the question, the
// grabber names the disc from a CDDB server of the skin's list, reached on its own port.
TEST_F(grabber, the_cddb_switches_set_by_pointer_name_the_disc_from_a_cddb_server) {
    char id[16];
    std::snprintf(id, sizeof id, "%x", disc_id());
    http_test_server server({{http_response("200 OK", std::string("200 rock ") + id + " Far Band / Far Disc\r\n")},
                             {http_response("200 OK", std::string("210 rock ") + id +
                                                          "\r\nDTITLE=Far Band / Far Disc\r\nTTITLE0=North\r\n"
                                                          "TTITLE1=South\r\n.\r\n")}});
    cddb_server(server.port(), 10000);
    ASSERT_TRUE(start()) << output();
    switch_cddb_on();
    ASSERT_TRUE(open_grabber_going_online()) << output();
    ASSERT_TRUE(scene_shown("S_Grab")) << output();
    EXPECT_TRUE(eventually([&] { return row(2).find("South") != std::string::npos; }, 10s)) << row(2) << output();
    EXPECT_NE(row(1).find("North"), std::string::npos) << row(1);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("cmd=cddb+query+" + std::string(id)), std::string::npos) << requests[0];
    EXPECT_NE(requests[1].find("cmd=cddb+read+rock+" + std::string(id)), std::string::npos) << requests[1];
}

// A CDDB server that takes the question and never answers: the window answers at once while
// the lookup waits; at its limit the user is told and the disc goes by its CD-Text.
TEST_F(grabber, answers_within_200_ms_during_a_stalled_cddb_lookup) {
    http_test_server server({{"", http_reply::silent}});
    cddb_server(server.port(), 8000);
    ASSERT_TRUE(start()) << output();
    switch_cddb_on();
    ASSERT_TRUE(open_grabber_going_online()) << output();
    ASSERT_TRUE(eventually([&] { return !server.requests().empty(); }, 5s)) << output();
    EXPECT_TRUE(answers_at_once(answer_times(display_name(), 3s)));
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();  // "No titles were found"
    ASSERT_TRUE(scene_shown("S_Grab")) << output();
    EXPECT_TRUE(rows_shown()) << row(2);
    EXPECT_EQ(server.requests().size(), 1u);
}

// --- the burn window ----------------------------------------------------------------------

TEST_F(grabber, the_burn_window_names_the_playlists_songs_with_their_real_lengths) {
    const fs::path songs = user_folder() / "songs";
    fs::create_directories(songs);
    std::string list = "#EXTM3U\r\n";
    for (const auto& [name, seconds] : {std::pair<const char*, int>{"First Song.wav", 1}, {"Second Song.wav", 2}}) {
        std::ofstream(songs / name, std::ios::binary) << tone(seconds);
        list += (songs / name).string() + "\r\n";
    }
    // A song whose length cannot be read.
    std::ofstream(songs / "Broken.wav", std::ios::binary) << "RIFF";
    list += (songs / "Broken.wav").string() + "\r\n";
    write("temp.m3u", list);
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_grabber()) << output();
    click_on("Bitmap", "BM_BurnList");
    ASSERT_TRUE(scene_shown("S_Burn")) << output();
    click_on("Bitmap", "BM_BurnFillPlaylist");

    auto burn_row = [&](int k) { return ask("ScriptedLister", "C_BurnList", "Model", "Name." + std::to_string(k)); };
    EXPECT_TRUE(eventually([&] { return burn_row(1) == "02 Second Song 0:02"; }, 5s)) << burn_row(1) << output();
    EXPECT_EQ(burn_row(0), "01 First Song 0:01");
    // No length rather than a false one.
    EXPECT_EQ(burn_row(2), "03 Broken");
    // The compilation's rows are named by the songs too, not by the paths the playlist holds.
    for (const char* name : {"First Song", "Second Song"}) {
        std::string key = (songs / (std::string(name) + ".wav")).string().substr(1);
        std::replace(key.begin(), key.end(), '/', '\\');
        std::replace(key.begin(), key.end(), '.', '_');
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(get("Script", "PY_BurnAudioModel", "Model." + key + ".Name"), name) << key;
    }
}

}  // namespace
}  // namespace orvix::test
