#include "tests/waveedit/round_trip_mp3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <utility>
#include <vector>

#include "audio/carried_words.h"
#include "audio/mp3_frames.h"
#include "audio/mp3_info_tag.h"
#include "tests/support/command_output.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

// ---- what the box told -----------------------------------------------------------------------

struct told_room {
    double before = 0, after = 0;  // seconds beyond the frames next to the change
    double at = 0;                 // where the change begins in the saved song, in seconds
};
struct told_between {
    double from = 0, to = 0;  // the changes' places, in seconds
};
struct told_words {
    bool everything = false;  // the whole song, or all between a trim's ends
    std::vector<told_room> rooms;
    std::vector<told_between> between;
};

double seconds_of(const std::string& m_ss) {
    const auto colon = m_ss.find(':');
    return colon == std::string::npos ? 0.0 : std::atof(m_ss.c_str()) * 60 + std::atof(m_ss.c_str() + colon + 1);
}

// The box's words ("anew:<song>\t{AnewAround|...}...") read back: each sentence rendered as
// "key value..." that this reads.
told_words read_told(const std::string& message) {
    told_words out;
    if (message.rfind("anew:", 0) != 0) return out;
    const std::string line = message.substr(message.find('\t') + 1);
    const auto text = [](const std::string& key, const std::vector<std::string>& v) -> std::string {
        if (key == "AnewSeconds" && v.size() == 2) return v[0] + "." + v[1];
        if (key == "AnewBefore" && v.size() == 1) return v[0] + " 0";
        if (key == "AnewAfter" && v.size() == 1) return "0 " + v[0];
        if (key == "AnewBeforeAndAfter" && v.size() == 2) return v[0] + " " + v[1];
        if (key == "AnewAround" && v.size() == 2) return "around " + v[0] + " " + v[1] + "\n";
        if (key == "AnewChangesAt" && v.size() == 2) return v[0] + " " + v[1];
        if (key == "AnewBetween" && v.size() == 2) return "between " + v[1] + "\n";
        return "everything\n";  // AnewBothEnds, AnewWhole, AnewWholePlain
    };
    std::istringstream sentences(in_words(line, text));
    for (std::string sentence; std::getline(sentences, sentence);) {
        std::istringstream words(sentence.substr(sentence.find_first_not_of("; ")));
        std::string what, a, b, c;
        words >> what >> a >> b >> c;
        if (what == "around")
            out.rooms.push_back({std::atof(a.c_str()), std::atof(b.c_str()), seconds_of(c)});
        else if (what == "between")
            out.between.push_back({seconds_of(a), seconds_of(b)});
        else if (what == "everything")
            out.everything = true;
    }
    return out;
}

// ---- the model's kept sound ----------------------------------------------------------------

// Kept runs of the model: song samples [start, end) playing the base from `from` on,
// unfaded as they were at the last save too, each end next to a change but at the song's own
// start or end. `shift`: where it lies in the saved song, less where the model has it.
struct kept_run {
    std::int64_t start, end, from;
    bool changed_before, changed_after;
    std::int64_t shift = 0;
    bool found = false;
    // Silent throughout: it matches anywhere, and a change next to it may lie anywhere in it.
    bool placeless = false;
    // Samples of silence at its start and end, where a change next to it may lie too.
    std::int64_t quiet_head = 0, quiet_tail = 0;
};
std::vector<kept_run> kept_runs(const song_model& m) {
    const auto kept = [&](const sound_piece& p) {
        return p.source == m.base() && p.unity() && !p.unsaved && !p.pasted;
    };
    // The base's samples the last save kept as they were (an undo since may bring back others).
    std::vector<std::pair<std::int64_t, std::int64_t>> saved;
    for (const sound_piece& p : m.last_saved())
        if (kept(p)) saved.emplace_back(p.first, p.first + p.length);
    std::vector<kept_run> out;
    std::int64_t at = 0;
    for (const sound_piece& p : m.parts()) {
        for (const auto& [first, end] : kept(p) ? saved : decltype(saved){}) {
            const std::int64_t a = std::max(first, p.first), b = std::min(end, p.first + p.length);
            if (a >= b) continue;
            const std::int64_t start = at + (a - p.first);
            if (!out.empty() && out.back().end == start && out.back().from + (start - out.back().start) == a)
                out.back().end += b - a;
            else
                out.push_back({start, start + (b - a), a, true, true});
        }
        at += p.length;
    }
    std::sort(out.begin(), out.end(), [](const kept_run& x, const kept_run& y) { return x.start < y.start; });
    for (auto& r : out) {
        r.changed_before = !(r.start == 0 && r.from == 0);
        r.changed_after = !(r.end == m.length() && r.from + (r.end - r.start) == m.base()->frames());
    }
    return out;
}

sound as_sound(const std::vector<std::int16_t>& values, int rate, int channels) {
    sound s{{}, rate, channels};
    for (const std::int16_t v : values) s.values.push_back(v / 32768.0);
    return s;
}

// Where a kept run lies in the saved song (`now`), found in its middle away from its ends (a
// lead-in is silent): each change before it may move it by less than a frame, one at the
// song's start by whole frames of silence too (as many as LAME's tag can say).
// Probed where the model has sound (silence fits anywhere), the least move first.
void find_run(kept_run& r, const sound& now, const song_model& m, std::int64_t reach, std::int64_t away) {
    const std::int64_t from = r.start + (r.changed_before ? away : 0), to = r.end - (r.changed_after ? away : 0);
    std::int64_t probe = std::max(from, (from + to) / 2 - 1024);
    while (probe + 2048 < to && std::abs(m.value(probe, 0)) < 0.01) probe += 512;
    const std::int64_t probe_end = std::min(to, probe + 2048);
    if (probe_end - probe < 256) return;
    std::int64_t least = -1;
    for (std::int64_t step = 0; step <= 2 * reach && least != 0; ++step) {
        const std::int64_t d = step % 2 ? (step + 1) / 2 : -step / 2;
        std::int64_t off = 0;
        for (std::int64_t f = probe; f < probe_end && (least < 0 || off < least); f += 4)
            off += f + d < 0 || f + d >= now.frames() || std::abs(now.at(f + d, 0) - m.value(f, 0)) > 2.0 / 32768;
        if (least < 0 || off < least) least = off, r.shift = d;
    }
    r.found = least == 0;
}

// ---- the frames encoded anew ---------------------------------------------------------------

// Saved song samples [first, end) that frames encoded anew reach: a frame's sound comes
// `delay` late, from a frame before it (the granules overlap) to the next frame's first
// granule and the 512 samples the synthesis filter remembers after it.
constexpr std::int64_t reach_after = 576 + 512;
struct span {
    std::int64_t first, end;
    std::size_t first_frame, last_frame;
};

std::string bytes_of(const technik::mp3_frames& fs, const technik::mp3_frame& f) {
    return {fs.bytes.begin() + static_cast<std::ptrdiff_t>(f.offset),
            fs.bytes.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size())};
}

std::vector<span> new_spans(const technik::mp3_frames& was, const technik::mp3_frames& now) {
    std::set<std::string> old_bytes;
    for (const auto& f : was.audio) old_bytes.insert(bytes_of(was, f));
    std::int64_t delay = 529;
    if (now.info) {
        const auto frame = std::span(now.bytes).subspan(now.info->offset, static_cast<std::size_t>(now.info->size()));
        if (const auto tag = technik::read_mp3_info_tag(frame, *now.info); tag && tag->delay >= 0) delay += tag->delay;
    }
    const std::int64_t spf = now.samples_per_frame();
    std::vector<span> out;
    for (std::size_t j = 0; j < now.audio.size(); ++j) {
        if (old_bytes.contains(bytes_of(now, now.audio[j]))) continue;
        const std::int64_t first = static_cast<std::int64_t>(j) * spf - delay - spf;
        const std::int64_t end = first + 2 * spf + reach_after;
        if (!out.empty() && out.back().last_frame + 1 == j)
            out.back().end = end, out.back().last_frame = j;
        else
            out.push_back({first, end, j, j});
    }
    return out;
}

// Where the model's changes lie in the saved song: between the kept runs (as found there).
struct change_place {
    std::int64_t first, end;
};
std::vector<change_place> change_places(const std::vector<kept_run>& runs, std::int64_t length) {
    std::vector<change_place> out;
    std::int64_t after = 0;  // the end of the kept run before
    bool changed = runs.empty();
    for (const kept_run& r : runs) {
        if (r.placeless) continue;
        if (r.changed_before || changed) out.push_back({after, std::max(after, r.start + r.shift + r.quiet_head)});
        after = r.end + r.shift - r.quiet_tail;
        changed = r.changed_after;
    }
    if (changed) out.push_back({after, length});
    return out;
}

// Frames encoded anew next to the changes: up to three before the frame where a change
// begins and three after the one where it ends, wider only where the box told the room a
// change needs; a kept run between two changes encoded anew with them is told too, unless it
// is no longer than the frames next to both.
void check_new_frames(const std::vector<span>& spans, const std::vector<change_place>& changes,
                      const std::vector<kept_run>& runs, const told_words& told, int rate, std::int64_t length,
                      std::int64_t spf) {
    if (told.everything) return;
    const std::int64_t next_to = 4 * spf;
    // The box tells seconds in tenths, and where a change begins to the second.
    const auto samples = [&](double seconds) { return static_cast<std::int64_t>((seconds + 0.05) * rate) + spf; };
    for (const span& s : spans) {
        SCOPED_TRACE("frames " + std::to_string(s.first_frame) + ".." + std::to_string(s.last_frame) +
                     " encoded anew, samples " + std::to_string(s.first) + ".." + std::to_string(s.end));
        const change_place* first = nullptr;
        const change_place* last = nullptr;
        for (const change_place& c : changes) {
            if (c.end + next_to < s.first || c.first - next_to > s.end) continue;
            if (!first) first = &c;
            last = &c;
        }
        if (!first) {
            ADD_FAILURE() << "frames away from the changes encoded anew";
            continue;
        }
        std::int64_t before = next_to + spf, after = next_to + reach_after;
        // The room told for any of the changes the frames reach.
        for (const told_room& room : told.rooms)
            if (std::any_of(first, last + 1, [&](const change_place& c) {
                    return std::abs(room.at - static_cast<double>(c.first) / rate) <= 1.5;
                }))
                before += samples(room.before), after += samples(room.after);
        // Nothing lies before the song's start or after its end.
        EXPECT_LE(first->first - std::max<std::int64_t>(s.first, 0), before)
            << "encoded anew before the change at sample " << first->first;
        EXPECT_LE(std::min(s.end, length) - last->end, after)
            << "encoded anew after the change that ends at sample " << last->end;
        for (const kept_run& r : runs) {
            const std::int64_t a = r.start + r.shift, b = r.end + r.shift;
            if (r.placeless || a < first->end || b > last->first || b - a <= 2 * next_to) continue;
            const bool said = std::any_of(told.between.begin(), told.between.end(), [&](const told_between& t) {
                return t.from - 1.5 <= static_cast<double>(a) / rate && static_cast<double>(b) / rate <= t.to + 1.5;
            });
            EXPECT_TRUE(said) << "the kept sound at samples " << a << ".." << b
                              << " between two changes encoded anew untold";
        }
    }
}

// ---- the tags ------------------------------------------------------------------------------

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

void check_tags(const std::string& saved, const std::string& previous, std::int64_t frames, int rate, int spf) {
    const std::string now_bytes = read_file(saved), was_bytes = read_file(previous);
    const id3_frames now_tag = id3v2_of(now_bytes), was_tag = id3v2_of(was_bytes);
    EXPECT_EQ(now_tag.frames, was_tag.frames) << "ID3v2 frames";
    EXPECT_TRUE(std::any_of(now_tag.frames.begin(), now_tag.frames.end(), [](auto& f) { return f.first == "APIC"; }));
    const double ms = 1000.0 * static_cast<double>(frames) / rate;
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

mp3_saved check_mp3(const std::string& saved, const std::string& previous, const song_model& m, int changes,
                    const std::string& told) {
    mp3_saved done;
    const auto old_frames = technik::read_mp3_frames(previous), new_frames = technik::read_mp3_frames(saved);
    EXPECT_TRUE(old_frames && new_frames) << "no MP3 frames";
    if (!old_frames || !new_frames) return done;
    const int spf = new_frames->samples_per_frame();
    const auto ours = decoded_samples(saved);
    EXPECT_FALSE(ours.empty()) << "our decoder reads nothing";
    if (ours.empty()) return done;
    const sound now = as_sound(ours, m.rate(), m.channels());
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

    // Copied frames decode as before where the model has the sound, moved by whole frames; an
    // edit's end is placed on the song's frames by less than one, a change at the start may
    // add whole frames of silence that LAME's tag leaves out.
    std::vector<kept_run> runs = kept_runs(m);
    const std::int64_t next_to = 4 * spf, reach = std::int64_t{spf} * (changes + 1) + 4096;
    for (kept_run& r : runs) {
        find_run(r, now, m, reach, next_to);
        const auto quiet = [&](std::int64_t f) {
            for (int ch = 0; ch < m.channels(); ++ch)
                if (std::abs(m.value(f, ch)) > 2.0 / 32768) return false;
            return true;
        };
        while (r.start + r.quiet_head < r.end && quiet(r.start + r.quiet_head)) ++r.quiet_head;
        r.placeless = r.quiet_head == r.end - r.start;
        while (!r.placeless && quiet(r.end - 1 - r.quiet_tail)) ++r.quiet_tail;
    }
    const auto spans = new_spans(*old_frames, *new_frames);
    const auto anew = [&](std::int64_t s) {
        return std::any_of(spans.begin(), spans.end(), [&](const span& n) { return s >= n.first && s < n.end; });
    };
    // Whether every sample of [a, b) lies in frames encoded anew.
    const auto all_anew = [&](std::int64_t a, std::int64_t b) {
        for (const span& n : spans)
            if (n.first <= a && n.end > a) a = n.end;
        return a >= b;
    };
    std::optional<std::int64_t> residue;
    std::int64_t last_shift = 0;
    // Silence at the start may hide a change at the song's very start: new frames of silence
    // are byte for byte old ones.
    bool silence_first = false;
    for (kept_run& r : runs) {
        SCOPED_TRACE("kept run " + std::to_string(r.start) + ".." + std::to_string(r.end) + " (the song's " +
                     std::to_string(r.from) + "...) found at " + std::to_string(r.shift));
        // Silence tells nothing of where it lies. One no longer than the frames next to its
        // changes lies among them.
        if (r.placeless && !residue && r.start == 0) silence_first = true;
        // Its sound between the silence at its ends (new frames of silence are old ones).
        const std::int64_t heard_from = r.start + r.quiet_head, heard_to = r.end - r.quiet_tail;
        if (r.placeless || (!r.found && heard_to - heard_from <= 2 * next_to + spf)) {
            r.shift = last_shift;
            continue;
        }
        if (!r.found) {
            // Encoded anew whole: it lies within the new frames, where the run before it moved.
            r.shift = last_shift;
            EXPECT_TRUE(anew(heard_from + r.shift + next_to) && anew(heard_to + r.shift - next_to - 1))
                << "kept sound not found in the saved song";
            continue;
        }
        last_shift = r.shift;
        // The song's start placed anew moves every copied frame alike (a run encoded anew
        // whole has no copied frame).
        const std::int64_t moved = ((r.start + r.shift - r.from) % spf + spf) % spf;
        if (!all_anew(r.start + r.shift, r.end + r.shift)) {
            // A start encoded anew may say a new encoder delay in LAME's tag.
            if (!residue)
                residue =
                    runs.front().changed_before || silence_first || (!spans.empty() && spans.front().first_frame == 0)
                        ? moved
                        : 0;
            EXPECT_EQ(moved, *residue) << "copied frames moved by part of a frame";
        }
        std::int64_t wrong[3] = {}, first[3] = {-1, -1, -1};
        for (std::int64_t f = r.start; f < r.end; ++f) {
            const std::int64_t s = f + r.shift;
            if (s < 0 || s >= now.frames() || anew(s)) continue;
            for (int ch = 0; ch < m.channels(); ++ch) {
                const double want = m.value(f, ch);
                const auto index = static_cast<std::size_t>(s * m.channels() + ch);
                const double got[3] = {now.at(s, ch),
                                       index < others[0].second.size() ? others[0].second[index] / 32768.0 : 9,
                                       index < others[1].second.size() ? others[1].second[index] / 32768.0 : 9};
                for (int d = 0; d < 3; ++d) {
                    // The synthesis filter may round moved frames a step apart.
                    const double tolerance = (1.0 + (d ? decoders_apart : 0)) / 32768 + 1e-9;
                    if (std::abs(got[d] - want) > tolerance && wrong[d]++ == 0) first[d] = f;
                }
            }
        }
        const char* const names[] = {"our decoder", "ffmpeg", "mpg123"};
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(wrong[d], 0) << names[d] << ": copied sound off the model, the first at sample " << first[d];
    }
    check_new_frames(spans, change_places(runs, now.frames()), runs, read_told(told), m.rate(), now.frames(), spf);

    // Each change's end placed on the song's frames moves what follows by less than one.
    const auto places = change_places(runs, now.frames());
    const std::int64_t rounding = m.rate() == 44100 ? 0 : changes;
    EXPECT_LT(std::llabs(now.frames() - m.length()),
              std::int64_t{spf} * std::max<std::int64_t>(1, std::ssize(places)) + rounding)
        << "the saved song's length against the model's " << m.length();
    check_tags(saved, previous, now.frames(), m.rate(), spf);
    // Each span where the model has it: moved as the kept run before it.
    for (const span& s : spans) {
        std::int64_t shift = 0;
        for (const kept_run& r : runs)
            if (r.start + r.shift <= s.first) shift = r.shift;
        done.anew.emplace_back(s.first - shift, s.end - shift);
    }
    // The kept runs found, but where frames were encoded anew.
    for (const kept_run& r : runs) {
        if (!r.found || r.placeless) continue;
        for (std::int64_t f = r.start; f < r.end;) {
            std::int64_t to = f;
            while (to < r.end && !anew(to + r.shift)) ++to;
            if (to > f) done.copied.push_back({r.from + (f - r.start), r.from + (to - r.start), f + r.shift});
            f = to;
            while (f < r.end && anew(f + r.shift)) ++f;
        }
    }
    return done;
}

}  // namespace orvix::test
