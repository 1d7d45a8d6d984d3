#include "waveedit/wave_edit_control.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/engine_job.h"
#include "core/engine_processes.h"
#include "core/log_line.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/failure_cause.h"
#include "framework/message_box.h"
#include "framework/message_texts.h"
#include "framework/native_window.h"
#include "framework/previous_version.h"
#include "gfx/font.h"
#include "gfx/gc.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "waveedit/edit_operations.h"
#include "waveedit/editor_engine_link.h"
#include "waveedit/envelope_editing.h"
#include "waveedit/mixdown.h"
#include "waveedit/riff_layout.h"
#include "waveedit/wave_file.h"
#include "waveedit/wave_render.h"
#include "waveedit/wave_splice.h"
#include "waveedit/wave_view.h"

namespace orvix {

namespace {

using wave_edit_action = bool (WaveEdit::*)(const std::string&, const std::string&);

const std::pair<const char*, wave_edit_action> wave_edit_actions[] = {
    {"Visible", &WaveEdit::Visible},
    {"Engine", &WaveEdit::Engine},
    {"ZoomX", &WaveEdit::ZoomX},
    {"ZoomY", &WaveEdit::ZoomY},
    {"SetBPM", &WaveEdit::SetBPM},
    {"Remix", &WaveEdit::Remix},
    {"ResetFrame", &WaveEdit::ResetFrame},
    {"SetFrameTool", &WaveEdit::SetFrameTool},
    {"UnZoom", &WaveEdit::UnZoom},
    {"ZoomSelection", &WaveEdit::ZoomSelection},
    {"EditFunction", &WaveEdit::EditFunction},
    {"SelectLine", &WaveEdit::SelectLine},
    {"Undo", &WaveEdit::Undo},
    {"LoadColors", &WaveEdit::LoadColors},
    {"LoadFile", &WaveEdit::LoadFile},
    {"SaveFile", &WaveEdit::SaveFile},
    {"SaveMarkFile", &WaveEdit::SaveMarkFile},
    {"AskSave", &WaveEdit::AskSave},
    {"SongSaved", &WaveEdit::SongSaved},
    {"CloseSong", &WaveEdit::CloseSong},
    {"ZoomButton", &WaveEdit::ZoomButton},
    {"Play", &WaveEdit::Play},
    {"PlayLoop", &WaveEdit::PlayLoop},
    {"Stop", &WaveEdit::Stop},
};

using wave_edit_handler = bool (WaveEdit::*)(base::event&);

template <class E>
std::pair<base::event_type, wave_edit_handler> on(wave_edit_handler h) {
    return {base::type_of<E>(), h};
}

// The fade curve of the option "Option.Radio.EditFadeTyp"; -1 runs no fade.
int fade_curve() {
    const std::string option = get_property("Script", skin::PY_Options, "Option.Radio.EditFadeTyp");
    if (option == "fade_1") return 0;
    if (option == "fade_2") return 1;
    if (option == "fade_3") return 2;
    return -1;
}

// "hh:mm:ss" of whole seconds, with "'mmm" after them when millis >= 0.
std::string hms(int seconds, int millis) {
    char text[48];
    const int hours = seconds / 3600, minutes = seconds / 60 % 60;
    if (millis >= 0)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d'%03d", hours, minutes, seconds % 60, millis);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds % 60);
    return text;
}

void sleep_for(unsigned milliseconds) {
    if (wave_edit_sleep)
        wave_edit_sleep(milliseconds);
    else
        platform::sleep_milliseconds(milliseconds);
}

}  // namespace

// A started second counts whole, carried into the minutes and hours: 59.5 s is a minute.
std::string wave_length_text(int ms) {
    ms = std::max(ms, 0);
    return hms(ms / 1000 + (ms % 1000 != 0 ? 1 : 0), -1);
}
std::string wave_position_text(int ms) { return hms(ms / 1000, ms % 1000); }

std::string wave_zoom_text(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

bool wave_leading_float(const std::string& text, float& out) {
    std::istringstream in(text);
    float value = 0.0f;
    in >> value;
    if (in.fail()) return false;
    out = value;
    return true;
}

WaveEdit::WaveEdit() {
    for (const auto& [property, handler] : wave_edit_actions) bind(property, handler);
    const std::pair<base::event_type, wave_edit_handler> events[] = {
        on<base::mousedownevent>(&WaveEdit::on_mousedown), on<base::mouseupevent>(&WaveEdit::on_mouseup),
        on<base::mousemoveevent>(&WaveEdit::on_mousemove), on<base::mousewheelevent>(&WaveEdit::on_mousewheel),
        on<base::resizeevent>(&WaveEdit::on_resize),       on<base::commandevent>(&WaveEdit::on_command),
        on<base::keydownevent>(&WaveEdit::on_keydown),     on<base::dragevent>(&WaveEdit::on_drag),
        on<base::dropevent>(&WaveEdit::on_drop),
    };
    for (const auto& [type, handler] : events) set_handler(type, handler);
    set_handler(base::type_of<base::fokusevent>(), &control::accept_event);
    tick_need = static_cast<tick_query>(&WaveEdit::wants_ticks);
}

bool WaveEdit::wants_ticks() const {
    return editor_playing() || editor_play_requested() || autoscroll_direction.size() >= 2;
}

WaveEdit::~WaveEdit() {
    if (wave_editor_control == this) {
        end_song();
        wave_editor_control = nullptr;
    }
    if (wave_active_frame() == &frame) wave_active_frame() = nullptr;
}

// --- creation and drawing ---------------------------------------------------------------------

void WaveEdit::end_song() {
    wave_undo_reset();
    wave_editor().work_song = wave_song::make_empty();
    wave_reset_song(0);
    wave_editor().loaded = false;
}

bool WaveEdit::Engine(const std::string&, const std::string& value) {
    if (value == "delete" && wave_editor_control == this) end_song();
    if (value != "new") return true;
    wave_editor().current_song = wave_song::make_new();
    zoom_x = 0.0f;
    zoom_y = 400.0f;
    tempo = 120.0f;
    wave_editor_control = this;
    wave_active_frame() = &frame;
    press_kind = 0;
    frame_tool = 0;
    wave_pressing().shift = false;
    wave_pressing().ctrl = false;
    install_links();
    LoadColors("LoadColors", get("ColorTable"));
    place_scroll_bars();
    return true;
}

void WaveEdit::install_links() {
    // The modules below know each other only through these links; the control ties them.
    install_wave_view_hooks();
    wave_install_edit_links();
    wave_view_links& links = view_links();
    if (!links.throttle) links.throttle = &edit_view_throttle;
    if (!links.editor_init) links.editor_init = &editor_init;
    links.envelope_hit = &envelope_hit;
    links.draw_text = [](int tx, int ty, const std::string& text, int size) {
        WaveEdit* self = wave_editor_control;
        if (!self) return;
        gc* window = self->get_window();
        if (!window || window->back_buffer.empty()) return;
        bitmap& b = window->back_buffer;
        self->draw_text(b.pixels(), tx, ty, b.width(), b.height(), "SampleName", text, size);
    };
    wave_view_hooks& hooks = wave_editor().view;
    hooks.blit = [](int bx, int by, int bw, int bh) {
        WaveEdit* self = wave_editor_control;
        if (!self || !self->enabled) return;
        if (gc* window = self->get_window()) window->blit(bx, by, bw, bh);
    };
    hooks.draw_text = [](int tx, int ty, const std::string& text) {
        if (view_links().draw_text) view_links().draw_text(tx, ty, text, -1);
    };
}

void WaveEdit::place_scroll_bars() {
    const auto scrollers = get_map("Scrollers");
    const std::string own = "WaveEdit." + name;
    control_manager& manager = control_manager::instance();
    auto it = scrollers.find("Vertical");
    if (it != scrollers.end() && !it->second.empty()) {
        const std::string& a = it->second;
        manager.set_value(a + ".X", std::to_string(x + width));
        manager.set_value(a + ".Y", std::to_string(y));
        manager.set_value(a + ".Height", std::to_string(height));
        manager.set_value(a + ".Control", own);
        manager.set_value(a + ".Orientation", "vertical");
    }
    it = scrollers.find("Horizontal");
    if (it != scrollers.end() && !it->second.empty()) {
        const std::string& b = it->second;
        manager.set_value(b + ".X", std::to_string(x));
        manager.set_value(b + ".Y", std::to_string(y + height));
        manager.set_value(b + ".Width", std::to_string(width));
        manager.set_value(b + ".Control", own);
        manager.set_value(b + ".Orientation", "horizontal");
    }
}

int WaveEdit::scroll_value(const char* property) const { return decimal_value(get(property)); }

void WaveEdit::draw_view() {
    gc* window = get_window();
    if (!window || window->back_buffer.empty()) return;
    int ys = scroll_value("Ystart"), xs = scroll_value("Xstart"), xe = scroll_value("Xend");
    int ye = scroll_value("Yend"), xt = scroll_value("Xtotal"), yt = scroll_value("Ytotal");
    bitmap& b = window->back_buffer;
    wave_view_update(song(), b.pixels(), b.width(), b.height(), x, y, width, height, zoom_x, zoom_y, tempo, xs, ys,
                     xe, ye, xt, yt);
    set("Xtotal", std::to_string(xt));
    set("Ytotal", std::to_string(yt));
    set("Xstart", std::to_string(xs));
    set("Ystart", std::to_string(ys));
    set("Xend", std::to_string(xe));
    set("Yend", std::to_string(ye));
}

void WaveEdit::copy_to_screen() {
    if (gc* window = get_window()) window->blit(x, y, width, height);
}

bool WaveEdit::Visible(const std::string&, const std::string& value) {
    if (value == "true") {
        draw_view();
    } else if (value == "screenupdate") {
        draw_view();
        copy_to_screen();
        group.set_command("Visible", "screenupdate");
        group.send();
    }
    return true;
}

void WaveEdit::redraw_and_show() { Visible("Visible", "screenupdate"); }

// --- zoom ---------------------------------------------------------------------------------

bool WaveEdit::ZoomX(const std::string&, const std::string& value) {
    wave_leading_float(value, zoom_x);
    redraw_and_show();
    return true;
}

bool WaveEdit::ZoomY(const std::string&, const std::string& value) {
    wave_leading_float(value, zoom_y);
    redraw_and_show();
    return true;
}

bool WaveEdit::SetBPM(const std::string&, const std::string& value) {
    wave_leading_float(value, tempo);
    redraw_and_show();
    return true;
}

bool WaveEdit::Remix(const std::string&, const std::string&) {
    wave_editor().current_song = wave_remix(std::move(wave_editor().current_song));
    wave_mark_changed();
    redraw_and_show();
    return true;
}

bool WaveEdit::UnZoom(const std::string&, const std::string&) {
    int xs = scroll_value("Xstart"), ys = scroll_value("Ystart");
    unzoom_values(zoom_x, zoom_y, xs, ys);
    set("Xstart", std::to_string(xs));
    set("Ystart", std::to_string(ys));
    show_zoom();
    return true;
}

bool WaveEdit::ZoomSelection(const std::string&, const std::string&) {
    const wave_mark& mark = wave_editor().mark;
    if (!wave_range_marked() || frames_from_bars(mark.end) - frames_from_bars(mark.start) <= 0) return true;
    const wave_zoom_result zoom = wave_zoom_to_mark();
    zoom_x = static_cast<float>(zoom.zoom_x);
    set("Xtotal", std::to_string(zoom.x_total));
    set("Xstart", std::to_string(zoom.x_start));
    set("Xend", std::to_string(zoom.x_end));
    show_zoom();
    return true;
}

bool WaveEdit::ZoomButton(const std::string&, const std::string& value) {
    if (value == "in")
        zoom_x = static_cast<float>(wave_zoom_step_in());
    else if (value == "out")
        zoom_x = static_cast<float>(wave_zoom_step_out());
    else
        return true;
    show_zoom();
    return true;
}

void WaveEdit::show_zoom() {
    control_manager& manager = control_manager::instance();
    const std::string nx = get_path("Zoom.X");
    if (!nx.empty()) manager.set("MultiBitmap", nx, "StepTo", wave_zoom_text(zoom_x));
    const std::string ny = get_path("Zoom.Y");
    if (!ny.empty()) manager.set("MultiBitmap", ny, "StepTo", wave_zoom_text(zoom_y));
}

// --- the frame tool -----------------------------------------------------------------------

bool WaveEdit::ResetFrame(const std::string&, const std::string&) {
    if (!frame.is_active()) return true;
    release_mouse();
    frame.end();
    return true;
}

bool WaveEdit::SetFrameTool(const std::string&, const std::string& value) {
    if (value == "select")
        frame_tool = 0;
    else if (value == "zoom")
        frame_tool = 1;
    return true;
}

// --- editing ------------------------------------------------------------------------------

void WaveEdit::show_error(int code) {
    gc* window = get_window();
    message_box(window ? window->window : 0, "WaveEdit" + std::to_string(code), 0);
}

bool WaveEdit::EditFunction(const std::string&, const std::string& value) {
    try {
        if (value == "normalize") {
            wave_normalize();
        } else if (value == "copy") {
            wave_copy();
        } else if (value == "cut") {
            wave_cut();
        } else if (value == "paste") {
            wave_paste();
        } else if (value == "fadein" || value == "fadeout") {
            const int curve = fade_curve();
            if (curve >= 0) value == "fadein" ? wave_fade_in(curve) : wave_fade_out(curve);
        } else if (value == "trim") {
            if (!editor_playing()) {
                // A trim that finds nothing to keep writes no result.
                wave_view_range range;
                if (wave_trim(range)) {
                    set("Xtotal", std::to_string(range.x_total));
                    set("Xstart", std::to_string(range.x_start));
                    set("Xend", std::to_string(range.x_end));
                    show_zoom();
                    redraw_and_show();
                }
            }
        } else if (value == "insert_silence") {
            wave_insert_silence();
        } else if (value == "silence") {
            wave_silence();
        } else if (value == "effectson") {
            wave_toggle_effects();
        }
    } catch (int code) {
        show_error(code);
        return true;
    }
    update_time_texts(true, true, true);
    return true;
}

bool WaveEdit::SelectLine(const std::string&, const std::string& value) {
    if (value == "volume")
        wave_select_line(0);
    else if (value == "pan")
        wave_select_line(1);
    return true;
}

bool WaveEdit::Undo(const std::string&, const std::string&) {
    wave_undo();
    redraw_view(true);
    // The song's length may have changed back.
    update_time_texts(true, true, true);
    return true;
}

// --- colours ------------------------------------------------------------------------------

bool WaveEdit::LoadColors(const std::string&, const std::string& value) {
    const std::string prefix = "ColorTable." + value + ".";
    auto colour = [&](const char* colour_name) { return get_path_hex(prefix + colour_name, 0); };
    wave_view_colours& c = view_colours();
    c.cursor_line = colour("CursorLine");
    c.volume_line = colour("VolumeLine");
    c.pan_line = colour("PanLine");
    c.wave_top = colour("WaveTop");
    c.wave_middle = colour("WaveMiddle");
    c.wave_bottom = colour("WaveBottom");
    c.background_wave_a = colour("BackgroundWaveA");
    c.background_wave_b = colour("BackgroundWaveB");
    c.background_fx_a = colour("BackgroundFxA");
    c.background_fx_b = colour("BackgroundFxB");
    c.fx_coords_lines = colour("FxCoordsLines");
    c.fx_coords_lines_from_background = get_path(prefix + "FxCoordsLinesFromBackground") == "true";
    the_wave_view().force_redraw = true;
    return true;
}

// --- files --------------------------------------------------------------------------------

bool WaveEdit::LoadFile(const std::string&, const std::string& value) {
    // "Loaded" tells the script whether the song is now this file's: a refused file leaves
    // the song, and the name it is saved under, as they were.
    set_path("Loaded", "false");
    const wav_check check = check_wav_file(value);
    if (check.result != wav_check::verdict::taken) {
        show_refusal(value, check);
        return true;
    }
    if (check.frames < wave_shortest_part) {
        show_error(3);
        return true;
    }
    // The undo steps belong to the song before: one put back over this song would then be
    // saved under its name. They go with it, and so do the samples only they still play.
    wave_undo_reset();
    // Asked first: the player's work file is the editor's own once it is read.
    const int compressed = compressed_wav_format(value);
    bool loaded = false;
    {
        platform::wait_cursor busy;
        loaded = wave_load_file(value);
    }
    if (loaded) {
        // A-law and µ-law are kept as they are; only another compressed form is saved as PCM.
        const auto& kept = wave_editor().song_file;
        compressed_format_ = kept && !kept->form().decoded ? 0 : compressed;
        set_path("Loaded", "true");
    } else {
        show_error(2);
    }
    update_time_texts(true, true, true);
    ZoomX("ZoomX", "0");
    show_zoom();
    redraw_and_show();
    return true;
}

void WaveEdit::show_refusal(const std::string& path, const wav_check& check) {
    // A WAV file of a form the editor does not take says which, so that it is not taken for a
    // damaged one.
    const std::string shown = platform::shown_path(path);
    if (check.result == wav_check::verdict::channels)
        message_box(box_owner(*this), "WaveEditChannels", buttons_ok, {shown, std::int64_t{check.channels}});
    else if (check.result == wav_check::verdict::compressed)
        message_box(box_owner(*this), "WaveEditCompressed", buttons_ok, {shown, std::int64_t{check.format}});
    else
        show_error(2);
}

bool WaveEdit::SaveFile(const std::string&, const std::string& value) {
    if (!uncompressed_save_confirmed(value)) {
        set_path("Saved", "false");
        return false;
    }
    return save(value, true);
}

bool WaveEdit::uncompressed_save_confirmed(const std::string& path) {
    // The song would come back several times its size, as 16-bit PCM at its own rate and
    // channels (in the editor's form when its sound could not be decoded for the save).
    if (compressed_format_ == 0 || !wave_editor().loaded) return true;
    const std::string shown = platform::shown_path(path);
    const auto& decoded = wave_editor().song_file;
    const std::int64_t rate = decoded ? decoded->form().rate : frames_per_second;
    const bool mono = decoded && decoded->form().channels == 1;
    const std::string form = texte::text(skin::T_Texte, mono ? "WaveEditPcmMono" : "WaveEditPcmStereo", {rate});
    return message_box(box_owner(*this), "WaveEditSaveUncompressed", buttons_yes_no, {shown, form}) == answer_yes;
}

void WaveEdit::show_save_failure(const std::string& path, int error) {
    // Named as the user knows the file, its cause in the interface's language (the log keeps
    // the system's own words).
    const std::string shown = platform::shown_path(path);
    std::cout << "editor save failed: " << shown << ": " << std::generic_category().message(error) << std::endl;
    message_box(box_owner(*this), "EditorSaveFailed", buttons_ok, {shown, failure_cause(error)});
}

bool WaveEdit::SaveMarkFile(const std::string&, const std::string& value) {
    set_path("Saved", "false");
    if (!wave_part_marked()) {
        message_box(box_owner(*this), "EditorNoPart", buttons_ok);
        return true;
    }
    const std::string target = wave_part_file(value);
    if (target.empty()) {
        show_save_failure(value, EEXIST);
        return false;
    }
    return save(target, false);
}

bool WaveEdit::AskSave(const std::string&, const std::string&) {
    // Asked before another song replaces this one, and before the user closes the player. Its own
    // property gives the caller the answer: "yes" save first, "no" go on without saving, "cancel"
    // keep the song (Cancel, Escape, the box closed); "unchanged" when there is nothing to save.
    std::string answer = "unchanged";
    if (wave_song_changed()) {
        const int button = message_box(box_owner(*this), "EditorSongChanged", buttons_yes_no_cancel);
        answer = button == answer_yes ? "yes" : button == answer_no ? "no" : "cancel";
    }
    set_path("AskSave", answer);
    return true;
}

bool WaveEdit::SongSaved(const std::string&, const std::string& value) {
    // The song's file holds the song now (for an MP3 once it was encoded from the work file).
    // A WAV file named instead of "true" holds the saved version's own sound (an MP3's,
    // decoded): the song rests on it from now on, so that the next save finds changed only
    // what was edited after this one, not the sound the encoder changed a little. Not when
    // the engine's effects changed that sound (wave_rest_on_file refuses it): the next save
    // would apply them once more.
    if (value != "true" && check_wav_file(value).result == wav_check::verdict::taken) {
        if (editor_playing()) wave_stop();
        platform::wait_cursor busy;
        if (wave_rest_on_file(value)) {
            std::cout << "editor: the song rests on its saved version" << std::endl;
            redraw_view(true);
            update_time_texts(true, true, true);
            return true;
        }
    }
    if (value != "true") std::cout << "editor: the saved song stays as edited: " << value << std::endl;
    wave_mark_saved();
    return true;
}

bool WaveEdit::CloseSong(const std::string&, const std::string&) {
    // The user closed the editor (its script asked about unsaved edits first): nothing of the
    // song stays behind, and the editor opens again empty, as it started.
    if (editor_playing()) wave_stop();
    end_song();
    compressed_format_ = 0;
    set_path("Song", "");
    set_path("Loaded", "false");
    auto& ed = wave_editor();
    ed.song_length_frames = 0;
    ed.song_length_bars = 0.0;
    if (ed.view.set_song_length_bars) ed.view.set_song_length_bars(0.0);
    ed.mark.clear_marks();
    wave_set_play_position(0.0, true);
    if (ed.view.redraw_view_from_start) ed.view.redraw_view_from_start();
    update_time_texts(true, true, true);
    ZoomX("ZoomX", "0");
    show_zoom();
    return true;
}

bool WaveEdit::save(const std::string& path, bool whole) {
    // "Saved" tells the script whether the file was written (an MP3 is encoded from it only then),
    // "Pasted" which of its frames a paste put there (the MP3's encode takes them as changes).
    set_path("Saved", "false");
    set_path("Pasted", "");
    // A save that fails in any way leaves the file as it was and the song unsaved: the user is
    // told, and a close that asked to save first does not go on.
    int error = 0;
    save_end end = save_end::failed;
    // The engine an effects job goes to: the one running before it is sent.
    job_engine engine;
    try {
        end = save_and_wait(path, whole, engine, error);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    } catch (const std::exception& e) {
        std::cout << "editor save: " << e.what() << std::endl;
        error = EIO;
    }
    if (error) {
        wave_drop_save();
        set_path("Saved", "false");
        // A whole save into a work file of the editor's own (an MP3 song's) is the song's.
        const std::string song = get("Song");
        show_save_failure(whole && !song.empty() ? song : path, error);
        redraw_and_show();
        return false;
    }
    // A refusal told its own box.
    if (end == save_end::refused) return false;
    if (end == save_end::engine_gone) give_up_effects(engine);
    redraw_and_show();
    return end == save_end::saved;
}

WaveEdit::save_end WaveEdit::save_and_wait(const std::string& path, bool whole, job_engine& engine, int& error) {
    // A whole save writes over the song: the version it replaces goes to the trash once the
    // new one is whole. A part never replaces a file.
    if (whole) tell_when_saved_apart(*this, path);
    const platform::keeping_previous_version keeping(whole ? path : "");
    // A save the trash refused left the song as it was: its own box says why.
    const auto unsaved = [&] {
        if (!keeping.error()) return save_end::failed;
        tell_previous_version_not_kept(*this, path, keeping.error());
        error = 0;
        return save_end::refused;
    };
    platform::wait_cursor busy;
    std::cout << "editor save " << path << std::endl;
    const bool effects = editor_effects_on();
    if ((error = wave_save(path, whole))) return unsaved();
    // With the effects on, the last job sent is the one that applies them to the file.
    const int effects_job = next_job_number() - 1;
    sleep_for(500);
    // The engine applies its effects to the file while its state reads "editor_save".
    // An engine that stops answering, or that is gone, must not hold the main thread.
    std::uint32_t waited = 0;
    engine_status status;
    for (bool finished = false; !finished;) {
        // Asked before the status is read: a status read before the watchdog's restart is
        // the engine's that took the job; one read after it tells nothing of the job.
        const bool replaced = engine.replaced();
        status = engine_status::read();
        if (status.fields.size() >= 5) {
            std::cout << status.fields[2] << std::endl;
            if (status.fields[2] == "editor_save")
                std::cout << "editor save" << 0 << std::flush;
            else
                finished = true;
        } else {
            finished = true;
        }
        // Until the engine has taken the job up, its status is the one from before (an
        // engine that ended leaves its last one).
        if (effects && (replaced || parse_int_or_zero(status.field(1)) < effects_job)) finished = false;
        sleep_for(100);
        waited += 100;
        if (!finished && (waited >= wave_save_poll_limit_ms || engine.gone(platform::get_tick_count()))) {
            std::cout << "editor save: the engine did not finish " << path << std::endl;
            wave_drop_save();
            return save_end::engine_gone;
        }
    }
    // The engine names a file it could not read or write; the song is written only from a
    // work file it shaped whole.
    const std::string told = status.burn_message();
    if (effects && (told.rfind("read:", 0) == 0 || told.rfind("write:", 0) == 0)) {
        // "write:<errno>:<target>" carries the system's cause; a read names none.
        error = told.rfind("write:", 0) == 0 ? std::atoi(told.c_str() + 6) : 0;
        if (error <= 0) error = EIO;
    }
    if (error || (error = wave_finish_save())) return unsaved();
    const auto& ed = wave_editor();
    if (whole && ed.song_file) set_path("Pasted", pasted_frames_text(*ed.song_file, ed.song_sample));
    set_path("Saved", "true");
    sleep_for(500);
    std::cout << "end edit save" << std::endl;
    return save_end::saved;
}

void WaveEdit::give_up_effects(job_engine& engine) {
    // The job is withdrawn, as the progress dialog's stop does: the clearing before the stop
    // keeps the engine the watchdog starts from taking it up and writing over the song long
    // after this save was told; an engine that took it already is stopped. The file holds the
    // song without its effects, which is not what the editor shows: the song stays unsaved.
    send_editor_job("stop");
    // What the ended engine, or one started in its place, was writing goes before the box.
    if (engine.gone(platform::get_tick_count())) engine.remove_left_work();
    set_path("Saved", "false");
    check_technik();
    log_line("job failed: " + texte::text(skin::T_Texte, "EngineStoppedWaveEditEffects"));
    message_box(box_owner(*this), "EngineStoppedWaveEditEffects", buttons_ok);
}

// --- playing ------------------------------------------------------------------------------

bool WaveEdit::Play(const std::string&, const std::string&) {
    wave_play();
    return true;
}

bool WaveEdit::PlayLoop(const std::string&, const std::string&) {
    wave_play_loop();
    return true;
}

bool WaveEdit::Stop(const std::string&, const std::string&) {
    wave_stop();
    update_time_texts(true, true, true);
    return true;
}

// --- texts --------------------------------------------------------------------------------

void WaveEdit::publish_time(const char* property, int value, std::int32_t& last, bool as_length) {
    const std::string target = get_path(property);
    if (target.empty() || value == last) return;
    last = value;
    control* text = control_manager::instance().find_control(target);
    if (!text) return;
    text->activate("SetText", as_length ? wave_length_text(value) : wave_position_text(value));
    text->activate("Visible", "screenupdate");
}

void WaveEdit::update_time_texts(bool cursor, bool marker, bool force) {
    // At most every 200 ms, unless forced.
    const std::uint32_t now = platform::get_tick_count();
    if (!force && last_text_tick != 0 && now - last_text_tick < 200) return;
    last_text_tick = now;
    publish_time("Times.SongLength", wave_song_length_ms(), last_length_ms, true);
    if (cursor) publish_time("Times.CursorPosition", wave_cursor_ms(), last_cursor_ms, false);
    if (marker) publish_time("Times.MarkerSize", wave_mark_length_ms(), last_marker_ms, false);
}

void WaveEdit::draw_text(std::uint8_t* pixels, int tx, int ty, int w, int h, const std::string& key,
                         const std::string& text, int size) {
    gc* window = get_window();
    if (!window || !pixels || w <= 0 || h <= 0) return;
    const std::string style = "Font. " + key;
    if (size < 0) {
        const std::string stored = get_path(style + ".Size");
        size = stored.empty() ? 12 : decimal_value(stored);
    }
    font f;
    f.face = get_path(style + ".Name");
    if (f.face.empty()) f.face = "Arial Black";
    f.height = size;
    window->set_text_color(get_path_hex(style + ".Color", 0x808080));
    if (get_path(style + ".AntiAliasing") == "false") text_no_antialiasing = true;
    // The view draws into the window's back buffer; any other buffer goes through a copy.
    bitmap& back = window->back_buffer;
    if (pixels == back.pixels() && w == back.width() && h == back.height()) {
        window->draw_text(back, tx, ty, f, text, w, h);
    } else {
        bitmap copy;
        copy.create(w, h);
        const std::size_t bytes = static_cast<std::size_t>(copy.stride()) * h;
        std::copy(pixels, pixels + bytes, copy.pixels());
        window->draw_text(copy, tx, ty, f, text, w, h);
        std::copy(copy.pixels(), copy.pixels() + bytes, pixels);
    }
    text_no_antialiasing = false;
    f.release();
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("WaveEdit", orvix::WaveEdit);
