#include "audio/mp3_format.h"

#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "audio/audio_source.h"
#include "audio/mp3_frames.h"
#include "audio/mp3_info_tag.h"
#include "platform/file_system.h"

namespace technik {
namespace {

struct descriptor {
    int fd;
    ~descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The Xing or Info tag of the song's first frame; none when it has none.
std::optional<mp3_info_tag> read_info_tag(int fd) {
    const auto start = mp3_sound_start(fd);
    // Longer than any first frame, with frames after it.
    std::vector<unsigned char> head(16384);
    const std::int64_t got = start ? platform::read_at(fd, head.data(), head.size(), *start) : -1;
    if (got <= 0) return std::nullopt;
    head.resize(static_cast<std::size_t>(got));
    const auto frames = parse_mp3_frames(std::move(head), 0);
    if (!frames || !frames->info) return std::nullopt;
    const mp3_frame& info = *frames->info;
    return read_mp3_info_tag(std::span(frames->bytes).subspan(info.offset, static_cast<std::size_t>(info.size())),
                             info);
}

// The bit rates LAME's -V 0 to 9 give music on average at 32 kHz and above; half of them at
// MPEG-2's lower rates.
constexpr std::array<int, 10> vbr_mean_kbps{245, 225, 190, 175, 165, 130, 115, 100, 85, 65};

// The lowest quality whose usual mean is no lower than the song's.
int vbr_quality_for(int mean_kbps, int rate) {
    const int scale = rate >= 32000 ? 1 : 2;
    for (int q = 9; q >= 0; --q)
        if (vbr_mean_kbps[static_cast<std::size_t>(q)] / scale >= mean_kbps) return q;
    return 0;
}

}  // namespace

mp3_format read_mp3_format(const std::string& native_path) {
    mp3_format format;
    // A regular file only: a FIFO would hold the caller until a writer came.
    const descriptor file{platform::open_regular_file(native_path)};
    int error = 0;
    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> h(mpg123_new(nullptr, &error), mpg123_delete);
    if (file.fd < 0 || !h || mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK ||
        mpg123_open_fd(h.get(), file.fd) != MPG123_OK)
        return format;
    // The frames' headers say how the file was encoded; only the headers are read.
    std::int64_t sum = 0, frames = 0;
    // Songs joined into one (of other sample rates, MPEG versions or modes) are constant when
    // each part is: the rate of the part the song begins with is its own.
    bool parts_constant = true;
    int first_kbps = 0;
    mpg123_frameinfo last{};
    bool tagged_variable = false;
    for (int result; (result = mpg123_framebyframe_next(h.get())) == MPG123_OK || result == MPG123_NEW_FORMAT;) {
        mpg123_frameinfo info{};
        if (mpg123_info(h.get(), &info) != MPG123_OK) break;
        if (frames == 0) {
            format.mode = mp3_mode_of_bits(info.mode);
            format.rate = static_cast<int>(info.rate);
            tagged_variable = info.vbr != MPG123_CBR;
        }
        int kbps = info.bitrate;
        // A free-format frame names no bit rate: its size tells it.
        if (kbps <= 0 && info.rate > 0) {
            const int samples = info.version == MPG123_1_0 ? 1152 : 576;
            kbps = static_cast<int>((info.framesize * 8LL * info.rate + samples * 500) / (samples * 1000));
        }
        if (frames == 0) first_kbps = kbps;
        if (frames > 0 && info.rate == last.rate && info.mode == last.mode && kbps != last.bitrate)
            parts_constant = false;
        last = info;
        last.bitrate = kbps;
        sum += kbps;
        ++frames;
    }
    mpg123_close(h.get());
    if (frames == 0) return format;
    format.bitrate = static_cast<int>((sum + frames / 2) / frames);
    using kind = mp3_rate_kind;
    format.bit_rate = {kind::constant, parts_constant ? first_kbps : format.bitrate};
    // Only LAME's own extension says its rate control (0: none said) on its quality scale.
    const auto tag = read_info_tag(file.fd);
    const int method = tag && tag->lame_at >= 0 && tag->by_lame ? tag->method : 0;
    if (method == 2 || method == 9) {
        // 255 stands for that or more.
        format.bit_rate = {kind::average, tag->kbps > 0 && tag->kbps < 255 ? tag->kbps : format.bitrate};
    } else if ((method >= 3 && method <= 6) || (method == 0 && (tagged_variable || !parts_constant))) {
        format.bit_rate.kind = kind::variable;
        format.bit_rate.quality = method && tag->quality >= 0 && tag->quality <= 100
                                      ? std::clamp((100 - tag->quality) / 10, 0, 9)
                                      : vbr_quality_for(format.bitrate, format.rate);
    }
    return format;
}

}  // namespace technik
