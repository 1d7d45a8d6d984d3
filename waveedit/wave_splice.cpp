/*
 * Writes an edited WAV song to a pending file and commits it at the path. write_edit plans the
 * save and checks that the RIFF size fits in 32 bits. write_file then writes the RIFF header and
 * each kept chunk in its old order, followed by the bytes after the RIFF body. The data chunk gets
 * samples built span by span, or copied whole from an effects file; rewritten chunks get their new
 * bodies, and the rest are copied byte for byte. All output goes through file_output, which
 * buffers and keeps the first error, and results are errno values, 0 on success.
 */
#include "waveedit/wave_splice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "waveedit/edit_model.h"
#include "waveedit/mixdown.h"
#include "waveedit/save_plan.h"

namespace orvix {
namespace {

using layout = wave_source_file::layout;

// The temporary's bytes, written in large blocks; the first failure's errno is kept.
class file_output : public byte_sink {
public:
    explicit file_output(platform::pending_file& part) : part_(part) { buffer_.reserve(capacity); }

    bool put(const void* bytes, std::size_t count) override {
        // After the first failure every put fails, so callers can ignore single results and rely
        // on the final flush.
        if (error_) return false;
        // Flushes when the block would overflow the buffer, and writes a block of at least the
        // capacity straight through; with 900 KiB buffered, a 200 KiB block flushes the 900 KiB
        // and is then buffered.
        if (buffer_.size() + count > capacity && !flush()) return false;
        if (count >= capacity) return write(std::string_view(static_cast<const char*>(bytes), count));
        buffer_.append(static_cast<const char*>(bytes), count);
        return true;
    }
    bool put(std::string_view bytes) { return put(bytes.data(), bytes.size()); }
    bool flush() {
        if (error_) return false;
        const bool ok = write(buffer_);
        // Cleared even when the write failed; the error stays in error_.
        buffer_.clear();
        return ok;
    }
    int error() const { return error_; }
    bool fail(int error) override {
        // Keeps only the first error and returns false, so callers can return its result.
        if (!error_) error_ = error;
        return false;
    }

private:
    static constexpr std::size_t capacity = std::size_t{1} << 20;
    bool write(std::string_view bytes) {
        if (bytes.empty() || part_.write(bytes)) return true;
        // The errno of the failed write, or EIO when it left errno at 0.
        return fail(errno ? errno : EIO);
    }
    platform::pending_file& part_;
    std::string buffer_;
    int error_ = 0;
};

// The editor's mixer, from any frame of track 0.
class mixer_feed : public sound_feed {
public:
    bool start(std::int64_t first, std::int64_t end) override {
        mix_start(static_cast<std::int32_t>(first), static_cast<std::int32_t>(end), false, false);
        return true;
    }
    bool read(std::int16_t* stereo, std::int64_t frames) override {
        // Mixes in blocks of at most render_block_frames; the buffer is interleaved stereo, two
        // values per frame.
        for (std::int64_t done = 0; done < frames;) {
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(render_block_frames, frames - done));
            mix_frames(stereo + 2 * done, n);
            done += n;
        }
        return true;
    }
};

// Puts the mixer back to rest however the save ends.
struct mixer_rest {
    // Runs however write_edit returns, so every save leaves the mixer stopped.
    ~mixer_rest() {
        mixer_state& m = wave_mixer();
        m.playing = false;
        m.draining = false;
    }
};

// Bytes [at, at + count) of a file.
bool copy_bytes(const layout& f, std::int64_t at, std::int64_t count, file_output& out) {
    // One buffer of at most 1 MiB is reused for the whole copy; a count of 0 or less copies
    // nothing and succeeds.
    std::vector<char> block(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, 1 << 20)));
    while (count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, std::ssize(block)));
        if (!read_song_bytes(f, at, block.data(), n)) return out.fail(EIO);
        if (!out.put(block.data(), n)) return false;
        at += static_cast<std::int64_t>(n);
        count -= static_cast<std::int64_t>(n);
    }
    return true;
}

void put_header(file_output& out, const char* id, std::uint32_t size) {
    char header[8];
    std::memcpy(header, id, 4);
    // A little-endian size follows the 4-byte id; a failed put stays recorded in out and surfaces
    // at the final flush.
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>(size >> (8 * i));
    out.put(header, 8);
}

struct save_job {
    const layout& f;
    const save_plan& plan;
    const song_edit& edit;
    sound_feed& mix;
    const layout* effected;
};

// The samples of the spans, in the song's form.
bool write_samples(const save_job& job, file_output& out) {
    const layout& f = job.f;
    // An effects file replaces every sample, copied from its data chunk; write_edit has checked
    // its form and frame count.
    if (job.effected) return copy_bytes(*job.effected, job.effected->data_at, job.plan.frames * f.block_align, out);
    for (const saved_span& s : job.plan.spans) {
        bool written = false;
        switch (s.piece.kind) {
        case edit_piece::sound::song:
            written = copy_bytes(f, f.data_at + s.from * f.block_align, s.frames * f.block_align, out);
            break;
        case edit_piece::sound::scaled:
            written = write_scaled(f, s, out);
            break;
        case edit_piece::sound::mixed:
            written = write_mixed(f, s, job.edit.length, job.mix, out);
            break;
        }
        if (!written) return false;
    }
    return true;
}

// Each chunk as it was, the data chunk with the new samples, the rewritten ones anew, and the
// bytes after the RIFF body.
bool write_file(const save_job& job, file_output& out, std::uint32_t riff_size) {
    const layout& f = job.f;
    // riff_size walked the same chunks and made the same choices, so the size written matches the
    // bytes that follow.
    put_header(out, "RIFF", riff_size);
    out.put("WAVE");
    const auto data_bytes = static_cast<std::uint32_t>(job.plan.frames * f.block_align);
    for (std::size_t i = 0; i < f.chunks.size(); ++i) {
        const wave_source_file::chunk& c = f.chunks[i];
        if (job.plan.left_out(c)) continue;
        if (f.is_data(c)) {
            put_header(out, "data", data_bytes);
            if (!write_samples(job, out)) return false;
            // RIFF chunks are padded to an even length with one zero byte.
            if (data_bytes & 1) out.put("\0", 1);
        } else if (const auto& body = job.plan.bodies[i]) {
            put_header(out, c.id, static_cast<std::uint32_t>(body->size()));
            out.put(*body);
            if (body->size() & 1) out.put("\0", 1);
        } else {
            // An unchanged chunk is copied along with its 8-byte header; its pad byte is written
            // anew.
            if (!copy_bytes(f, c.body - 8, 8 + c.size, out)) return false;
            if (c.size & 1) out.put("\0", 1);
        }
    }
    // The final flush writes what is still buffered and reports any error kept earlier.
    if (!copy_bytes(f, f.tail_at, f.file_length - f.tail_at, out)) return false;
    return out.flush();
}

// The RIFF size of the saved file; more than 32 bits can hold when it is too large.
std::int64_t riff_size(const layout& f, const save_plan& plan) {
    // 4 for the WAVE id, then each kept chunk's 8-byte header, body and pad byte; a 16-byte fmt
    // chunk and 1001 data bytes give 4 + 24 + 1010 = 1038.
    std::int64_t riff = 4;
    for (std::size_t i = 0; i < f.chunks.size(); ++i) {
        const wave_source_file::chunk& c = f.chunks[i];
        if (plan.left_out(c)) continue;
        const std::int64_t size = f.is_data(c)     ? plan.frames * f.block_align
                                  : plan.bodies[i] ? static_cast<std::int64_t>(plan.bodies[i]->size())
                                                   : c.size;
        riff += 8 + size + (size & 1);
    }
    return riff;
}

}  // namespace

sound_feed& editor_mix() {
    static mixer_feed mix;
    return mix;
}

int write_edit(platform::pending_file& part, const wave_source_file& source, const song_edit& edit, sound_feed& mix,
               const wave_source_file* effected) {
    const layout& f = source.form();
    const mixer_rest rest;
    save_plan plan = plan_save(f, edit);
    if (effected) {
        const layout& e = effected->form();
        // The effects file must match the song's form and the planned frame count, or the save
        // fails with EIO.
        if (!e.same_form(f) || e.frames != plan.frames) return EIO;
        // Every sample is the effects' now.
        plan.samples_as_they_were = false;
    }
    const std::int64_t riff = riff_size(f, plan);
    // A RIFF size that overflows 32 bits fails with EFBIG before anything is written.
    if (riff > 0xFFFFFFFFll) return EFBIG;
    file_output out(part);
    const save_job job{f, plan, edit, mix, effected ? &effected->form() : nullptr};
    if (!write_file(job, out, static_cast<std::uint32_t>(riff))) return out.error() ? out.error() : EIO;
    return 0;
}

int save_edit(const std::string& path, const wave_source_file& source, const song_edit& edit, sound_feed& mix,
              const wave_source_file* effected) {
    // The temporary goes with the part whatever ends the save, an exception too.
    platform::pending_file part;
    // Cleared so that a failure which sets no errno is reported as EIO rather than a stale value.
    errno = 0;
    if (!part.open(path)) return errno ? errno : EIO;
    if (const int error = write_edit(part, source, edit, mix, effected)) return error;
    errno = 0;
    if (!part.commit()) return errno ? errno : EIO;
    return 0;
}

std::string pasted_frames_text(const wave_source_file& source, const std::string& song_sample) {
    const layout& f = source.form();
    const song_form form{f.frames, f.rate};
    const song_edit edit = edit_of_editor(song_sample);
    std::string text;
    // Pasted ranges as first-end pairs separated by spaces, such as 0-100 250-300; empty when
    // there are none.
    for (const auto& [first, end] : pasted_in_saved(form, edit, plan_spans(form, edit)))
        text += (text.empty() ? "" : " ") + std::to_string(first) + "-" + std::to_string(end);
    return text;
}

int save_in_own_form(const std::string& path, const wave_source_file& source, const std::string& song_sample,
                     const std::string& effected) {
    std::shared_ptr<const wave_source_file> effects;
    // An empty name means no effects file; a name that fails to open ends the save with EIO.
    if (!effected.empty() && !(effects = wave_source_file::open(effected))) return EIO;
    return save_edit(path, source, edit_of_editor(song_sample), editor_mix(), effects.get());
}

}  // namespace orvix
