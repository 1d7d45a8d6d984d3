#include "waveedit/wave_splice.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/resampler.h"
#include "platform/wave_file.h"
#include "waveedit/cue_points.h"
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
// A long song raises it, so that the list of runs stays within a few tens of MB.
constexpr std::int64_t least_kept = 64;
constexpr std::int64_t most_runs_log2 = 20;
// Mix frames on each side of a changed run resampled with it: more than the resampler's
// filter reaches, so that the run's own frames come out as from the whole mix.
constexpr std::int64_t margin = 4096;

// Frames [first, end) of the mix: the loaded song's sound from its frame `from` on, or a
// change (from < 0).
struct run {
    std::int64_t first = 0, end = 0, from = -1;
    bool kept() const { return from >= 0; }
};

// Collects the runs frame by frame. A short kept run next to a change goes to the change as
// soon as the run after it begins, so that the list never holds the many tiny runs of a
// change that leaves a sample here and there as it was.
class run_planner {
public:
    explicit run_planner(std::int64_t length) : least_(std::max(least_kept, length >> most_runs_log2)) {}

    void add(std::int64_t at, std::int64_t from) {
        if (!runs_.empty()) {
            run& last = runs_.back();
            const bool goes_on = from < 0 ? !last.kept() : last.kept() && last.from + (at - last.first) == from;
            if (goes_on && last.end == at) {
                last.end = at + 1;
                return;
            }
            close_last(from < 0);
            if (from < 0 && !runs_.back().kept() && runs_.back().end == at) {
                runs_.back().end = at + 1;
                last_was_change_ = true;
                return;
            }
        }
        runs_.push_back({at, at + 1, from});
        last_was_change_ = from < 0;
    }

    std::vector<run> finish() {
        if (!runs_.empty()) close_last(false);
        return std::move(runs_);
    }

private:
    // The last run ends; `change_follows` when the next frame is a change.
    void close_last(bool change_follows) {
        run& last = runs_.back();
        if (last.kept() && last.end - last.first < least_ && (change_before_last_ || change_follows)) last.from = -1;
        const bool change = !last.kept();
        if (change && runs_.size() > 1 && !runs_[runs_.size() - 2].kept()) {
            runs_[runs_.size() - 2].end = last.end;
            runs_.pop_back();
        }
        change_before_last_ = last_was_change_;
    }

    std::vector<run> runs_;
    std::int64_t least_;
    bool last_was_change_ = false;     // the last run as it was found: a change
    bool change_before_last_ = false;  // the run found before it: a change
};

// Where the sound of the changed runs comes from: 16-bit stereo frames at 44100 Hz.
class sound_feed {
public:
    virtual ~sound_feed() = default;
    // Frames [first, end) of the song are read next.
    virtual bool start(std::int64_t first, std::int64_t end) = 0;
    virtual bool read(std::int16_t* stereo, std::int64_t frames) = 0;
};

// The editor's mix.
class mixer_feed : public sound_feed {
public:
    bool start(std::int64_t first, std::int64_t end) override {
        mix_start(static_cast<std::int32_t>(first), static_cast<std::int32_t>(end), false, false);
        return true;
    }
    bool read(std::int16_t* stereo, std::int64_t frames) override {
        for (std::int64_t done = 0; done < frames;) {
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(render_block_frames, frames - done));
            mix_frames(stereo + 2 * done, n);
            done += n;
        }
        return true;
    }
};

// A file of the editor's form: the mix with the engine's effects on it.
class file_feed : public sound_feed {
public:
    bool open(const std::string& native, std::int64_t length) {
        return file_.open(native) && file_.rate() == editor_rate && file_.channels() == 2 && file_.frames() == length;
    }
    bool start(std::int64_t first, std::int64_t) override { return file_.seek(first); }
    bool read(std::int16_t* stereo, std::int64_t frames) override {
        return file_.read(stereo, static_cast<std::size_t>(frames)) == static_cast<std::size_t>(frames);
    }

private:
    platform::wave_file file_;
};

// Each frame of the mix is the song's where a segment plays the song's sample there and the
// mix gives its values unchanged (a mono song on both channels).
std::vector<run> plan_runs(const wave_sample* song, const std::string& song_name, std::int64_t length) {
    run_planner planner(length);
    const auto& song_tracks = wave_editor().current_song;
    static const std::vector<wave_segment> none;
    const auto& segments = song_tracks && song_tracks->track_count() > 0 ? song_tracks->track(0).segments : none;
    std::size_t index = 0;
    mixer_feed mix;
    mix.start(0, length);
    std::vector<std::int16_t> block(2 * static_cast<std::size_t>(render_block_frames));
    for (std::int64_t done = 0; done < length;) {
        const std::int64_t n = std::min<std::int64_t>(render_block_frames, length - done);
        mix.read(block.data(), n);
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int64_t at = done + k;
            while (index < segments.size() && at >= segments[index].end_frame()) ++index;
            std::int64_t from = -1;
            const wave_segment* s = index < segments.size() ? &segments[index] : nullptr;
            if (song && s && at >= s->start_frame && s->sample_name == song_name) {
                const std::int64_t frame = s->offset_frames + (at - s->start_frame);
                const std::int16_t* values = song->frame_pointer(frame);
                const std::int16_t* mixed = block.data() + 2 * k;
                if (values && mixed[0] == values[0] && mixed[1] == values[song->channels > 1 ? 1 : 0]) from = frame;
            }
            planner.add(at, from);
        }
        done += n;
    }
    return planner.finish();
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

// Stereo values as the song's channels, in place: one where the two are the same, else their
// mean.
void to_channels(std::int16_t* values, std::size_t frames, int channels) {
    if (channels == 2) return;
    for (std::size_t i = 0; i < frames; ++i) {
        const int left = values[2 * i], right = values[2 * i + 1];
        values[i] = static_cast<std::int16_t>(left == right ? left : (left + right) / 2);
    }
}

// ---- the saved file ----------------------------------------------------------------------

// The temporary's bytes, written in large blocks; the first failure's errno is kept.
class file_output {
public:
    explicit file_output(platform::pending_file& part) : part_(part) { buffer_.reserve(capacity); }

    bool put(const void* bytes, std::size_t count) {
        if (error_) return false;
        if (buffer_.size() + count > capacity && !flush()) return false;
        if (count >= capacity) return write(std::string_view(static_cast<const char*>(bytes), count));
        buffer_.append(static_cast<const char*>(bytes), count);
        return true;
    }
    bool put(std::string_view bytes) { return put(bytes.data(), bytes.size()); }
    bool flush() {
        if (error_) return false;
        const bool ok = write(buffer_);
        buffer_.clear();
        return ok;
    }
    int error() const { return error_; }
    // A failure that is no writing's (reading the song, libsndfile, the resampler).
    bool fail(int error) {
        if (!error_) error_ = error;
        return false;
    }

private:
    static constexpr std::size_t capacity = std::size_t{1} << 20;
    bool write(std::string_view bytes) {
        if (bytes.empty() || part_.write(bytes)) return true;
        return fail(errno ? errno : EIO);
    }
    platform::pending_file& part_;
    std::string buffer_;
    int error_ = 0;
};

// 16-bit values in the song's sample format through libsndfile, straight into the file: a
// headerless file whose bytes are only ever added at its end.
class sample_encoder {
public:
    sample_encoder(const layout& f, file_output& out) : f_(f), out_(out) {}
    ~sample_encoder() { close(); }
    sample_encoder(const sample_encoder&) = delete;
    sample_encoder& operator=(const sample_encoder&) = delete;

    bool open() {
        SF_INFO info{};
        info.samplerate = f_.rate;
        info.channels = f_.channels;
        const bool bytewise = eight_bits() || f_.subtype == SF_FORMAT_ALAW || f_.subtype == SF_FORMAT_ULAW;
        info.format = SF_FORMAT_RAW | f_.subtype | (bytewise ? 0 : SF_ENDIAN_LITTLE);
        static SF_VIRTUAL_IO io{length_of, seek, read, write, tell};
        written_ = 0;
        file_ = sf_open_virtual(&io, SFM_WRITE, &info, this);
        if (!file_) return out_.fail(EIO);
        // Float samples of 16-bit values lie in -1..1, as the editor read them.
        sf_command(file_, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
        return true;
    }
    // `frames` frames of the song's channels; `values` may be changed.
    bool write(std::int16_t* values, std::size_t frames) {
        // libsndfile cuts 16 bits to 8 by dropping the low byte: rounded here instead.
        if (eight_bits())
            for (std::size_t i = 0; i < frames * static_cast<std::size_t>(f_.channels); ++i)
                values[i] =
                    static_cast<std::int16_t>(std::clamp<long>(std::lround(values[i] / 256.0), -128, 127) * 256);
        const auto count = static_cast<sf_count_t>(frames);
        const sf_count_t before = written_;
        if (!file_ || sf_writef_short(file_, values, count) != count) return out_.fail(EIO);
        // Every frame must have gone out whole.
        return written_ - before == count * f_.block_align || out_.fail(EIO);
    }
    bool close() {
        const bool ok = !file_ || sf_close(file_) == 0;
        file_ = nullptr;
        return ok || out_.fail(EIO);
    }

private:
    bool eight_bits() const { return f_.subtype == SF_FORMAT_PCM_U8; }
    static sample_encoder& of(void* user) { return *static_cast<sample_encoder*>(user); }
    static sf_count_t length_of(void* user) { return of(user).written_; }
    static sf_count_t tell(void* user) { return of(user).at_; }
    static sf_count_t read(void*, sf_count_t, void*) { return 0; }
    static sf_count_t seek(sf_count_t offset, int whence, void* user) {
        sample_encoder& e = of(user);
        const sf_count_t base = whence == SEEK_CUR ? e.at_ : whence == SEEK_END ? e.written_ : 0;
        if (base + offset < 0 || base + offset > e.written_) return -1;
        return e.at_ = base + offset;
    }
    // Only at the end: what is in the file already is never written again.
    static sf_count_t write(const void* from, sf_count_t count, void* user) {
        sample_encoder& e = of(user);
        if (e.at_ != e.written_ || !e.out_.put(from, static_cast<std::size_t>(count))) return 0;
        e.at_ = e.written_ += count;
        return count;
    }

    const layout& f_;
    file_output& out_;
    SNDFILE* file_ = nullptr;
    sf_count_t written_ = 0, at_ = 0;
};

// The changed run's sound at the song's rate and channels, in the song's sample format.
bool write_changed(const layout& f, const run& r, std::int64_t length, sound_feed& feed, file_output& out) {
    sample_encoder encoder(f, out);
    if (!encoder.open()) return false;
    constexpr std::int64_t block_frames = 4096;
    std::vector<std::int16_t> block(2 * block_frames);
    if (f.rate == editor_rate) {
        if (!feed.start(r.first, r.end)) return out.fail(EIO);
        for (std::int64_t done = 0; done < r.end - r.first;) {
            const std::int64_t n = std::min(block_frames, r.end - r.first - done);
            if (!feed.read(block.data(), n)) return out.fail(EIO);
            to_channels(block.data(), static_cast<std::size_t>(n), f.channels);
            if (!encoder.write(block.data(), static_cast<std::size_t>(n))) return false;
            done += n;
        }
        return encoder.close();
    }
    // The window starts on a mix frame that is a song frame too, so that the run's frames
    // fall where the whole mix resampled would put them.
    const std::int64_t step = editor_rate / std::gcd(editor_rate, f.rate);
    const std::int64_t first = std::max<std::int64_t>(r.first - margin, 0) / step * step;
    const std::int64_t end = std::min(r.end + margin, length);
    const std::int64_t base = first / step * (f.rate / std::gcd(editor_rate, f.rate));
    const platform::resampling rs{f.channels, static_cast<double>(f.rate) / editor_rate, end - first,
                                  at_rate(end, f.rate) - base};
    if (!feed.start(first, end)) return out.fail(EIO);
    // Values of the window's output before the run's, and those of the run.
    std::size_t skip = static_cast<std::size_t>((at_rate(r.first, f.rate) - base) * f.channels);
    std::size_t take = static_cast<std::size_t>((at_rate(r.end, f.rate) - at_rate(r.first, f.rate)) * f.channels);
    std::int64_t fed = 0;
    bool ok = true;
    std::vector<std::int16_t> kept;
    const bool made = platform::resample(
        rs,
        [&](float* to, std::size_t frames) -> std::size_t {
            const auto n = std::min<std::int64_t>({static_cast<std::int64_t>(frames), block_frames, end - first - fed});
            if (n <= 0 || !feed.read(block.data(), n)) return 0;
            fed += n;
            to_channels(block.data(), static_cast<std::size_t>(n), f.channels);
            const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(f.channels);
            for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<float>(block[i]) / 32768.0f;
            return static_cast<std::size_t>(n);
        },
        [&](const std::int16_t* values, std::size_t count) {
            const std::size_t passed = std::min(skip, count);
            skip -= passed;
            const std::size_t n = std::min(take, count - passed);
            if (!ok || n == 0) return;
            kept.assign(values + passed, values + passed + n);
            ok = encoder.write(kept.data(), n / static_cast<std::size_t>(f.channels));
            take -= n;
        });
    if (!ok) return false;
    if (!made || take != 0) return out.fail(EIO);
    return encoder.close();
}

// Bytes [at, at + count) of the song's file.
bool copy_bytes(const layout& f, std::int64_t at, std::int64_t count, file_output& out) {
    std::vector<char> block(std::min<std::int64_t>(count, 1 << 20));
    while (count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, std::ssize(block)));
        if (platform::read_at(f.fd, block.data(), n, at) != static_cast<std::int64_t>(n)) return out.fail(EIO);
        if (!out.put(block.data(), n)) return false;
        at += static_cast<std::int64_t>(n);
        count -= static_cast<std::int64_t>(n);
    }
    return true;
}

void put_header(file_output& out, const char* id, std::uint32_t size) {
    char header[8];
    std::memcpy(header, id, 4);
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>(size >> (8 * i));
    out.put(header, 8);
}

// What the save writes: the runs, each one's first frame in the saved file, and the chunks
// whose bodies change with the sound (the markers; "fact" counts the frames anew, "PEAK"
// goes when the samples changed).
struct save_plan {
    std::vector<run> runs;
    std::vector<std::int64_t> starts;  // per run, and the frame count last
    std::int64_t loaded = 0, length = 0;
    std::vector<std::optional<std::string>> bodies;  // per chunk: a new body
    bool samples_as_they_were = false;

    std::int64_t frames() const { return starts.back(); }
};

// The samples of the runs, in the song's form.
bool write_samples(const layout& f, const save_plan& plan, sound_feed& feed, file_output& out) {
    for (const run& r : plan.runs) {
        const auto [first, end] = output_span(f, r, plan.loaded);
        if (end <= first) continue;
        const bool written = r.kept()
                                 ? copy_bytes(f, f.data_at + first * f.block_align, (end - first) * f.block_align, out)
                                 : write_changed(f, r, plan.length, feed, out);
        if (!written) return false;
    }
    return true;
}

bool left_out(const layout::chunk& c, const save_plan& plan) { return c.is("PEAK") && !plan.samples_as_they_were; }

// Each chunk as it was, the data chunk with the new samples, the rewritten ones anew.
bool write_file(const layout& f, const save_plan& plan, sound_feed& feed, file_output& out, std::uint32_t riff_size) {
    put_header(out, "RIFF", riff_size);
    out.put("WAVE");
    const auto data_bytes = static_cast<std::uint32_t>(plan.frames() * f.block_align);
    for (std::size_t i = 0; i < f.chunks.size(); ++i) {
        const layout::chunk& c = f.chunks[i];
        if (left_out(c, plan)) continue;
        if (c.is("data") && c.body == f.data_at) {
            put_header(out, "data", data_bytes);
            if (!write_samples(f, plan, feed, out)) return false;
            if (data_bytes & 1) out.put("\0", 1);
        } else if (const auto& body = plan.bodies[i]) {
            put_header(out, c.id, static_cast<std::uint32_t>(body->size()));
            out.put(*body);
            if (body->size() & 1) out.put("\0", 1);
        } else {
            if (!copy_bytes(f, c.body - 8, 8 + c.size, out)) return false;
            if (c.size & 1) out.put("\0", 1);
        }
    }
    return out.flush();
}

// ---- the markers ---------------------------------------------------------------------------

// None when the file cannot be read: the chunk is then copied, which tells the failure.
std::optional<std::string> chunk_body(const layout& f, const layout::chunk& c) {
    std::string body(c.size, '\0');
    if (platform::read_at(f.fd, body.data(), body.size(), c.body) != static_cast<std::int64_t>(body.size()))
        return std::nullopt;
    return body;
}

// The saved frame of song frame `frame`: where a segment of the song's sample now plays it
// (of several, the one that moved it least), in the run that holds that place.
std::optional<std::uint32_t> moved_frame(const layout& f, const save_plan& plan, const std::string& song_sample,
                                         std::uint32_t frame) {
    if (frame >= f.frames) return static_cast<std::uint32_t>(plan.frames());
    const double loaded_at = static_cast<double>(frame) * editor_rate / f.rate;
    const auto& song = wave_editor().current_song;
    if (!song || song->track_count() == 0) return std::nullopt;
    std::optional<double> best;
    for (const wave_segment& s : song->track(0).segments) {
        if (s.sample_name != song_sample || loaded_at < s.offset_frames ||
            loaded_at >= static_cast<double>(s.offset_frames) + s.length_frames)
            continue;
        const double at = s.start_frame + (loaded_at - s.offset_frames);
        if (!best || std::abs(at - loaded_at) < std::abs(*best - loaded_at)) best = at;
    }
    if (!best) return std::nullopt;
    const auto at = static_cast<std::int64_t>(*best);
    const auto holder = std::upper_bound(plan.runs.begin(), plan.runs.end(), at,
                                         [](std::int64_t v, const run& r) { return v < r.first; });
    if (holder == plan.runs.begin()) return std::nullopt;
    const run& r = *std::prev(holder);
    if (at >= r.end) return std::nullopt;
    const std::int64_t out_first = plan.starts[static_cast<std::size_t>(std::prev(holder) - plan.runs.begin())];
    const auto [first, end] = output_span(f, r, plan.loaded);
    const std::int64_t into =
        r.kept() ? static_cast<std::int64_t>(frame) - first : std::llround(*best * f.rate / editor_rate) - first;
    return static_cast<std::uint32_t>(out_first +
                                      std::clamp<std::int64_t>(into, 0, std::max<std::int64_t>(end - first - 1, 0)));
}

// The new bodies of the chunks that change with the sound: the markers, and "fact" with the
// new frame count.
void new_bodies(const layout& f, save_plan& plan, const std::string& song_sample) {
    plan.bodies.assign(f.chunks.size(), std::nullopt);
    if (plan.samples_as_they_were) return;
    std::vector<std::uint32_t> dropped;
    for (std::size_t i = 0; i < f.chunks.size(); ++i) {
        const layout::chunk& c = f.chunks[i];
        std::optional<std::string> body = c.is("fact") || c.is("cue ") ? chunk_body(f, c) : std::nullopt;
        if (!body) continue;
        if (c.is("fact")) {
            const auto frames = static_cast<std::uint32_t>(plan.frames());
            for (std::size_t k = 0; k < 4 && body->size() >= 4; ++k) (*body)[k] = static_cast<char>(frames >> (8 * k));
            plan.bodies[i] = std::move(body);
        } else {
            plan.bodies[i] = moved_cue_chunk(
                *body, [&](std::uint32_t frame) { return moved_frame(f, plan, song_sample, frame); }, dropped);
        }
    }
    if (dropped.empty()) return;
    for (std::size_t i = 0; i < f.chunks.size(); ++i) {
        if (!f.chunks[i].is("LIST")) continue;
        const std::optional<std::string> body = chunk_body(f, f.chunks[i]);
        if (body && is_label_list(*body)) plan.bodies[i] = labels_without(*body, dropped);
    }
}

save_plan plan_save(const layout& f, const std::string& song_sample, bool all_changed) {
    save_plan plan;
    auto& ed = wave_editor();
    plan.length = std::max(ed.song_length_frames, 0);
    const wave_sample* song = ed.pool.find(song_sample);
    plan.loaded = song ? song->frames : 0;
    plan.runs = all_changed ? std::vector<run>{{0, plan.length, -1}} : plan_runs(song, song_sample, plan.length);
    std::erase_if(plan.runs, [](const run& r) { return r.end <= r.first; });
    std::int64_t frames = 0;
    for (const run& r : plan.runs) {
        plan.starts.push_back(frames);
        const auto [first, end] = output_span(f, r, plan.loaded);
        frames += std::max<std::int64_t>(end - first, 0);
    }
    plan.starts.push_back(frames);
    plan.samples_as_they_were =
        plan.runs.size() == 1 && plan.runs[0].kept() && plan.runs[0].from == 0 &&
        output_span(f, plan.runs[0], plan.loaded) == std::pair<std::int64_t, std::int64_t>{0, f.frames};
    new_bodies(f, plan, song_sample);
    return plan;
}

// The RIFF size of the saved file; more than 32 bits can hold when it is too large.
std::int64_t riff_size(const layout& f, const save_plan& plan) {
    std::int64_t riff = 4;
    for (std::size_t i = 0; i < f.chunks.size(); ++i) {
        const layout::chunk& c = f.chunks[i];
        if (left_out(c, plan)) continue;
        const std::int64_t size = c.is("data") && c.body == f.data_at ? plan.frames() * f.block_align
                                  : plan.bodies[i] ? static_cast<std::int64_t>(plan.bodies[i]->size())
                                                   : c.size;
        riff += 8 + size + (size & 1);
    }
    return riff;
}

// Puts the mixer back to rest however the save ends.
struct mixer_rest {
    ~mixer_rest() {
        mixer_state& m = wave_mixer();
        m.playing = false;
        m.draining = false;
    }
};

}  // namespace

wave_source_file::wave_source_file(std::unique_ptr<layout> form) : form_(std::move(form)) {}
wave_source_file::~wave_source_file() = default;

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

int save_in_own_form(const std::string& path, const wave_source_file& source, const std::string& song_sample,
                     const std::string& effected) {
    const layout& f = source.form();
    const mixer_rest rest;
    mixer_feed mix;
    file_feed effects;
    if (!effected.empty() &&
        !effects.open(platform::to_native(effected), std::max(wave_editor().song_length_frames, 0)))
        return EIO;
    sound_feed& feed = effected.empty() ? static_cast<sound_feed&>(mix) : effects;
    const save_plan plan = plan_save(f, song_sample, !effected.empty());
    const std::int64_t riff = riff_size(f, plan);
    if (riff > 0xFFFFFFFFll) return EFBIG;
    // The temporary goes with the part whatever ends the save, an exception too.
    platform::pending_file part;
    errno = 0;
    if (!part.open(path)) return errno ? errno : EIO;
    file_output out(part);
    if (!write_file(f, plan, feed, out, static_cast<std::uint32_t>(riff))) return out.error() ? out.error() : EIO;
    errno = 0;
    if (!part.commit()) return errno ? errno : EIO;
    return 0;
}

}  // namespace orvix
