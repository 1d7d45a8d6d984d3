#pragma once
// An edited MP3 song saved without encoding again what the edit left alone: the frames of the
// previous version before and after the changed samples are copied byte for byte, and only
// the frames around the change are encoded anew, as the previous version was (its sample rate,
// channel mode, CRCs and its constant, average or variable bit rate), and fitted between the
// copied frames (the first copied frame after them finds the bytes it borrows from its
// predecessors where it looks for them; at a variable rate a new frame may take a higher one
// to make that room, at a constant one the new frames are encoded at a lower rate and put in
// frames of the song's). Free format is encoded at the lowest standard bit rate not below it
// (or the highest). The tags before and after the frames, and a tag or junk between copied
// frames, stay as they were; the Xing or Info tag gets the new counts, table of contents and
// CRCs, a VBRI tag the new counts and table. A song joined from parts of other channel modes
// keeps each copied frame's mode; the new ones take the mode (and a constant rate) of the
// part they replace.
//
// Junk between frames that the decoder plays as noise (or loses frames at) stays where it
// is: its sound is the song as loaded, never an edit, and no new frame holds it. The frames
// after it sound elsewhere than the start's delay says; an edit is placed by the frames
// around it, and one that reaches the junk is not spliced.
//
// Decoded as the editor loaded it, the new version is then the previous one bit for bit
// except from `splice_frames_before` frames before the first changed sample to at most
// `splice_frames_after` frames after the last (where the copied and the new frames join; two
// or three in most songs) of each run of changed sound: runs far apart are spliced one by one
// (audio/mp3_run_splice.h), and a song saved unchanged is written back as it was. An edit that changes the length
// copies the frames after it too, moved by whole frames (the decoder's synthesis filter may then round them a step
// apart): a change by part of a frame has its end placed on the song's frames, by less than one frame
// (audio/edit_edges.h). Where the new frames need more room between the copied ones than
// the frames next to the edit give, more is encoded anew (frames after it, or a side of it:
// the start with a new encoder delay in LAME's tag, the end with a new padding), and the
// result says so, in words for the user's box: how much, near which change, and why.
//
// What is copied and what is encoded anew, and why, is planned first (audio/mp3_save_plan.h);
// the encoding, the fitting of the new frames and the assembly follow the plan.
//
// Before it is put in place, the new version is decoded and compared with the edited sound;
// a song or an edit the splice does not suit (a decoder delay it cannot place, an edit at junk)
// leaves the target untouched and says so.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/mp3_save_plan.h"

namespace technik {

constexpr int splice_frames_before = 3;
constexpr int splice_frames_after = 20;

enum class splice_result {
    written,   // the new version is in place
    unsuited,  // nothing written: the whole song is to be encoded instead
    failed,    // the new version could not be written (errno holds the cause)
    stopped,   // `going` said to stop
    // the new version is in place, with more than the frames next to the edit encoded anew
    // (`why` says how much)
    written_wider,
};

// `previous`: the song as it was; `edited`: a WAV file of its sound as the editor decoded it
// (without the encoder's delay and padding), changed, at the song's rate and channels or in
// the editor's form (audio/song_form.h); `target`: where the new version goes,
// written whole. `going` hears the progress in thousandths and returns false to stop; `why`
// gets the reason of an unsuited song, or how much a wider splice encoded anew, as words
// that the player puts in its language (audio/carried_words.h). `pasted`: the frames of
// `edited` [first, end) the user pasted, encoded anew whatever sound they hold.
splice_result splice_mp3(const std::string& previous, const std::string& edited, const std::string& target, bool fast,
                         const std::function<bool(int)>& going, std::string* why = nullptr,
                         const std::vector<std::pair<std::int64_t, std::int64_t>>& pasted = {});

// The plan of a save of `edited` over `previous` as one splice (its runs of changed sound not
// saved one by one), its frames encoded and fitted but nothing written: what splice_mp3 copies
// and encodes anew for an edit of one run. None when the splice does not suit (`why` says why).
std::optional<mp3_save_plan> plan_mp3_save(const std::string& previous, const std::string& edited, bool fast,
                                           std::string* why = nullptr);

}  // namespace technik
