#include "tests/waveedit/round_trip_wav.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "tests/support/temp_folder.h"
#include "tests/waveedit/song_files.h"

namespace orvix::test {

// The chunks of a RIFF body in order, id and body; `end` gets where the RIFF body ends.
std::vector<std::pair<std::string, std::string>> riff_chunks(const std::string& bytes, std::size_t* end) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::size_t riff_end = std::min<std::size_t>(bytes.size(), 8 + std::size_t{le32_at(bytes, 4)});
    for (std::size_t at = 12; at + 8 <= riff_end;) {
        const std::uint32_t size = le32_at(bytes, at + 4);
        out.emplace_back(bytes.substr(at, 4), bytes.substr(at + 8, size));
        at += 8 + size + (size & 1);
    }
    if (end) *end = riff_end;
    return out;
}

sound read_sound(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    sound s{std::vector<double>(static_cast<std::size_t>(info.frames * info.channels)), info.samplerate, info.channels};
    sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    s.values.resize(static_cast<std::size_t>(sf_readf_double(file, s.values.data(), info.frames) * info.channels));
    sf_close(file);
    return s;
}

namespace {

// A sample of a sound as a song of `channels` hears it: a mono sound on both channels, a
// stereo one in a mono song as the mean.
double heard(const sound& s, std::int64_t f, int ch, int channels) {
    if (s.channels == channels) return s.at(f, ch);
    if (s.channels == 1) return s.at(f, 0);
    return (s.at(f, 0) + s.at(f, 1)) / 2;
}

// How one stretch's samples are held against the saved song: its sound and gain, to a
// tolerance, leaving out samples at its ends where the rate's rounding or a resampler's
// filter may have its way.
struct holding {
    double tolerance = 0;
    std::int64_t edges = 0;
};
holding holding_of(const stretch& s, const song_model& m, const sound_ref& song, double step) {
    const bool other_rate = m.rate() != 44100;
    // At another rate each end of a stretch falls on the sample before or after its time, and
    // may have so for each edit that moved it.
    holding h{0.0, other_rate ? 3 : 0};
    // Other sound and silence come through the editor's 16-bit mix, and at another rate
    // through its resampler, whose filter rings where the sound jumps.
    if (s.source != song) {
        h.tolerance = std::max(step, 1.5 / 32768);
        if (other_rate) h.tolerance += 3e-4, h.edges = 32;
        if (!s.source && !other_rate) h.tolerance = 0;
    }
    // A level is the straight line's to a hundredth, rounded to the song's width; silence has
    // none to round.
    if (s.source && !s.unity()) h.tolerance += 2 * step;
    return h;
}

// Samples [p0, p1) of the saved song against stretch `s`, its first sample taken `d` on; the
// count of those off and the first of them.
std::pair<std::int64_t, std::int64_t> held(const sound& now, const stretch& s, std::int64_t p0, std::int64_t p1,
                                           std::int64_t s0, std::int64_t d, const holding& h, const song_model& m) {
    std::int64_t off = 0, first = -1;
    const double per_sample = 44100.0 / m.rate();
    for (std::int64_t p = p0; p < p1; ++p) {
        const std::int64_t i = p - p0;
        const double gain = s.gain_at(static_cast<std::int64_t>(std::llround(static_cast<double>(i) * per_sample)));
        for (int ch = 0; ch < m.channels(); ++ch) {
            const double got = p < now.frames() ? now.at(p, ch) : 9;
            double want = 0;
            if (s.source) {
                const std::int64_t f = s0 + i + d;
                if (f < 0 || f >= s.source->frames()) {
                    ++off;
                    continue;
                }
                want = heard(*s.source, f, ch, m.channels());
            }
            bool right = false;
            if (!s.source)
                right = std::abs(got) <= h.tolerance;
            else if (s.loose)
                right =
                    std::abs(got) <= std::abs(want) + h.tolerance + 1e-9 && got * want >= -h.tolerance * h.tolerance;
            else if (s.unity())
                right = std::abs(got - want) <= h.tolerance;
            else
                right = std::abs(got - want * gain) <= 0.01 * std::abs(want) + h.tolerance;
            if (!right && off++ == 0) {
                first = p;
                if (std::getenv("ORVIX_ROUND_TRIP_VALUES"))
                    std::cout << "sample " << p << ": " << got << ", the source's " << want << " at gain " << gain
                              << std::endl;
            }
        }
    }
    return {off, first};
}

// Where sample `c` of the song now plays: the saved song's samples that hold it, to `slack`.
std::vector<std::int64_t> places_of(std::int64_t c, const song_model& m, const sound_ref& song) {
    std::vector<std::int64_t> out;
    std::int64_t at = 0;
    const auto sample_of = [&](std::int64_t f) { return std::llround(static_cast<double>(f) * m.rate() / 44100.0); };
    for (const stretch& s : m.stretches()) {
        const std::int64_t s0 = sample_of(s.from), s1 = sample_of(s.from + s.length);
        if (s.source == song && c >= s0 && c < s1) out.push_back(sample_of(at) + (c - s0));
        at += s.length;
    }
    return out;
}

bool among(std::int64_t x, const std::vector<std::int64_t>& places, std::int64_t slack) {
    return std::any_of(places.begin(), places.end(), [&](std::int64_t p) { return std::llabs(p - x) <= slack; });
}

struct cue {
    std::uint32_t id, frame;
    bool operator==(const cue&) const = default;
};

std::vector<cue> cues_of(const std::string& body) {
    std::vector<cue> out;
    for (std::uint32_t i = 0; i < le32_at(body, 0); ++i)
        out.push_back({le32_at(body, 4 + 24 * i), le32_at(body, 24 + 24 * i)});
    return out;
}
std::vector<std::pair<std::string, std::uint32_t>> labels_of(const std::string& list_body) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (std::size_t at = 4; at + 12 <= list_body.size();) {
        const std::uint32_t size = le32_at(list_body, at + 4);
        out.emplace_back(list_body.substr(at, 4), le32_at(list_body, at + 8));
        at += 8 + size + (size & 1);
    }
    return out;
}
// A smpl chunk's loops: start and end (its last sample).
std::vector<std::pair<std::uint32_t, std::uint32_t>> loops_of(const std::string& body) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t i = 0; i < le32_at(body, 28) && 36 + 24 * (i + 1) <= body.size(); ++i)
        out.emplace_back(le32_at(body, 36 + 24 * i + 8), le32_at(body, 36 + 24 * i + 12));
    return out;
}

}  // namespace

// The saved samples against the model. At 44.1 kHz every sample is the one the reported
// frames compose; at another rate a stretch's ends fall on one sample or the next, and each
// edit that moved it may have rounded so, so a stretch is found within three samples of its
// place, whole but for three samples at either end. One that starts at its source's first
// sample may lie before its place as well as after it, but shows that sample: the song's own
// sound is held from it.
void check_samples(const sound& now, const song_model& m, const sound_ref& song, double step) {
    ASSERT_EQ(now.rate, m.rate());
    ASSERT_EQ(now.channels, m.channels());
    const bool exact = m.rate() == 44100;
    const auto sample_of = [&](std::int64_t f) { return std::llround(static_cast<double>(f) * m.rate() / 44100.0); };
    if (exact) {
        EXPECT_EQ(now.frames(), m.frames()) << "the length the edits imply";
    } else {
        EXPECT_LE(std::llabs(now.frames() - sample_of(m.frames())), std::ssize(m.stretches()))
            << "the length the edits imply";
    }
    std::int64_t at = 0;
    for (const stretch& s : m.stretches()) {
        const std::int64_t p0 = sample_of(at), p1 = sample_of(at + s.length), s0 = s.source ? sample_of(s.from) : 0;
        at += s.length;
        const holding h = holding_of(s, m, song, step);
        if (p1 - p0 <= 2 * h.edges) continue;
        std::pair<std::int64_t, std::int64_t> best{-1, -1};
        std::int64_t best_d = 0;
        std::vector<std::int64_t> shifts{0};
        if (!exact) shifts = {0, -1, 1, -2, 2, -3, 3};
        for (std::int64_t d : shifts) {
            // The source's sample s0 + k lies at p0 + k - d; held from k = edges, or from the
            // source's first sample on where the song's own sound starts with it.
            std::int64_t first = p0 + h.edges, from = s0 + h.edges + d;
            if (s.from == 0 && s.source) {
                const std::int64_t lead = s.source == song ? 0 : h.edges;
                first = p0 - d + lead, from = s0 + lead;
                if (first < 0) continue;
            }
            const auto r = held(now, s, first, p1 - h.edges, from, 0, h, m);
            if (best.first < 0 || r.first < best.first) best = r, best_d = d;
            if (r.first == 0 || !s.source) break;
        }
        EXPECT_EQ(best.first, 0) << "samples off the model in the stretch at sample " << p0 << ".." << p1 << " ("
                                 << (!s.source          ? "silence"
                                     : s.source == song ? "the song"
                                                        : "other sound")
                                 << " from its sample " << s0 + best_d << (s.loose ? ", loose level" : "")
                                 << (s.unity() ? "" : ", a level") << "), the first at " << best.second;
    }
}

// The chunks in their order, each as it was but those that change with the sound; a marker
// where the sound it marks plays now (one of its places, where the song plays it twice), gone
// with its sound; the bytes after the RIFF body as they were. `effected`: the save took every
// sample through the effects.
void check_chunks(const std::string& saved, const std::string& original, const song_model& m, const sound_ref& song,
                  std::int64_t song_frames, bool effected) {
    const std::string now_bytes = read_file(saved), was_bytes = read_file(original);
    std::size_t now_end = 0, was_end = 0;
    const auto now = riff_chunks(now_bytes, &now_end);
    auto was = riff_chunks(was_bytes, &was_end);
    EXPECT_EQ(now_bytes.substr(now_end), was_bytes.substr(was_end)) << "the bytes after the RIFF body";
    // A PEAK chunk stays only while the samples are copied as they were.
    const auto& t = m.stretches();
    const bool unchanged = !effected && t.size() == 1 && t[0].source == song && t[0].from == 0 && t[0].unity() &&
                           t[0].length == song_frames;
    std::vector<std::string> now_ids, was_ids;
    for (const auto& c : now) now_ids.push_back(c.first);
    for (const auto& c : was)
        if (c.first != "PEAK" || unchanged) was_ids.push_back(c.first);
    ASSERT_EQ(now_ids, was_ids) << "the chunks in their order";
    // At another rate a marker next to an edit's end may fall on either side of it.
    const std::int64_t slack = m.rate() == 44100 ? 0 : 2;
    const auto where = [&](std::uint32_t c) { return places_of(c, m, song); };
    const auto surely = [&](std::uint32_t c) {
        if (slack == 0) return !where(c).empty();
        for (std::int64_t d = -slack; d <= slack; ++d)
            if (where(static_cast<std::uint32_t>(std::max<std::int64_t>(0, c + d))).empty()) return false;
        return true;
    };
    const auto maybe = [&](std::uint32_t c) {
        std::vector<std::int64_t> all;
        for (std::int64_t d = -slack; d <= slack; ++d) {
            const auto p = where(static_cast<std::uint32_t>(std::max<std::int64_t>(0, c + d)));
            for (std::int64_t x : p) all.push_back(x - d);
        }
        return all;
    };
    std::set<std::uint32_t> kept_ids;
    std::size_t i = 0;
    for (const auto& [id, body] : was) {
        if (id == "PEAK" && !unchanged) continue;
        const std::string& got = now[i++].second;
        if (id == "data") continue;
        if (id == "fact") {
            EXPECT_EQ(le32_at(got, 0), static_cast<std::uint32_t>(read_sound(saved).frames())) << "fact";
        } else if (id == "cue ") {
            std::map<std::uint32_t, std::uint32_t> saved_cues;
            for (const cue& c : cues_of(got)) saved_cues[c.id] = c.frame;
            for (const cue& c : cues_of(body)) {
                SCOPED_TRACE("cue point " + std::to_string(c.id) + " at the song's sample " + std::to_string(c.frame));
                const auto it = saved_cues.find(c.id);
                if (it == saved_cues.end()) {
                    EXPECT_FALSE(surely(c.frame)) << "dropped, its sound kept";
                    continue;
                }
                kept_ids.insert(c.id);
                EXPECT_TRUE(among(it->second, maybe(c.frame), slack))
                    << "at " << it->second << ", not where its sound plays";
                saved_cues.erase(it);
            }
            EXPECT_TRUE(saved_cues.empty()) << "cue points the song did not have";
        } else if (id == "LIST" && body.rfind("adtl", 0) == 0) {
            auto want = labels_of(body);
            std::erase_if(want, [&](const auto& l) { return !kept_ids.contains(l.second); });
            EXPECT_EQ(labels_of(got), want) << "labels";
        } else if (id == "smpl") {
            const auto saved_loops = loops_of(got), loops = loops_of(body);
            EXPECT_LE(saved_loops.size(), loops.size()) << "smpl loops";
            for (std::size_t l = 0; l < loops.size(); ++l) {
                const auto [start, end] = loops[l];
                const bool present = l < saved_loops.size();
                if (!present) {
                    EXPECT_FALSE(surely(start) && surely(end) && where(start).size() == 1 && where(end).size() == 1 &&
                                 where(start)[0] <= where(end)[0])
                        << "the smpl loop dropped, its sound kept";
                    continue;
                }
                EXPECT_TRUE(among(saved_loops[l].first, maybe(start), slack) &&
                            among(saved_loops[l].second, maybe(end), slack) &&
                            saved_loops[l].first <= saved_loops[l].second)
                    << "the smpl loop at " << saved_loops[l].first << ".." << saved_loops[l].second
                    << ", not where its sound plays";
            }
        } else {
            EXPECT_EQ(got, body) << id << " changed";
        }
    }
}

}  // namespace orvix::test
