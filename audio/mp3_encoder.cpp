#include "audio/mp3_encoder.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace technik {

MPEG_mode lame_mode(mp3_mode mode, int channels) {
    if (channels == 1) return MONO;
    switch (mode) {
    case mp3_mode::stereo:
        return STEREO;
    case mp3_mode::joint_stereo:
        return JOINT_STEREO;
    case mp3_mode::dual_channel:
        return DUAL_CHANNEL;
    case mp3_mode::mono:
        return MONO;
    case mp3_mode::unknown:
        break;
    }
    return NOT_SET;
}

namespace {

// The standard bit rate of a free-format song's frames: the lowest that is no lower than
// theirs (or the highest).
int standard_kbps(const mp3_header& free, int unpadded_size) {
    const int factor = free.mpeg1 ? 144 : 72;
    const int kbps = (unpadded_size * free.rate + factor * 1000 - 1) / (factor * 1000);
    const int standard = standard_layer3_kbps(free.mpeg1, kbps);
    return standard ? standard : (free.mpeg1 ? 320 : 160);
}

// LAME fits the VBR quality asked for to the sample rate, and its tag says the fitted one
// (as 100 - 10 * quality - its speed): the quality to ask for is the best one it fits so.
int vbr_quality_asked(int said, const mp3_header& header) {
    const int fitted = (100 - said) / 10;
    for (int asked = 0; asked <= 9; ++asked) {
        const std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
        if (!lame) break;
        lame_set_in_samplerate(lame.get(), header.rate);
        lame_set_num_channels(lame.get(), header.channels());
        lame_set_VBR(lame.get(), vbr_default);
        lame_set_VBR_quality(lame.get(), static_cast<float>(asked));
        if (lame_init_params(lame.get()) >= 0 && lame_get_VBR_q(lame.get()) == fitted) return asked;
    }
    return std::clamp(fitted, 0, 9);
}

}  // namespace

mp3_rate mp3_rate_of(const mp3_frames& song, const std::optional<mp3_info_tag>& tag) {
    const mp3_frame& first = song.audio.front();
    using kind = mp3_rate_kind;
    if (song.constant && first.header.free_format)
        return {kind::constant,
                standard_kbps(first.header, first.size() - (first.header.padded ? first.header.slot : 0))};
    if (song.constant && (!tag || tag->constant)) return {kind::constant, song.kbps()};
    if (tag && (tag->method == 2 || tag->method == 9) && tag->kbps > 0) return {kind::average, tag->kbps};
    mp3_rate rate{kind::variable};
    // Other encoders write no quality, and get LAME's own default.
    if (tag && tag->method >= 3 && tag->quality > 0 && tag->quality <= 100)
        rate.quality = vbr_quality_asked(tag->quality, first.header);
    return rate;
}

mp3_rate mp3_rate_in_mode(const mp3_frames& song, const mp3_rate& whole, mp3_mode mode) {
    if (song.one_mode) return whole;
    const mp3_frame* first = nullptr;
    for (const mp3_frame& f : song.audio) {
        if (f.header.mode != mode) continue;
        if (f.header.free_format || (first && first->header.coding() != f.header.coding())) return whole;
        if (!first) first = &f;
    }
    return first ? mp3_rate{mp3_rate_kind::constant, first->header.kbps} : whole;
}

void set_lame_rate(lame_global_flags* lame, const mp3_rate& rate) {
    switch (rate.kind) {
    case mp3_rate_kind::constant:
        lame_set_VBR(lame, vbr_off);
        lame_set_brate(lame, rate.kbps);
        break;
    case mp3_rate_kind::average:
        lame_set_VBR(lame, vbr_abr);
        lame_set_VBR_mean_bitrate_kbps(lame, rate.kbps);
        break;
    case mp3_rate_kind::variable:
        lame_set_VBR(lame, vbr_default);
        lame_set_VBR_quality(lame, static_cast<float>(rate.quality));
        break;
    }
}

}  // namespace technik
