#include "waveedit/changed_sound.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

#include "platform/resampler.h"
#include "waveedit/edit_model.h"

namespace orvix {
namespace {

using layout = wave_source_file::layout;

constexpr int editor_rate = frames_per_second;
constexpr std::int64_t block_frames = 4096;
// Mix frames on each side of a mixed span resampled with it: more than the resampler's
// filter reaches, so that the span's own frames come out as from the whole mix.
constexpr std::int64_t margin = 4096;

bool bytewise(int subtype) {
    return subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_ALAW || subtype == SF_FORMAT_ULAW;
}

bool is_float(int subtype) { return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE; }

// Of a sample read as a 32-bit integer, the low bits the song's width has not.
std::int64_t int_step(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_U8:
        return std::int64_t{1} << 24;
    case SF_FORMAT_PCM_24:
        return std::int64_t{1} << 8;
    case SF_FORMAT_PCM_32:
        return 1;
    default:
        return std::int64_t{1} << 16;  // 16-bit, and A-law and u-law's 16-bit values
    }
}

// The song's samples in its sample format through libsndfile, on a headerless stream: read
// from the song's data chunk, or written at the end of the saved file.
class raw_samples {
public:
    raw_samples(const layout& f, byte_sink* out) : f_(f), out_(out) {}
    ~raw_samples() { close(); }
    raw_samples(const raw_samples&) = delete;
    raw_samples& operator=(const raw_samples&) = delete;

    bool open() {
        SF_INFO info{};
        info.samplerate = f_.rate;
        info.channels = f_.channels;
        info.format = SF_FORMAT_RAW | f_.subtype | (bytewise(f_.subtype) ? 0 : SF_ENDIAN_LITTLE);
        static SF_VIRTUAL_IO io{length_of, seek, read, write, tell};
        file_ = sf_open_virtual(&io, out_ ? SFM_WRITE : SFM_READ, &info, this);
        if (file_ && out_) {
            // Float samples of 16-bit values lie in -1..1, as the editor read them.
            sf_command(file_, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
            sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        }
        return file_ || fail();
    }
    bool seek_frame(std::int64_t frame) { return sf_seek(file_, frame, SEEK_SET) == frame || fail(); }
    bool read(int* values, std::int64_t frames) { return sf_readf_int(file_, values, frames) == frames || fail(); }
    bool read(double* values, std::int64_t frames) {
        return sf_readf_double(file_, values, frames) == frames || fail();
    }
    template <typename value>
    bool write(const value* values, std::int64_t frames) {
        const sf_count_t before = written_;
        sf_count_t done = 0;
        if constexpr (std::is_same_v<value, short>) done = sf_writef_short(file_, values, frames);
        if constexpr (std::is_same_v<value, int>) done = sf_writef_int(file_, values, frames);
        if constexpr (std::is_same_v<value, double>) done = sf_writef_double(file_, values, frames);
        // Every frame must have gone out whole.
        return (done == frames && written_ - before == frames * f_.block_align) || fail();
    }
    bool close() {
        const bool ok = !file_ || sf_close(file_) == 0;
        file_ = nullptr;
        return ok || fail();
    }

private:
    bool fail() { return out_ ? out_->fail(EIO) : false; }
    static raw_samples& of(void* user) { return *static_cast<raw_samples*>(user); }
    sf_count_t size() const { return out_ ? written_ : f_.frames * f_.block_align; }
    static sf_count_t length_of(void* user) { return of(user).size(); }
    static sf_count_t tell(void* user) { return of(user).at_; }
    static sf_count_t seek(sf_count_t offset, int whence, void* user) {
        raw_samples& e = of(user);
        const sf_count_t base = whence == SEEK_CUR ? e.at_ : whence == SEEK_END ? e.size() : 0;
        if (base + offset < 0 || base + offset > e.size()) return -1;
        return e.at_ = base + offset;
    }
    static sf_count_t read(void* to, sf_count_t count, void* user) {
        raw_samples& e = of(user);
        count = std::clamp<sf_count_t>(count, 0, e.size() - e.at_);
        if (e.out_ || !read_song_bytes(e.f_, e.f_.data_at + e.at_, to, static_cast<std::size_t>(count))) return 0;
        e.at_ += count;
        return count;
    }
    // Only at the end: what is in the file already is never written again.
    static sf_count_t write(const void* from, sf_count_t count, void* user) {
        raw_samples& e = of(user);
        if (!e.out_ || e.at_ != e.written_ || !e.out_->put(from, static_cast<std::size_t>(count))) return 0;
        e.at_ = e.written_ += count;
        return count;
    }

    const layout& f_;
    byte_sink* out_;
    SNDFILE* file_ = nullptr;
    sf_count_t written_ = 0, at_ = 0;
};

// Stereo values as the song's channels, in place: one where the two are the same, else their
// mean.
void to_channels(std::int16_t* values, std::size_t frames, int channels) {
    if (channels == 2) return;
    for (std::size_t i = 0; i < frames; ++i) {
        const int left = values[2 * i], right = values[2 * i + 1];
        values[i] = static_cast<std::int16_t>(left == right ? left : (left + right) / 2);
    }
}

// 16-bit values for a song of 8 bits: libsndfile would drop the low byte, they are rounded here.
void round_to_eight_bits(std::int16_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<std::int16_t>(std::clamp<long>(std::lround(values[i] / 256.0), -128, 127) * 256);
}

// The quotient rounded down, for a negative numerator too.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The gain of a scaled span's `j`-th frame, from its time on the piece's line.
double gain_at(const layout& f, const saved_span& s, std::int64_t j) {
    const edit_piece& p = s.piece;
    const double x = static_cast<double>(s.from + j) * editor_rate / f.rate - static_cast<double>(p.from);
    return p.gain + std::clamp(x, 0.0, static_cast<double>(p.length())) * p.slope;
}

}  // namespace

bool write_scaled(const layout& f, const saved_span& s, byte_sink& out) {
    raw_samples song(f, nullptr), encoder(f, &out);
    if (!song.open() || !song.seek_frame(s.from)) return out.fail(EIO);
    if (!encoder.open()) return false;
    const auto channels = static_cast<std::size_t>(f.channels);
    std::vector<double> reals(is_float(f.subtype) ? block_frames * channels : 0);
    std::vector<int> ints(is_float(f.subtype) ? 0 : block_frames * channels);
    const std::int64_t step = int_step(f.subtype);
    for (std::int64_t done = 0; done < s.frames;) {
        const std::int64_t n = std::min(block_frames, s.frames - done);
        const auto count = static_cast<std::size_t>(n) * channels;
        if (!ints.empty()) {
            if (!song.read(ints.data(), n)) return out.fail(EIO);
            // Rounded to the song's width, so that libsndfile's cut of the low bits keeps it.
            for (std::size_t i = 0; i < count; ++i) {
                const double v = ints[i] * gain_at(f, s, done + static_cast<std::int64_t>(i / channels));
                const double r = std::nearbyint(v / static_cast<double>(step)) * static_cast<double>(step);
                ints[i] = static_cast<int>(std::clamp<double>(r, INT_MIN, static_cast<double>(INT_MAX - step + 1)));
            }
            if (!encoder.write(ints.data(), n)) return false;
        } else {
            if (!song.read(reals.data(), n)) return out.fail(EIO);
            for (std::size_t i = 0; i < count; ++i)
                reals[i] *= gain_at(f, s, done + static_cast<std::int64_t>(i / channels));
            if (!encoder.write(reals.data(), n)) return false;
        }
        done += n;
    }
    return encoder.close();
}

bool write_mixed(const layout& f, const saved_span& s, std::int64_t length, sound_feed& feed, byte_sink& out) {
    raw_samples encoder(f, &out);
    if (!encoder.open()) return false;
    const edit_piece& r = s.piece;
    const auto channels = static_cast<std::size_t>(f.channels);
    std::vector<std::int16_t> block(2 * block_frames);
    const auto put = [&](std::int16_t* values, std::int64_t frames) {
        if (f.subtype == SF_FORMAT_PCM_U8) round_to_eight_bits(values, static_cast<std::size_t>(frames) * channels);
        return encoder.write(reinterpret_cast<short*>(values), frames);
    };
    if (f.rate == editor_rate) {
        if (!feed.start(r.first, r.end)) return out.fail(EIO);
        for (std::int64_t done = 0; done < s.frames;) {
            const std::int64_t n = std::min(block_frames, s.frames - done);
            // Past the piece's end (a song span that runs to the song's last frame) silence.
            const std::int64_t mixed = std::clamp<std::int64_t>(r.length() - done, 0, n);
            if (mixed > 0 && !feed.read(block.data(), mixed)) return out.fail(EIO);
            std::fill(block.begin() + 2 * mixed, block.end(), std::int16_t{0});
            to_channels(block.data(), static_cast<std::size_t>(n), f.channels);
            if (!put(block.data(), n)) return false;
            done += n;
        }
        return encoder.close();
    }
    // The window starts where the span's source has a frame at the song's rate, so that the
    // span's frames fall on its source's own (the song's, another sample's, else the
    // timeline's): frame j of the window's output sounds at first + j * editor_rate / rate.
    const std::int64_t g = std::gcd(editor_rate, f.rate), step = editor_rate / g;
    const std::int64_t steps = floor_div(s.source_at - (r.first - margin) + step - 1, step);
    const std::int64_t first = s.source_at - steps * step;
    const std::int64_t end = std::min(r.end + margin, length);
    // Values of the window's output before the span's, and those of the span.
    std::size_t skip = static_cast<std::size_t>(steps * (f.rate / g) + s.from) * channels;
    std::size_t take = static_cast<std::size_t>(s.frames) * channels;
    const platform::resampling rs{f.channels, static_cast<double>(f.rate) / editor_rate, end - first,
                                  static_cast<std::int64_t>((skip + take) / channels)};
    // The timeline is silent before its start.
    if (!feed.start(std::max<std::int64_t>(first, 0), end)) return out.fail(EIO);
    std::int64_t fed = 0;
    bool ok = true;
    std::vector<std::int16_t> kept;
    const bool made = platform::resample(
        rs,
        [&](float* to, std::size_t frames) -> std::size_t {
            const std::int64_t at = first + fed;
            const auto n = std::min<std::int64_t>({static_cast<std::int64_t>(frames), block_frames, end - at});
            if (n <= 0) return 0;
            // Whole blocks but at the end, silence before the timeline's start.
            const std::int64_t silent = std::clamp<std::int64_t>(-at, 0, n);
            std::fill_n(block.data(), 2 * silent, std::int16_t{0});
            if (silent < n && !feed.read(block.data() + 2 * silent, n - silent)) return 0;
            fed += n;
            to_channels(block.data(), static_cast<std::size_t>(n), f.channels);
            const std::size_t count = static_cast<std::size_t>(n) * channels;
            for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<float>(block[i]) / 32768.0f;
            return static_cast<std::size_t>(n);
        },
        [&](const std::int16_t* values, std::size_t count) {
            const std::size_t passed = std::min(skip, count);
            skip -= passed;
            const std::size_t n = std::min(take, count - passed);
            if (!ok || n == 0) return;
            kept.assign(values + passed, values + passed + n);
            ok = put(kept.data(), static_cast<std::int64_t>(n / channels));
            take -= n;
        });
    if (!ok) return false;
    if (!made || take != 0) return out.fail(EIO);
    return encoder.close();
}

}  // namespace orvix
