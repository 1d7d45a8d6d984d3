#pragma once
// The control class "WaveEdit": binds the wave editor to the control database. It owns the
// zoom values, draws the view into its window's back buffer, publishes the view's scroll
// ranges for its scroll bars, loads the colour table, feeds the time texts, runs the
// editing, playing, loading and saving actions, and turns mouse, wheel, key, timer and drop
// events into editor actions. There is one WaveEdit control in the program.
//
// The actions live in wave_edit_control.cpp, the mouse, wheel, resize, drag and drop
// handlers in wave_edit_mouse.cpp, the keys and the timer in wave_edit_keys.cpp.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/control.h"
#include "waveedit/edit_model.h"
#include "waveedit/marked_range.h"
#include "waveedit/wave_file.h"

namespace orvix {

class job_engine;

class WaveEdit : public control {
public:
    WaveEdit();
    // The editor's references to this control end with it.
    ~WaveEdit() override;

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool ZoomX(const std::string& property, const std::string& value);
    bool ZoomY(const std::string& property, const std::string& value);
    bool SetBPM(const std::string& property, const std::string& value);
    bool Remix(const std::string& property, const std::string& value);
    bool ResetFrame(const std::string& property, const std::string& value);
    bool SetFrameTool(const std::string& property, const std::string& value);
    bool UnZoom(const std::string& property, const std::string& value);
    bool ZoomSelection(const std::string& property, const std::string& value);
    bool EditFunction(const std::string& property, const std::string& value);
    bool SelectLine(const std::string& property, const std::string& value);
    bool Undo(const std::string& property, const std::string& value);
    bool LoadColors(const std::string& property, const std::string& value);
    bool LoadFile(const std::string& property, const std::string& value);
    bool SaveFile(const std::string& property, const std::string& value);
    bool SaveMarkFile(const std::string& property, const std::string& value);
    bool AskSave(const std::string& property, const std::string& value);
    bool SongSaved(const std::string& property, const std::string& value);
    bool CloseSong(const std::string& property, const std::string& value);
    bool ZoomButton(const std::string& property, const std::string& value);
    bool Play(const std::string& property, const std::string& value);
    bool PlayLoop(const std::string& property, const std::string& value);
    bool Stop(const std::string& property, const std::string& value);

    // Events.
    bool on_mousedown(base::event& e);
    bool on_mouseup(base::event& e);
    bool on_mousemove(base::event& e);
    bool on_mousewheel(base::event& e);
    bool on_resize(base::event& e);
    bool on_command(base::event& e);
    // Ticks feed the editor's playing and scroll while a drag holds the frame at an edge.
    bool wants_ticks() const;
    bool on_keydown(base::event& e);
    bool on_drag(base::event& e);
    bool on_drop(base::event& e);

    // Draws the view into the back buffer and publishes the six scroll properties.
    void draw_view();
    // The zoom values to the zoom indicators ("Zoom.X", "Zoom.Y").
    void show_zoom();
    // The song length, cursor position and marked length texts.
    void update_time_texts(bool cursor, bool marker, bool force);
    // A text in the font of `key` ("Font. " + key + ...) into a 24-bit buffer; a negative
    // size takes the font's own.
    void draw_text(std::uint8_t* pixels, int x, int y, int width, int height, const std::string& key,
                   const std::string& text, int size);
    // A press on the strip left of the view: the cursor goes to the view's start.
    void press_left_strip(int x, int y);
    // The own Visible action with "screenupdate".
    void redraw_and_show();
    // The current song of the editor.
    wave_song* song() const { return wave_editor().current_song.get(); }

    float zoom_x = 0.0f;
    float zoom_y = 400.0f;
    float tempo = 120.0f;
    std::int32_t frame_tool = 0;  // 0 select, 1 zoom
    std::int32_t press_kind = 0;  // 0 none, 1 header/ruler/envelope, 2 wave area
    std::int32_t zoom_press_x = 0;
    std::int32_t zoom_press_y = 0;
    std::string autoscroll_direction;
    wave_frame frame;
    std::uint32_t last_text_tick = 0;
    std::int32_t last_cursor_ms = -1;
    std::int32_t last_marker_ms = -1;
    std::int32_t last_length_ms = -1;

private:
    bool save(const std::string& path, bool whole);
    // The save and the wait for the engine's effects; `error` is set when it failed.
    enum class save_end { saved, refused, failed, engine_gone };
    // `engine` is the one an effects job goes to: the one running before it is sent.
    save_end save_and_wait(const std::string& path, bool whole, job_engine& engine, int& error);
    // The view's and the model's links to this control and to the envelope editing.
    void install_links();
    void show_error(int code);
    // The box for a file the editor does not load, naming what it cannot take.
    void show_refusal(const std::string& path, const wav_check& check);
    // Asked before a whole save writes a song loaded from a compressed WAV file as 16-bit PCM;
    // false when the user said no.
    bool uncompressed_save_confirmed(const std::string& path);
    // The "fmt " format code of the loaded song's file when it holds its sound compressed in a
    // form a save cannot keep, else 0.
    int compressed_format_ = 0;
    // The box for a save that wrote nothing, naming the cause.
    void show_save_failure(const std::string& path, int error);
    // The engine did not finish the effects of a save: told, the job withdrawn.
    void give_up_effects(job_engine& engine);
    // The editor closes or ends with the player: its song, undo steps and copy go, and with
    // them the work files they played.
    void end_song();
    void copy_to_screen();
    void place_scroll_bars();
    int scroll_value(const char* property) const;
    void publish_time(const char* property, int value, std::int32_t& last, bool as_length);
    void autoscroll_horizontal_step(bool to_right);
    void autoscroll_vertical_step(bool down);
};

// The one WaveEdit control, set by its "Engine" = "new".
inline WaveEdit* wave_editor_control = nullptr;

// Length text "hh:mm:ss"; a started second counts whole.
std::string wave_length_text(int ms);
// Position text "hh:mm:ss'mmm".
std::string wave_position_text(int ms);
// A zoom value in the default form of an output text stream (400 -> "400", 37.5 -> "37.5").
std::string wave_zoom_text(float value);
// The number at the start of a text (leading blanks skipped); false when there is none or it
// is out of a float's range.
bool wave_leading_float(const std::string& text, float& out);

// How the control waits (the save poll); tests may replace it.
inline std::function<void(unsigned milliseconds)> wave_edit_sleep;
// Longest time the save poll waits while the engine still reports "editor_save".
constexpr std::uint32_t wave_save_poll_limit_ms = 60000;

}  // namespace orvix
