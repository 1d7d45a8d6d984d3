#pragma once
// One splice of an MP3 save (audio/mp3_splice.h): the song read and the edit found in it
// (mp3_splice_found.cpp), the plan searched for, its frames encoded and fitted, the new
// version assembled, checked and written (mp3_splice.cpp).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/held_sound.h"
#include "audio/mapped_file.h"
#include "audio/mp3_format.h"
#include "audio/mp3_frame_places.h"
#include "audio/mp3_frames.h"
#include "audio/mp3_info_tag.h"
#include "audio/mp3_run_splice.h"
#include "audio/mp3_save_plan.h"
#include "audio/mp3_splice.h"
#include "audio/mp3_splice_encode.h"
#include "audio/mp3_splice_fit.h"
#include "audio/mp3_vbri.h"

namespace technik {

// The stretches of a song that an edit left as they were (aligned with the song from its start
// or from its end), of at least `least` samples: one between two changes too close together
// to be spliced one by one is encoded anew with them, as the splice takes one span from the
// first change to the last.
class kept_stretches {
public:
    struct stretch {
        std::int64_t begin = 0, end = 0;
        std::int64_t moved = 0;  // where it lies in the edit: so many samples later
    };
    explicit kept_stretches(std::int64_t least) : least_(least) {}
    // Sample `at` of the song, kept as it was (`moved` samples later in the edit) or not.
    void add(std::int64_t at, bool kept, std::int64_t moved);
    // The longest that lies after the change at `first` and before the one at `last`, in the
    // edit's samples; empty when none does.
    stretch longest_between(std::int64_t first, std::int64_t last) const;

private:
    std::int64_t least_;
    stretch now_{-1, -1, 0};
    std::vector<stretch> found_;
};

// Standard rates below a constant one that new frames next to a change may be encoded at.
constexpr int most_lower_rates = 4;

class splicer {
public:
    // `told_from`: seconds before the edited sound's start in the song as saved (an earlier
    // part of a larger edit saved later), for the places the box names.
    // `song`: the song as it decodes, when it was decoded already.
    // `near`: the song's frames outside which the edit keeps its sound, when known.
    // `kept_within`: the longest stretch the edit kept between changes, when the search for
    // its runs found one that neither the song's start nor its end aligns.
    splicer(const std::function<bool(int)>& going, double told_from, const held_sound* song = nullptr,
            std::optional<frame_span> near = std::nullopt, std::int64_t kept_within = 0);
    // A step of a larger edit (`step`) gives its sound in memory, takes back what the new
    // version is to decode and is not checked here: else `edited` names a WAV file.
    splice_result run(const std::string& previous, const std::string& edited, splice_step* step,
                      const std::string& target, bool fast);
    // The plan alone, its frames encoded and fitted; none when the splice does not suit.
    std::optional<mp3_save_plan> plan(const std::string& previous, const std::string& edited, bool fast);
    const std::string& why() const { return why_; }

private:
    // Reading the song and finding the edit (mp3_splice_found.cpp).
    bool load(const std::string& previous, const std::string& edited, splice_step* step);
    bool read_frames(const std::string& previous);
    bool load_edit(const std::string& edited, splice_step* step, std::unique_ptr<audio_source> changed,
                   audio_source& before, std::int64_t said);
    struct differences {
        std::int64_t first = -1, last = -1, at = 0;
        kept_stretches kept;
    };
    bool differ(audio_source& before, std::int64_t from, std::int64_t expected, differences& d);
    bool compare(audio_source& before, std::int64_t said);
    bool compare_near(const held_sound& version, std::int64_t said, std::int64_t from, std::int64_t to);
    bool compared(const differences& d, std::int64_t expected);
    bool place_delay();
    bool place_end();
    bool place_in_run();
    bool regular() const { return !places_ || places_->regular(); }
    std::span<const unsigned char> head_bytes() const;
    std::optional<std::int64_t> frames_in_tag() const;

    // Planning, encoding and fitting, assembling (mp3_splice.cpp).
    bool planned(bool fast);
    bool cut_to_end();
    bool room_at_start(bool fast);
    bool tried(std::optional<mp3_save_plan> plan, bool fast);
    bool fitted(mp3_save_plan plan, bool fast, bool lower_rates = true);
    bool fitted_at(const mp3_save_plan& plan, bool fast, int lower);
    bool in_the_run(mp3_save_plan& plan);
    void hand_back(splice_step& step);
    bool verify(const std::string& path);
    splice_result write(const std::string& target, const std::vector<std::span<const unsigned char>>& parts,
                        bool check);
    bool unchanged() const { return facts_.first == facts_.old_length && facts_.first == facts_.length; }

    bool unsuited(const std::string& why) {
        why_ = why;
        return false;
    }
    bool go(int thousandths) {
        if (!going_(thousandths)) stopped_ = true;
        return !stopped_;
    }
    splice_result not_written() const { return stopped_ ? splice_result::stopped : splice_result::unsuited; }
    std::int64_t length() const { return edited_.frames(); }
    std::int64_t old_frames() const { return static_cast<std::int64_t>(old_->audio.size()); }

    const std::function<bool(int)>& going_;
    const held_sound* song_ = nullptr;
    std::optional<frame_span> near_;
    std::string why_;
    bool stopped_ = false;
    bool delay_placed_ = false;
    bool repeats_ = false;  // a step that repeats the version's own sound
    std::string previous_;
    // The previous version's bytes, mapped: only those a step reads are in memory, a while.
    mapped_file song_bytes_;
    std::span<const unsigned char> bytes_;
    std::optional<mp3_frames> old_;
    std::optional<mp3_info_tag> tag_;
    std::optional<mp3_vbri_tag> vbri_;
    // Where each frame sounds, learnt only of a song whose frames may sound elsewhere.
    std::optional<mp3_frame_places> places_;
    mp3_rate bit_rate_;
    int channels_ = 0;
    held_sound edited_;
    std::vector<std::int16_t> head_;  // the previous version's first frames, decoded as the editor did
    std::vector<std::int16_t> raw_;   // the same before its delay was left out
    // The decoder counted the previous version's length right (junk may end its count).
    bool length_said_ = true;
    // Around the edit the song's frames do not all sound where its start's delay puts them.
    bool irregular_ = false;
    // The song and the edit as found; the plan searched for, with its frames.
    mp3_splice_facts facts_;
    mp3_save_plan plan_;
    std::optional<mp3_encoding> encoding_;
    std::optional<mp3_fitting> fitting_;
};

}  // namespace technik
