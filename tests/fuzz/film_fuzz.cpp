#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation/avi_writer.h"
#include "animation/sound_block.h"
#include "platform/types.h"
#include "tests/animation/avi_file.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

// A film exported as the visualisation does it: the song's title and the engine's sample
// ring come from outside. The input is the title line, one byte of ring width, then ring
// snapshots (the two counting words and the ring's bytes), one per frame.
void check_film_input(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto line_end = input.find('\n');
    if (line_end == std::string::npos || line_end + 1 >= input.size()) return;
    animation::avi_format format;
    format.width = 5;
    format.height = 3;
    format.sound = true;
    format.title = input.substr(0, line_end);
    const int ring_width = static_cast<unsigned char>(input[line_end + 1]);
    std::vector<unsigned char> snapshot(8 + static_cast<std::size_t>(ring_width));
    const unsigned char* ring = snapshot.data() + 8;

    std::filesystem::remove("film.avi");
    const std::string path = std::filesystem::absolute("film.avi").string();
    animation::avi_writer film;
    if (!film.open(path, format)) std::abort();
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(platform::row_bytes(5)) * 3, 0x80);
    animation::ring_reader reader;
    reader.start(ring, ring_width);
    int frames = 0, sounds = 0;
    for (std::size_t at = line_end + 2; at < input.size(); at += snapshot.size()) {
        const std::size_t n = std::min(snapshot.size(), input.size() - at);
        std::memcpy(snapshot.data(), input.data() + at, n);
        const std::vector<std::int16_t> block = reader.take(ring, ring_width);
        // Never more than the ring holds.
        if (block.size() % 2 || block.size() * 2 > static_cast<std::size_t>(ring_width)) std::abort();
        if (!film.add_frame(pixels.data(), platform::row_bytes(5)) || !film.add_sound(block.data(), block.size() / 2))
            std::abort();
        ++frames;
        sounds += !block.empty();
    }
    if (!film.close()) std::abort();

    // The file is whole: sizes, counts, index and title agree with what was written.
    std::ifstream in("film.avi", std::ios::binary);
    const avi_file f = avi_file::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    if (f.riff_size + 8 != f.bytes.size() || f.total_frames != static_cast<std::uint32_t>(frames)) std::abort();
    if (f.count("00db") != frames || f.count("01wb") != sounds || f.index.size() != f.movi.size()) std::abort();
    for (std::size_t i = 0; i < f.movi.size(); ++i)
        if (f.index[i].id != f.movi[i].id || f.index[i].offset != f.movi[i].at - f.movi_at ||
            f.index[i].size != f.movi[i].size)
            std::abort();
    if (f.title != format.title.substr(0, format.title.find('\0'))) std::abort();
}

}  // namespace orvix::test
