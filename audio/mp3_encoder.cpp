#include "audio/mp3_encoder.h"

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

}  // namespace technik
