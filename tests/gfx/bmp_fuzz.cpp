/*
 * Runs one input through decode_bmp and aborts when a refusal keeps pixels or gives no reason, or
 * when an accepted picture's sizes fall outside 1 to 65536 or disagree with its block.
 */
#include "tests/gfx/bmp_fuzz.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "gfx/bmp_file.h"

namespace orvix::test {

void check_bmp_input(const std::uint8_t* data, std::size_t size) {
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    bitmap_data record;
    bool bottom_up = false;
    std::string error;
    if (!decode_bmp(file, record, bottom_up, error)) {
        if (error.empty() || record.pixels) std::abort();
        return;
    }
    if (record.width < 1 || record.height < 1 || record.width > 65536 || record.height > 65536) std::abort();
    // Each row holds three bytes a pixel, rounded up to four: width 5 gives 15 + 3 = 18, masked to
    // 16.
    const std::uint64_t stride = (3 * static_cast<std::uint64_t>(record.width) + 3) & ~std::uint64_t{3};
    if (!record.pixels || record.size != stride * static_cast<std::uint64_t>(record.height)) std::abort();
    // Every byte of the block is there to be read.
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < record.size; ++i) sum += record.pixels[i];
    (void)sum;
}

}  // namespace orvix::test
