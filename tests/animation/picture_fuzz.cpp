/*
 * Writes the input to a file and reads it back with read_picture. It aborts when an empty picture
 * still holds levels or when an accepted one holds other than width times height levels.
 */
#include "tests/animation/picture_fuzz.h"

#include <cstdlib>
#include <fstream>

#include "animation/picture_file.h"

namespace orvix::test {

void check_picture_input(const std::uint8_t* data, std::size_t size) {
    {
        // The stream closes at the end of this block, so read_picture sees every byte.
        std::ofstream out("picture.bmp", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const animation::picture p = animation::read_picture("picture.bmp");
    if (p.empty()) {
        if (!p.levels.empty()) std::abort();
        return;
    }
    if (p.levels.size() != static_cast<std::size_t>(p.width) * p.height) std::abort();
}

}  // namespace orvix::test
