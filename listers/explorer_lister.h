#pragma once
// The control class "ExplorerLister" ("C_ExplorerLister"): the MP3, WAV and CD-track files of
// any folder of the computer's drives, or the tracks of an audio CD ("CDROM:" and the drive),
// which the explorer tree hands it through "Fill". The family's lister (lister_control.h)
// with the explorer model in lister mode, the music-files button state "Passiv" and
// "Option.LastListerPath" digit 0; it has no "NextSong". A "Fill" of a CD may look its titles
// up in the caches and, when the options allow, on the CDDB servers. Main thread only.
#include "listers/lister_control.h"

namespace orvix {

class ExplorerLister : public lister_control {
public:
    ExplorerLister();
};

}  // namespace orvix
