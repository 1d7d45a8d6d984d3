#include "waveedit/wave_splice.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/resampler.h"
#include "platform/wave_file.h"
#include "waveedit/edit_model.h"
#include "waveedit/mixdown.h"
#include "waveedit/wave_file.h"

namespace orvix {

struct wave_source_file::layout {
    struct chunk {
        char id[4];
        std::int64_t body = 0;
        std::uint32_t size = 0;  // of the data chunk: what the file holds of it
        bool is(const char* name) const { return std::memcmp(id, name, 4) == 0; }
    };

    int fd = -1;
    std::vector<chunk> chunks;  // in the file's order, the data chunk among them
    std::int64_t data_at = 0;
    std::int64_t frames = 0;
    int rate = 0, channels = 0, block_align = 0;
    int subtype = 0;         // libsndfile's sample format
    bool plain_pcm = false;  // format tag 1, not the extensible header

    ~layout() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

using layout = wave_source_file::layout;

constexpr int editor_rate = frames_per_second;
// More chunks than any tool writes: a file of endless tiny ones is not kept in its form.
constexpr std::size_t most_chunks = 1024;

// libsndfile's sample format of a WAV format tag and sample width; 0 for one it cannot write
// frame by frame.
int subtype_of(std::uint32_t tag, std::uint32_t bits) {
    if (tag == 1 && bits == 8) return SF_FORMAT_PCM_U8;
    if (tag == 1 && bits == 16) return SF_FORMAT_PCM_16;
    if (tag == 1 && bits == 24) return SF_FORMAT_PCM_24;
    if (tag == 1 && bits == 32) return SF_FORMAT_PCM_32;
    if (tag == 3 && bits == 32) return SF_FORMAT_FLOAT;
    if (tag == 3 && bits == 64) return SF_FORMAT_DOUBLE;
    if (tag == 6 && bits == 8) return SF_FORMAT_ALAW;
    if (tag == 7 && bits == 8) return SF_FORMAT_ULAW;
    return 0;
}

// The chunks of the file, each whole in it but the data chunk (which counts what is there);
// false for no RIFF WAVE file.
bool read_chunks(layout& f, std::int64_t file_length, std::vector<std::uint8_t>& fmt) {
    bool too_many = false;
    const bool riff = walk_chunks(f.fd, [&](const std::uint8_t* header, std::int64_t body, std::uint32_t size) {
        layout::chunk c;
        std::memcpy(c.id, header, 4);
        c.body = body;
        c.size = size;
        const bool data = c.is("data");
        const std::int64_t there = std::max<std::int64_t>(file_length - body, 0);
        // A chunk cut short by the end of the file is left out; the samples count as far as they go.
        if (!data && size > there) return false;
        if (data) c.size = static_cast<std::uint32_t>(std::min<std::int64_t>(size, there));
        if (c.is("fmt ") && fmt.empty()) {
            fmt.resize(std::min<std::uint32_t>(size, 40));
            if (platform::read_at(f.fd, fmt.data(), fmt.size(), body) != static_cast<std::int64_t>(fmt.size()))
                fmt.clear();
        }
        if (data && f.data_at == 0) f.data_at = body;
        f.chunks.push_back(c);
        too_many = f.chunks.size() > most_chunks;
        // After samples that run to the end of the file, nothing follows.
        return !too_many && !(data && c.size < size);
    });
    return riff && !too_many;
}

// The format chunk's sample format, rate and channels.
bool read_format(layout& f, const std::vector<std::uint8_t>& fmt) {
    if (fmt.size() < 16) return false;
    std::uint32_t tag = get16(fmt.data());
    const bool extensible = tag == 0xFFFE;
    if (extensible && fmt.size() < 40) return false;
    if (extensible) tag = get16(fmt.data() + 24);
    f.channels = static_cast<int>(get16(fmt.data() + 2));
    f.rate = static_cast<int>(get32(fmt.data() + 4));
    f.block_align = static_cast<int>(get16(fmt.data() + 12));
    const std::uint32_t bits = get16(fmt.data() + 14);
    f.subtype = subtype_of(tag, bits);
    f.plain_pcm = !extensible && tag == 1;
    return f.subtype != 0 && (f.channels == 1 || f.channels == 2) && f.rate > 0 &&
           f.block_align == f.channels * static_cast<int>(bits / 8);
}

// ---- the runs of the mix --------------------------------------------------------------------

// Kept runs shorter than this next to a changed one are taken with it: frames of a fade that
// round to the song's values would otherwise switch between the song's samples and the mix's.
constexpr std::int64_t least_kept = 64;
// Mix frames on each side of a changed run resampled with it: more than the resampler's
// filter reaches, so that the run's own frames come out as from the whole mix.
constexpr std::int64_t margin = 4096;

// Frames [first, end) of the mix: the loaded song's sound from its frame `from` on, or a
// change (from < 0).
struct run {
    std::int64_t first = 0, end = 0, from = -1;
    bool kept() const { return from >= 0; }
};

void add_frame(std::vector<run>& runs, std::int64_t at, std::int64_t from) {
    if (!runs.empty()) {
        run& last = runs.back();
        const bool goes_on = from < 0 ? !last.kept() : last.kept() && last.from + (at - last.first) == from;
        if (goes_on && last.end == at) {
            last.end = at + 1;
            return;
        }
    }
    runs.push_back({at, at + 1, from});
}

// The mix of frames [first, end), stereo.
std::vector<std::int16_t> mixed(std::int64_t first, std::int64_t end) {
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(end - first));
    mix_start(static_cast<std::int32_t>(first), static_cast<std::int32_t>(end), false, false);
    for (std::int64_t done = 0; done < end - first;) {
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(render_block_frames, end - first - done));
        mix_frames(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

// Each frame of the mix is the song's where a segment plays the song's sample there and the
// mix gives its values unchanged (a mono song on both channels).
std::vector<run> plan_runs(const wave_sample* song, const std::string& song_name, std::int64_t length) {
    std::vector<run> runs;
    const auto& song_tracks = wave_editor().current_song;
    static const std::vector<wave_segment> none;
    const auto& segments = song_tracks && song_tracks->track_count() > 0 ? song_tracks->track(0).segments : none;
    std::size_t index = 0;
    for (std::int64_t done = 0; done < length;) {
        const std::int64_t n = std::min<std::int64_t>(render_block_frames, length - done);
        const std::vector<std::int16_t> block = mixed(done, done + n);
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int64_t at = done + k;
            while (index < segments.size() && at >= segments[index].end_frame()) ++index;
            std::int64_t from = -1;
            const wave_segment* s = index < segments.size() ? &segments[index] : nullptr;
            if (song && s && at >= s->start_frame && s->sample_name == song_name) {
                const std::int64_t frame = s->offset_frames + (at - s->start_frame);
                const std::int16_t* values = song->frame_pointer(frame);
                const std::int16_t* mix = block.data() + 2 * k;
                if (values && mix[0] == values[0] && mix[1] == values[song->channels > 1 ? 1 : 0]) from = frame;
            }
            add_frame(runs, at, from);
        }
        done += n;
    }
    return runs;
}

void absorb_short_kept(std::vector<run>& runs) {
    std::vector<run> out;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        run r = runs[k];
        const bool by_change = (k > 0 && !runs[k - 1].kept()) || (k + 1 < runs.size() && !runs[k + 1].kept());
        if (r.kept() && r.end - r.first < least_kept && by_change) r.from = -1;
        if (!r.kept() && !out.empty() && !out.back().kept())
            out.back().end = r.end;
        else
            out.push_back(r);
    }
    runs = std::move(out);
}

// ---- the song's frames ----------------------------------------------------------------------

// Frame `at` of the mix (44100 Hz) at `rate`.
std::int64_t at_rate(std::int64_t at, int rate) {
    return rate == editor_rate ? at : std::llround(static_cast<double>(at) * rate / editor_rate);
}

// The song's frame where frame `at` of the loaded sound (`loaded` frames in all) lies.
std::int64_t song_frame(const layout& f, std::int64_t at, std::int64_t loaded) {
    return at >= loaded ? f.frames : std::min(at_rate(at, f.rate), f.frames);
}

// What a run puts in the saved file: song frames [first, end), or frames of the changed sound.
std::pair<std::int64_t, std::int64_t> output_span(const layout& f, const run& r, std::int64_t loaded) {
    if (r.kept()) return {song_frame(f, r.from, loaded), song_frame(f, r.from + r.end - r.first, loaded)};
    return {at_rate(r.first, f.rate), at_rate(r.end, f.rate)};
}

// Stereo values as the song's channels: one where the two are the same, else their mean.
std::vector<std::int16_t> in_channels(std::vector<std::int16_t> stereo, int channels) {
    if (channels == 2) return stereo;
    std::vector<std::int16_t> mono(stereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        const int left = stereo[2 * i], right = stereo[2 * i + 1];
        mono[i] = static_cast<std::int16_t>(left == right ? left : (left + right) / 2);
    }
    return mono;
}

// The changed run's sound at the song's rate and channels; none when the resampler fails.
std::optional<std::vector<std::int16_t>> changed_sound(const layout& f, const run& r, std::int64_t length) {
    if (f.rate == editor_rate) return in_channels(mixed(r.first, r.end), f.channels);
    // The window starts on a mix frame that is a song frame too, so that the run's frames
    // fall where the whole mix resampled would put them.
    const std::int64_t step = editor_rate / std::gcd(editor_rate, f.rate);
    const std::int64_t first = std::max<std::int64_t>(r.first - margin, 0) / step * step;
    const std::int64_t end = std::min(r.end + margin, length);
    const std::vector<std::int16_t> window = in_channels(mixed(first, end), f.channels);
    const std::int64_t base = first / step * (f.rate / std::gcd(editor_rate, f.rate));
    const platform::resampling rs{f.channels, static_cast<double>(f.rate) / editor_rate, end - first,
                                  at_rate(end, f.rate) - base};
    std::vector<std::int16_t> out;
    out.reserve(static_cast<std::size_t>(rs.output_frames * f.channels));
    std::size_t at = 0;
    const bool made = platform::resample(
        rs,
        [&](float* to, std::size_t frames) {
            const std::size_t count = std::min(frames * static_cast<std::size_t>(f.channels), window.size() - at);
            for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<float>(window[at + i]) / 32768.0f;
            at += count;
            return count / static_cast<std::size_t>(f.channels);
        },
        [&](const std::int16_t* values, std::size_t count) { out.insert(out.end(), values, values + count); });
    if (!made) return std::nullopt;
    const auto from = static_cast<std::ptrdiff_t>((at_rate(r.first, f.rate) - base) * f.channels);
    const auto to = static_cast<std::ptrdiff_t>((at_rate(r.end, f.rate) - base) * f.channels);
    return std::vector<std::int16_t>(out.begin() + from, out.begin() + to);
}

// ---- the song's sample format ------------------------------------------------------------

// libsndfile writing into memory: the samples' bytes without a header.
struct byte_sink {
    std::string bytes;
    sf_count_t at = 0;
};

byte_sink& sink_of(void* user) { return *static_cast<byte_sink*>(user); }
sf_count_t sink_length(void* user) { return static_cast<sf_count_t>(sink_of(user).bytes.size()); }
sf_count_t sink_tell(void* user) { return sink_of(user).at; }
sf_count_t sink_read(void*, sf_count_t, void*) { return 0; }

sf_count_t sink_seek(sf_count_t offset, int whence, void* user) {
    byte_sink& sink = sink_of(user);
    const sf_count_t base = whence == SEEK_CUR ? sink.at : whence == SEEK_END ? sink_length(user) : 0;
    if (base + offset < 0) return -1;
    return sink.at = base + offset;
}

sf_count_t sink_write(const void* from, sf_count_t count, void* user) {
    byte_sink& sink = sink_of(user);
    const auto end = static_cast<std::size_t>(sink.at + count);
    if (sink.bytes.size() < end) sink.bytes.resize(end);
    std::memcpy(sink.bytes.data() + sink.at, from, static_cast<std::size_t>(count));
    sink.at += count;
    return count;
}

// 16-bit values in the song's sample format; empty when libsndfile refuses.
std::string encoded(const layout& f, std::vector<std::int16_t> values) {
    const bool eight_bits = f.subtype == SF_FORMAT_PCM_U8;
    // libsndfile cuts 16 bits to 8 by dropping the low byte: rounded here instead.
    if (eight_bits)
        for (std::int16_t& v : values)
            v = static_cast<std::int16_t>(std::clamp<long>(std::lround(v / 256.0), -128, 127) * 256);
    SF_INFO info{};
    info.samplerate = f.rate;
    info.channels = f.channels;
    const bool bytewise = eight_bits || f.subtype == SF_FORMAT_ALAW || f.subtype == SF_FORMAT_ULAW;
    info.format = SF_FORMAT_RAW | f.subtype | (bytewise ? 0 : SF_ENDIAN_LITTLE);
    SF_VIRTUAL_IO io{sink_length, sink_seek, sink_read, sink_write, sink_tell};
    byte_sink sink;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file) return {};
    // Float samples of 16-bit values lie in -1..1, as the editor read them.
    sf_command(file, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
    const auto frames = static_cast<sf_count_t>(values.size() / static_cast<std::size_t>(f.channels));
    const bool written = sf_writef_short(file, values.data(), frames) == frames;
    sf_close(file);
    const bool whole = sink.bytes.size() == static_cast<std::size_t>(frames * f.block_align);
    return written && whole ? std::move(sink.bytes) : std::string{};
}

// ---- the file --------------------------------------------------------------------------------

class own_form_writer {
public:
    own_form_writer(const layout& f, std::ofstream& out) : f_(f), out_(out) {}

    // Bytes [at, at + count) of the song's file.
    bool copy(std::int64_t at, std::int64_t count) {
        std::vector<char> block(1 << 20);
        while (count > 0 && out_) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, std::ssize(block)));
            if (platform::read_at(f_.fd, block.data(), n, at) != static_cast<std::int64_t>(n)) return read_failed();
            out_.write(block.data(), static_cast<std::streamsize>(n));
            at += static_cast<std::int64_t>(n);
            count -= static_cast<std::int64_t>(n);
        }
        return static_cast<bool>(out_);
    }
    void put(const std::string& bytes) { out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }
    void put_header(const char* id, std::uint32_t size) {
        std::uint8_t header[8];
        std::memcpy(header, id, 4);
        put_le32(header + 4, size);
        put({reinterpret_cast<const char*>(header), 8});
    }
    // A failure that is no writing's: reported as an input error.
    bool read_failed() {
        source_error_ = true;
        return false;
    }
    bool source_error() const { return source_error_; }

    static void put_le32(std::uint8_t* at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

private:
    const layout& f_;
    std::ofstream& out_;
    bool source_error_ = false;
};

// The samples of the runs, in the song's form.
bool write_samples(own_form_writer& w, const layout& f, const std::vector<run>& runs, std::int64_t loaded,
                   std::int64_t length) {
    for (const run& r : runs) {
        const auto [first, end] = output_span(f, r, loaded);
        if (end <= first) continue;
        if (r.kept()) {
            if (!w.copy(f.data_at + first * f.block_align, (end - first) * f.block_align)) return false;
            continue;
        }
        const auto sound = changed_sound(f, r, length);
        const std::string bytes = sound ? encoded(f, *sound) : std::string{};
        if (bytes.empty()) return w.read_failed();
        w.put(bytes);
    }
    return true;
}

// Each chunk as it was, the data chunk with the new samples; "fact" counts them anew and
// "PEAK" is left out.
bool write_file(own_form_writer& w, const layout& f, const std::vector<run>& runs, std::int64_t loaded,
                std::int64_t length, std::uint32_t data_bytes, std::uint32_t riff_size, std::uint32_t frames) {
    w.put_header("RIFF", riff_size);
    w.put("WAVE");
    for (const layout::chunk& c : f.chunks) {
        if (c.is("PEAK")) continue;
        const std::int64_t pad = c.size & 1;
        if (c.is("data") && c.body == f.data_at) {
            w.put_header("data", data_bytes);
            if (!write_samples(w, f, runs, loaded, length)) return false;
            if (data_bytes & 1) w.put(std::string(1, '\0'));
        } else if (c.is("fact") && c.size >= 4) {
            w.put_header("fact", c.size);
            std::uint8_t count[4];
            own_form_writer::put_le32(count, frames);
            w.put({reinterpret_cast<const char*>(count), 4});
            if (!w.copy(c.body + 4, c.size - 4)) return false;
            if (pad) w.put(std::string(1, '\0'));
        } else {
            if (!w.copy(c.body - 8, 8 + c.size)) return false;
            if (pad) w.put(std::string(1, '\0'));
        }
    }
    return true;
}

}  // namespace

wave_source_file::wave_source_file(std::unique_ptr<layout> form) : form_(std::move(form)) {}
wave_source_file::~wave_source_file() = default;

bool wave_source_file::editor_form() const {
    return form_->plain_pcm && form_->subtype == SF_FORMAT_PCM_16 && form_->rate == editor_rate && form_->channels == 2;
}

std::shared_ptr<const wave_source_file> wave_source_file::open(const std::string& path) {
    auto f = std::make_unique<layout>();
    const std::string native = platform::to_native(path);
    f->fd = platform::open_regular_file(native);
    struct stat st {};
    if (f->fd < 0 || ::fstat(f->fd, &st) != 0) return nullptr;
    std::vector<std::uint8_t> fmt;
    if (!read_chunks(*f, st.st_size, fmt) || !read_format(*f, fmt) || f->data_at == 0) return nullptr;
    const auto data =
        std::find_if(f->chunks.begin(), f->chunks.end(), [&](const layout::chunk& c) { return c.body == f->data_at; });
    f->frames = data->size / f->block_align;
    // The editor's samples are libsndfile's reading of the file: it must count the same frames.
    platform::wave_file check;
    if (!check.open(native) || check.frames() != f->frames || check.rate() != f->rate ||
        check.channels() != f->channels)
        return nullptr;
    return std::shared_ptr<const wave_source_file>(new wave_source_file(std::move(f)));
}

int save_in_own_form(const std::string& path, const wave_source_file& source, const std::string& song_sample) {
    const layout& f = source.form();
    auto& ed = wave_editor();
    const std::int64_t length = std::max(ed.song_length_frames, 0);
    const wave_sample* song = ed.pool.find(song_sample);
    const std::int64_t loaded = song ? song->frames : 0;
    std::vector<run> runs = plan_runs(song, song_sample, length);
    absorb_short_kept(runs);
    std::int64_t frames = 0;
    for (const run& r : runs) {
        const auto [first, end] = output_span(f, r, loaded);
        frames += std::max<std::int64_t>(end - first, 0);
    }
    // The sizes of the new file: its chunks but PEAK, the data chunk with the new samples.
    const std::int64_t data_bytes = frames * f.block_align;
    std::int64_t riff = 4;
    for (const layout::chunk& c : f.chunks) {
        const std::int64_t size = c.is("data") && c.body == f.data_at ? data_bytes : c.size;
        if (!c.is("PEAK")) riff += 8 + size + (size & 1);
    }
    int error = riff > 0xFFFFFFFFll ? EFBIG : 0;
    platform::pending_file part;
    bool ok = false;
    if (!error && part.open(path)) {
        std::ofstream file(part.temporary(), std::ios::binary);
        own_form_writer writer(f, file);
        ok = file && write_file(writer, f, runs, loaded, length, static_cast<std::uint32_t>(data_bytes),
                                static_cast<std::uint32_t>(riff), static_cast<std::uint32_t>(frames));
        file.close();
        ok = ok && !file.fail();
        if (!ok) error = writer.source_error() ? EIO : errno;
        ok = ok && part.commit();
    }
    if (!ok && !error) error = errno ? errno : EIO;
    part.discard();
    mixer_state& m = wave_mixer();
    m.playing = false;
    m.draining = false;
    return ok ? 0 : error;
}

}  // namespace orvix
