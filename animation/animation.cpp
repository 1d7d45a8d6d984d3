// The library's C functions: each hands its arguments to the state.
#include "animation/animation.h"

#include <algorithm>

#include "animation/animation_state.h"
#include "platform/paths.h"
#include "platform/window.h"

using animation::state;

extern "C" {

// Each callback is only stored here and is called later, from a frame, a key or an export. A null
// callback makes those calls fall back: play time 0, no ring and no export blocks.
void animationSetGetPlayTimeCallback(animation_int_callback callback) { state().play_time = callback; }
void animationSetNextSoundDataCallback(animation_int_callback callback) { state().next_sound = callback; }
void animationSetSoundPointerCallback(animation_pointer_callback callback) { state().sound_pointer = callback; }
void animationSetSoundSizeCallback(animation_int_callback callback) { state().sound_size = callback; }

void animationClearColorTable(void) { state().tables.clear(); }

// Tables are appended, not replaced. A key added twice keeps both entries, and apply_key uses the
// first one in the list. A null table is parsed as an empty string.
void animationAddColorTable(const char* table, char key) {
    state().tables.emplace_back(key, animation::parse_color_table(table ? table : ""));
}

void animationClearPictures(void) { state().pictures.clear(); }

// A file that reads as an empty picture changes nothing, so an earlier picture for the same key
// stays; a readable one replaces it.
void animationNewPicture(const char* path, char key) {
    animation::picture p = animation::read_picture(platform::to_native(path ? path : ""));
    if (p.empty()) return;
    state().pictures[key] = std::move(p);
}

void animationSetWindow(std::uintptr_t window) { state().set_window(window); }

// Negative sizes become 0, so right and bottom never lie before the origin; for example (10, 20,
// -5, 30) gives the rectangle from 10,20 to 10,50.
void animationSetDimension(int x, int y, int width, int height) {
    state().set_area({x, y, x + std::max(width, 0), y + std::max(height, 0)});
}

void animationStart(void) { state().start(); }
void animationStop(void) { state().stop(); }
int animationIsRunning(void) { return state().running ? 1 : 0; }
int animationIsFullscreen(void) { return state().fullscreen ? 1 : 0; }
void animationUpdateWindow(void) { state().present(); }
void animationKeys(int on) { state().keys_on = on != 0; }
void animationSetPause(int show) { state().drawing = show != 0; }
// The cast to unsigned char makes characters above 127 reach the state as 128..255, not as
// negative values that toupper may not take.
void animationSetKey(char key) { state().key(static_cast<unsigned char>(key)); }

void animationSetBlendMap(const char* path) {
    // A path that does not read as a picture leaves an empty blend map, and present treats an
    // empty map as no blend map.
    state().blend_map = path ? animation::read_picture(platform::to_native(path)) : animation::picture{};
}

// Only the pointer is kept, so the caller's pixels must stay valid until the background is
// replaced or removed. A null pointer or a non-positive size removes it. The fourth argument is
// ignored.
void animationSetBackground(const unsigned char* pixels, int width, int height, int) {
    auto& s = state();
    const bool usable = pixels && width > 0 && height > 0;
    s.background = usable ? pixels : nullptr;
    s.background_width = usable ? width : 0;
    s.background_height = usable ? height : 0;
}

// Values outside 0..100 are clamped, so 150 becomes 100. No report is left, because note_changes
// runs only for keys and the automatic mode.
void animationSetPace(int pace) { state().now.l.pace = std::clamp(pace, 0, 100); }
void animationSetFade(int fade) { state().now.l.fade = std::clamp(fade, 0, 100); }
void animationSetSongInfo(const char* text) { state().song_info = text ? text : ""; }

// Returns -1, not 0, when nothing is pending. Any pending report or fresh level gives 1.
int animationIsStateChanged(void) { return state().any_report() ? 1 : -1; }

namespace {
// Hands back the pending value and resets it to -1, so each change reaches exactly one call.
int take(int& report) {
    const int value = report;
    report = -1;
    return value;
}
// Returns the level only once after tick has marked it new; later calls give 0 until the level
// changes again.
int take_level(bool& fresh, int level) {
    if (!fresh) return 0;
    fresh = false;
    return level;
}
}  // namespace

int animationIsMotionChanged(void) { return take(state().report_motion); }
int animationIsStyleChanged(void) { return take(state().report_style); }
char animationIsColorChanged(void) { return static_cast<char>(take(state().report_color)); }
int animationIsStereoscopeChanged(void) { return take(state().report_stereo); }
int animationIsAutoChanged(void) { return take(state().report_auto); }
int animationIsFullscreenChanged(void) { return take(state().report_full); }
int animationIsPaceChanged(void) { return take(state().report_pace); }
int animationIsFadeChanged(void) { return take(state().report_fade); }
int animationIsVolumeLeftChanged(void) { return take_level(state().level_left_new, state().level_left); }
int animationIsVolumeRightChanged(void) { return take_level(state().level_right_new, state().level_right); }

int animationStartExport(const char* path, int width, int height, int seconds, int sound) {
    return state().export_film(platform::to_native(path ? path : ""), width, height, seconds, sound != 0);
}

// Returns -1 for a null or empty song name, or when record_file gives an empty name for it.
// Otherwise any earlier unsaved steps are dropped.
int animationStartRecord(const char* song) {
    auto& s = state();
    if (!song || !*song || animation::record_file(song).empty()) return -1;
    s.recording = true;
    s.record_song = song;
    s.steps.clear();
    // The run starts from the look it has now.
    static const char style_keys[] = "QWERT";
    // The style is clamped to 0..4 before it indexes the key string. For example, style 2 adds
    // 'E', motion 10 adds 'Y' and motion 3 adds '3', all at time 0. A chosen table (non-zero key)
    // also adds its key.
    s.steps.push_back({0, static_cast<unsigned char>(style_keys[std::clamp(s.now.l.style, 0, 4)])});
    s.steps.push_back({0, static_cast<unsigned char>(s.now.l.motion == 10 ? 'Y' : '0' + s.now.l.motion)});
    if (s.now.table_key) s.steps.push_back({0, static_cast<unsigned char>(s.now.table_key)});
    return 0;
}

// Does nothing unless a recording runs. Otherwise the steps are saved under the song given to
// animationStartRecord and then cleared.
void animationStopRecord(void) {
    auto& s = state();
    if (!s.recording) return;
    s.recording = false;
    animation::save_record(s.record_song, s.steps);
    s.steps.clear();
}

// Ends any recording without saving it. It then deletes the recording of the last recorded song
// or, if none was started, of the song named by animationSetSongInfo.
void animationDeleteRecord(void) {
    auto& s = state();
    s.recording = false;
    s.steps.clear();
    animation::delete_record(s.record_song.empty() ? s.song_info : s.record_song);
}

}  // extern "C"
