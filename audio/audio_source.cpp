#include "audio/audio_source.h"

#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "audio/mp3_sync.h"
#include "platform/file_system.h"
#include "platform/wave_file.h"

namespace technik {
namespace {

// A WAV file of any form libsndfile reads, streamed from the file as 16-bit frames.
class wave_source : public audio_source {
public:
    // Takes the open file over.
    bool open(int fd) {
        if (!file_.open(fd)) return false;
        rate_ = file_.rate();
        channels_ = file_.channels();
        length_ = file_.frames();
        return true;
    }
    std::size_t read(std::int16_t* out, std::size_t frames) override { return file_.read(out, frames); }
    bool seek(std::int64_t frame) override { return file_.seek(std::clamp<std::int64_t>(frame, 0, length_)); }

private:
    platform::wave_file file_;
};

// How far past the ID3v2 tags (and the zeros after them) the first frame is looked for:
// damaged tags and some ripping tools leave kilobytes of other bytes there.
constexpr std::int64_t mp3_junk_search = 256 * 1024;

// A descriptor that is closed when it goes, unless it was handed on.
struct owned_descriptor {
    int fd = -1;
    explicit owned_descriptor(int opened) : fd(opened) {}
    owned_descriptor(const owned_descriptor&) = delete;
    owned_descriptor& operator=(const owned_descriptor&) = delete;
    ~owned_descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// Where the ID3v2 tags at the start of a file end (header, body, footer).
std::int64_t id3v2_end(int fd) {
    std::int64_t at = 0;
    for (std::array<unsigned char, 10> tag{};
         platform::read_at(fd, tag.data(), tag.size(), at) == static_cast<std::int64_t>(tag.size()) && tag[0] == 'I' &&
         tag[1] == 'D' && tag[2] == '3';) {
        const std::int64_t body = (tag[6] & 0x7F) << 21 | (tag[7] & 0x7F) << 14 | (tag[8] & 0x7F) << 7 | (tag[9] & 0x7F);
        at += 10 + body + ((tag[5] & 0x10) ? 10 : 0);
    }
    return at;
}

// Where the file's content begins: after its ID3v2 tags and zeros.
std::int64_t mp3_content_start(int fd) {
    std::int64_t at = id3v2_end(fd);
    std::array<unsigned char, 4096> block{};
    for (std::int64_t got; (got = platform::read_at(fd, block.data(), block.size(), at)) > 0;) {
        const auto end = block.begin() + got;
        const auto content = std::find_if(block.begin(), end, [](unsigned char c) { return c != 0; });
        at += content - block.begin();
        if (content != end) break;
    }
    return at;
}

// An MP3 file read through a buffer of its own: mpg123 reads each frame's header and body by
// calls of their own, two system calls for every 26 ms of sound without one. The decoder sees
// the file from its first frame on: what lies before it is no sound, whatever it looks like.
struct buffered_file {
    std::FILE* file = nullptr;
    off_t start = 0;
    std::array<char, 64 * 1024> buffer{};

    // Takes the open file over.
    static buffered_file* open(owned_descriptor& fd, off_t start) {
        auto opened = std::make_unique<buffered_file>();
        opened->file = ::fdopen(fd.fd, "rb");
        if (!opened->file) return nullptr;
        fd.release();
        std::setvbuf(opened->file, opened->buffer.data(), _IOFBF, opened->buffer.size());
        opened->start = start;
        if (fseeko(opened->file, start, SEEK_SET) != 0) {
            std::fclose(opened->file);
            return nullptr;
        }
        return opened.release();
    }
    static mpg123_ssize_t read(void* handle, void* to, std::size_t bytes) {
        std::FILE* f = static_cast<buffered_file*>(handle)->file;
        const std::size_t got = std::fread(to, 1, bytes, f);
        return got == 0 && std::ferror(f) ? -1 : static_cast<mpg123_ssize_t>(got);
    }
    static off_t seek(void* handle, off_t offset, int whence) {
        const auto* opened = static_cast<buffered_file*>(handle);
        if (whence == SEEK_SET) offset += opened->start;
        if (fseeko(opened->file, offset, whence) != 0) return -1;
        const off_t at = ftello(opened->file);
        return at >= opened->start ? at - opened->start : -1;
    }
    static void close(void* handle) {
        auto* opened = static_cast<buffered_file*>(handle);
        std::fclose(opened->file);
        delete opened;
    }
};

// An MP3 file already in memory, read as the file from its first frame on.
struct memory_file {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;

    static mpg123_ssize_t read(void* handle, void* to, std::size_t count) {
        auto* file = static_cast<memory_file*>(handle);
        if (file->at >= file->bytes.size()) return 0;
        const std::size_t got = std::min(count, file->bytes.size() - file->at);
        std::memcpy(to, file->bytes.data() + file->at, got);
        file->at += got;
        return static_cast<mpg123_ssize_t>(got);
    }
    static off_t seek(void* handle, off_t offset, int whence) {
        auto* file = static_cast<memory_file*>(handle);
        const off_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<off_t>(file->at)
                                                : static_cast<off_t>(file->bytes.size());
        // As in a file, a place past the end reads nothing.
        if (offset < -base) return -1;
        file->at = static_cast<std::size_t>(base + offset);
        return base + offset;
    }
    static void close(void* handle) { delete static_cast<memory_file*>(handle); }
};

// MP3 through libmpg123, always decoded to signed 16 bits at the file's own rate.
class mp3_source : public audio_source {
public:
    // trimmed: the encoder's delay and padding named in a LAME tag are not played (gapless).
    explicit mp3_source(bool trimmed = true) : trimmed_(trimmed) {}
    ~mp3_source() override {
        if (handle_) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }
    // Takes the open file over: its head, the search for the first frame and the decoder all
    // read this one descriptor, so nothing else can take the file's place in between.
    bool open(int fd) {
        owned_descriptor file(fd);
        if (!prepare(buffered_file::read, buffered_file::seek, buffered_file::close)) return false;
        const auto first_frame = mp3_sound_start(fd);
        if (!first_frame) return false;
        buffered_file* buffered = buffered_file::open(file, static_cast<off_t>(*first_frame));
        return buffered && start(buffered);
    }
    // The bytes from the first frame on; they stay the caller's.
    bool open(std::span<const unsigned char> bytes) {
        return prepare(memory_file::read, memory_file::seek, memory_file::close) && start(new memory_file{bytes});
    }
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * sizeof(std::int16_t);
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        std::size_t filled = 0;
        int failures = 0;
        while (filled < frames * frame_bytes) {
            std::size_t done = 0;
            const int result = mpg123_read(handle_, bytes + filled, frames * frame_bytes - filled, &done);
            filled += done;
            if (result == MPG123_DONE) break;
            if (result == MPG123_NEW_FORMAT) continue;
            // A broken frame is skipped; a file that keeps failing ends.
            if (result != MPG123_OK && done == 0 && ++failures > 8) break;
        }
        return filled / frame_bytes;
    }
    // The rest of the song decoded frame by frame, as read() would give it.
    std::vector<mp3_frame_sound> frame_sounds() {
        std::vector<mp3_frame_sound> out;
        const auto frame_bytes = static_cast<std::size_t>(channels_) * sizeof(std::int16_t);
        std::int64_t at = 0;
        int failures = 0;
        for (;;) {
            off_t number = 0;
            unsigned char* audio = nullptr;
            std::size_t bytes = 0;
            const int result = mpg123_decode_frame(handle_, &number, &audio, &bytes);
            if (result == MPG123_DONE) break;
            if (result == MPG123_NEW_FORMAT) continue;
            if (result != MPG123_OK && bytes == 0 && ++failures > 8) break;
            const auto count = static_cast<std::int64_t>(bytes / frame_bytes);
            if (count == 0) continue;
            out.push_back({static_cast<std::size_t>(mpg123_framepos(handle_)), at, count});
            at += count;
        }
        return out;
    }
    bool seek(std::int64_t frame) override {
        return mpg123_seek(handle_, static_cast<off_t>(std::max<std::int64_t>(frame, 0)), SEEK_SET) >= 0;
    }

private:
    bool prepare(mpg123_ssize_t (*reader)(void*, void*, std::size_t), off_t (*seeker)(void*, off_t, int),
                 void (*closer)(void*)) {
        int error = 0;
        handle_ = mpg123_new(nullptr, &error);
        if (!handle_) return false;
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_param(handle_, trimmed_ ? MPG123_ADD_FLAGS : MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        return mpg123_replace_reader_handle(handle_, reader, seeker, closer) == MPG123_OK;
    }
    bool start(void* reader) {
        // From here on mpg123 keeps the reader and closes it, also when it cannot read it.
        if (mpg123_open_handle(handle_, reader) != MPG123_OK || !take_mp3_format(handle_)) return false;
        mpg123_scan(handle_);
        const off_t length = mpg123_length(handle_);
        length_ = length > 0 ? static_cast<std::int64_t>(length) : 0;
        return true;
    }

    bool trimmed_ = true;
    mpg123_handle* handle_ = nullptr;
};

// The file is opened once, and only when it is a regular file: a FIFO would hold the caller
// until a writer came. What it is and its decoder are read from that one descriptor.
std::unique_ptr<audio_source> open_by_content(const std::string& path, open_failure& why) {
    owned_descriptor file(platform::open_regular_file(path));
    if (file.fd < 0) {
        why = errno == ENOENT || errno == ENOTDIR ? open_failure::missing : open_failure::unreadable;
        return nullptr;
    }
    std::array<unsigned char, 12> head{};
    const std::int64_t got = platform::read_at(file.fd, head.data(), head.size(), 0);
    why = got < 0 ? open_failure::unreadable : open_failure::not_audio;
    if (got <= 0) return nullptr;
    // A WAV header decides: such a file is never handed to the MP3 decoder.
    std::unique_ptr<audio_source> source;
    if (platform::is_wave_head(head.data(), static_cast<std::size_t>(got))) {
        auto wave = std::make_unique<wave_source>();
        if (wave->open(file.release())) source = std::move(wave);
    } else {
        auto mp3 = std::make_unique<mp3_source>();
        if (mp3->open(file.release())) source = std::move(mp3);
    }
    if (source) why = open_failure::none;
    return source;
}

}  // namespace

bool audio_source::take_mp3_format(mpg123_handle* handle) {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
        return false;
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels, MPG123_ENC_SIGNED_16);
    rate_ = static_cast<int>(rate);
    channels_ = channels;
    return true;
}

std::unique_ptr<audio_source> open_audio(const std::string& native_path, open_failure* why) {
    open_failure failure = open_failure::missing;
    auto source = native_path.empty() ? nullptr : open_by_content(native_path, failure);
    if (why) *why = failure;
    return source;
}

std::vector<std::int16_t> read_all(audio_source& source) {
    const auto width = static_cast<std::size_t>(source.channels());
    std::vector<std::int16_t> all, block(4096 * width);
    for (std::size_t n; (n = source.read(block.data(), 4096)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * width));
    return all;
}

std::unique_ptr<audio_source> open_mp3_in_memory(std::span<const unsigned char> sound, bool trimmed) {
    auto mp3 = std::make_unique<mp3_source>(trimmed);
    if (!mp3->open(sound)) return nullptr;
    return mp3;
}

std::vector<mp3_frame_sound> mp3_frame_sounds(std::span<const unsigned char> sound) {
    mp3_source mp3(true);
    if (!mp3.open(sound)) return {};
    return mp3.frame_sounds();
}

std::optional<std::int64_t> mp3_sound_start(int fd) {
    return find_mp3_frames(fd, mp3_content_start(fd), mp3_junk_search);
}

std::string read_id3v2_tag(const std::string& native_path) {
    const owned_descriptor file(platform::open_regular_file(native_path));
    if (file.fd < 0) return {};
    const std::int64_t end = id3v2_end(file.fd);
    // Tags with a cover picture stay well below this; a larger "tag" is a broken file's size.
    if (end <= 0 || end > (16 << 20)) return {};
    std::string tag(static_cast<std::size_t>(end), '\0');
    return platform::read_at(file.fd, tag.data(), tag.size(), 0) == end ? tag : std::string();
}

int audio_length_ms(const std::string& native_path) {
    auto source = open_audio(native_path);
    if (!source) return 0;
    return static_cast<int>(std::min<std::int64_t>(source->length_ms(), 0x7FFFFFFF));
}

}  // namespace technik
