#pragma once
// WAV files of every form Linux tools write, made by the test itself through libsndfile, and
// the 16-bit samples they must decode to.
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvix::test {

struct wave_form {
    const char* name;
    int format;  // libsndfile's container | sample format
    int rate;
    int channels;
};

// The forms: plain RIFF in every sample width, the extensible header, RF64, other rates, mono.
inline const std::vector<wave_form>& wave_forms() {
    static const std::vector<wave_form> forms = {
        {"16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
        {"24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2},
        {"32-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 44100, 2},
        {"8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1},
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2},
        {"double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 44100, 2},
        {"extensible 16-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 44100, 2},
        {"extensible 24-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 44100, 2},
        {"extensible float", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 96000, 2},
        {"RF64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 44100, 2},
        {"48 kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2},
        {"mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1},
    };
    return forms;
}

// A ramp that differs between channels, in steps of 256 so that even 8 bits hold it exactly,
// from -32768 up to 32512.
inline std::vector<std::int16_t> ramp_samples(int frames, int channels) {
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(((i + 97 * c) % 256 - 128) * 256));
    return out;
}

// Writes the samples in the form; false when libsndfile refuses. Float forms are written as
// floats (sample / 32768), so that the file holds exactly the ramp.
inline bool write_wave_form(const std::string& native_path, const wave_form& form,
                            const std::vector<std::int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = form.rate;
    info.channels = form.channels;
    info.format = form.format;
    SNDFILE* file = sf_open(native_path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / form.channels;
    const int subtype = form.format & SF_FORMAT_SUBMASK;
    sf_count_t written = 0;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        std::vector<float> floats;
        for (std::int16_t s : samples) floats.push_back(static_cast<float>(s) / 32768.0f);
        written = sf_writef_float(file, floats.data(), frames);
    } else {
        written = sf_writef_short(file, samples.data(), frames);
    }
    return sf_close(file) == 0 && written == frames;
}

}  // namespace orvix::test
