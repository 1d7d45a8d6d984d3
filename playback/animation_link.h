/*
 * Holds one table of function pointers, each member defaulting to the library function it is named
 * after, and a single inline instance that the control's files reach through lib(). Replacing one
 * member or the whole instance redirects every call made through that table without any change to
 * the callers. The Is…Changed members are the queries the timer poll makes; the Set…Callback
 * members take the control's static callbacks; StartExport, StartRecord, StopRecord and
 * DeleteRecord serve the export and the recordings.
 */
#pragma once
// The Animation control's link to the animation library: one table of the library's
// functions, so that the control calls them through one place (tests put a stand-in table in).
#include <cstdint>

#include "animation/animation.h"

namespace orvix {

struct animation_functions {
    void (*SetGetPlayTimeCallback)(animation_int_callback) = animationSetGetPlayTimeCallback;
    void (*SetNextSoundDataCallback)(animation_int_callback) = animationSetNextSoundDataCallback;
    void (*SetSoundPointerCallback)(animation_pointer_callback) = animationSetSoundPointerCallback;
    void (*SetSoundSizeCallback)(animation_int_callback) = animationSetSoundSizeCallback;
    void (*ClearColorTable)() = animationClearColorTable;
    void (*AddColorTable)(const char*, char) = animationAddColorTable;
    void (*ClearPictures)() = animationClearPictures;
    void (*SetWindow)(std::uintptr_t) = animationSetWindow;
    void (*SetDimension)(int, int, int, int) = animationSetDimension;
    void (*Start)() = animationStart;
    void (*Stop)() = animationStop;
    int (*IsRunning)() = animationIsRunning;
    int (*IsFullscreen)() = animationIsFullscreen;
    void (*UpdateWindow)() = animationUpdateWindow;
    void (*Keys)(int) = animationKeys;
    void (*SetPause)(int) = animationSetPause;
    void (*SetKey)(char) = animationSetKey;
    void (*SetBlendMap)(const char*) = animationSetBlendMap;
    void (*SetBackground)(const unsigned char*, int, int, int) = animationSetBackground;
    void (*SetPace)(int) = animationSetPace;
    void (*SetFade)(int) = animationSetFade;
    void (*NewPicture)(const char*, char) = animationNewPicture;
    void (*SetSongInfo)(const char*) = animationSetSongInfo;
    int (*IsStateChanged)() = animationIsStateChanged;
    int (*IsMotionChanged)() = animationIsMotionChanged;
    int (*IsStyleChanged)() = animationIsStyleChanged;
    // Unlike the other queries this one returns a char; the poll casts it to signed char and
    // treats negatives as no change.
    char (*IsColorChanged)() = animationIsColorChanged;
    int (*IsStereoscopeChanged)() = animationIsStereoscopeChanged;
    int (*IsAutoChanged)() = animationIsAutoChanged;
    int (*IsFullscreenChanged)() = animationIsFullscreenChanged;
    int (*IsPaceChanged)() = animationIsPaceChanged;
    int (*IsFadeChanged)() = animationIsFadeChanged;
    int (*IsVolumeLeftChanged)() = animationIsVolumeLeftChanged;
    int (*IsVolumeRightChanged)() = animationIsVolumeRightChanged;
    // Its result is the number of frames written: negative when no file was written, 0 when no
    // frame was made; the sound-data callback's 0 ends it early.
    int (*StartExport)(const char*, int, int, int, int) = animationStartExport;
    // A result of -1 leaves the control's recording flag false; any other result sets it.
    int (*StartRecord)(const char*) = animationStartRecord;
    void (*StopRecord)() = animationStopRecord;
    void (*DeleteRecord)() = animationDeleteRecord;
};

// The table in use; the library's own functions unless replaced.
inline animation_functions animation_library;

}  // namespace orvix
