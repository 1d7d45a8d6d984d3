#pragma once
// The control class "ArchivLister" ("C_ArchivLister"): the MP3, WAV and CD-track files of
// one archive folder, which the archive tree hands it through "Fill". The family's lister
// (lister_control.h) with the archive model in lister mode, the music-files button state
// "Archiv", "Option.LastListerPath" digit 1, and "NextSong". Main thread only.
#include "listers/lister_control.h"

namespace orvix {

class ArchivLister : public lister_control {
public:
    ArchivLister();
};

}  // namespace orvix
