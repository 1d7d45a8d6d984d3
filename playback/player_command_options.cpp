// Option switches and one-off chores of the player's command hub: visualisation, quick tips,
// always on top, languages, file-type links, the archive size, clean-up, restart and the
// shuffled play order.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/path_utils.h"
#include "core/play_state.h"
#include "core/process_values.h"
#include "core/random_generator.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "framework/framework_links.h"
#include "framework/message_box.h"
#include "framework/native_window.h"
#include "framework/window_control.h"
#include "models/playlist_document.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/window.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

const std::string language_button = skin::BM_LANGUAGE_BUTTON_P;

void show_language_text(const std::string& text) {
    set_property("Bitmap", language_button, "SetText", text);
    set_property("Bitmap", language_button, "Visible", "screenupdate");
}

// The native window that owns the boxes of a control; 0 when it has none yet.
// Moves the chosen language one code on (or back), wrapping round; a code without a text is
// not chosen. The copied texts take effect at the next start.
bool step_language(PlayerCommand& player, bool forward) {
    auto& languages = player.language_map;
    auto current = languages.find(player.current_language);
    if (current == languages.end()) return false;
    auto chosen = current;
    if (forward) {
        if (++chosen == languages.end()) chosen = languages.begin();
    } else {
        if (chosen == languages.begin()) chosen = languages.end();
        --chosen;
    }
    const std::string code = chosen->first;
    const std::string text = chosen->second;
    if (text.empty()) return true;
    player.current_language = code;
    show_language_text(text);
    // Failed copies and an unwritable "language" are not reported.
    if (const auto& copy = application_links().copy_language_files) copy(code);
    set_property("Script", skin::PY_Options, "Option.Language", code);
    platform::write_file("language", code + "\r\n");
    return true;
}

// The most songs a shuffle order can name: the length of the list that plays, or of the
// playlist when that is longer. A script's larger count gets no more positions, so a huge one
// can't exhaust memory.
int longest_song_list(PlayerCommand& player) {
    std::size_t longest = current_playlist.entries().size();
    const std::string lister = player.get("PlayingLister");
    if (const control* playing = lister.empty() ? nullptr : control_manager::instance().find_control(lister)) {
        const int count = control::decimal_value(player.call(playing->typ, lister, "Model", "Count"));
        longest = std::max<std::size_t>(longest, static_cast<std::size_t>(std::max(count, 0)));
    }
    return static_cast<int>(std::min<std::size_t>(longest, INT_MAX));
}

}  // namespace

bool PlayerCommand::SwitchAnimation(const std::string&, const std::string&) {
    if (get_path("OnTrigger.Value") == "true") {
        animations_on = true;
        if (now_playing().song_playing) set_property("Animation", skin::A_WaveVisual, "Visible", "start");
    } else {
        set_property("Animation", skin::A_WaveVisual, "Visible", "stop");
        animations_on = false;
    }
    return true;
}

bool PlayerCommand::ArchivSize(const std::string&, const std::string& value) {
    // Also records the source of the command.
    const std::vector<std::string> items = drag_attributes(value, "ArchivSize");
    // The next mouse move brings the window's own cursor back.
    platform::set_cursor(platform::load_cursor(platform::cursor_shape::wait));
    // A 64-bit total, so archives of 2 GiB and more are counted right.
    std::int64_t total = 0;
    if (drag_source_name == skin::C_Archiv) {
        std::vector<std::string> files;
        for (const std::string& item : items) find_files(normalize_path(item), 0, "(mp3)|(wav)", files, &total);
    }
    const std::int64_t megabytes = total / 1024 / 1024;
    message_box(box_owner(*this), "ArchivSize", buttons_ok, {std::to_string(megabytes) + " MB"});
    return true;
}

bool PlayerCommand::Shutdown(const std::string&, const std::string&) {
    // Failures are not reported. The file name never takes a folder with it.
    if (!temp_folder.empty()) delete_files(temp_folder);
    if (!temp_file.empty() && platform::file_exists(temp_file)) platform::delete_path(temp_file);
    return true;
}

bool PlayerCommand::SetLanguage(const std::string&, const std::string& value) {
    current_language = value;
    const std::string text = language_map[value];  // a new code joins with an empty text
    if (!text.empty()) show_language_text(text);
    return true;
}

bool PlayerCommand::NextLanguage(const std::string&, const std::string&) {
    return step_language(*this, true);
}

bool PlayerCommand::PrevLanguage(const std::string&, const std::string&) {
    return step_language(*this, false);
}

bool PlayerCommand::Register(const std::string&, const std::string&) {
    const auto& register_file_type = application_links().register_file_type;
    if (!register_file_type) return true;
    register_file_type("ORVIX", "Option.Toggle.LinkMP3", "mp3");
    register_file_type("ORVIX", "Option.Toggle.LinkWAV", "wav");
    register_file_type("ORVIX", "Option.Toggle.LinkCDA", "cda");
    register_file_type("ORVIX", "Option.Toggle.LinkM3U", "m3u");
    return true;
}

bool PlayerCommand::SwitchQuickTips(const std::string&, const std::string&) {
    quick_tips_on = get_path("OnTrigger.Value") == "true";
    return true;
}

bool PlayerCommand::SwitchAlwaysOnTop(const std::string&, const std::string& value) {
    if (const auto& topmost = application_links().set_main_screen_topmost) topmost(value == "On");
    return true;
}

bool PlayerCommand::BuildShuffle(const std::string&, const std::string& value) {
    const int n = std::min(decimal_value(value), longest_song_list(*this));
    std::vector<std::string> order;
    for (int i = 0; i < n; ++i) order.push_back(std::to_string(i));
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[program_random().below(static_cast<std::uint32_t>(i))]);
    // The node itself stays.
    if (data_node* list = entry ? entry->child("ShuffleList") : nullptr) list->clear();
    for (std::size_t k = 0; k < order.size(); ++k) set_path("ShuffleList." + std::to_string(k), order[k]);
    return true;
}

bool PlayerCommand::Restart(const std::string&, const std::string&) {
    // Unsaved work the user keeps keeps this run, and no second one starts beside it.
    if (!user_lets_close()) return true;
    // The new instance must find no running one, or it would hand "restart" over to us.
    if (const auto& release = application_links().release_instance_lock) release();
    // Its result is not examined: the program closes either way.
    platform::spawn_detached(platform::to_native(program_path), {"restart"});
    set_property("Window", skin::W_MainScreen, "Command", "Close");
    return true;
}

}  // namespace orvix
