// The wave editor of the default skin as a user drives it, with the real pointer: a drag over
// the wave, Copy, a click, Paste, Save. The saved song, read back with libsndfile, is the song
// up to the clicked place, the dragged frames, and the song from that place on, sample for
// sample, at 16 bit 44.1 kHz and at 24 bit 48 kHz.
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/tool_window.h"

namespace orvix::test {
namespace {

constexpr std::int64_t editor_rate = 44100;
constexpr int seconds = 4;

struct song_form {
    const char* name;
    int rate, bits;
};

// Noise whose channels differ, as the values libsndfile reads back (the width's bits on top).
std::vector<int> noise(const song_form& form) {
    std::vector<int> values(static_cast<std::size_t>(form.rate) * seconds * 2);
    std::uint32_t state = 11;
    for (int& v : values)
        v = static_cast<int>((state = state * 1664525u + 1013904223u) >> (32 - form.bits) << (32 - form.bits));
    return values;
}

std::string wave_of(const song_form& form, const std::vector<int>& values) {
    std::string data;
    for (const int v : values) data += little_endian(static_cast<std::uint32_t>(v) >> (32 - form.bits), form.bits / 8);
    return wave_bytes(1, 2, form.rate, form.bits, data);
}

std::optional<std::vector<int>> read_back(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return std::nullopt;
    std::vector<int> values(static_cast<std::size_t>(info.frames) * info.channels);
    const bool whole = sf_readf_int(f, values.data(), info.frames) == info.frames;
    sf_close(f);
    if (!whole || info.channels != 2) return std::nullopt;
    return values;
}

// The song's first frame at or after a place of the editor's timeline (44100 a second).
std::int64_t song_frame(std::int64_t place, int rate) { return (place * rate + editor_rate - 1) / editor_rate; }

class editor_paste : public tool_window {
protected:
    std::int64_t number(const char* property) { return std::atoll(get("WaveEdit", "C_Wave", property).c_str()); }

    void drag_copy_click_paste_save(const song_form& form) {
        const std::vector<int> values = noise(form);
        const fs::path path = song("noise.wav", wave_of(form, values));
        write("temp.m3u", "#EXTM3U\r\n" + path.string() + "\r\n");
        ASSERT_TRUE(start()) << output();
        ASSERT_TRUE(load_first_song_in_editor()) << output();
        ASSERT_TRUE(reads("Bitmap", "TO_EditLength", "Text.Label", "00:00:04")) << output();

        // Columns whose place is a whole frame of the whole song the view shows.
        const auto view = place_of("WaveEdit", "C_Wave");
        const std::int64_t start = number("Xstart"), span = number("Xend") - start;
        ASSERT_EQ(span, editor_rate * seconds);
        const int step = view.width / static_cast<int>(std::gcd(span, std::int64_t{view.width}));
        const auto column = [&](double fraction) { return step * static_cast<int>(view.width * fraction / step); };
        const auto place = [&](int c) { return start + c * span / view.width; };
        const int from = column(0.2), to = column(0.35), at = column(0.6);
        const int middle = view.y + view.height / 2;

        hands().drag({view.x + from, middle}, {view.x + to, middle});
        ASSERT_TRUE(reads("WaveEdit", "C_Wave", "Marked", "true"));
        click_on("Bitmap", "BM_EditCopy");
        hands().click(view.x + at, middle);
        EXPECT_TRUE(reads("WaveEdit", "C_Wave", "Marked", "false")) << "a click marks nothing";
        click_on("Bitmap", "BM_EditPaste");
        ASSERT_TRUE(reads("Bitmap", "TO_EditLength", "Text.Label", "00:00:05")) << output();
        const std::size_t seen = output().size();
        click_on("Bitmap", "BM_EditSave");
        ASSERT_TRUE(eventually([&] { return output().find("end edit save", seen) != std::string::npos; }, 20s))
            << output();

        const auto back = read_back(path);
        ASSERT_TRUE(back) << output();
        const auto part = [&](std::int64_t a, std::int64_t b) {
            return std::vector<int>(values.begin() + 2 * a, values.begin() + 2 * b);
        };
        const std::int64_t c = song_frame(place(at), form.rate), frames = std::int64_t{form.rate} * seconds;
        std::vector<int> expected = part(0, c);
        const auto clip = part(song_frame(place(from), form.rate), song_frame(place(to), form.rate));
        const auto rest = part(c, frames);
        expected.insert(expected.end(), clip.begin(), clip.end());
        expected.insert(expected.end(), rest.begin(), rest.end());
        ASSERT_EQ(back->size(), expected.size());
        const auto differs = std::mismatch(back->begin(), back->end(), expected.begin()).first;
        EXPECT_TRUE(differs == back->end()) << "first differing frame " << (differs - back->begin()) / 2;
    }
};

TEST_F(editor_paste, a_click_and_paste_keep_every_sample_of_a_16_bit_44k_song) {
    drag_copy_click_paste_save({"16 bit 44.1 kHz", 44100, 16});
}

TEST_F(editor_paste, a_click_and_paste_keep_every_sample_of_a_24_bit_48k_song) {
    drag_copy_click_paste_save({"24 bit 48 kHz", 48000, 24});
}

}  // namespace
}  // namespace orvix::test
