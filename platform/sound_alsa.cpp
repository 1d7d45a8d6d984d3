// The sound service's device: the ALSA "default" device (so PipeWire and PulseAudio desktops
// work), written in short periods so that a stop request is seen quickly.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>

#include "platform/sound.h"

namespace platform {

// Any bits value other than 8, 24 or 32 plays as signed 16-bit little-endian.
bool play_on_device(const wave_data& wave, const std::atomic<bool>& stop) {
    snd_pcm_format_t format = SND_PCM_FORMAT_S16_LE;
    switch (wave.bits) {
    case 8: format = SND_PCM_FORMAT_U8; break;
    case 24: format = SND_PCM_FORMAT_S24_3LE; break;
    case 32: format = SND_PCM_FORMAT_S32_LE; break;
    default: break;
    }
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    // Lets ALSA resample (the 1) and asks for 200000 microseconds of latency.
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(wave.channels),
                           static_cast<unsigned>(wave.rate), 1, 200000) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    const std::size_t frame_bytes = static_cast<std::size_t>(wave.channels) * (wave.bits / 8);
    const std::size_t total = wave.samples.size() / frame_bytes;
    // A twentieth of a second per write, e.g. 2205 frames at 44100 Hz, so `stop` is checked that
    // often; at least 1 frame for tiny rates.
    const std::size_t period = std::max<std::size_t>(1, static_cast<std::size_t>(wave.rate) / 20);
    std::size_t done = 0;
    while (done < total && !stop) {
        const std::size_t n = std::min(period, total - done);
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, wave.samples.data() + done * frame_bytes, n);
        // An underrun or suspend is recovered silently once; a write that still fails ends
        // playback early.
        if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
        if (written < 0) break;
        done += static_cast<std::size_t>(written);
    }
    // A stop discards the queued frames; otherwise drain waits until they have played.
    if (stop) snd_pcm_drop(pcm);
    else snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return true;
}

}  // namespace platform
