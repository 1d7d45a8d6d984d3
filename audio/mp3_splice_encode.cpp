#include "audio/mp3_splice_encode.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>

#include "audio/carried_words.h"
#include "audio/mp3_encoder.h"

namespace technik {
namespace {

using orvix::words;
using samples = std::vector<std::int16_t>;
using lame_handle = std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)>;

// The encoder's sound [from, from + frames): the edit's as `edit` reads it from its frame
// `edit_from` on (asked for in order).
void raw_sound(const mp3_encoder_input& in, const mp3_save_plan& plan, std::int64_t from, std::int64_t frames,
               samples& out, frame_cursor& edit, std::int64_t edit_from) {
    const int channels = in.channels;
    out.assign(static_cast<std::size_t>(frames * channels), 0);
    const auto raw_frames = static_cast<std::int64_t>(in.raw.size()) / channels;
    const std::int64_t edit_length = plan.facts.length, new_delay = plan.new_delay;
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::int64_t r = from + i;
        const std::int16_t* sample = nullptr;
        // Before the sound, the previous version's start where it stays.
        if (r >= 0 && r < new_delay && r < raw_frames && new_delay == plan.facts.delay)
            sample = in.raw.data() + r * channels;
        else if (r >= new_delay && r - new_delay < edit_length)
            sample = edit.at(r - new_delay - edit_from);
        if (sample) std::copy(sample, sample + channels, out.begin() + i * channels);
    }
}

// A LAME encoder set as the song's frame `header` was made.
lame_handle encoder_for(const mp3_encoder_input& in, const mp3_header& header, const mp3_rate& rate, bool fast,
                        bool reservoir, bool long_blocks) {
    lame_handle lame(lame_init(), lame_close);
    if (!lame) return lame;
    lame_set_in_samplerate(lame.get(), in.rate);
    lame_set_out_samplerate(lame.get(), in.rate);
    // A joined song's stereo part decoded in mono, as its first part is, goes in on both sides.
    lame_set_num_channels(lame.get(), std::max(in.channels, header.channels()));
    lame_set_mode(lame.get(), lame_mode(header.mode, header.channels()));
    set_lame_rate(lame.get(), rate);
    lame_set_quality(lame.get(), fast ? 7 : 3);
    lame_set_disable_reservoir(lame.get(), reservoir ? 0 : 1);
    lame_set_no_short_blocks(lame.get(), long_blocks ? 1 : 0);
    // No tags: the frames go between others.
    lame_set_bWriteVbrTag(lame.get(), 0);
    lame_set_write_id3tag_automatic(lame.get(), 0);
    lame_set_error_protection(lame.get(), header.crc ? 1 : 0);
    return lame;
}

// The bytes `lame` makes of the plan's sound, flushed; none when it fails.
std::optional<byte_string> encoded(lame_global_flags* lame, const mp3_encoder_input& in, const mp3_save_plan& plan) {
    const std::int64_t spf = plan.facts.spf, length = plan.facts.length;
    // A fresh encoder's frame n sounds where the input's sample n * spf - delay lies.
    const std::int64_t begin = spf * (plan.from - lead_in) + lame_get_encoder_delay(lame) + decoder_delay;
    const std::int64_t count = spf * (plan.last_high - plan.from + 1 + lead_in + look_ahead);
    // The edit read as the encoder takes it: a change of the whole song is not held whole.
    const std::int64_t edit_from = std::clamp<std::int64_t>(begin - plan.new_delay, 0, length);
    frame_cursor edit(in.edited.part(edit_from, length).reader(in.rate));
    byte_string out;
    samples block;
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = std::min<std::int64_t>(4096, count - done);
        raw_sound(in, plan, begin + done, n, block, edit, edit_from);
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(n * 5 / 4 + 7200));
        const int room = static_cast<int>(out.size() - at);
        const int made =
            in.channels == 1
                ? lame_encode_buffer(lame, block.data(), block.data(), static_cast<int>(n), out.data() + at, room)
                : lame_encode_buffer_interleaved(lame, block.data(), static_cast<int>(n), out.data() + at, room);
        if (made < 0) return std::nullopt;
        out.resize(at + static_cast<std::size_t>(made));
        done += n;
    }
    const std::size_t at = out.size();
    out.resize(at + 7200);
    const int made = lame_encode_flush(lame, out.data() + at, 7200);
    out.resize(at + static_cast<std::size_t>(std::max(made, 0)));
    return out;
}

}  // namespace

std::optional<mp3_encoding> encode_anew(const mp3_encoder_input& in, const mp3_save_plan& plan, bool fast,
                                        mp3_encoding_way way, std::string& why) {
    // A joined song's new frames take the mode of those they replace.
    mp3_header header = in.old.audio[static_cast<std::size_t>(plan.from)].header;
    const mp3_rate rate = mp3_rate_in_mode(in.old, in.bit_rate, header.mode);
    mp3_rate asked = rate;
    if (way.lower > 0) {
        const auto lower = with_bit_rate_index(header, bit_rate_index(header) - way.lower);
        if (rate.kind != mp3_rate_kind::constant || header.free_format || !lower) return std::nullopt;
        header = *lower;
        asked.kbps = header.kbps;
    }
    const lame_handle lame = encoder_for(in, header, asked, fast, way.reservoir, way.long_blocks);
    if (!lame) {
        why = words("SpliceWhyNoEncoder");
        return std::nullopt;
    }
    if (lame_init_params(lame.get()) < 0) {
        why = words("SpliceWhyEncoderRefuses");
        return std::nullopt;
    }
    auto bytes = encoded(lame.get(), in, plan);
    if (!bytes) {
        why = words("SpliceWhyEncoderFailed");
        return std::nullopt;
    }
    auto frames = parse_mp3_frames(std::move(*bytes), 0);
    if (!frames || static_cast<std::int64_t>(frames->audio.size()) < lead_in + plan.last_high - plan.from + 1) {
        why = words("SpliceWhyTooFewFrames");
        return std::nullopt;
    }
    // Free format is encoded at a standard rate.
    const bool constant = rate.kind == mp3_rate_kind::constant && !header.free_format;
    for (std::size_t j = lead_in; j < frames->audio.size(); ++j)
        if (constant ? frames->audio[j].header.coding() != header.coding()
                     : frames->audio[j].header.format() != header.format()) {
            why = words("SpliceWhyUnlikeFrames");
            return std::nullopt;
        }
    auto data = main_data_of(*frames);
    if (!data) {
        why = words("SpliceWhyBrokenFrames");
        return std::nullopt;
    }
    return mp3_encoding{std::move(*frames), std::move(*data), rate, way.lower};
}

}  // namespace technik
