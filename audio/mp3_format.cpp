#include "audio/mp3_format.h"

#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "audio/audio_source.h"
#include "platform/file_system.h"

namespace technik {
namespace {

struct descriptor {
    int fd;
    ~descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::uint32_t be32(const unsigned char* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// What LAME's tag in the Xing frame says of the bit rate: its method (the low nibble of the
// tag's tenth byte), the bit rate an average aimed at and the Xing quality field.
struct lame_rate {
    int method = 0;  // 1 and 8 constant, 2 and 9 average, 3 to 6 variable; 0: no LAME tag
    int abr_kbps = 0;
    int quality = -1;  // 100 - 10 x the -V quality
};

lame_rate read_lame_rate(int fd) {
    lame_rate out;
    const auto start = mp3_sound_start(fd);
    std::array<unsigned char, 256> frame{};
    if (!start || platform::read_at(fd, frame.data(), frame.size(), *start) != static_cast<std::int64_t>(frame.size()))
        return out;
    const std::uint32_t header = be32(frame.data());
    const bool mpeg1 = ((header >> 19) & 3) == 3, mono = ((header >> 6) & 3) == 3, crc = !((header >> 16) & 1);
    // The tag follows the side information.
    std::size_t at = 4 + (crc ? 2 : 0) + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    const auto tag = std::string_view(reinterpret_cast<const char*>(frame.data() + at), 4);
    if (tag != "Xing" && tag != "Info") return out;
    const std::uint32_t flags = be32(frame.data() + at + 4);
    at += 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0);
    if (flags & 8) {
        out.quality = static_cast<int>(be32(frame.data() + at));
        at += 4;
    }
    if (at + 21 > frame.size()) return out;
    const auto encoder = std::string_view(reinterpret_cast<const char*>(frame.data() + at), 4);
    if (encoder != "LAME" && encoder != "L3.9") {
        out.quality = -1;  // another encoder's scale
        return out;
    }
    out.method = frame[at + 9] & 0x0F;
    out.abr_kbps = frame[at + 20];
    return out;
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
    std::set<int> rates_seen;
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
        rates_seen.insert(kbps);
        sum += kbps;
        ++frames;
    }
    mpg123_close(h.get());
    if (frames == 0) return format;
    format.bitrate = static_cast<int>((sum + frames / 2) / frames);
    const lame_rate lame = read_lame_rate(file.fd);
    if (lame.method == 2 || lame.method == 9) {
        format.kind = mp3_bitrate_kind::average;
        // 255 stands for that or more.
        format.average_kbps = lame.abr_kbps > 0 && lame.abr_kbps < 255 ? lame.abr_kbps : format.bitrate;
    } else if ((lame.method >= 3 && lame.method <= 6) ||
               (lame.method == 0 && (tagged_variable || rates_seen.size() > 1))) {
        format.kind = mp3_bitrate_kind::variable;
        format.vbr_quality = lame.method && lame.quality >= 0 && lame.quality <= 100
                                 ? std::clamp((100 - lame.quality) / 10, 0, 9)
                                 : vbr_quality_for(format.bitrate, format.rate);
    }
    return format;
}

}  // namespace technik
