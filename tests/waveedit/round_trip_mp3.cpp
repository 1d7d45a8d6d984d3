#include "tests/waveedit/round_trip_mp3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

// ---- the frames ------------------------------------------------------------------------------

// The audio frames of an MP3 file, their bytes in order, read from their headers: after an
// ID3v2 tag, up to the first bytes that are no frame (an ID3v1 tag). A first frame that
// holds a Xing or Info tag is no audio; its LAME part names the encoder's delay.
struct walked {
    std::vector<std::string> frames;
    int spf = 1152;
    // Samples the decoders leave out before the first frame's: the encoder's delay and the
    // decoder's 529.
    std::int64_t skip = 0;
};

std::uint32_t be32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The size of the frame whose header is `h`, its samples and side information; 0 for no frame.
struct header {
    std::size_t size = 0;
    int spf = 0, side = 0;
};
header read_header(std::uint32_t h) {
    if ((h >> 21) != 0x7FF || ((h >> 17) & 3) != 1) return {};
    const int version = (h >> 19) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int rate_index = (h >> 10) & 3, bitrate_index = (h >> 12) & 15;
    if (version == 1 || rate_index == 3 || bitrate_index == 0 || bitrate_index == 15) return {};
    static const int mpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int mpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates[] = {44100, 48000, 32000};
    const bool one = version == 3;
    const int rate = rates[rate_index] / (one ? 1 : version == 2 ? 2 : 4);
    const int kbit = (one ? mpeg1 : mpeg2)[bitrate_index];
    const bool mono = ((h >> 6) & 3) == 3;
    header out;
    out.spf = one ? 1152 : 576;
    out.size = static_cast<std::size_t>((one ? 144 : 72) * kbit * 1000 / rate + ((h >> 9) & 1));
    out.side = one ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return out;
}

walked walk(const std::string& b) {
    walked out;
    std::size_t at = 0;
    if (b.compare(0, 3, "ID3") == 0 && b.size() >= 10) {
        const auto c = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(b[i]) & 0x7F); };
        at = 10 + (c(6) << 21 | c(7) << 14 | c(8) << 7 | c(9)) + ((b[5] & 0x10) ? 10 : 0);
    }
    bool first = true;
    while (at + 4 <= b.size()) {
        const header h = read_header(be32(b, at));
        if (h.size == 0 || at + h.size > b.size()) break;
        const std::string frame = b.substr(at, h.size);
        out.spf = h.spf;
        const std::size_t tag = 4 + static_cast<std::size_t>(h.side);
        const bool info = first && frame.size() > tag + 8 &&
                          (frame.compare(tag, 4, "Xing") == 0 || frame.compare(tag, 4, "Info") == 0);
        first = false;
        at += h.size;
        if (!info) {
            out.frames.push_back(frame);
            continue;
        }
        const std::uint32_t flags = be32(frame, tag + 4);
        std::size_t lame =
            tag + 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
        if (lame + 24 <= frame.size()) {
            const auto u = [&](std::size_t i) {
                return static_cast<std::int64_t>(static_cast<unsigned char>(frame[lame + i]));
            };
            out.skip = (u(21) << 4 | u(22) >> 4) + 529;
        }
    }
    return out;
}

// ---- the kept sound --------------------------------------------------------------------------

std::int64_t samples_of(std::int64_t frames, int rate) {
    return std::llround(static_cast<double>(frames) * rate / 44100.0);
}

// The version's sound as the model keeps it: song samples [at, at + length) play the version
// from `from` on, untouched since the last save. Where it is found in the saved song.
struct kept_run {
    std::int64_t at, from, length;
    std::int64_t shift = 0;  // where it lies in the saved song, less `at`
    bool found = false;
    // Sound away from the changes at its ends to find it by: silence there matches anywhere.
    bool marked = false;
    // Silence at its start and end: the same sound whichever side of it a change next to it
    // lies, so the change may lie anywhere in it. Silent throughout, it lies anywhere.
    std::int64_t quiet_head = 0, quiet_tail = 0;
    bool placeless() const { return quiet_head == length; }
    std::int64_t heard_at() const { return at + quiet_head; }
    std::int64_t heard_end() const { return at + length - quiet_tail; }
};

// Where a run's sound starts and ends (a decoder's rounding apart from silence).
void find_quiet(kept_run& r, const sound& was) {
    const auto quiet = [&](std::int64_t i) {
        for (int ch = 0; ch < was.channels; ++ch)
            if (std::abs(was.at(r.from + i, ch)) > 2.0 / 32768) return false;
        return true;
    };
    while (r.quiet_head < r.length && quiet(r.quiet_head)) ++r.quiet_head;
    while (r.quiet_tail < r.length - r.quiet_head && quiet(r.length - 1 - r.quiet_tail)) ++r.quiet_tail;
}

std::vector<kept_run> kept_runs(const song_model& m) {
    std::vector<kept_run> out;
    std::int64_t at = 0;
    for (const stretch& s : m.stretches()) {
        if (s.source == m.base() && s.unity() && !s.pasted) {
            const std::int64_t a = samples_of(at, m.rate()), from = samples_of(s.from, m.rate());
            const std::int64_t n = samples_of(at + s.length, m.rate()) - a;
            if (!out.empty() && out.back().at + out.back().length == a && out.back().from + out.back().length == from)
                out.back().length += n;
            else
                out.push_back({a, from, n});
        }
        at += s.length;
    }
    return out;
}

// The changes between the kept runs, in samples of the saved song: where no kept run is, and
// where two meet that do not follow each other in the version.
struct change {
    std::int64_t first, end;
};
std::vector<change> changes_between(const std::vector<kept_run>& runs, std::int64_t length, std::int64_t version) {
    std::vector<change> out;
    std::int64_t after = 0;  // the end of the kept run before
    std::int64_t heard = 0;  // where its sound ends: a change after it may lie anywhere from here
    std::int64_t next_from = 0;
    for (const kept_run& r : runs) {
        if (r.placeless()) continue;
        const std::int64_t start = r.at + r.shift;
        if (start > after || r.from != next_from) out.push_back({heard, std::max(heard, r.heard_at() + r.shift)});
        after = start + r.length;
        heard = r.heard_end() + r.shift;
        next_from = r.from + r.length;
    }
    if (after < length || next_from != version) out.push_back({heard, std::max(heard, length)});
    return out;
}

// Probes a kept run's middle, away from the changes at its ends, for where the saved song
// plays it: the least move first, up to `reach`. Its silence is no mark of its place: a probe
// holds sound that silence, a rounding step off zero, does not match.
void find_run(kept_run& r, const sound& now, const sound& was, std::int64_t reach, std::int64_t away) {
    if (r.placeless()) return;
    const std::int64_t from = r.heard_at() + away, to = r.heard_end() - away;
    const auto heard = [&](std::int64_t probe) {
        for (std::int64_t f = probe; f < std::min(to, probe + 2048); ++f)
            if (std::abs(was.at(r.from + f - r.at, 0)) > 4.0 / 32768) return true;
        return false;
    };
    std::int64_t probe = std::max(from, (from + to) / 2 - 1024);
    while (probe + 2048 < to && std::abs(was.at(r.from + probe - r.at, 0)) < 0.01) probe += 512;
    // Silent from the middle on: the sound before it, if any.
    for (std::int64_t p = from; !heard(probe) && p + 256 <= to; p += 512) probe = p;
    const std::int64_t probe_end = std::min(to, probe + 2048);
    if (probe_end - probe < 256 || !heard(probe)) return;
    r.marked = true;
    for (std::int64_t step = 0; step <= 2 * reach; ++step) {
        const std::int64_t d = step % 2 ? (step + 1) / 2 : -step / 2;
        bool same = true;
        for (std::int64_t f = probe; f < probe_end && same; f += 4) {
            const std::int64_t s = f + d, v = r.from + (f - r.at);
            same = s >= 0 && s < now.frames() && std::abs(now.at(s, 0) - was.at(v, 0)) <= 2.0 / 32768;
        }
        if (same) {
            r.shift = d;
            r.found = true;
            return;
        }
    }
}

sound as_sound(const std::vector<std::int16_t>& values, int rate, int channels) {
    sound s{{}, rate, channels};
    s.values.reserve(values.size());
    for (const std::int16_t v : values) s.values.push_back(v / 32768.0);
    return s;
}

// ---- the tags --------------------------------------------------------------------------------

// The ID3v2 frames of a file's tag, id and bytes; TLEN's value apart.
struct id3_frames {
    std::vector<std::pair<std::string, std::string>> frames;
    std::string tlen;
};
id3_frames id3v2_of(const std::string& bytes) {
    id3_frames out;
    if (bytes.compare(0, 3, "ID3") != 0) return out;
    const auto b = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
    const std::size_t size = b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9);
    const bool v4 = b(3) == 4;
    for (std::size_t at = 10; at + 10 <= 10 + size && bytes[at] != '\0';) {
        const std::size_t n = v4 ? (b(at + 4) << 21 | b(at + 5) << 14 | b(at + 6) << 7 | b(at + 7))
                                 : (b(at + 4) << 24 | b(at + 5) << 16 | b(at + 6) << 8 | b(at + 7));
        const std::string id = bytes.substr(at, 4);
        if (id == "TLEN")
            out.tlen = bytes.substr(at + 11, n - 1);
        else
            out.frames.emplace_back(id, bytes.substr(at, 10 + n));
        at += 10 + n;
    }
    return out;
}

void check_tags(const std::string& now_bytes, const std::string& was_bytes, std::int64_t samples, int rate, int spf) {
    const id3_frames now_tag = id3v2_of(now_bytes), was_tag = id3v2_of(was_bytes);
    EXPECT_EQ(now_tag.frames, was_tag.frames) << "ID3v2 frames";
    EXPECT_TRUE(std::any_of(now_tag.frames.begin(), now_tag.frames.end(), [](auto& f) { return f.first == "APIC"; }));
    const double ms = 1000.0 * static_cast<double>(samples) / rate;
    EXPECT_NEAR(std::atof(now_tag.tlen.c_str()), ms, 1000.0 * spf / rate + 1) << "TLEN " << now_tag.tlen;
    ASSERT_GE(now_bytes.size(), 128u);
    EXPECT_EQ(now_bytes.substr(now_bytes.size() - 128), was_bytes.substr(was_bytes.size() - 128)) << "ID3v1";
}

std::vector<std::int16_t> mpg123_decoded(const std::string& path) {
    const std::string raw = run("mpg123 -q -s " + quoted(path));
    std::vector<std::int16_t> v(raw.size() / 2);
    std::memcpy(v.data(), raw.data(), v.size() * 2);
    return v;
}

}  // namespace

std::vector<song_model::carried> check_mp3(const std::string& saved, const std::string& previous, const song_model& m,
                                           int changes) {
    std::vector<song_model::carried> carried;
    const std::string now_bytes = read_file(saved), was_bytes = read_file(previous);
    // A song that sounds otherwise than the version is written anew: another length, or
    // audible sound where the version's does not play as it was.
    bool same = std::llabs(samples_of(m.frames(), m.rate()) - m.base()->frames()) <= 1;
    for (std::int64_t at = 0; const stretch& st : m.stretches()) {
        const bool kept = st.source == m.base() && st.unity() && !st.pasted && st.from == at;
        at += st.length;
        if (kept || !st.source) continue;
        const std::int64_t a = samples_of(st.from, m.rate()), b = samples_of(st.from + st.length, m.rate());
        for (std::int64_t f = std::max<std::int64_t>(a, 0); same && f < std::min(b, st.source->frames()); ++f)
            same = std::abs(st.source->at(f, 0)) < 1e-3;
    }
    if (!same) {
        EXPECT_FALSE(now_bytes == was_bytes) << "the song's file is as it was before the save";
    }
    const walked now_frames = walk(now_bytes), was_frames = walk(was_bytes);
    EXPECT_FALSE(now_frames.frames.empty() || was_frames.frames.empty()) << "no MP3 frames";
    if (now_frames.frames.empty() || was_frames.frames.empty()) return carried;
    const std::int64_t spf = now_frames.spf;
    const auto ours = decoded_samples(saved);
    EXPECT_FALSE(ours.empty()) << "our decoder reads nothing";
    if (ours.empty()) return carried;
    const sound now = as_sound(ours, m.rate(), m.channels());
    const sound& was = *m.base();
    // Every decoder hears a valid stream alike, the new frames and their joins too; each rounds
    // its own way (ffmpeg's synthesis in floating point), by a few steps.
    constexpr int decoders_apart = 4;
    const std::pair<const char*, std::vector<std::int16_t>> others[] = {{"ffmpeg", ffmpeg_decoded(saved)},
                                                                        {"mpg123", mpg123_decoded(saved)}};
    for (const auto& [name, other] : others) {
        EXPECT_EQ(other.size(), ours.size()) << name << " decodes another length";
        std::int64_t off = 0, first = -1;
        for (std::size_t i = 0; i < std::min(ours.size(), other.size()); ++i)
            if (std::abs(ours[i] - other[i]) > decoders_apart && ++off == 1) first = static_cast<std::int64_t>(i);
        EXPECT_EQ(off, 0) << name << " hears otherwise than our decoder, the first at sample " << first / m.channels();
    }

    // The frames encoded anew: those whose bytes the version before has nowhere.
    const std::set<std::string> old_bytes(was_frames.frames.begin(), was_frames.frames.end());
    std::vector<bool> anew(now_frames.frames.size());
    for (std::size_t j = 0; j < anew.size(); ++j) anew[j] = !old_bytes.contains(now_frames.frames[j]);
    const auto frame_of = [&](std::int64_t sample) { return (sample + now_frames.skip) / spf; };
    // A frame's sound reaches into the next one (the transform's windows overlap) and the
    // synthesis filter remembers 512 samples more.
    const auto near_new = [&](std::int64_t sample) {
        for (std::int64_t k = frame_of(sample - 512) - 1; k <= frame_of(sample) + 1; ++k)
            if (k >= 0 && k < std::ssize(anew) && anew[static_cast<std::size_t>(k)]) return true;
        return false;
    };

    // Where the kept sound lies: each change before it may move it, by whole frames.
    std::vector<kept_run> runs = kept_runs(m);
    const std::int64_t away = (frames_after + 1) * spf, reach = spf * (changes + 2);
    for (kept_run& r : runs) {
        find_quiet(r, was);
        find_run(r, now, was, reach, away);
    }
    std::optional<std::int64_t> residue;
    std::int64_t last_shift = 0;
    for (kept_run& r : runs) {
        SCOPED_TRACE("kept sound at " + std::to_string(r.at) + ", " + std::to_string(r.length) +
                     " samples of the version from " + std::to_string(r.from) + ", found moved by " +
                     std::to_string(r.shift));
        // Silence throughout lies anywhere: away from its ends by more than any move, the
        // saved song is silent too.
        std::int64_t lo = r.placeless() ? reach : 0, hi = r.length - lo;
        if (!r.found && !r.placeless()) {
            // Too short to find away from its changes, or not there. Silent away from them, it
            // is silent in the saved song there too.
            r.shift = last_shift;
            EXPECT_FALSE(r.marked) << "kept sound not found in the saved song";
            lo = r.quiet_head + away + reach, hi = r.length - r.quiet_tail - away - reach;
            if (r.marked || hi <= lo) continue;
        }
        if (r.found)
            last_shift = r.shift;
        else
            r.shift = last_shift;
        // A start encoded anew may name another encoder delay: every copied frame moves alike.
        // A run of silence, or one whose frames are all encoded anew, copies none.
        bool copies = false;
        for (std::int64_t i = 0; r.found && !copies && i < r.length; i += spf / 4) {
            const std::int64_t k = frame_of(r.at + r.shift + i);
            copies = k >= 0 && k < std::ssize(anew) && !anew[static_cast<std::size_t>(k)];
        }
        const std::int64_t moved = ((r.at + r.shift - r.from) % spf + spf) % spf;
        if (copies && !residue) residue = moved;
        if (copies) {
            EXPECT_EQ(moved, *residue) << "copied frames moved by part of a frame";
        }
        std::int64_t wrong[3] = {}, first[3] = {-1, -1, -1};
        for (std::int64_t i = lo; i < hi; ++i) {
            const std::int64_t s = r.at + r.shift + i;
            if (s < 0 || s >= now.frames() || near_new(s)) continue;
            for (int ch = 0; ch < m.channels(); ++ch) {
                const double want = was.at(r.from + i, ch);
                const auto index = static_cast<std::size_t>(s * m.channels() + ch);
                const double got[3] = {now.at(s, ch),
                                       index < others[0].second.size() ? others[0].second[index] / 32768.0 : 9,
                                       index < others[1].second.size() ? others[1].second[index] / 32768.0 : 9};
                for (int d = 0; d < 3; ++d) {
                    const double tolerance = (1.0 + (d ? decoders_apart : 0)) / 32768 + 1e-9;
                    if (std::abs(got[d] - want) > tolerance && wrong[d]++ == 0) first[d] = s;
                }
            }
        }
        const char* const names[] = {"our decoder", "ffmpeg", "mpg123"};
        for (int d = 0; d < 3; ++d) {
            std::int64_t last_new = -1;
            for (std::int64_t j = 0; j <= frame_of(first[d]) && j < std::ssize(anew); ++j)
                if (anew[static_cast<std::size_t>(j)]) last_new = j;
            EXPECT_EQ(wrong[d], 0) << names[d] << ": copied sound off the version, the first at sample " << first[d]
                                   << " (frame " << frame_of(first[d]) << ", the last new frame before it " << last_new
                                   << ")";
        }
        // The version's sound lies in the saved one where its frames were copied, not next to
        // the new ones; a run not found, only its silence.
        const std::int64_t end = r.found || r.placeless() ? r.length : hi;
        for (std::int64_t i = r.found || r.placeless() ? 0 : lo; i < end;) {
            std::int64_t j = i;
            while (j < end && !near_new(r.at + r.shift + j)) ++j;
            if (j > i) carried.push_back({r.from + i, r.from + j, r.at + r.shift + i});
            i = j;
            while (i < end && near_new(r.at + r.shift + i)) ++i;
        }
    }

    // Frames encoded anew only near a change: this test's limit, whatever the save's box says.
    const auto places = changes_between(runs, now.frames(), was.frames());
    std::int64_t next_allowed = -1;
    for (std::size_t j = 0; j < anew.size(); ++j) {
        if (!anew[j]) continue;
        const auto js = static_cast<std::int64_t>(j);
        const bool near = std::any_of(places.begin(), places.end(), [&](const change& c) {
            return js >= frame_of(c.first) - frames_before && js <= frame_of(std::max(c.first, c.end - 1)) + frames_after;
        });
        if (!near && js > next_allowed) {
            std::string where;
            for (const change& c : places) where += " " + std::to_string(c.first) + ".." + std::to_string(c.end);
            std::int64_t nearest = -1;
            for (const change& c : places) {
                const std::int64_t d = js < frame_of(c.first) ? frame_of(c.first) - js
                                                              : js - frame_of(std::max(c.first, c.end - 1));
                if (nearest < 0 || d < nearest) nearest = d;
            }
            ADD_FAILURE() << "frame " << j << " (samples " << js * spf - now_frames.skip << "...) encoded anew, "
                          << nearest << " frames from the nearest change, farther than " << frames_before
                          << " before or " << frames_after << " after one; the changes:" << where;
            next_allowed = js + 64;  // one message for a run of them
        }
    }

    // Each change's ends placed on the song's frames move what follows by less than one.
    const std::int64_t rounding = m.rate() == 44100 ? 0 : changes;
    EXPECT_LT(std::llabs(now.frames() - samples_of(m.frames(), m.rate())),
              spf * std::max<std::int64_t>(1, std::ssize(places)) + rounding)
        << "the saved song's length against the model's " << samples_of(m.frames(), m.rate());
    check_tags(now_bytes, was_bytes, now.frames(), m.rate(), static_cast<int>(spf));
    return carried;
}

}  // namespace orvix::test
