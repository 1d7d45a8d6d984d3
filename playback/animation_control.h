#pragma once
// The control class "Animation": the player's sound visualisation. The animation library
// draws into the window of the control's Window control and pulls the play time and the
// engine's samples through callbacks; the control hands it the window, the colour tables,
// pictures and settings, turns its actions into library calls, and on every timer tick
// reports what changed inside the library to the addresses in its properties, to its own
// mode properties and to the slider controls. It also exports the visualisation of a song
// to an AVI file and starts, stops and deletes recordings.
//
// Topic files: animation_control.cpp (actions of the window and the settings),
// animation_control_poll.cpp (timer poll, update, play-time callback),
// animation_control_export.cpp (export and recording). Main thread only.
#include <map>
#include <string>

#include "core/engine_job.h"
#include "core/process_values.h"
#include "framework/control.h"
#include "gfx/bitmap.h"

namespace orvix {

class Animation : public control {
public:
    Animation();
    ~Animation() override;

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool Set(const std::string& property, const std::string& value);
    // One handler for "Pace" and "Fade": the property says which.
    bool Pace(const std::string& property, const std::string& value);
    bool Fade(const std::string& property, const std::string& value) { return Pace(property, value); }
    bool ShowPicture(const std::string& property, const std::string& value);
    bool LoadPicture(const std::string& property, const std::string& value);
    bool Keys(const std::string& property, const std::string& value);
    bool Export(const std::string& property, const std::string& value);
    bool CancelExport(const std::string& property, const std::string& value);
    bool StartRecord(const std::string& property, const std::string& value);
    bool StopRecord(const std::string& property, const std::string& value);
    bool DeleteRecord(const std::string& property, const std::string& value);
    bool SetBackground(const std::string& property, const std::string& value);
    bool SetSongInfo(const std::string& property, const std::string& value);

    // Events.
    bool on_command(base::event& e);
    bool on_update(base::event& e);
    // The library draws at the full size of the window, which it follows when that changes.
    bool on_resize(base::event& e);
    // The library changes its settings itself only while it shows.
    bool wants_ticks() const { return animations_on && shown; }

    // Callbacks handed to the library.
    static int get_play_time();
    static int next_sound_data();

    // The export's engine jobs; export_next returns the sound-data callback's result.
    void export_start(const std::string& path);
    int export_next();

    // Why the export's callback ended it: still going (the library ended it: the film is
    // full), the song is done, the user cancelled, the engine gave no status or no answer.
    enum class export_end { running, song_done, cancelled, no_status, engine_silent };

    std::map<std::string, std::string> color_map;
    std::string volume_slider_left, volume_slider_right, pace_slider, fade_slider;
    bool shown = false;
    bool set_up = false;
    bitmap background;
    std::string song_info;
    std::string song_lister;
    bool export_cancelled = false;
    bool recording = false;

private:
    // Sends the export's job, or while the engine still owes the answer to the last one
    // waits for that instead; true when the engine has answered.
    bool export_job(const engine_job& job, const std::string& timeout_line);
    // Tells the user why an export that ended with `frames` frames made no film or a short one.
    bool report_export(int frames, const std::string& file);
    // Ends the export for `why`: the callback's 0.
    int ended(export_end why);

    int export_waits_for_ = 0;  // number of the job whose answer the export waits for
    int export_silent_ = 0;     // callbacks in a row without the engine's answer
    std::string export_shown_;  // the progress the dialog shows
    export_end export_end_ = export_end::running;

    void apply_settings();
    // For "Visible" = "true" and "SetBackground": the back buffer takes the picture
    // and the library gets it.
    void hand_over_background();
    bool picture(const std::string& value, bool show);
    void send_report(const std::string& address_property, const std::string& text);
    void report_mode(int reported, const std::string& property, const std::string& word);
    void follow_slider(int value, const std::string& slider);
    void follow_volume(const std::string& slider, int (*changed)());
};

// The Animation control that received "Engine" = "new" last; null before.
inline Animation* current_animation = nullptr;

}  // namespace orvix
