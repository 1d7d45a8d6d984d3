#include "platform/wave_file.h"

#include "platform/file_system.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace platform {

// The file as libsndfile reads it. While it reads the header, LIST and INFO chunks show up as
// JUNK, which it skips by their size: its parser of those chunks can loop for ever on a damaged
// one (a 151-byte file kept it busy for minutes), and the program reads nothing from them.
struct wave_source {
    int fd = -1;
    sf_count_t length = 0;
    sf_count_t position = 0;
    bool reading_header = true;

    ~wave_source() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

wave_source& source_of(void* user) { return *static_cast<wave_source*>(user); }

sf_count_t source_length(void* user) { return source_of(user).length; }

sf_count_t source_tell(void* user) { return source_of(user).position; }

sf_count_t source_seek(sf_count_t offset, int whence, void* user) {
    wave_source& source = source_of(user);
    const sf_count_t base = whence == SEEK_CUR ? source.position : whence == SEEK_END ? source.length : 0;
    if (base + offset < 0) return -1;
    source.position = base + offset;
    return source.position;
}

// A header read takes three bytes on each side too, so that a chunk id cut by the read's
// edges is hidden the same way in both reads.
sf_count_t read_header(wave_source& source, void* out, sf_count_t count) {
    constexpr sf_count_t margin = 3;
    const sf_count_t from = std::max<sf_count_t>(source.position - margin, 0);
    std::vector<char> window(static_cast<std::size_t>(source.position - from + count + margin));
    const sf_count_t got = read_at(source.fd, window.data(), window.size(), from);
    const auto ahead = static_cast<std::size_t>(source.position - from);
    if (got <= static_cast<sf_count_t>(ahead)) return 0;
    for (std::size_t at = 0; at + 4 <= static_cast<std::size_t>(got); ++at)
        if (std::memcmp(&window[at], "LIST", 4) == 0 || std::memcmp(&window[at], "INFO", 4) == 0)
            std::memcpy(&window[at], "JUNK", 4);
    const sf_count_t taken = std::min(count, got - static_cast<sf_count_t>(ahead));
    std::memcpy(out, window.data() + ahead, static_cast<std::size_t>(taken));
    return taken;
}

sf_count_t source_read(void* out, sf_count_t count, void* user) {
    wave_source& source = source_of(user);
    if (count <= 0) return 0;
    const sf_count_t got =
        source.reading_header
            ? read_header(source, out, count)
            : std::max<sf_count_t>(read_at(source.fd, out, static_cast<std::size_t>(count), source.position), 0);
    source.position += got;
    return got;
}

sf_count_t source_write(const void*, sf_count_t, void*) { return 0; }

SF_VIRTUAL_IO source_io{source_length, source_seek, source_read, source_write, source_tell};

// The open file, taken over; null unless it begins as a WAV file does.
std::unique_ptr<wave_source> open_source(int fd) {
    auto source = std::make_unique<wave_source>();
    source->fd = fd;
    struct stat st {};
    if (source->fd < 0 || ::fstat(source->fd, &st) != 0) return nullptr;
    source->length = st.st_size;
    std::array<unsigned char, 12> head{};
    if (read_at(source->fd, head.data(), head.size(), 0) != static_cast<std::int64_t>(head.size()) ||
        !is_wave_head(head.data(), head.size()))
        return nullptr;
    return source;
}

}  // namespace

bool is_wave_head(const unsigned char* head, std::size_t size) {
    if (size < 12 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    for (const char* form : {"RIFF", "RIFX", "RF64", "BW64"})
        if (std::memcmp(head, form, 4) == 0) return true;
    return false;
}

std::int16_t to_16_bit(float sample) {
    float v = sample * 32768.0f;
    if (std::isnan(v)) return 0;
    v = std::clamp(v, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(std::lrint(v));
}

wave_file::wave_file() = default;

wave_file::~wave_file() { close(); }

void wave_file::close() {
    if (file_) sf_close(file_);
    file_ = nullptr;
    source_.reset();
}

bool wave_file::open(const std::string& native_path) { return open(open_regular_file(native_path)); }

bool wave_file::open(int fd) {
    // Only a WAV file reaches libsndfile, which would also try every other form it knows.
    std::unique_ptr<wave_source> source = open_source(fd);
    if (!source) return false;
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&source_io, SFM_READ, &info, source.get());
    if (!file) return false;
    source->reading_header = false;
    // libsndfile also reads other containers (and MP3); only WAV is taken here.
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const bool wave = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64;
    if (!wave || info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        return false;
    }
    close();
    file_ = file;
    source_ = std::move(source);
    rate_ = info.samplerate;
    channels_ = info.channels;
    frames_ = info.frames == SF_COUNT_MAX ? 0 : info.frames;
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    whole_16_bit_ = encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_U8;
    return true;
}

std::size_t wave_file::read(float* out, std::size_t frames) {
    if (!file_) return 0;
    const sf_count_t got = sf_readf_float(file_, out, static_cast<sf_count_t>(frames));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t wave_file::read(std::int16_t* out, std::size_t frames) {
    // Samples of 16 bits or fewer come out of libsndfile's own 16-bit read as the float
    // path would round them, without a float pass per sample.
    if (whole_16_bit_) {
        if (!file_) return 0;
        const sf_count_t got = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    const std::size_t channels = static_cast<std::size_t>(channels_);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t block = std::min<std::size_t>(frames - done, 4096);
        buffer_.resize(block * channels);
        const std::size_t got = read(buffer_.data(), block);
        std::transform(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(got * channels),
                       out + done * channels, to_16_bit);
        done += got;
        if (got < block) break;
    }
    return done;
}

bool wave_file::seek(std::int64_t frame) {
    if (!file_ || frame < 0 || frame > frames_) return false;
    return sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) == frame;
}

}  // namespace platform
