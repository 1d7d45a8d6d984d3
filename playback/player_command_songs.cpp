// Song focus and navigation. PlaySong and PrevSong make sure a song lister has the focus
// and a selection, then press keys on it as the user would; the lister's own key handling
// selects the entry and sends Play with its name. NextSong leaves the choice to the player
// script; Pause sends the engine its pause job.
#include <array>

#include "core/engine_job.h"
#include "core/play_state.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "framework/native_window.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

struct song_lister {
    const char* typ;
    const char* name;
};

// In the order in which they are offered the focus.
constexpr std::array<song_lister, 3> song_listers{{
    {"PlaylistFileLister", skin::C_PlaylistFileLister},
    {"ArchivLister", skin::C_ArchivLister},
    {"ExplorerLister", skin::C_ExplorerLister},
}};

const song_lister* find_song_lister(const std::string& name) {
    for (const auto& lister : song_listers)
        if (name == lister.name) return &lister;
    return nullptr;
}

// Live and switched active ("Visible" = "enable"/"disable").
bool usable(const song_lister& lister) {
    const control* c = control_manager::instance().find_control(lister.name);
    return c && c->enabled;
}

int selected_count(PlayerCommand& player, const song_lister& lister) {
    return control::decimal_value(player.call(lister.typ, lister.name, "DragDrop", "Count"));
}

// The lister puts the number of its entries into its "ViewValue".
void count_entries(const song_lister& lister) { set_property(lister.typ, lister.name, "Visible", "Model.Size"); }

// The number the lister put there last.
int counted_entries(const song_lister& lister) {
    return control::decimal_value(get_property(lister.typ, lister.name, "ViewValue"));
}

base::keydownevent key_event(std::int32_t code, std::int32_t modifier) {
    auto e = base::make<base::keydownevent>();
    e.character = 0;
    e.key_code = code;
    e.modifier = modifier;
    return e;
}

// Hands the event to the live control of that name; a name that is not live takes it.
bool send_event(const std::string& name, base::event& e) {
    control* target = control_manager::instance().find_control(name);
    if (!target) return true;
    return target->dispatch(e);
}

void give_focus(const song_lister& lister) { set_property("Window", skin::W_MainScreen, "SetFokus", lister.name); }

// Focus and the first entry, for a lister that has entries but no selection.
void focus_first_entry(const song_lister& lister) {
    give_focus(lister);
    auto home = key_event(base::key_home, base::key_none);
    send_event(lister.name, home);
}

void release_navigation_buttons() {
    set_property("Button", skin::B_Back, "State", "Passiv");
    set_property("Button", skin::B_Forward, "State", "Passiv");
}

}  // namespace

bool PlayerCommand::focus_song_in_lister(const std::string& name) {
    // The focused lister keeps a selection the user made.
    const song_lister* focused = find_song_lister(name);
    if (focused && usable(*focused)) {
        if (selected_count(*this, *focused) > 0) return false;
        count_entries(*focused);
        if (counted_entries(*focused) > 0) {
            focus_first_entry(*focused);
            return true;
        }
    }
    // The first usable lister with a selection or, failing that, with entries.
    for (const auto& lister : song_listers) {
        if (!usable(lister)) continue;
        if (selected_count(*this, lister) > 0) {
            give_focus(lister);
            return true;
        }
        count_entries(lister);
        if (counted_entries(lister) > 0) {
            focus_first_entry(lister);
            return true;
        }
    }
    return false;
}

bool PlayerCommand::PlaySong(const std::string&, const std::string&) {
    focus_song_in_lister(focused_control_name);
    auto play = key_event(base::key_space, base::key_shift);
    set("PlayFade", "false");
    // Whatever has the focus now gets the key; a song lister answers with Play.
    send_event(focused_control_name, play);
    return true;
}

bool PlayerCommand::PrevSong(const std::string&, const std::string&) {
    const bool changed = focus_song_in_lister(focused_control_name);
    if (!find_song_lister(focused_control_name)) {
        release_navigation_buttons();
        return false;
    }
    // A selection that was already there moves one entry back; a fresh one stays on entry 0.
    if (!changed) {
        auto left = key_event(base::key_left, base::key_none);
        send_event(focused_control_name, left);
    }
    auto play = key_event(base::key_space, base::key_shift);
    send_event(focused_control_name, play);
    release_navigation_buttons();
    return true;
}

bool PlayerCommand::NextSong(const std::string&, const std::string&) {
    set_property("Script", skin::PY_Player, "NextSong", "true");
    return true;
}

bool PlayerCommand::Pause(const std::string&, const std::string&) {
    // Every Pause sends the same job: whether the song is paused is the engine's to know.
    send_engine_job(engine_job("pause").line("dummy").line("dummy"));
    // The engine pauses only a song that plays.
    if (now_playing().song_playing) now_playing().song_paused = !now_playing().song_paused;
    return true;
}

bool PlayerCommand::GetSongFokus(const std::string&, const std::string&) {
    // A property write, so that its trigger can forward the name.
    set("GetSongFokus", focused_control_name);
    return true;
}

}  // namespace orvix
