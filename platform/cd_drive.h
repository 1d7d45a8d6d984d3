#pragma once
// CD drives: the table of contents of the disc in a drive of the drive table (paths.h).
// A cdrom drive's target is a device ("/dev/sr0") or a disc image ("/music/disc.cue"), both
// read through libcdio, or a simulated drive folder.
//
// Simulated drive folder:
//     toc.txt        the table of contents; without it the drive is empty
//     Track01.wav    the audio of track 1, Track02.wav of track 2, ... (played and grabbed
//                    like a disc's audio)
// toc.txt holds one line per track, in track order starting at 1, then the lead-out:
//     track 1 00:02:00
//     track 2 03:30:10 data
//     leadout 11:05:61
// Positions are minutes:seconds:frames (75 frames a second) as a drive reports them, so the
// first track normally starts at 00:02:00. "data" marks a data track. Blank lines and lines
// starting with "#" are ignored. A file that breaks these rules reads as no disc.
#include <string>
#include <vector>

namespace platform {

struct msf {
    int minute = 0, second = 0, frame = 0;
};

struct cd_track_entry {
    msf start;   // first frame of the track
    msf length;  // up to the next track; the last track ends one frame before the lead-out
    bool audio = true;
    std::string title;  // the track's CD-Text title; "" when it has none
};

struct cd_contents {
    std::vector<cd_track_entry> tracks;  // track 1 first
    msf lead_out;
    std::string title;  // the disc's CD-Text title; "" when it has none
    std::string performer;  // the disc's CD-Text performer; "" when it has none
};

// Reads the table of contents of the disc in a cdrom drive ("d:", "D:\"); false when the
// drive is unknown, not a CD drive, empty or unreadable.
bool read_cd_contents(const std::string& drive, cd_contents& out);

// The native path of a track's audio in a simulated drive ("" for a device, an image or no
// such track; their audio is read through cd_audio.h).
std::string cd_track_audio_file(const std::string& drive, int track);

// Frames <-> minutes, seconds and frames.
int msf_to_frames(const msf& m);
msf frames_to_msf(int frames);
// Fills tracks[].length from the starts and the lead-out.
void set_cd_track_lengths(cd_contents& contents);

}  // namespace platform
