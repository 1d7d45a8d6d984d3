// The tool windows as a user handles them: the equalizer, the visualisation, the wave editor
// and the CD grabber, opened from the "Tools" menu and worked with pointer and keys.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_source.h"
#include "audio/audio_writer.h"
#include "audio/mp3_frames.h"
#include "models/cd_toc.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/window_registry.h"
#include "tests/e2e/song_desktop.h"
#include "tests/e2e/tool_window.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// --- the equalizer ------------------------------------------------------------------------

class equalizer : public tool_window {
protected:
    void press_switch() { click_on("Button", "B_EqualizerOn"); }
    void press_effect(int k) {
        static const char* const effects[] = {"B_FxNone", "B_FxRoom", "B_FxHall", "B_FxChurch"};
        click_on("Button", effects[k]);
    }
    void press_preset(int k) {
        static const char* const presets[] = {"B_EqFlat", "B_EqRock", "B_EqPop", "B_EqClassic", "B_EqSpeech", "B_EqUser"};
        click_on("Button", presets[k]);
    }
    void press_close() { click_on("Bitmap", "BM_CloseEqualizer"); }
    // The sound settings the program keeps, wherever the user's folders put them.
    std::string kept_sound() {
        for (const auto& item : fs::recursive_directory_iterator(user_folder()))
            if (item.path().filename() == "sound.txt") return read_bytes(item.path());
        return {};
    }
};

TEST_F(equalizer, shows_its_bands_switch_and_effects_and_keeps_the_choice) {
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_tool(0, "S_Equalizer")) << output();
    // The engine starts with the equalizer on: its switch is lit.
    EXPECT_TRUE(reads("Button", "B_EqualizerOn", "State", "Aktiv"));
    // Each band's label is written under its point of the curve.
    for (int band = 0; band < 10; ++band) {
        const auto label = place_of("Bitmap", "BM_EqualizerBand" + std::to_string(band + 1));
        EXPECT_GT(colours({label.x + label.width / 2 - 12, label.y + 1, 24, label.height - 2}).size(), 2u)
            << "band " << band;
    }
    press_switch();
    EXPECT_TRUE(reads("Button", "B_EqualizerOn", "State", "Passiv"));
    press_switch();
    EXPECT_TRUE(reads("Button", "B_EqualizerOn", "State", "Aktiv"));

    press_effect(2);  // the hall
    EXPECT_TRUE(reads("Options", "O_SoundControl", "Option.EffectStyle.Value", "Hall"));
    EXPECT_TRUE(reads("Button", "B_FxHall", "State", "Aktiv"));
    EXPECT_TRUE(reads("Button", "B_FxNone", "State", "Passiv"));
    press_preset(2);  // pop
    EXPECT_TRUE(reads("Button", "B_EqPop", "State", "Aktiv"));

    press_close();
    ASSERT_TRUE(eventually([&] { return scene_status("S_Equalizer") == "hide"; }, 5s));
    EXPECT_TRUE(eventually([&] { return kept_sound().find("Option.EffectStyle.Value=Hall") != std::string::npos; }, 5s))
        << kept_sound();
    // Opened again, the window shows the kept choice.
    ASSERT_TRUE(open_tool(0, "S_Equalizer")) << output();
    EXPECT_TRUE(reads("Button", "B_FxHall", "State", "Aktiv"));
    EXPECT_TRUE(reads("Button", "B_EqPop", "State", "Aktiv"));
}

TEST_F(equalizer, the_volume_and_the_preset_set_by_pointer_outlive_a_close_by_the_windows_x) {
    ASSERT_TRUE(start()) << output();
    // The volume slider clicked low, away from where a first start puts it.
    const auto slider = place_of("MultiBitmap", "MBM_Volume");
    hands().click(slider.x + slider.width * 3 / 10, slider.y + slider.height * 7 / 10);
    std::string volume;
    ASSERT_TRUE(eventually(
        [&] {
            volume = get("PlayerCommand", "PC_PlayerCommand", "SetVolume");
            return !volume.empty() && volume != "80";
        },
        5s))
        << volume;
    ASSERT_TRUE(open_tool(0, "S_Equalizer")) << output();
    press_preset(2);  // pop
    ASSERT_TRUE(reads("Button", "B_EqPop", "State", "Aktiv"));

    // The equalizer is left by the main window's X, not by its own Close.
    click_on("Button", "B_Close");
    ASSERT_EQ(wait_for_end(), 0) << output();
    EXPECT_NE(kept_sound().find("Option.EqualizerStyle.Value=Pop"), std::string::npos) << kept_sound();

    ASSERT_TRUE(start()) << output();
    EXPECT_TRUE(reads("PlayerCommand", "PC_PlayerCommand", "SetVolume", volume));
    EXPECT_TRUE(reads("MultiBitmap", "MBM_Volume", "Value", volume));
    ASSERT_TRUE(open_tool(0, "S_Equalizer")) << output();
    EXPECT_TRUE(reads("Button", "B_EqPop", "State", "Aktiv"));
    EXPECT_TRUE(reads("Button", "B_EqFlat", "State", "Passiv"));
}

// The engines' windows are looked up on the program's display while it lives.
struct display_of_the_program {
    explicit display_of_the_program(const std::string& display) {
        if (const char* d = std::getenv("DISPLAY")) old = d;
        if (const char* d = std::getenv("ORVIX_DISPLAY")) old_orvix = d;
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("ORVIX_DISPLAY");
    }
    ~display_of_the_program() {
        if (old)
            setenv("DISPLAY", old->c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (old_orvix) setenv("ORVIX_DISPLAY", old_orvix->c_str(), 1);
    }
    std::optional<std::string> old, old_orvix;
};

// A sine tone in the band Pop lifts, at a level with room for the lift; its native path.
std::string pop_band_tone(const fs::path& folder, double seconds) {
    std::string data;
    for (int n = 0; n < static_cast<int>(seconds * rate); ++n) {
        const auto v = static_cast<std::uint16_t>(std::lround(8000 * std::sin(2 * M_PI * 300 * n / rate)));
        data += little_endian(v, 2) + little_endian(v, 2);
    }
    fs::create_directories(folder);
    std::ofstream(folder / "pop.wav", std::ios::binary) << wave_bytes(1, 2, rate, 16, data);
    return (folder / "pop.wav").string();
}

// The tone's level in the 10 ms windows of its first 300 ms in the capture (the first one,
// where it begins, left out); empty until they are all there.
std::vector<double> early_levels(const fs::path& capture) {
    const auto levels = amplitudes(left_channel(capture), 300);
    const tone_span span = span_of(levels);
    if (span.first < 0 || static_cast<int>(levels.size()) < span.first + 30) return {};
    return std::vector<double>(levels.begin() + span.first + 1, levels.begin() + span.first + 30);
}

TEST_F(equalizer, the_kept_preset_is_heard_from_the_next_starts_first_song_and_after_an_engine_restart) {
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_tool(0, "S_Equalizer")) << output();
    press_preset(2);  // pop
    ASSERT_TRUE(reads("Button", "B_EqPop", "State", "Aktiv"));
    click_on("Button", "B_Close");
    ASSERT_EQ(wait_for_end(), 0) << output();

    // Flat, the tone comes out at its level 8000 times the volume 80 %; Pop lifts it by 4 dB or more.
    const fs::path capture = user_folder() / "capture.wav";
    extra_environment["ORVIX_AUDIO"] = "capture";
    extra_environment["ORVIX_AUDIO_CAPTURE"] = capture.string();
    const auto lifted = [](const std::vector<double>& levels) {
        return std::all_of(levels.begin(), levels.end(), [](double level) { return level > 8000 * 0.8 * 1.5; });
    };
    std::vector<double> levels;
    ASSERT_TRUE(start({pop_band_tone(user_folder() / "songs", 30)})) << output();
    ASSERT_TRUE(eventually([&] { return !(levels = early_levels(capture)).empty(); }, 15s)) << output();
    EXPECT_TRUE(lifted(levels)) << ::testing::PrintToString(levels);
    EXPECT_NE(scene_status("S_Equalizer"), "show");

    // The engine killed: the watchdog's new one writes the capture anew, the song lifted again.
    const display_of_the_program looking_on{display_name()};
    const auto technik = [] { return platform::find_window("OmbrelORVIX", "OmbrelORVIXw1"); };
    const auto old = technik();
    ASSERT_TRUE(old) << output();
    platform::kill_process(old.process);
    ASSERT_TRUE(eventually([&] { return technik() && technik().process != old.process; }, 10s)) << output();
    ASSERT_TRUE(eventually([&] { return output().find("pop.wav plays again at") != std::string::npos; }, 10s))
        << output();
    ASSERT_TRUE(eventually([&] { return !(levels = early_levels(capture)).empty(); }, 15s)) << output();
    EXPECT_TRUE(lifted(levels)) << ::testing::PrintToString(levels);
    EXPECT_NE(scene_status("S_Equalizer"), "show");
}

// --- the visualisation --------------------------------------------------------------------

TEST_F(tool_window, the_visualisation_moves_with_the_song_and_its_film_is_exported) {
    // The engine is held up during the export, as on a busy machine: the film is still whole.
    visualisation_and_film(1500ms);
}

// --- the wave editor ----------------------------------------------------------------------

class wave_editor : public tool_window {
protected:
    // The editor's buttons: three rows of eight (the effects switch is a Button).
    void press(int row, int slot) {
        static const char* const buttons[3][8] = {
            {"BM_EditLoad", "BM_EditSave", "BM_EditSaveRange", "BM_EditPlay", "BM_EditLoop", "BM_EditStop",
             "BM_EditUndo", "BM_CloseEdit"},
            {"BM_EditCut", "BM_EditCopy", "BM_EditPaste", "BM_EditFadeIn", "BM_EditFadeOut", "BM_EditNormalize",
             "BM_EditTrim", "BM_EditSilence"},
            {"BM_EditInsertSilence", "B_EditEffects", "BM_EditZoomIn", "BM_EditZoomOut", "BM_EditZoomRange",
             "BM_EditZoomAll"}};
        const std::string name = buttons[row][slot];
        click_on(name.rfind("B_", 0) == 0 ? "Button" : "Bitmap", name);
    }
    enum { load_ = 0, save_, save_part_, play_, loop_, stop_, undo_, close_ };
    enum { cut_ = 0, copy_, paste_, fade_in_, fade_out_, normalize_, trim_, silence_ };
    enum { insert_silence_ = 0, effects_, zoom_in_, zoom_out_, zoom_part_, whole_ };
    void edit(int slot) { press(1, slot); }
    void file(int slot) { press(0, slot); }
    // Marks from one fraction of the wave view to another by dragging across it.
    void mark(double from, double to) {
        const auto view = place_of("WaveEdit", "C_Wave");
        const int middle = view.y + view.height / 2;
        hands().drag({view.x + static_cast<int>(view.width * from), middle},
                     {view.x + static_cast<int>(view.width * to), middle});
        eventually([&] { return get("Bitmap", "TO_EditMarker", "Text.Label") != "00:00:00'000"; }, 5s);
    }
    std::string length() { return get("Bitmap", "TO_EditLength", "Text.Label"); }
    // Saves through the Save button and waits for the save's end: until then the engine is
    // still at work on the written file.
    ::testing::AssertionResult saved() {
        const std::size_t seen = output().size();
        file(save_);
        if (eventually([&] { return output().find("end edit save", seen) != std::string::npos; }, 20s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the save did not end\n" << output();
    }
    ::testing::AssertionResult length_is(const std::string& text) {
        return reads("Bitmap", "TO_EditLength", "Text.Label", text);
    }
    void saves_an_mp3_three_times(bool effects);
    // A four-second MP3 tone written as `mp3`, listed, the player started and the song loaded
    // into the editor; `loaded` gets its length text.
    ::testing::AssertionResult four_second_mp3_loaded(const fs::path& mp3, std::string& loaded);
    // Opens the editor on the playlist's first song through its "Load" button.
    bool load_first_song() {
        const auto first = row_point("PlaylistFileLister", "C_PlaylistFileLister", 0);
        hands().click(first.x, first.y);
        if (!open_tool(2, "S_Edit")) return false;
        file(load_);
        return true;
    }
};

// The 16-bit samples of a WAV file's data chunk.
std::vector<std::int16_t> samples_of(const std::string& wave) {
    const auto at = wave.find("data");
    if (at == std::string::npos) return {};
    std::vector<std::int16_t> out((wave.size() - at - 8) / 2);
    std::memcpy(out.data(), wave.data() + at + 8, out.size() * 2);
    return out;
}

TEST_F(wave_editor, edits_a_marked_range_from_buttons_and_keys_and_saves_the_song) {
    const fs::path four = song("four.wav", tone_wave(4));
    write("temp.m3u", "#EXTM3U\r\n" + four.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(length_is("00:00:04")) << output();

    // A quarter marked with the pointer, cut away and brought back.
    mark(0.25, 0.5);
    EXPECT_TRUE(reads("WaveEdit", "C_Wave", "Marked", "true"));
    EXPECT_NE(get("Bitmap", "TO_EditMarker", "Text.Label"), "00:00:00'000");
    edit(cut_);
    EXPECT_TRUE(length_is("00:00:03")) << output();
    file(undo_);
    EXPECT_TRUE(length_is("00:00:04")) << output();
    // The Delete key cuts too; "Paste" puts the cut back at the cursor.
    mark(0.25, 0.5);
    hands().key("Delete");
    EXPECT_TRUE(length_is("00:00:03")) << output();
    edit(paste_);
    EXPECT_TRUE(length_is("00:00:04")) << output();
    // Silence inserted at the mark lengthens the song; trimming to a mark shortens it.
    mark(0.5, 0.75);
    press(2, insert_silence_);
    EXPECT_NE(length(), "00:00:04");
    file(undo_);
    EXPECT_TRUE(length_is("00:00:04"));
    mark(0.0, 0.5);
    edit(trim_);
    EXPECT_TRUE(length_is("00:00:02")) << output();
    file(undo_);
    EXPECT_TRUE(length_is("00:00:04"));
    // The first half silenced, the song saved over its file; the old one goes to the trash.
    mark(0.0, 0.5);
    edit(silence_);
    ASSERT_TRUE(saved());
    EXPECT_TRUE(fs::exists(user_folder() / "data" / "Trash" / "files" / "four.wav"));
    const auto saved = samples_of(read_bytes(four));
    ASSERT_GT(saved.size(), 4u * 44100 * 2 - 2000);
    EXPECT_EQ(saved[2 * 44100 / 2], 0);              // a quarter second in: silent
    EXPECT_NE(saved[2 * 44100 * 3], 0);              // three seconds in: the tone
    // The marked range saved beside it.
    press(0, save_part_);
    const fs::path part = four.parent_path() / "four (part).wav";
    EXPECT_TRUE(eventually([&] { return read_bytes(part).substr(0, 4) == "RIFF"; }, 10s)) << output();
    EXPECT_LT(samples_of(read_bytes(part)).size(), saved.size());
}

// "Save part" without a marked part says so and writes nothing; a part saved never replaces
// one saved before. The effects switch is lit while the effects are on.
TEST_F(wave_editor, saves_parts_beside_the_song_and_lights_the_effects_switch) {
    const fs::path four = song("four.wav", tone_wave(4));
    write("temp.m3u", "#EXTM3U\r\n" + four.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(length_is("00:00:04")) << output();
    const fs::path part = four.parent_path() / "four (part).wav";
    file(save_part_);
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_FALSE(fs::exists(part));

    const auto saved_part = [&](const fs::path& file) {
        return eventually([&] { return read_bytes(file).substr(0, 4) == "RIFF"; }, 10s);
    };
    mark(0.25, 0.5);
    file(save_part_);
    ASSERT_TRUE(saved_part(part)) << output();
    // Let the save end before the next one.
    ASSERT_TRUE(eventually([&] { return output().find("end edit save") != std::string::npos; }, 10s));
    const std::string first = read_bytes(part);
    mark(0.0, 0.75);
    file(save_part_);
    const fs::path second = four.parent_path() / "four (part) (2).wav";
    EXPECT_TRUE(saved_part(second)) << output();
    EXPECT_EQ(read_bytes(part), first);
    EXPECT_GT(samples_of(read_bytes(second)).size(), samples_of(first).size());

    // Looked at with the pointer away, so that neither its hover nor a tip covers the switch.
    const auto effects = place_of("Button", "B_EditEffects");
    const auto look = [&] {
        hands().move(1, 1);
        return picture(effects);
    };
    const auto off = look();
    press(2, effects_);
    EXPECT_TRUE(reads("Button", "B_EditEffects", "State", "Aktiv"));
    EXPECT_TRUE(eventually([&] { return look() != off; }, 5s));
    press(2, effects_);
    EXPECT_TRUE(reads("Button", "B_EditEffects", "State", "Passiv"));
    EXPECT_TRUE(eventually([&] { return look() == off; }, 5s));
}

TEST_F(wave_editor, zooms_scrolls_copies_and_plays_in_a_loop) {
    const fs::path four = song("four.wav", tone_wave(4));
    write("temp.m3u", "#EXTM3U\r\n" + four.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(length_is("00:00:04")) << output();
    auto number = [&](const char* property) { return std::atoi(get("WaveEdit", "C_Wave", property).c_str()); };
    auto shown = [&] { return number("Xend") - number("Xstart"); };
    ASSERT_GT(number("Xtotal"), 0);
    // Zoomed in, the view shows a part of the song; the scroll bar's right arrow moves it on.
    for (int i = 0; i < 4; ++i) press(2, zoom_in_);
    EXPECT_TRUE(eventually([&] { return number("Xtotal") > shown(); }, 5s))
        << shown() << " of " << number("Xtotal");
    const int before = number("Xstart");
    // The horizontal bar's right arrow.
    const auto bar = place_of("Scroller", "SBH_Wave");
    hands().click(bar.x + bar.width - 6, bar.y + bar.height / 2);
    EXPECT_TRUE(eventually([&] { return number("Xstart") > before; }, 5s)) << number("Xstart");
    press(2, whole_);
    EXPECT_TRUE(eventually([&] { return number("Xstart") == 0 && number("Xtotal") <= shown(); }, 5s))
        << number("Xstart") << " " << shown() << " of " << number("Xtotal");
    // A copied quarter pasted at the cursor makes the song longer.
    mark(0.0, 0.25);
    edit(copy_);
    click_on("WaveEdit", "C_Wave");
    edit(paste_);
    EXPECT_TRUE(length_is("00:00:05")) << output();
    // The loop plays until it is stopped.
    file(loop_);
    EXPECT_TRUE(reads("WaveEdit", "C_Wave", "EditorPlay", "1")) << output();
    file(stop_);
    EXPECT_TRUE(reads("WaveEdit", "C_Wave", "EditorPlay", "0")) << output();
}

TEST_F(wave_editor, fades_normalises_and_plays_the_marked_range) {
    const fs::path four = song("four.wav", tone_wave(4));
    write("temp.m3u", "#EXTM3U\r\n" + four.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(length_is("00:00:04")) << output();
    mark(0.0, 0.5);
    edit(fade_in_);
    mark(0.5, 0.99);
    edit(fade_out_);
    hands().key("a", {"Control"});
    edit(normalize_);
    // The fades draw the song's envelope; played and saved, it starts and ends quietly.
    file(play_);
    EXPECT_TRUE(reads("WaveEdit", "C_Wave", "EditorPlay", "1")) << output();
    file(stop_);
    EXPECT_TRUE(reads("WaveEdit", "C_Wave", "EditorPlay", "0")) << output();
    ASSERT_TRUE(saved());
    EXPECT_TRUE(fs::exists(user_folder() / "data" / "Trash" / "files" / "four.wav"));
    const auto saved = samples_of(read_bytes(four));
    ASSERT_GT(saved.size(), 44100u * 2 * 3);
    auto level = [&](double second) {
        int top = 0;
        for (std::size_t i = static_cast<std::size_t>(second * 44100) * 2, n = 0; n < 400 && i < saved.size(); ++i, ++n)
            top = std::max(top, std::abs(int(saved[i])));
        return top;
    };
    EXPECT_LT(level(0.05), level(2.0) / 4);
    EXPECT_LT(level(3.9), level(2.0) / 4);
    EXPECT_GT(level(2.0), 0);
}

// Four seconds of tone through one of the engine's writers.
bool write_tone(std::unique_ptr<technik::audio_writer> writer) {
    const auto frames = tone_frames(4);
    return writer && writer->write(frames.data(), frames.size() / 2) && writer->finish();
}

::testing::AssertionResult wave_editor::four_second_mp3_loaded(const fs::path& mp3, std::string& loaded) {
    fs::create_directories(mp3.parent_path());
    if (!write_tone(technik::make_mp3_writer(mp3.string(), 44100, 2, {})))
        return ::testing::AssertionFailure() << "no MP3 written";
    write("temp.m3u", "#EXTM3U\r\n" + mp3.string() + "\r\n");
    if (!start() || !load_first_song()) return ::testing::AssertionFailure() << output();
    // The decoder's few frames of lead-in and padding may add a second to the text.
    if (!eventually([&] { return length() == "00:00:04" || length() == "00:00:05"; }, 10s))
        return ::testing::AssertionFailure() << "not loaded: " << length() << "\n" << output();
    loaded = length();
    return ::testing::AssertionSuccess();
}

TEST_F(wave_editor, an_mp3_song_is_decoded_for_editing_and_encoded_when_saved) {
    const fs::path mp3 = user_folder() / "songs" / "four.mp3";
    std::string loaded;
    ASSERT_TRUE(four_second_mp3_loaded(mp3, loaded));
    const auto before = read_bytes(mp3);
    mark(0.0, 0.5);
    edit(cut_);
    ASSERT_TRUE(eventually([&] { return length() < loaded; }, 5s)) << output();
    file(save_);
    EXPECT_TRUE(eventually([&] {
        const auto now = read_bytes(mp3);
        return !now.empty() && now != before && now.size() < before.size() * 3 / 4;
    }, 20s)) << output();
    // The replaced song waits in the trash; the work file is the program's own and does not.
    EXPECT_EQ(read_bytes(user_folder() / "data" / "Trash" / "files" / "four.mp3"), before);
    EXPECT_FALSE(fs::exists(user_folder() / "data" / "Trash" / "files" / "decode.wav"));
    EXPECT_FALSE(fs::exists(program_folder() / "decode.wav"));
}

// Files of the user's folders the process holds open or mapped although they were deleted.
std::string deleted_files_held(pid_t pid, const fs::path& folder) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string found;
    std::error_code failed;
    for (const auto& fd : fs::directory_iterator(proc + "/fd", failed)) {
        const std::string target = fs::read_symlink(fd.path(), failed).string();
        if (target.find(folder.string()) != std::string::npos && target.find("(deleted)") != std::string::npos)
            found += target + "\n";
    }
    std::ifstream maps(proc + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(folder.string()) != std::string::npos && line.find("(deleted)") != std::string::npos)
            found += line + "\n";
    return found;
}

// The editor's work files below the user's folders.
std::vector<std::string> work_files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.path().filename().string().rfind("decode", 0) == 0) names.push_back(item.path().filename());
    return names;
}

// After an MP3 save the player holds no deleted file: the sound the song had before the save
// stays in a file of the editor's own, where the user sees it, for Undo, which brings the cut
// back. The player's end removes the editor's files.
TEST_F(wave_editor, an_mp3_save_holds_no_deleted_file_and_undo_brings_the_cut_back) {
    const fs::path mp3 = user_folder() / "songs" / "four.mp3";
    std::string loaded;
    ASSERT_TRUE(four_second_mp3_loaded(mp3, loaded));
    mark(0.4, 0.65);
    edit(cut_);
    ASSERT_TRUE(eventually([&] { return length() < loaded; }, 5s)) << output();
    const std::size_t seen = output().size();
    file(save_);
    ASSERT_TRUE(eventually(
        [&] { return output().find("editor: the song rests on its saved version", seen) != std::string::npos; }, 30s))
        << output();
    EXPECT_EQ(deleted_files_held(program_pid(), user_folder()), "");
    EXPECT_EQ(work_files_in(user_folder()).size(), 2u) << "the sound before the save, and the saved version's";

    file(undo_);
    EXPECT_TRUE(length_is(loaded)) << output();
    EXPECT_EQ(deleted_files_held(program_pid(), user_folder()), "");

    ASSERT_EQ(::kill(program_pid(), SIGTERM), 0);
    EXPECT_EQ(wait_for_end(), 0) << output();
    EXPECT_EQ(work_files_in(user_folder()), std::vector<std::string>{});
}

// An MP3 song saved under a file-size limit that the song's sound in the editor's work file
// (several times the MP3's size) passes over. On the player, the editor's own step fails: the
// box names the song, which is as it was. On the engine, the song is saved and only reading it
// back for the editor fails: the box says the song is saved.
struct save_limit_row {
    const char* name;
    bool on_engine;
    const char* told;  // the logged line; "%s" stands for the song's path
};

void PrintTo(const save_limit_row& r, std::ostream* out) { *out << r.name; }

class mp3_save_past_a_limit : public wave_editor, public ::testing::WithParamInterface<save_limit_row> {};

TEST_P(mp3_save_past_a_limit, is_told_of_the_song_as_what_happened_to_it) {
    const save_limit_row& r = GetParam();
    const fs::path mp3 = user_folder() / "songs" / "four.mp3";
    std::string loaded;
    ASSERT_TRUE(four_second_mp3_loaded(mp3, loaded));
    const auto before = read_bytes(mp3);
    mark(0.0, 0.5);
    edit(cut_);
    ASSERT_TRUE(eventually([&] { return length() < loaded; }, 5s)) << output();
    // More than the MP3 needs, less than its sound in the work file.
    const pid_t limited = r.on_engine ? engines().at(0) : program_pid();
    rlimit limit{256 * 1024, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(limited, RLIMIT_FSIZE, &limit, nullptr), 0);
    const std::size_t seen = output().size();
    file(save_);
    std::string told = r.told;
    told.replace(told.find("%s"), 2, mp3.string());
    // A song the save encodes anew near the cut is told first; that box is answered.
    bool anew_answered = false;
    ASSERT_TRUE(eventually(
        [&] {
            if (!anew_answered && output().find("was encoded anew", seen) != std::string::npos)
                anew_answered = click_box_button("ORVIX", 0, 1);
            return output().find(told, seen) != std::string::npos;
        },
        30s))
        << told << "\n"
        << output().substr(seen);
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    // No box names the editor's work file.
    std::istringstream lines(output().substr(seen));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("job ", 0) == 0 || line.rfind("editor save failed", 0) == 0) {
            EXPECT_EQ(line.find("decode.wav"), std::string::npos) << line;
        }
    }
    if (r.on_engine) {
        EXPECT_NE(read_bytes(mp3), before);
        EXPECT_EQ(read_bytes(user_folder() / "data" / "Trash" / "files" / "four.mp3"), before);
    } else {
        EXPECT_EQ(read_bytes(mp3), before);
        EXPECT_FALSE(fs::exists(user_folder() / "data" / "Trash"));
    }
    limit.rlim_cur = RLIM_INFINITY;
    ASSERT_EQ(::prlimit(limited, RLIMIT_FSIZE, &limit, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(
    limits, mp3_save_past_a_limit,
    ::testing::Values(save_limit_row{"on_the_player", false, "editor save failed: %s: File too large"},
                      save_limit_row{"on_the_engine", true,
                                     "job notice: %s is saved. It could not be read back into the editor (File too "
                                     "large), so the editor goes on with the song as edited"}),
    [](const ::testing::TestParamInfo<save_limit_row>& info) { return std::string(info.param.name); });

// The audio frames of an MPEG-1 Layer III file, each as its bytes, walked by their headers:
// the ID3v2 tag before them skipped, the frame of LAME's Info tag left out (its counts and
// CRCs change with every save), the walk ended at the first bytes that are no frame.
std::vector<std::string> audio_frames(const std::string& bytes) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    std::size_t at = 0;
    if (bytes.size() >= 10 && bytes.compare(0, 3, "ID3") == 0)
        at = 10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9));
    static const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int hz[] = {44100, 48000, 32000};
    std::vector<std::string> out;
    while (at + 4 <= bytes.size() && byte(at) == 0xFF && (byte(at + 1) & 0xFE) == 0xFA) {
        const unsigned rate = byte(at + 2) >> 4, of = byte(at + 2) >> 2 & 3, padded = byte(at + 2) >> 1 & 1;
        if (rate == 0 || rate == 15 || of == 3) break;
        const std::size_t size = 144000 * static_cast<std::size_t>(kbps[rate]) / hz[of] + padded;
        out.push_back(bytes.substr(at, size));
        at += size;
    }
    if (!out.empty() && (out[0].find("Info") != std::string::npos || out[0].find("Xing") != std::string::npos))
        out.erase(out.begin());
    return out;
}

// An MP3 song cut, saved, faded out, saved, faded in and saved again without a load between:
// after each save the editor goes on from the saved version (with the effects switch on too,
// whose settings here change no sound), so each fade's save encodes anew only the frames next
// to it; every other frame is the one the save before wrote, byte for byte, and none is lost.
void wave_editor::saves_an_mp3_three_times(bool effects) {
    const fs::path mp3 = user_folder() / "songs" / "noisy.mp3";
    fs::create_directories(mp3.parent_path());
    const fs::path wav = user_folder() / "noisy.wav";
    // A tone over noise, whose sound the encoder cannot keep exactly.
    ASSERT_EQ(exit_code_of("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=8 -f lavfi -i "
                           "anoisesrc=color=pink:seed=7:amplitude=0.2:duration=8 -filter_complex "
                           "amix=inputs=2:normalize=0 -ar 44100 -ac 2 " +
                           quoted(wav)),
              0);
    ASSERT_EQ(exit_code_of("lame --quiet -b 128 " + quoted(wav) + " " + quoted(mp3)), 0);
    write("temp.m3u", "#EXTM3U\r\n" + mp3.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(eventually([&] { return length() == "00:00:08"; }, 10s)) << output();
    if (effects) {
        press(2, effects_);
        ASSERT_TRUE(reads("Button", "B_EditEffects", "State", "Aktiv")) << output();
    }
    // Saved when the editor took up the saved version, or said it goes on as edited.
    const auto save_and_rest = [&] {
        const std::size_t seen = output().size();
        file(save_);
        return eventually(
            [&] {
                return output().find("editor: the song rests on its saved version", seen) != std::string::npos ||
                       output().find("editor: the saved song stays as edited", seen) != std::string::npos;
            },
            30s);
    };
    mark(0.25, 0.3);
    edit(cut_);
    ASSERT_TRUE(save_and_rest()) << output();
    std::vector<std::string> before = audio_frames(read_bytes(mp3));
    ASSERT_GT(before.size(), 200u);
    const struct {
        double from, to;
        int button;
    } fades[] = {{0.6, 0.7, fade_out_}, {0.1, 0.15, fade_in_}};
    for (const auto& fade : fades) {
        SCOPED_TRACE(fade.from);
        mark(fade.from, fade.to);
        edit(fade.button);
        ASSERT_TRUE(save_and_rest()) << output();
        const std::vector<std::string> after = audio_frames(read_bytes(mp3));
        ASSERT_EQ(after.size(), before.size()) << "a fade changes no length";
        // The frames that join the new ones to the copied ones: before a change as far as the
        // bit reservoir reaches back, after it as far as the encoder needs to leave the copied
        // frames the bytes they borrow; the view's pixels place the fade within a few frames.
        constexpr double after_a_change = 24 + 8;
        const double frames = static_cast<double>(after.size());
        const auto next_to_the_fade = [&](std::size_t i) {
            const double at = static_cast<double>(i);
            return at >= fade.from * frames - 8 && at <= fade.to * frames + after_a_change;
        };
        std::size_t changed = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] == before[i]) continue;
            ++changed;
            EXPECT_TRUE(next_to_the_fade(i)) << "frame " << i << " of " << frames << " encoded anew";
        }
        EXPECT_GT(changed, 0u) << "the fade was saved";
        before = after;
    }
}

TEST_F(wave_editor, an_mp3_saved_three_times_keeps_the_frames_each_save_wrote) { saves_an_mp3_three_times(false); }

TEST_F(wave_editor, an_mp3_saved_three_times_with_the_effects_on_keeps_the_frames_each_save_wrote) {
    saves_an_mp3_three_times(true);
}

// A song whose frames the save cannot copy (at 48 kHz without LAME's tag, which alone could
// tell a decoder a length of part of a frame; trimmed and faded in what it kept, so that no
// copied frame could keep its place) is encoded whole as it was encoded, and a box tells the
// user so and why.
TEST_F(wave_editor, an_mp3_encoded_anew_keeps_its_rate_and_bit_rate_and_the_user_is_told) {
    const fs::path mp3 = user_folder() / "songs" / "high.mp3";
    fs::create_directories(mp3.parent_path());
    const fs::path wav = user_folder() / "high.wav";
    ASSERT_TRUE(write_tone(technik::make_wave_writer(wav.string(), 48000, 2)));
    ASSERT_EQ(exit_code_of("lame --quiet -t -b 160 " + quoted(wav) + " " + quoted(mp3)), 0);
    const auto format = [&] {
        const technik::mp3_format f = technik::read_mp3_format(mp3.string());
        return std::to_string(f.rate) + " Hz " + std::to_string(f.bitrate) + " kbit/s";
    };
    ASSERT_EQ(format(), "48000 Hz 160 kbit/s");
    write("temp.m3u", "#EXTM3U\r\n" + mp3.string() + "\r\n");
    const auto before = read_bytes(mp3);
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(eventually([&] { return length() == "00:00:03" || length() == "00:00:04"; }, 10s)) << output();
    const std::string loaded = length();
    mark(0.25, 0.75);
    edit(trim_);
    ASSERT_TRUE(eventually([&] { return length() < loaded; }, 5s)) << output();
    mark(0.4, 0.6);
    edit(fade_in_);
    const std::size_t seen = output().size();
    file(save_);
    ASSERT_TRUE(eventually([&] { return output().find(" was encoded anew: ", seen) != std::string::npos; }, 20s))
        << output();
    EXPECT_NE(output().find(mp3.string() + " was encoded anew: ", seen), std::string::npos) << output();
    EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_NE(read_bytes(mp3), before);
    EXPECT_EQ(format(), "48000 Hz 160 kbit/s");
    EXPECT_EQ(read_bytes(user_folder() / "data" / "Trash" / "files" / "high.mp3"), before);
}

TEST_F(wave_editor, a_file_that_is_no_song_is_refused_with_a_message) {
    write("temp.m3u", "#EXTM3U\r\n" + song("broken.wav", "no wave at all").string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_EQ(length(), "00:00:00");
}

// A song the editor refuses leaves the song it holds, and the file that one is saved to, as
// they were: Save then writes the first song back over itself, never over the refused one.
TEST_F(wave_editor, a_refused_song_leaves_the_loaded_song_and_its_file_as_they_were) {
    const fs::path first = song("first.wav", tone_wave(2));
    const fs::path refused = song("refused.wav", "no wave at all");
    write("temp.m3u", "#EXTM3U\r\n" + first.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(length_is("00:00:02"));
    send({"set", "Script", "PY_EditSzene", "LoadFile", platform::from_native(refused.string())});
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_TRUE(length_is("00:00:02"));

    ASSERT_TRUE(saved());
    EXPECT_EQ(read_bytes(refused), "no wave at all");
    const fs::path trash = user_folder() / "data" / "Trash" / "files";
    EXPECT_FALSE(fs::exists(trash / "refused.wav"));
    EXPECT_EQ(read_bytes(trash / "first.wav"), tone_wave(2));
    EXPECT_TRUE(fs::exists(first));
}

// An MP3 the decoder cannot read is refused with its cause, and the editor keeps its song.
TEST_F(wave_editor, an_mp3_that_cannot_be_decoded_is_told) {
    const fs::path first = song("first.wav", tone_wave(2));
    const fs::path broken = song("broken.mp3", std::string(4000, 'x'));
    write("temp.m3u", "#EXTM3U\r\n" + first.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(length_is("00:00:02"));
    const std::size_t seen = output().size();
    send({"set", "Script", "PY_EditSzene", "LoadFile", platform::from_native(broken.string())});
    ASSERT_TRUE(eventually([&] { return output().find("could not be read as sound", seen) != std::string::npos; }, 20s))
        << output();
    EXPECT_NE(output().find(broken.string(), seen), std::string::npos) << output();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_TRUE(length_is("00:00:02"));
}

// Loading another song over edits not yet saved asks first. Escape and closing the question
// keep the edited song; "No" loads the other song as the edits are dropped; "Yes" saves the
// edited song over its file, then loads. The editor covers the playlist: it is closed to
// choose the other song there and opened again.
TEST_F(wave_editor, a_load_or_close_over_unsaved_edits_asks_to_save_them_first) {
    const fs::path four = song("four.wav", tone_wave(4));
    const fs::path three = song("three.wav", tone_wave(3));
    write("temp.m3u", "#EXTM3U\r\n" + four.string() + "\r\n" + three.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(length_is("00:00:04")) << output();
    // Unchanged, the song is replaced without a question (a question would hold the marking).
    file(load_);
    ASSERT_TRUE(length_is("00:00:04")) << output();
    mark(0.0, 0.5);
    edit(cut_);
    ASSERT_TRUE(length_is("00:00:02")) << output();

    const auto ask = [&](int entry) {
        file(entry);
        return wait_for_window("ORVIX");
    };
    // Escape and closing the box keep the edits.
    auto box = ask(load_);
    ASSERT_TRUE(box) << output();
    ASSERT_TRUE(eventually([&] { return hands().has_keyboard(*box); }, 5s));
    hands().key("Escape");
    ASSERT_TRUE(eventually([&] { return !hands().still_shown(*box); }, 5s)) << output();
    EXPECT_TRUE(length_is("00:00:02")) << output();
    box = ask(close_);
    ASSERT_TRUE(box) << output();
    hands().close(*box);
    ASSERT_TRUE(eventually([&] { return !hands().still_shown(*box); }, 5s)) << output();
    EXPECT_TRUE(length_is("00:00:02")) << output();
    // "No" at Close: the edits go with the editor, the file as it was; the next song loads
    // without a question.
    ASSERT_TRUE(ask(close_)) << output();
    ASSERT_TRUE(click_box_button("ORVIX", 1, 3)) << output();
    EXPECT_EQ(read_bytes(four), tone_wave(4));
    const auto point = row_point("PlaylistFileLister", "C_PlaylistFileLister", 1);
    hands().click(point.x, point.y);
    ASSERT_TRUE(open_tool(2, "S_Edit")) << output();
    file(load_);
    EXPECT_TRUE(length_is("00:00:03")) << output();

    // "Yes" at Load: the cut song is saved over its file before it is loaded again. (The length
    // counts a started second: 1.8 s.)
    mark(0.0, 0.4);
    edit(cut_);
    ASSERT_TRUE(length_is("00:00:02")) << output();
    ASSERT_TRUE(ask(load_)) << output();
    const std::size_t seen = output().size();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 3)) << output();
    EXPECT_TRUE(eventually([&] { return output().find("end edit save", seen) != std::string::npos; }, 20s)) << output();
    EXPECT_TRUE(length_is("00:00:02")) << output();
    const auto saved = samples_of(read_bytes(three));
    EXPECT_GT(saved.size(), 2u * 44100);
    EXPECT_LT(saved.size(), 2u * 44100 * 2);
    EXPECT_EQ(read_bytes(user_folder() / "data" / "Trash" / "files" / "three.wav"), tone_wave(3));
}

// --- closing the player over unsaved edits ------------------------------------------------

class editor_close : public wave_editor {
protected:
    // The player with a three-second song loaded into the editor and cut to about two seconds.
    void cut_song() {
        three_ = song("three.wav", tone_wave(3));
        write("temp.m3u", "#EXTM3U\r\n" + three_.string() + "\r\n");
        ASSERT_TRUE(start()) << output();
        ASSERT_TRUE(load_first_song()) << output();
        ASSERT_TRUE(length_is("00:00:03")) << output();
        // 1.8 s left, shown as the nearest second.
        mark(0.0, 0.4);
        edit(cut_);
        ASSERT_TRUE(length_is("00:00:02")) << output();
    }
    // The question the close asks: it has the keyboard.
    std::optional<x_input::area> question() {
        auto box = wait_for_window("ORVIX");
        if (box && !eventually([&] { return hands().has_keyboard(*box); }, 5s)) return std::nullopt;
        return box;
    }
    void close_by_window_manager() {
        const auto main = hands().window_area(main_title);
        ASSERT_TRUE(main) << hands().describe_windows();
        hands().close(*main);
    }
    fs::path three_;
};

// Escape and the question's own close keep the player running with the edit, whichever close
// asked; a session's end (SIGTERM) then asks nothing and ends the player at once, in order,
// the song's file as it was.
TEST_F(editor_close, the_question_kept_the_player_and_a_sigterm_ends_it_without_asking) {
    ASSERT_NO_FATAL_FAILURE(cut_song());
    click_on("Button", "B_Close");
    auto box = question();
    ASSERT_TRUE(box) << output();
    hands().key("Escape");
    ASSERT_TRUE(eventually([&] { return !hands().still_shown(*box); }, 5s)) << output();
    EXPECT_TRUE(length_is("00:00:02")) << output();

    ASSERT_NO_FATAL_FAILURE(close_by_window_manager());
    box = question();
    ASSERT_TRUE(box) << output();
    hands().close(*box);
    ASSERT_TRUE(eventually([&] { return !hands().still_shown(*box); }, 5s)) << output();
    EXPECT_TRUE(length_is("00:00:02")) << output();
    EXPECT_TRUE(hands().window_area(main_title)) << hands().describe_windows();

    ASSERT_EQ(::kill(program_pid(), SIGTERM), 0);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_for_end(), 0) << output();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_EQ(read_bytes(three_), tone_wave(3));
}

// "No" ends the player with the song's file as it was; "Yes" saves the edited song over its
// file first (the old one kept in the trash), as the save button does, then ends it.
struct close_row {
    const char* name;
    bool by_window_manager;
    int button;  // 0 Yes, 1 No
};

class editor_close_answered : public editor_close, public ::testing::WithParamInterface<close_row> {};

TEST_P(editor_close_answered, ends_the_player_after_the_answer) {
    const close_row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(cut_song());
    if (row.by_window_manager) {
        ASSERT_NO_FATAL_FAILURE(close_by_window_manager());
    } else {
        click_on("Button", "B_Close");
    }
    ASSERT_TRUE(question()) << output();
    ASSERT_TRUE(click_box_button("ORVIX", row.button, 3)) << output();
    EXPECT_EQ(wait_for_end(), 0) << output();
    if (row.button == 1) {
        EXPECT_EQ(read_bytes(three_), tone_wave(3));
        EXPECT_EQ(output().find("end edit save"), std::string::npos) << output();
        return;
    }
    EXPECT_NE(output().find("end edit save"), std::string::npos) << output();
    // Another program reads the two seconds the editor kept.
    const auto saved = ffmpeg_decoded(three_.string());
    EXPECT_GT(saved.size(), 2u * 44100) << output();
    EXPECT_LT(saved.size(), 2u * 44100 * 2) << output();
    EXPECT_EQ(read_bytes(user_folder() / "data" / "Trash" / "files" / "three.wav"), tone_wave(3));
}

INSTANTIATE_TEST_SUITE_P(answers, editor_close_answered,
                         ::testing::Values(close_row{"no_to_the_skins_close", false, 1},
                                           close_row{"yes_to_the_window_managers_close", true, 0}),
                         [](const ::testing::TestParamInfo<close_row>& info) { return std::string(info.param.name); });

// A "Yes" to the close question whose save fails halfway (a file-size limit on the player
// stops its writing): the box names the file where it is, the song's file is as it was with
// no temporary beside it and nothing in the trash, and the player keeps running with the edit.
TEST_F(editor_close, a_save_that_fails_under_the_close_question_keeps_the_player_and_the_edit) {
    ASSERT_NO_FATAL_FAILURE(cut_song());
    // Less than the cut song needs.
    rlimit limit{64 * 1024, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(program_pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    const std::size_t seen = output().size();
    click_on("Button", "B_Close");
    ASSERT_TRUE(question()) << output();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 3)) << output();
    const std::string told = "editor save failed: " + three_.string() + ": File too large";
    ASSERT_TRUE(eventually([&] { return output().find(told, seen) != std::string::npos; }, 10s)) << output();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_TRUE(length_is("00:00:02")) << output();
    EXPECT_TRUE(hands().window_area(main_title)) << hands().describe_windows();
    EXPECT_EQ(output().find("end edit save", seen), std::string::npos) << output();
    EXPECT_EQ(read_bytes(three_), tone_wave(3));
    for (const auto& item : fs::directory_iterator(three_.parent_path()))
        EXPECT_NE(item.path().filename().string().rfind(".three.wav.", 0), 0u) << item.path();
    // The song was not replaced: the trash holds no version of it.
    EXPECT_FALSE(fs::exists(user_folder() / "data" / "Trash")) << "the trash was touched";

    limit.rlim_cur = RLIM_INFINITY;
    ASSERT_EQ(::prlimit(program_pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    ASSERT_EQ(::kill(program_pid(), SIGTERM), 0);
    EXPECT_EQ(wait_for_end(), 0) << output();
}

// --- saves killed halfway ----------------------------------------------------------------

// Saves killed halfway in a folder of the user's own, neither the program's nor the music
// folder: the next start removes the temporary each left there, and nothing else, not even a
// name that only looks like one. The playlist is saved by the player, the MP3 by its engine.
class save_killed_halfway : public wave_editor, public ::testing::WithParamInterface<std::string> {
protected:
    fs::path downloads() const { return user_folder() / "Downloads"; }
    // The hidden temporaries of the saves of a file.
    static std::vector<fs::path> temporaries_of(const fs::path& target) {
        std::vector<fs::path> found;
        std::error_code none;
        for (const auto& item : fs::directory_iterator(target.parent_path(), none))
            if (item.path().filename().string().rfind("." + target.filename().string() + ".", 0) == 0)
                found.push_back(item.path());
        return found;
    }
    // Looks every millisecond, so the save is still under way when it is seen.
    static bool temporary_made(const fs::path& target) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        for (; temporaries_of(target).empty(); std::this_thread::sleep_for(1ms))
            if (std::chrono::steady_clock::now() > end) return false;
        return true;
    }
    void kill_program() {
        ::kill(program_pid(), SIGKILL);
        wait_for_end();
        const display_of_the_program looking_on{display_name()};
        end_stray_engines();
    }
    // A list of many songs, saved as a new list in the downloads: the player is killed while
    // it writes.
    void kill_a_playlist_save_as(const fs::path& list) {
        std::string text = "#EXTM3U\r\n";
        for (int k = 0; text.size() < 16 * 1024 * 1024; ++k)
            text +=
                (user_folder() / "songs" / ("a song of a long list, number " + std::to_string(k) + ".wav")).string() +
                "\r\n";
        fs::create_directories(user_folder() / "data" / "orvix");
        std::ofstream(user_folder() / "data" / "orvix" / "temp.m3u", std::ios::binary) << text;
        ASSERT_TRUE(start()) << output();
        send({"set", "Button", "B_SaveList", "CallFunction", "true"});
        ASSERT_TRUE(wait_for_window("Save As")) << output();
        hands().key("a", {"Control"});
        hands().type(list.string());
        hands().key("Return");
        ASSERT_TRUE(temporary_made(list)) << output();
        kill_program();
    }
    // A long song of the downloads edited and saved: its engine is killed while it encodes.
    void kill_an_editor_mp3_save(const fs::path& mp3) {
        // A long part joined to a short one with CRCs: such a song cannot be spliced, so its
        // save is a whole encode, long enough to be killed in.
        std::string joined;
        for (const auto& [seconds, lame] : {std::pair{70, "-t -b 160"}, {2, "-t -p -b 160"}}) {
            const fs::path wav = user_folder() / "part.wav", part = user_folder() / "part.mp3";
            auto writer = technik::make_wave_writer(wav.string(), 48000, 2);
            const auto frames = tone_frames(seconds);  // at 48 kHz: 64 s and 2 s
            ASSERT_TRUE(writer && writer->write(frames.data(), frames.size() / 2) && writer->finish());
            writer.reset();
            ASSERT_EQ(exit_code_of("lame --quiet " + std::string(lame) + " " + quoted(wav) + " " + quoted(part)), 0);
            joined += read_bytes(part);
        }
        std::ofstream(mp3, std::ios::binary) << joined;
        write("temp.m3u", "#EXTM3U\r\n" + mp3.string() + "\r\n");
        ASSERT_TRUE(start()) << output();
        ASSERT_TRUE(load_first_song()) << output();
        ASSERT_TRUE(eventually([&] { return length() >= "00:01:00"; }, 20s)) << output();
        mark(0.0, 0.5);
        edit(cut_);
        ASSERT_TRUE(eventually([&] { return length() < "00:01:00"; }, 5s)) << output();
        // The engine is found before the save, so that it is held the moment its temporary shows:
        // on a busy machine the encode could otherwise end before the kill.
        platform::found_window engine;
        {
            const display_of_the_program looking_on{display_name()};
            engine = platform::find_window("OmbrelORVIX", "OmbrelORVIXw1");
        }
        ASSERT_TRUE(engine) << output();
        file(save_);
        ASSERT_TRUE(temporary_made(mp3)) << output();
        ::kill(engine.process, SIGSTOP);
        // The player held meanwhile: its watchdog would start the engine again.
        ::kill(program_pid(), SIGSTOP);
        platform::kill_process(engine.process);
        ASSERT_TRUE(eventually([&] { return !platform::process_alive(engine.process); }, 5s));
        kill_program();
    }
};

TEST_P(save_killed_halfway, leaves_nothing_behind_after_the_next_start) {
    fs::create_directories(downloads());
    const bool playlist = GetParam() == "playlist_save_as";
    const fs::path target = downloads() / (playlist ? "mine.m3u" : "big.mp3");
    if (playlist)
        ASSERT_NO_FATAL_FAILURE(kill_a_playlist_save_as(target));
    else
        ASSERT_NO_FATAL_FAILURE(kill_an_editor_mp3_save(target));
    const std::string before = read_bytes(target);
    ASSERT_EQ(temporaries_of(target).size(), 1u) << output();
    // Names that only look like temporaries, in the downloads and the music folder.
    const fs::path look_alikes[] = {downloads() / ".other.mp3.0123456789abcdef",
                                    user_folder() / "Music" / ".Track01.wav.fedcba9876543210"};
    for (const fs::path& file : look_alikes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "not the player's";
    }

    ASSERT_TRUE(start()) << output();
    EXPECT_TRUE(temporaries_of(target).empty()) << testing::PrintToString(temporaries_of(target));
    EXPECT_EQ(read_bytes(target), before);
    EXPECT_EQ(fs::exists(target), !playlist);
    for (const fs::path& file : look_alikes) EXPECT_EQ(read_bytes(file), "not the player's") << file;
}

INSTANTIATE_TEST_SUITE_P(saves, save_killed_halfway, ::testing::Values("playlist_save_as", "editor_mp3_save"),
                         [](const auto& row) { return row.param; });

// --- the CD grabber -----------------------------------------------------------------------

class cd_grabber : public tool_window {
protected:
    void SetUp() override {
        tool_window::SetUp();
        fs::create_directories(cd);
        std::ofstream(cd / "toc.txt") << "track 1 00:02:00\ntrack 2 00:03:00\nleadout 00:04:00\n";
        for (const char* track : {"Track01.wav", "Track02.wav"})
            std::ofstream(cd / track, std::ios::binary) << tone_wave(1);
        extra_environment["ORVIX_DRIVES"] = "E=cdrom," + cd.string();
    }
    // The disc's titles in the title cache, as an earlier lookup left them.
    void titles_in_cache() {
        ASSERT_TRUE(platform::set_drive({"E:", platform::drive_kind::cdrom, cd.string(), ""}));
        cd_toc toc;
        ASSERT_TRUE(toc.read("E:"));
        char id[16];
        std::snprintf(id, sizeof id, "%08x", toc.disc_id);
        write("cddb.db", std::string("ID:") + id + "\r\nTITLE:The Band / Live Songs\r\nBEGIN:2\r\n"
                         "TRACK[0]:Opening\r\nTRACK[1]:Encore\r\nEND:2\r\n");
        platform::reset_drives();
    }
    std::string row(int k) {
        return ask("RecordTree", "C_Record", "Model", "Name." + std::to_string(k));
    }
    void press_grab() { click_on("Bitmap", "BM_Grab"); }
    void press_burn() { click_on("Bitmap", "BM_BurnList"); }
    void press_copy() { click_on("Bitmap", "BM_CopyCD"); }

    fs::path cd = user_folder() / "cd";
};

TEST_F(cd_grabber, shows_the_discs_titles_and_grabs_the_ticked_tracks_into_the_archive) {
    titles_in_cache();
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_tool(3, "S_Grab")) << output();
    // The drive under the disc's label (artist and title), then each track under its title.
    EXPECT_TRUE(eventually([&] { return row(0) == "The Band / Live Songs(E:)"; }, 5s)) << row(0);
    EXPECT_NE(row(1).find("Opening"), std::string::npos) << row(1);
    EXPECT_NE(row(2).find("Encore"), std::string::npos) << row(2);
    // The first track's tick taken off: only the second is grabbed.
    const auto tick = row_point("RecordTree", "C_Record", 1, 24);
    hands().click(tick.x, tick.y);
    EXPECT_TRUE(eventually([&] {
        return ask("RecordTree", "C_Record", "Model", "TreeNodeStatus.1") == "Unchecked";
    }, 5s)) << ask("RecordTree", "C_Record", "Model", "TreeNodeStatus.1");

    press_grab();
    auto grabbed = [&](const std::string& title) {
        for (const auto& item : fs::recursive_directory_iterator(user_folder()))
            if (item.path().extension() == ".wav" && item.path().filename().string().find(title) != std::string::npos &&
                read_bytes(item.path()).substr(0, 4) == "RIFF")
                return true;
        return false;
    };
    EXPECT_TRUE(eventually([&] { return grabbed("Encore"); }, 20s)) << output();
    EXPECT_FALSE(grabbed("Opening"));
    // The track lands in the archive's working folder (the archive lives in the music folder),
    // and the browser goes there: its
    // archive tab, with the folder's songs listed.
    bool in_new = false;
    std::error_code missing;
    for (const auto& item : fs::directory_iterator(user_folder() / "Music" / "New", missing))
        in_new = in_new || item.path().filename().string().find("Encore") != std::string::npos;
    EXPECT_TRUE(in_new);
    EXPECT_TRUE(eventually([&] { return get("ButtonBar", "BBAR_Outlook", "Active") == "1"; }, 20s)) << output();
    EXPECT_TRUE(eventually([&] {
        return ask("ArchivLister", "C_ArchivLister", "Model", "Name.0").find("Encore") != std::string::npos;
    }, 5s)) << output();
}

TEST_F(cd_grabber, copies_the_cd_and_burns_the_playlist_as_engine_jobs) {
    const fs::path one = song("one.wav", tone_wave(1));
    write("temp.m3u", "#EXTM3U\r\n" + one.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_tool(3, "S_Grab")) << output();
    // The list and the images go to the user's data folder, never into the program's.
    const fs::path data = user_folder() / "data" / "orvix";
    press_copy();
    EXPECT_TRUE(eventually([&] { return fs::exists(data / "cdcopy.img"); }, 20s)) << output();
    // The burn window: the playlist into the compilation, then burnt.
    press_burn();
    ASSERT_TRUE(scene_shown("S_Burn")) << output();
    click_on("Bitmap", "BM_BurnFillPlaylist");
    ASSERT_TRUE(eventually([&] { return get("Script", "PY_BurnAudioModel", "CalcSize") == "1000"; }, 5s)) << output();
    click_on("Bitmap", "BM_BurnStart");
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();  // "Insert a blank CD"
    EXPECT_TRUE(eventually([&] { return read_bytes(data / "burnaudio.img") == read_bytes(one); }, 20s))
        << output();
    for (const char* name : {"burn.lst", "burnaudio.img", "cdcopy.img"})
        EXPECT_FALSE(fs::exists(program_folder() / name)) << name;
}


// --- the burn window ----------------------------------------------------------------------

class burn_window : public tool_window {
protected:
    void SetUp() override {
        tool_window::SetUp();
        // The songs on a drive of their own, a short way down from the tree's "Drives".
        extra_environment["ORVIX_DRIVES"] = "M=fixed," + (user_folder() / "songs").string();
    }
    void press_grab_burn() { click_on("Bitmap", "BM_BurnList"); }
    void press_playlist() { click_on("Bitmap", "BM_BurnFillPlaylist"); }
    void press_burn() { click_on("Bitmap", "BM_BurnStart"); }

    // The pointer off the rows, on the panel beside the buttons, where no quick tip comes up.
    void rest() {
        const auto button = place_of("Bitmap", "BM_BurnStart");
        hands().move(button.x + button.width + 4, button.y + button.height / 2);
    }
    // What a get answers for a property that is empty or missing.
    static constexpr const char* none = "$%$";
    std::string node(const std::string& model, const std::string& address, const std::string& property) {
        return get("Script", model, address + "." + property);
    }
    int number(const std::string& model, const std::string& address, const std::string& property) {
        return std::atoi(node(model, address, property).c_str());
    }
    // A point on a drawn node's text (its model tells its place in the window).
    x_input::point on_row(const std::string& model, const std::string& address) {
        return on_window("W_Burn", number(model, address, "X") + 4, number(model, address, "Y") + 5);
    }
    // A press on the open/close sign of a drawn node of the file tree.
    void press_sign(const std::string& address) {
        const int x = (number("PY_BurnFiles", address, "NodeActionX0") + number("PY_BurnFiles", address, "NodeActionX1")) / 2;
        const int tree_x = std::atoi(get("TreeView", "C_BurnFiles", "X").c_str());
        const auto p = on_window("W_Burn", tree_x + x, number("PY_BurnFiles", address, "Y") + 5);
        hands().click(p.x, p.y);
        rest();
    }
    bool drawn(const std::string& model, const std::string& address) {
        return eventually([&] { return !node(model, address, "Y").empty(); }, 5s);
    }
    // Drags a row of the file tree into the compilation, below its rows.
    void drag_in(const std::string& address) {
        hands().drag(on_row("PY_BurnFiles", address), below_compilation());
    }
    ::testing::AssertionResult plays(const std::string& name) {
        std::string now;
        auto playing = [&] {
            now = get("PlayerCommand", "PC_PlayerCommand", "PlayingFile");
            return now.substr(now.find_last_of("\\/") + 1);
        };
        if (eventually([&] { return playing() == name; }, 5s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "playing \"" << now << "\", not " << name;
    }
    // A point in the compilation below its rows.
    x_input::point below_compilation() {
        const auto tree = place_of("TreeView", "C_BurnTree");
        return {tree.x + tree.width / 2, tree.y + tree.height * 4 / 5};
    }
    std::string burn_row(int k) { return ask("ScriptedLister", "C_BurnList", "Model", "Name." + std::to_string(k)); }
    int burn_rows() { return std::atoi(ask("ScriptedLister", "C_BurnList", "Model", "Count").c_str()); }
    x_input::point burn_list_row(int k) { return row_point("ScriptedLister", "C_BurnList", k); }
    void press_audio() { click_on("Button", "B_Audio"); }
    void press_data() { click_on("Button", "B_CDRom"); }
    // The songs the simulated burn put on the disc, by file name.
    std::vector<std::string> burnt(const std::string& verb = "burnaudio") {
        std::vector<std::string> names;
        std::ifstream in(user_folder() / "data" / "orvix" / (verb + ".log"));
        for (std::string line; std::getline(in, line);) names.push_back(fs::path(line).filename().string());
        return names;
    }
};

TEST_F(burn_window, songs_folders_and_playlists_dragged_into_the_compilation_are_listed_deleted_and_burnt_in_order) {
    const fs::path one = song("one.wav", tone_wave(1));
    const fs::path two = song("two.wav", tone_wave(2));
    song("mix.m3u", "#EXTM3U\r\n" + two.string() + "\r\n" + one.string() + "\r\n");
    const fs::path three = song("album/three.wav", tone_wave(3));
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_tool(3, "S_Grab")) << output();
    press_grab_burn();
    ASSERT_TRUE(scene_shown("S_Burn")) << output();

    // Open "Drives" and the songs' drive by their signs: the drive's songs and playlist appear.
    ASSERT_TRUE(drawn("PY_BurnFiles", "Model.drives")) << output();
    press_sign("Model.drives");
    ASSERT_TRUE(drawn("PY_BurnFiles", "Model.drives.m:")) << output();
    press_sign("Model.drives.m:");
    for (const char* song : {"album", "one", "two", "mix"}) ASSERT_TRUE(drawn("PY_BurnFiles", std::string("Model.drives.m:.") + song)) << song;
    EXPECT_EQ(node("PY_BurnFiles", "Model.drives.m:", "NodeState"), "open");

    // A song, a playlist with its two entries and a folder with its song: four rows in the
    // compilation and in the list.
    drag_in("Model.drives.m:.one");
    ASSERT_TRUE(reads("Script", "PY_BurnAudioModel", "Model.one.Name", "one")) << output();
    drag_in("Model.drives.m:.mix");
    drag_in("Model.drives.m:.album");
    ASSERT_TRUE(eventually([&] { return burn_rows() == 4; }, 5s)) << burn_rows() << output();
    EXPECT_EQ((std::vector<std::string>{burn_row(0), burn_row(1), burn_row(2), burn_row(3)}),
              (std::vector<std::string>{"01 one 0:01", "02 two 0:02", "03 one 0:01", "04 three 0:03"}));
    // The length of what is to be burnt, for the player's size check: 1 + 2 + 1 + 3 seconds.
    EXPECT_EQ(get("Script", "PY_BurnAudioModel", "CalcSize"), "7000");

    // (The playlist's entries come in named by their songs, as the rows above show, no longer
    // by the paths the list holds.)
    const int pitch = number("PY_BurnFiles", "Model.drives.m:.mix", "Y") - number("PY_BurnFiles", "Model.drives.m:.album", "Y");

    // The burn list: the song chosen by a click or an arrow key is told to its script, which
    // plays it.
    // The pointer leaves the rows, whose full paths would come up as quick tips.
    auto p = burn_list_row(1);
    hands().click(p.x, p.y);
    rest();
    EXPECT_TRUE(reads("Script", "PY_BurnList", "Selection", "1"));
    EXPECT_TRUE(plays("two.wav"));
    hands().key("Down");
    EXPECT_TRUE(reads("Script", "PY_BurnList", "Selection", "2"));
    EXPECT_TRUE(plays("one.wav"));

    // The songs' drive closed by its sign.
    press_sign("Model.drives.m:");
    EXPECT_TRUE(reads("Script", "PY_BurnFiles", "Model.drives.m:.NodeState", "closed"));

    // The single song chosen in the compilation and deleted with the Delete key.
    p = on_row("PY_BurnAudioModel", "Model.one");
    hands().click(p.x, p.y);
    rest();
    hands().key("Delete");
    EXPECT_TRUE(eventually([&] { return node("PY_BurnAudioModel", "Model.one", "Name") == none; }, 5s));
    ASSERT_TRUE(eventually([&] { return burn_rows() == 3; }, 5s)) << burn_rows();

    press_burn();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();  // "Insert a blank CD"
    EXPECT_TRUE(eventually([&] { return burnt() == std::vector<std::string>{"two.wav", "one.wav", "three.wav"}; }, 20s))
        << output();
    EXPECT_EQ(read_bytes(user_folder() / "data" / "orvix" / "burnaudio.img"),
              read_bytes(two) + read_bytes(one) + read_bytes(three));

    // "Clear" empties the compilation; an entry of the playlist opened in the file tree is
    // dragged in alone.
    click_on("Bitmap", "BM_BurnClear");
    ASSERT_TRUE(eventually([&] { return burn_rows() == 0; }, 5s)) << burn_rows();
    EXPECT_TRUE(reads("Script", "PY_BurnAudioModel", "CalcSize", "0"));
    press_sign("Model.drives.m:");
    press_sign("Model.drives.m:.mix");
    EXPECT_TRUE(reads("Script", "PY_BurnFiles", "Model.drives.m:.mix.NodeState", "open"));
    // Its first entry, two.wav, is the row below it.
    const auto entry = on_window("W_Burn", number("PY_BurnFiles", "Model.drives.m:.mix", "X") + 24,
                                 number("PY_BurnFiles", "Model.drives.m:.mix", "Y") + pitch + 5);
    hands().drag(entry, below_compilation());
    ASSERT_TRUE(eventually([&] { return burn_rows() == 1; }, 5s)) << burn_rows() << output();
    EXPECT_EQ(burn_row(0), "01 two 0:02");
}

TEST_F(burn_window, a_data_cd_has_its_own_compilation_of_files_refuses_playlists_and_burns_them) {
    const fs::path one = song("one.wav", tone_wave(1));
    song("mix.m3u", "#EXTM3U\r\n" + one.string() + "\r\n");
    const fs::path three = song("album/three.wav", tone_wave(3));
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_tool(3, "S_Grab")) << output();
    press_grab_burn();
    ASSERT_TRUE(scene_shown("S_Burn")) << output();
    auto format_shown = [&](const char* audio, const char* data) {
        return eventually([&] {
            return get("Button", "B_Audio", "State") == audio && get("Button", "B_CDRom", "State") == data;
        }, 5s);
    };
    EXPECT_TRUE(format_shown("Aktiv", "Passiv")) << output();

    press_data();
    ASSERT_TRUE(format_shown("Passiv", "Aktiv")) << output();
    EXPECT_EQ(get("Script", "PY_BurnSzene", "Mode"), "iso");
    EXPECT_EQ(get("Options", "O_General", "Option.WriterTyp.Value"), "Cdrom");

    ASSERT_TRUE(drawn("PY_BurnFiles", "Model.drives")) << output();
    press_sign("Model.drives");
    ASSERT_TRUE(drawn("PY_BurnFiles", "Model.drives.m:")) << output();
    press_sign("Model.drives.m:");
    for (const char* name : {"album", "one", "mix"}) ASSERT_TRUE(drawn("PY_BurnFiles", std::string("Model.drives.m:.") + name)) << name;
    // A playlist is no file of a data CD: the drop adds nothing; a song and a folder's files do.
    drag_in("Model.drives.m:.mix");
    drag_in("Model.drives.m:.one");
    drag_in("Model.drives.m:.album");
    ASSERT_TRUE(eventually([&] { return burn_rows() == 2; }, 5s)) << burn_rows() << output();
    EXPECT_EQ((std::vector<std::string>{burn_row(0), burn_row(1)}), (std::vector<std::string>{"01 one.wav", "02 three.wav"}));
    EXPECT_EQ(get("Script", "PY_BurnModel", "CalcSize"), std::to_string(fs::file_size(one) + fs::file_size(three)));

    press_burn();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();  // "Insert a blank CD"
    EXPECT_TRUE(eventually([&] { return burnt("burniso") == std::vector<std::string>{"one.wav", "three.wav"}; }, 20s))
        << output();
    EXPECT_EQ(read_bytes(user_folder() / "data" / "orvix" / "burniso.img"), read_bytes(one) + read_bytes(three));
    EXPECT_FALSE(fs::exists(user_folder() / "data" / "orvix" / "burnaudio.img"));

    // Back to the audio CD, whose compilation is still empty.
    press_audio();
    ASSERT_TRUE(format_shown("Aktiv", "Passiv")) << output();
    EXPECT_EQ(get("Script", "PY_BurnSzene", "Mode"), "audio");
    EXPECT_TRUE(eventually([&] { return burn_rows() == 0; }, 5s)) << burn_rows();
}

}  // namespace
}  // namespace orvix::test

namespace orvix::test {
namespace {

// A program's standard output, run through the shell's argument rules of our own (no shell).
std::string output_of(const std::vector<std::string>& arguments) {
    int code = -1;
    return run_to_end(arguments.front(), {arguments.begin() + 1, arguments.end()}, fs::temp_directory_path(), {}, code,
                      std::chrono::seconds(30));
}

// The title and artist another program reads from a song.
std::string tags_of(const fs::path& song) {
    return output_of({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format_tags=title,artist", "-of",
                      "default=noprint_wrappers=1", song.string()});
}

// Songs made by ffmpeg with a title and an artist, faded in the editor and saved over
// themselves, still carry both, as ffprobe reads them.
class tagged_song : public wave_editor {
protected:
    void fade_and_save(const char* name) {
        if (!fs::exists("/usr/bin/ffmpeg") || !fs::exists("/usr/bin/ffprobe")) GTEST_SKIP() << "no ffmpeg";
        const fs::path tagged = user_folder() / "songs" / name;
        fs::create_directories(tagged.parent_path());
        output_of({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-ac",
                   "2", "-metadata", "title=Café", "-metadata", "artist=Ünïcode", tagged.string()});
        ASSERT_NE(tags_of(tagged).find("TAG:title=Café"), std::string::npos) << tags_of(tagged);
        write("temp.m3u", "#EXTM3U\r\n" + tagged.string() + "\r\n");
        ASSERT_TRUE(start()) << output();
        ASSERT_TRUE(load_first_song()) << output();
        ASSERT_TRUE(length_is("00:00:03")) << output();
        const auto before = fs::last_write_time(tagged);
        mark(0.0, 0.5);
        edit(fade_in_);
        file(save_);
        // Saved once the old version is in the trash and the new one, tagged, is in place.
        const fs::path trashed = user_folder() / "data" / "Trash" / "files" / name;
        EXPECT_TRUE(eventually([&] { return fs::exists(trashed) && fs::exists(tagged) &&
                                            fs::last_write_time(tagged) != before &&
                                            tags_of(tagged).find("TAG:artist=Ünïcode") != std::string::npos; },
                               20s))
            << tags_of(tagged) << output();
        EXPECT_NE(tags_of(tagged).find("TAG:title=Café"), std::string::npos) << tags_of(tagged);
    }
};

TEST_F(tagged_song, an_mp3_saved_after_a_fade_keeps_its_title_and_artist) { fade_and_save("tagged.mp3"); }
TEST_F(tagged_song, a_wav_saved_after_a_fade_keeps_its_title_and_artist) { fade_and_save("tagged.wav"); }

// The range the tests mark, as fractions of the wave view (which shows the whole song), and
// what lies surely outside it.
constexpr double mark_from = 0.35, mark_to = 0.6, outside_before = 0.3, outside_after = 0.65;

TEST_F(wave_editor, a_wav_faded_in_a_range_is_the_same_as_before_outside_it) {
    std::vector<std::int16_t> frames;
    for (int i = 0; i < 44100 * 4; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(16424 * std::sin(2 * M_PI * 440.0 * i / 44100)));
        frames.push_back(v);
        frames.push_back(static_cast<std::int16_t>(-v));
    }
    const std::string source = wave_bytes(1, 2, 44100, 16, pcm_bytes(frames));
    const fs::path tone = song("tone.wav", source);
    write("temp.m3u", "#EXTM3U\r\n" + tone.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(length_is("00:00:04")) << output();
    mark(mark_from, mark_to);
    edit(fade_out_);
    ASSERT_TRUE(saved());
    const auto after = samples_of(read_bytes(tone));
    ASSERT_EQ(after.size(), frames.size());
    // Every changed sample lies in the range, and the range did change.
    std::size_t first = after.size(), last = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != frames[i]) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, after.size()) << "nothing faded";
    EXPECT_GT(first, static_cast<std::size_t>(outside_before * frames.size()));
    EXPECT_LT(last, static_cast<std::size_t>(outside_after * frames.size()));
}

// The samples per channel that ffmpeg decodes from a song (leaving out the encoder's delay
// and padding as the song's LAME tag says).
std::int64_t probed_samples(const fs::path& song) {
    const std::string out = output_of({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                       "frame=nb_samples", "-of", "csv=p=0", song.string()});
    std::int64_t total = 0;
    for (std::size_t at = 0; at < out.size();
         at = out.find('\n', at) == std::string::npos ? out.size() : out.find('\n', at) + 1)
        total += std::atoll(out.c_str() + at);
    return total;
}

// An ID3v2.3 tag's frames: id and payload, in order.
std::vector<std::pair<std::string, std::string>> id3_frames(const std::string& file) {
    std::vector<std::pair<std::string, std::string>> frames;
    if (file.size() < 10 || file.compare(0, 3, "ID3") != 0) return frames;
    auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(file[i])); };
    const std::size_t end = 10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9));
    for (std::size_t at = 10; at + 10 <= end && file[at] != '\0';) {
        const std::size_t size = byte(at + 4) << 24 | byte(at + 5) << 16 | byte(at + 6) << 8 | byte(at + 7);
        frames.emplace_back(file.substr(at, 4), file.substr(at + 10, size));
        at += 10 + size;
    }
    return frames;
}

TEST_F(tagged_song, a_192_kbit_mp3_faded_in_a_range_keeps_its_rate_tag_length_and_sound_outside_it) {
    if (!fs::exists("/usr/bin/ffmpeg") || !fs::exists("/usr/bin/ffprobe")) GTEST_SKIP() << "no ffmpeg";
    const fs::path mp3 = user_folder() / "songs" / "tagged.mp3";
    fs::create_directories(mp3.parent_path());
    output_of({"/usr/bin/ffmpeg",
               "-v",
               "error",
               "-y",
               "-f",
               "lavfi",
               "-i",
               "sine=frequency=440:duration=6",
               "-f",
               "lavfi",
               "-i",
               "color=c=red:s=16x16:d=1",
               "-map",
               "0:a",
               "-map",
               "1:v",
               "-frames:v",
               "1",
               "-c:v",
               "png",
               "-disposition:v",
               "attached_pic",
               "-ac",
               "2",
               "-b:a",
               "192k",
               "-id3v2_version",
               "3",
               "-metadata",
               "title=Caf\xC3\xA9",
               "-metadata",
               "artist=Band",
               "-metadata",
               "album=Platte",
               "-metadata",
               "track=3/9",
               mp3.string()});
    const auto tag = id3_frames(read_bytes(mp3));
    ASSERT_GE(tag.size(), 5u);
    // The source decoded as the editor decodes it: outside the range the saved song sounds
    // the same (its frames there are copied; an encoding anew would cost 0.26 dB).
    const auto source = decoded_samples(mp3.string());
    ASSERT_GT(source.size(), 44100u * 2 * 5);
    ASSERT_EQ(probed_samples(mp3), static_cast<std::int64_t>(source.size() / 2));

    write("temp.m3u", "#EXTM3U\r\n" + mp3.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song()) << output();
    ASSERT_TRUE(length_is("00:00:06")) << output();
    const auto before = fs::last_write_time(mp3);
    mark(mark_from, mark_to);
    edit(fade_out_);
    file(save_);
    ASSERT_TRUE(eventually(
        [&] {
            return fs::exists(mp3) && fs::last_write_time(mp3) != before && !id3_frames(read_bytes(mp3)).empty() &&
                   decoded_samples(mp3.string()).size() == source.size();
        },
        30s))
        << output();
    // Every ID3v2 frame, the picture and the track number among them, as it was.
    EXPECT_EQ(id3_frames(read_bytes(mp3)), tag);
    const std::string probed =
        output_of({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                   "stream=bit_rate:format_tags=title,track", "-of", "default=noprint_wrappers=1", mp3.string()});
    EXPECT_NE(probed.find("bit_rate=192000"), std::string::npos) << probed;
    EXPECT_NE(probed.find("TAG:track=3/9"), std::string::npos) << probed;
    EXPECT_NE(probed.find("TAG:title=Caf\xC3\xA9"), std::string::npos) << probed;
    EXPECT_EQ(probed_samples(mp3), static_cast<std::int64_t>(source.size() / 2));
    // Outside the range: the level within 0.1 dB of the source's, and no shift (the
    // difference is far below the sound).
    const auto after = decoded_samples(mp3.string());
    ASSERT_EQ(after.size(), source.size());
    const std::size_t n = after.size() & ~std::size_t{1};
    for (const auto& [from, to] :
         {std::pair<std::size_t, std::size_t>{4000, static_cast<std::size_t>(outside_before * n)},
          {static_cast<std::size_t>(outside_after * n), n - 4000}}) {
        SCOPED_TRACE(from);
        const double level = rms(source, from, to);
        EXPECT_NEAR(20 * std::log10(rms(after, from, to) / level), 0.0, 0.1);
        EXPECT_LT(rms(after, from, to, &source), level / 30);
    }
    EXPECT_LT(rms(after, static_cast<std::size_t>(0.58 * n), static_cast<std::size_t>(0.59 * n)),
              rms(source, 0, n) / 5);
}

}  // namespace
}  // namespace orvix::test
