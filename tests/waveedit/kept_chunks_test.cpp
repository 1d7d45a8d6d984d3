// A WAV song's tag chunks survive the editor: loaded, faded and saved, the file still names
// its title and artist, and its samples still begin at byte 44.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio_writer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/waveedit/edit_fixture.h"
#include "waveedit/wave_file.h"

namespace orvix::test {
namespace {

using namespace std::string_literals;

// A RIFF chunk, padded to an even length.
std::string chunk(const std::string& id, const std::string& body) {
    return id + little_endian(static_cast<std::uint32_t>(body.size()), 4) + body + (body.size() % 2 ? "\0"s : ""s);
}

std::string info_list(const std::string& title, const std::string& artist) {
    return chunk("LIST", "INFO" + chunk("INAM", title + '\0') + chunk("IART", artist + '\0'));
}

std::string tone(int frames) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>((i / 40) % 2 ? 9000 : -9000);
        samples.push_back(v);
        samples.push_back(v);
    }
    return pcm_bytes(samples);
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

struct chunk_case {
    const char* name;
    std::string file;
    std::string kept;
};

TEST(KeptChunks, TheTagChunksAreReadAsTheyAreAndNothingElse) {
    const std::string list = info_list("Caf\xC3\xA9", "\xC3\x9Cn\xC3\xAF" "code");
    const std::string id3 = chunk("id3 ", "ID3\x03 odd");  // odd length: padded
    const std::string data = tone(100);
    const std::vector<chunk_case> cases = {
        {"none", wave_bytes(1, 2, 44100, 16, data), ""},
        {"list before the format", wave_bytes(1, 2, 44100, 16, data, -1, list), list},
        {"list after the samples", wave_bytes(1, 2, 44100, 16, data) + list, list},
        {"list and id3", wave_bytes(1, 2, 44100, 16, data, -1, list) + id3, list + id3},
        {"other chunks stay out", wave_bytes(1, 2, 44100, 16, data, -1, chunk("cue ", "1234")) + list, list},
        {"a list cut short by the end", wave_bytes(1, 2, 44100, 16, data) + list.substr(0, list.size() - 3), ""},
        {"no wave file", "ID3 not a wave file at all, but long enough", ""},
    };
    temp_folder folder;
    for (const auto& c : cases) {
        const auto path = folder.write("song.wav", c.file);
        EXPECT_EQ(read_kept_chunks(path.string()), c.kept) << c.name;
    }
}

class KeptChunksSave : public edit_fixture {
protected:
    temp_folder folder;
};

TEST_F(KeptChunksSave, AFadedSongKeepsItsTitleAndArtist) {
    const std::string title = "Caf\xC3\xA9", artist = "\xC3\x9Cn\xC3\xAF" "code";
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"list before the samples", wave_bytes(1, 2, 44100, 16, tone(44100), -1, info_list(title, artist))},
        {"list after the samples", wave_bytes(1, 2, 44100, 16, tone(44100)) + info_list(title, artist)},
    };
    for (const auto& c : cases) {
        const auto path = folder.write("song.wav", c.file);
        ASSERT_TRUE(wave_load_file(path.string())) << c.name;
        mark_frames(0, 20000);
        wave_fade_in(0);
        wave_save(path.string(), true);

        const std::string saved = read_file(path);
        const technik::song_tags tags = technik::read_song_tags(path.string());
        EXPECT_EQ(tags.title, title) << c.name;
        EXPECT_EQ(tags.artist, artist) << c.name;
        // Every chunk stays where it was, the list before or after the samples; only the faded
        // frames differ.
        ASSERT_EQ(saved.size(), c.file.size()) << c.name;
        const auto samples = c.file.find("data") + 8;
        // RIFF counts every chunk (the fixture's list after the samples is not counted in it).
        EXPECT_EQ(le32(saved, 4), saved.size() - 8) << c.name;
        EXPECT_EQ(saved.substr(8, samples - 8), c.file.substr(8, samples - 8)) << c.name;
        EXPECT_EQ(saved.substr(samples + 20000 * 4), c.file.substr(samples + 20000 * 4)) << c.name;
        // The fade is there: the first frame is quieter than it was.
        const auto first = static_cast<std::int16_t>(le32(saved, samples) & 0xFFFF);
        EXPECT_LT(std::abs(first), 9000) << c.name;
    }
}

TEST_F(KeptChunksSave, TheMarkedRangeAndAnotherSongTakeNoTagsAlong) {
    const auto tagged = folder.write("tagged.wav", wave_bytes(1, 2, 44100, 16, tone(44100), -1, info_list("A", "B")));
    ASSERT_TRUE(wave_load_file(tagged.string()));
    // A part saved beside the song is a new file of its own.
    mark_frames(0, 20000);
    const auto part = folder.path() / "part.wav";
    wave_save(part.string(), false);
    EXPECT_EQ(read_kept_chunks(part.string()), "");
    EXPECT_EQ(read_file(part).size(), 44u + 20000 * 4);
    // A song loaded after it has no tags: the first song's do not stay behind.
    const auto plain = folder.write("plain.wav", wave_bytes(1, 2, 44100, 16, tone(44100)));
    ASSERT_TRUE(wave_load_file(plain.string()));
    wave_save(plain.string(), true);
    EXPECT_EQ(read_file(plain).size(), 44u + 44100 * 4);
}

}  // namespace
}  // namespace orvix::test
