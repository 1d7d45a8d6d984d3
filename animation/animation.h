#pragma once
// The animation library: the player's sound visualisation.
//
// It draws into a window of the window system, pulls the play time and the engine's samples
// through callbacks, and keeps its own state: style, motion, colour table, modes, pace,
// fade, level meters, pictures and keys. The program polls what changed inside it (through
// keys or the automatic mode) with the animationIs...Changed functions; each reports a
// change once.
//
// Keys (animationSetKey, and keys typed into the full-screen window while keys are on):
// a picture key shows its picture, a colour-table key chooses its table; otherwise
//   '0'..'9' motion 0..9, 'Y' motion 10, 'Q' 'W' 'E' 'R' 'T' style 0..4,
//   'A' automatic mode, 'S' stereoscope, Return full screen (Escape leaves it),
//   '+' '-' pace, '>' '<' fade.
// Letters count in either case.
//
// Styles: 0 none, 1 oscilloscope, 2 spectrum line, 3 spectrum bars, 4 mirrored bars.
// Motions: 0 still, 1 up, 2 down, 3 left, 4 right, 5 zoom in, 6 zoom out, 7 spread,
// 8 blur, 9 turn, 10 tunnel. Pace and fade run from 0 to 100.
//
// A colour table is a list of hexadecimal RRGGBB colours (separated by blanks, commas or
// semicolons) spread evenly from the darkest to the brightest level.
//
// Samples: the sound-pointer callback gives a ring of 16-bit stereo samples; the 32-bit word
// 8 bytes before it counts the bytes written so far, the word 4 bytes before it is the
// offset where the next byte goes. The sound-size callback gives the ring's width in bytes.
//
// Thread rules: every function runs on the main thread, and so do the callbacks: frames are
// drawn from a timer of the window system, the export calls the sound-data callback from
// inside animationStartExport.
#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*animation_int_callback)(void);
typedef void* (*animation_pointer_callback)(void);

void animationSetGetPlayTimeCallback(animation_int_callback callback);
// Export: called once per block of sound; 1 to go on, 0 to end the export.
void animationSetNextSoundDataCallback(animation_int_callback callback);
void animationSetSoundPointerCallback(animation_pointer_callback callback);
void animationSetSoundSizeCallback(animation_int_callback callback);

void animationClearColorTable(void);
void animationAddColorTable(const char* table, char key);
void animationClearPictures(void);
// Loads a 24-bit BMP file as the picture of a key.
void animationNewPicture(const char* path, char key);

// The window to draw into (a window_handle) and the drawing area inside it.
void animationSetWindow(std::uintptr_t window);
void animationSetDimension(int x, int y, int width, int height);
void animationStart(void);
void animationStop(void);
int animationIsRunning(void);
int animationIsFullscreen(void);
// Draws the current picture into the window once.
void animationUpdateWindow(void);
// 1: keys typed into the library's own window act; 0: they are ignored.
void animationKeys(int on);
// 1: frames are drawn; 0: drawing pauses.
void animationSetPause(int show);
void animationSetKey(char key);
// A BMP file whose grey levels say how much of the visualisation covers the background
// (white: all of it); null removes it.
void animationSetBlendMap(const char* path);
// 24-bit rows (padded to 4 bytes, top row first) of `width` pixels; at most `height` rows
// are read. Null removes the background.
void animationSetBackground(const unsigned char* pixels, int width, int height, int reserved);
void animationSetPace(int pace);
void animationSetFade(int fade);
void animationSetSongInfo(const char* text);

// Negative: nothing changed since the last call.
int animationIsStateChanged(void);
// The new motion (0..10), style (0..4), colour key, or -1 when unchanged.
int animationIsMotionChanged(void);
int animationIsStyleChanged(void);
char animationIsColorChanged(void);
// -1 unchanged, 0 off, 1 on.
int animationIsStereoscopeChanged(void);
int animationIsAutoChanged(void);
int animationIsFullscreenChanged(void);
// -1 unchanged, else the new value.
int animationIsPaceChanged(void);
int animationIsFadeChanged(void);
// The channel's level (1..100) when it changed, else 0.
int animationIsVolumeLeftChanged(void);
int animationIsVolumeRightChanged(void);

// Writes the visualisation of the sound that the sound-data callback delivers into an AVI
// file (25 frames a second, `seconds` long at most, with the sound when `sound` is 1);
// returns when it is written or given up. One frame per block of sound: a call that brings
// none adds no frame. A recording of the song named last by animationSetSongInfo is played
// back into the film. Returns the frames written: 0 when no sound came (no file is left),
// -1 when the film could not be written.
int animationStartExport(const char* path, int width, int height, int seconds, int sound);

// Records the keys given while the song plays, against the play time; -1 when no
// recording could start (no song named). Stop keeps it, delete throws it away.
int animationStartRecord(const char* song);
void animationStopRecord(void);
void animationDeleteRecord(void);

#ifdef __cplusplus
}
#endif
