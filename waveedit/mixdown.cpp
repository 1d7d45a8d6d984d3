#include "waveedit/mixdown.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "waveedit/edit_model.h"
#include "waveedit/editor_engine_link.h"
#include "waveedit/wave_file.h"
#include "waveedit/wave_splice.h"

namespace orvix {
namespace {

const wave_track* track0() {
    const auto& song = wave_editor().current_song;
    return song && song->track_count() > 0 ? &song->track(0) : nullptr;
}

const wave_segment* segment_at(const wave_track* track, std::int32_t index) {
    return track && index >= 0 && index < track->segment_count() ? &track->segment(index) : nullptr;
}

const wave_line* line_of(const mix_cursor& c) {
    const wave_track* t = track0();
    return t && c.line >= 0 && c.line < static_cast<int>(t->lines.size()) ? &t->line(c.line) : nullptr;
}

void take_points(mix_cursor& c, const wave_line& line, int before, int after) {
    const wave_line_point& b = line.points[before];
    const wave_line_point& a = line.points[after];
    c.before_index = before;
    c.before_value = b.value;
    c.before_time = b.time;
    c.before_frame = bars_to_frames(b.time);
    c.after_index = after;
    c.after_value = a.value;
    c.after_time = a.time;
    c.after_frame = bars_to_frames(a.time);
    // Two points on one frame: the value holds at the earlier one's.
    const std::int32_t span = c.after_frame - c.before_frame;
    c.slope = span > 0 ? (c.after_value - c.before_value) / static_cast<float>(span) : 0.0f;
}

void cursor_seek(mix_cursor& c, std::int32_t frame) {
    const wave_line* line = line_of(c);
    if (!line || line->point_count() < 2) return;
    const int last = line->point_count() - 1;
    const std::int32_t old_after = c.after_frame;
    int i = std::max(c.after_index + 1, 1);
    for (; i < last; ++i) {
        const std::int32_t f = bars_to_frames(line->points[i].time);
        if (f > frame && f > old_after) break;
    }
    // The end point ends the search.
    i = std::min(i, last);
    take_points(c, *line, i - 1, i);
}

mix_cursor cursor_at(int line, std::int32_t frame) {
    mix_cursor c;
    c.line = line;
    const wave_line* l = line_of(c);
    if (l && l->point_count() == 1) c.before_value = c.after_value = l->points[0].value;
    if (!l) c.before_value = c.after_value = line == volume_line ? volume_initial : pan_initial;
    cursor_seek(c, frame);
    return c;
}

std::int32_t segment_index_at(std::int32_t frame) {
    const wave_track* t = track0();
    if (!t) return 0;
    for (int i = 0; i < t->segment_count(); ++i) {
        const wave_segment& s = t->segment(i);
        if (frame < s.end_frame()) return i;  // contains the frame, or the gap before it
    }
    return t->segment_count();
}

std::int16_t saturate(float v) {
    // Clamped first, then cut toward zero. Written as plain selects, which the compiler
    // turns into vector min and max, so whole runs vectorise.
    v = v > -32768.0f ? v : -32768.0f;
    v = v < 32767.0f ? v : 32767.0f;
    return static_cast<std::int16_t>(v);
}

void write_silence(std::int16_t* out, std::int32_t frames) {
    if (frames > 0) std::fill(out, out + 2 * static_cast<std::size_t>(frames), std::int16_t{0});
}

// An envelope between two of its points is a straight line, and beyond its last point a
// constant: base + (offset + i) * slope for the i-th frame of a piece, as mix_cursor_value
// computes it.
struct envelope_piece {
    float base = 0.0f;
    std::int32_t offset = 0;
    float slope = 0.0f;
    std::int32_t frames = 0;  // how long it holds from the piece's first frame

    float at(std::int32_t i) const { return base + static_cast<float>(offset + i) * slope; }
};

envelope_piece piece_at(mix_cursor& c, std::int32_t frame, std::int32_t most) {
    mix_cursor_value(c, frame);  // moves the cursor onto the frame's points
    if (c.after_frame <= frame) return {c.after_value, 0, 0.0f, most};
    return {c.before_value, frame - c.before_frame, c.slope, std::min(most, c.after_frame - frame)};
}

// The factors of a frame's two channels: volume over the initial volume, times gain, the pan's
// share chosen before the gain is applied (the same products, no branch). A song left at its
// initial envelopes plays and saves its samples unchanged: x / x is exactly 1, where the
// product with a fixed factor (0.66 x 1.5) would round below it and scale every sample.
struct channel_factors {
    float first, second;
};

channel_factors factors_at(const envelope_piece& volume, const envelope_piece& pan, float gain, std::int32_t i) {
    const float g = volume.at(i) * gain / volume_initial;
    const float p = pan.at(i);
    return {(p < 0.5f ? 2.0f * p : 1.0f) * g, (p > 0.5f ? 2.0f - 2.0f * p : 1.0f) * g};
}

// `count` frames of one sample under straight envelopes; `values` is the first frame's. The
// channel count is fixed per instance, so the compiler can vectorise the loop.
template <int channels>
[[gnu::always_inline]] inline void mix_piece(std::int16_t* out, const std::int16_t* values, float gain,
                                             const envelope_piece& volume, const envelope_piece& pan,
                                             std::int32_t count) {
    constexpr int second = channels > 1 ? 1 : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const channel_factors f = factors_at(volume, pan, gain, i);
        out[2 * i] = saturate(static_cast<float>(values[channels * i]) * f.first);
        out[2 * i + 1] = saturate(static_cast<float>(values[channels * i + second]) * f.second);
    }
}

// The same under flat envelopes (the usual case: no point moved), the factors worked out once:
// a flat line has the same value at every frame, so the products are the same.
template <int channels>
[[gnu::always_inline]] inline void scale_piece(std::int16_t* out, const std::int16_t* values, float gain,
                                               const envelope_piece& volume, const envelope_piece& pan,
                                               std::int32_t count) {
    const channel_factors f = factors_at(volume, pan, gain, 0);
    constexpr int second = channels > 1 ? 1 : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        out[2 * i] = saturate(static_cast<float>(values[channels * i]) * f.first);
        out[2 * i + 1] = saturate(static_cast<float>(values[channels * i + second]) * f.second);
    }
}

// On x86-64 each loop is also built for AVX2, and the loader picks what the processor has:
// the same products, twice the frames a step.
#if defined(__x86_64__) && defined(__GNUC__)
#define ORVIX_MIX_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVIX_MIX_CLONES
#endif

ORVIX_MIX_CLONES void mix_stereo(std::int16_t* out, const std::int16_t* values, float gain,
                                 const envelope_piece& volume, const envelope_piece& pan, std::int32_t count) {
    mix_piece<2>(out, values, gain, volume, pan, count);
}

ORVIX_MIX_CLONES void mix_mono(std::int16_t* out, const std::int16_t* values, float gain,
                               const envelope_piece& volume, const envelope_piece& pan, std::int32_t count) {
    mix_piece<1>(out, values, gain, volume, pan, count);
}

ORVIX_MIX_CLONES void scale_stereo(std::int16_t* out, const std::int16_t* values, float gain,
                                   const envelope_piece& volume, const envelope_piece& pan, std::int32_t count) {
    scale_piece<2>(out, values, gain, volume, pan, count);
}

ORVIX_MIX_CLONES void scale_mono(std::int16_t* out, const std::int16_t* values, float gain,
                                 const envelope_piece& volume, const envelope_piece& pan, std::int32_t count) {
    scale_piece<1>(out, values, gain, volume, pan, count);
}

void mix_run(std::int16_t* out, const wave_segment& seg, std::int32_t position, std::int32_t count) {
    mixer_state& m = wave_mixer();
    // A sample that cannot be found or read again plays as silence, and so do frames outside it.
    const wave_sample* sample = wave_editor().pool.find_or_load(seg.sample_name);
    const std::int64_t first = static_cast<std::int64_t>(seg.offset_frames) - seg.start_frame + position;
    const std::int64_t frames =
        sample && sample->channels > 0
            ? std::min<std::int64_t>(sample->frames,
                                     static_cast<std::int64_t>(sample->values().size()) / sample->channels)
            : 0;
    for (std::int32_t k = 0; k < count;) {
        const std::int32_t f = position + k;
        const envelope_piece volume = piece_at(m.volume, f, count - k);
        const envelope_piece pan = piece_at(m.pan, f, count - k);
        const std::int32_t n = std::min(volume.frames, pan.frames);
        // The part of the piece that lies inside the sample.
        const std::int64_t at = first + k;
        const std::int32_t lo = static_cast<std::int32_t>(std::clamp<std::int64_t>(-at, 0, n));
        const std::int32_t hi = static_cast<std::int32_t>(std::clamp<std::int64_t>(frames - at, lo, n));
        std::int16_t* piece_out = out + 2 * static_cast<std::size_t>(k);
        write_silence(piece_out, lo);
        if (hi > lo) {
            const envelope_piece volume_from = {volume.base, volume.offset + lo, volume.slope, 0};
            const envelope_piece pan_from = {pan.base, pan.offset + lo, pan.slope, 0};
            const bool flat = volume.slope == 0.0f && pan.slope == 0.0f;
            auto* piece = sample->channels > 1 ? (flat ? &scale_stereo : &mix_stereo) : (flat ? &scale_mono : &mix_mono);
            piece(piece_out + 2 * static_cast<std::size_t>(lo), sample->frame_pointer(at + lo), seg.gain, volume_from,
                  pan_from, hi - lo);
        }
        write_silence(piece_out + 2 * static_cast<std::size_t>(hi), n - hi);
        k += n;
    }
}

}  // namespace

mixer_state& wave_mixer() {
    static mixer_state state;
    return state;
}

float mix_cursor_value(mix_cursor& c, std::int32_t frame) {
    if (c.after_frame <= frame) {
        cursor_seek(c, frame);
        // Beyond the line's last point its value holds.
        if (c.after_frame <= frame) return c.after_value;
    }
    return c.before_value + static_cast<float>(frame - c.before_frame) * c.slope;
}

void mix_start(std::int32_t start_frame, std::int32_t end_frame, bool loop, bool from_mark) {
    mixer_state& m = wave_mixer();
    // Envelope cursors, and their copies.
    m.volume = m.saved_volume = cursor_at(volume_line, start_frame);
    m.pan = m.saved_pan = cursor_at(pan_line, start_frame);
    // The segment holding the start.
    m.segment.index = segment_index_at(start_frame);
    m.segment.position = start_frame;
    m.saved_segment = m.segment;
    // Range and flags.
    m.end_frame = end_frame;
    m.range_length = end_frame - start_frame;
    m.start_frame = start_frame;
    m.loop = loop;
    m.from_mark = from_mark;
    m.playing = true;
    m.draining = false;
    m.drained_frames = 0;
}

void mix_restart(bool from_mark) {
    mixer_state& m = wave_mixer();
    if (from_mark) {
        m.volume = m.saved_volume;
        m.pan = m.saved_pan;
        m.segment = m.saved_segment;
    } else {
        mix_start(0, wave_editor().song_length_frames, true, false);
    }
}

int mix_frames(std::int16_t* buffer, std::int32_t n) {
    mixer_state& m = wave_mixer();
    std::int32_t left = std::max(n, 0);
    std::int16_t* out = buffer;
    std::int32_t index = m.segment.index;
    std::int32_t position = m.segment.position;
    bool stop_now = false;
    while (left > 0) {
        if (!m.playing && !m.draining) break;
        std::int32_t run = 0;
        std::int32_t remaining = -1;
        // Frames of the current segment.
        if (m.playing) {
            const wave_segment* seg = segment_at(track0(), index);
            const std::int32_t to_end = m.end_frame - position;
            if (!seg) {
                run = std::clamp(std::min(left, to_end), 0, left);
                write_silence(out, run);
            } else if (position < seg->start_frame) {
                std::fputs("fehler!\n", stdout);
                std::fflush(stdout);
                run = std::clamp(std::min({seg->start_frame - position, left, to_end}), 0, left);
                write_silence(out, run);
            } else {
                remaining = std::max(seg->end_frame() - position, 0);
                run = std::clamp(std::min({remaining, left, to_end}), 0, left);
                mix_run(out, *seg, position, run);
            }
            out += 2 * static_cast<std::size_t>(run);
        }
        // Silence after the end.
        if (m.draining) {
            write_silence(out, left);
            out += 2 * static_cast<std::size_t>(left);
            run = left;
        }
        left -= run;
        position += run;
        // On to the next segment.
        if (m.playing && remaining == run && position < m.end_frame) ++index;
        // The end of the range.
        if (position < m.end_frame) continue;
        if (m.loop) {
            m.segment = {index, position};
            mix_restart(m.from_mark);
            index = m.segment.index;
            position = m.segment.position;
            // An empty range cannot loop: it ends like one without loop.
            if (position >= m.end_frame) m.loop = false;
        } else if (m.draining) {
            m.drained_frames += run;
            if (m.drained_frames > drain_limit_frames) {
                m.draining = false;
                left = 0;
                stop_now = true;
            }
        } else if (m.playing) {
            m.playing = false;
            m.draining = true;
            m.drained_frames = 0;
        }
    }
    // A stopped mixer gives silence for whatever is still asked.
    write_silence(out, static_cast<std::int32_t>((buffer + 2 * static_cast<std::size_t>(std::max(n, 0)) - out) / 2));
    m.segment = {index, position};
    if (stop_now) wave_stop();
    return 0;
}

namespace {

// The WAV file of `count` frames from `first_frame`, the raw `chunks` after the samples, into
// the temporary of `part`; false with the cause in errno.
bool render_into(const platform::pending_file& part, std::int32_t first_frame, std::int32_t count,
                 const std::string& chunks) {
    count = std::max(count, 0);
    mix_start(first_frame, first_frame + count, false, false);
    std::ofstream file(part.temporary(), std::ios::binary);
    if (!file) return false;
    // Header.
    wav_header header{};
    build_wav_header(header, static_cast<std::uint32_t>(count) * 4u, 2, frames_per_second, 16);
    add_riff_extra(header, static_cast<std::uint32_t>(chunks.size()));
    file.write(reinterpret_cast<const char*>(header.data()), header.size());
    // Blocks of at most 10000 frames.
    std::vector<std::int16_t> block(2 * render_block_frames);
    for (std::int32_t done = 0; done < count && file;) {
        const std::int32_t n = std::min(render_block_frames, count - done);
        mix_frames(block.data(), n);
        file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n) * 4);
        done += n;
    }
    // The loaded file's tags follow the samples, which still begin at byte 44.
    file.write(chunks.data(), static_cast<std::streamsize>(chunks.size()));
    file.close();
    return !file.fail();
}

// A whole save with the effects on, between its two steps: the mix in a work file beside
// the song, to which the engine applies its effects.
struct effects_work {
    platform::pending_file mix;
    std::string target;
    // The mix as written: effects that change no sample leave the file as it is.
    platform::file_stamp mixed;
    bool stamped = false;
};

effects_work& waiting_save() {
    static effects_work work;
    return work;
}

}  // namespace

bool render_wav(const std::string& path, std::int32_t first_frame, std::int32_t count, const std::string& chunks) {
    mixer_state& m = wave_mixer();
    // Put in place whole: a failed render leaves no half file.
    platform::pending_file part;
    bool ok = false;
    int error = 0;  // the cause of the first step that failed, for the caller's message
    if (part.open(path)) {
        ok = render_into(part, first_frame, count, chunks);
        if (!ok) error = errno;
        ok = ok && part.commit();
    }
    if (!ok && !error) error = errno ? errno : EIO;
    part.discard();
    m.playing = false;
    m.draining = false;
    errno = error;
    return ok;
}

namespace {

int save_now(const std::string& path, bool whole) {
    auto& ed = wave_editor();
    const bool effects = editor_effects_on();
    if (whole) ed.saved_sound_shaped = effects;
    if (whole && ed.song_file && !effects) return save_in_own_form(path, *ed.song_file, ed.song_sample);
    if (whole && ed.song_file) {
        // The song is written once the engine is done (wave_finish_save): until then the
        // file is as it was. The work file holds the saved song in its own form, so that the
        // effects work at its rate and width, and effects that change nothing change no sample.
        effects_work& work = waiting_save();
        errno = 0;
        if (!work.mix.open(path)) return errno ? errno : EIO;
        if (const int error = write_edit(work.mix, *ed.song_file, edit_of_editor(ed.song_sample), editor_mix()))
            return error;
        work.target = path;
        work.stamped = platform::stamp_of(work.mix.temporary(), work.mixed);
        send_editor_file_job("fx_to_wav", platform::from_native(work.mix.temporary()));
        return 0;
    }
    bool rendered = false;
    if (whole) {
        if (!render_wav(path, 0, ed.song_length_frames, ed.kept_chunks)) return errno;
        rendered = true;
    } else if (ed.mark.tracks_marked()) {
        const std::int32_t first = bars_to_frames(ed.mark.start);
        if (!render_wav(path, first, bars_to_frames(ed.mark.end) - first)) return errno;
        rendered = true;
    }
    if (rendered && effects) send_editor_file_job("fx_to_wav", path);
    return 0;
}

}  // namespace

int wave_save(const std::string& path, bool whole) {
    auto& ed = wave_editor();
    wave_drop_save();
    if (!ed.loaded) return 0;
    // After Remix the song has no segment: there is nothing to save.
    const wave_track* t = track0();
    if (!t || t->segment_count() == 0) return 0;
    try {
        const int error = save_now(path, whole);
        if (error) wave_drop_save();
        return error;
    } catch (const std::bad_alloc&) {
        wave_drop_save();
        return ENOMEM;
    }
}

int wave_finish_save() {
    effects_work& work = waiting_save();
    if (work.target.empty()) return 0;
    int error = EIO;
    try {
        auto& ed = wave_editor();
        // The work file is held open: one the engine replaced has another identity.
        platform::file_stamp now;
        if (work.stamped && platform::stamp_of(work.mix.temporary(), now) && now == work.mixed)
            ed.saved_sound_shaped = false;
        if (ed.song_file) error = save_in_own_form(work.target, *ed.song_file, ed.song_sample, work.mix.temporary());
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    wave_drop_save();
    return error;
}

void wave_drop_save() {
    effects_work& work = waiting_save();
    work.mix.discard();
    work.target.clear();
    work.stamped = false;
}

}  // namespace orvix
