// BMP files of every form a skin may hold, each written by the test from one small picture.
#include "gfx/bmp_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <iterator>
#include <sstream>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/image_cache.h"
#include "tests/gfx/bmp_fuzz.h"
#include "tests/gfx/pixels.h"
#include "tests/support/temp_folder.h"

// Every byte asked of operator new while a meter runs, so a test can see what a decode costs.
namespace {
std::atomic<bool> metering{false};
std::atomic<std::uint64_t> metered_bytes{0};
}  // namespace

void* operator new(std::size_t size) {
    if (metering) metered_bytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace orvix {
namespace {

using test::bgr;

// A 5 x 3 picture (its rows need padding in every form) of four colours whose channels are
// all 0 or 255, so that every pixel form holds them exactly.
constexpr int picture_width = 5, picture_height = 3;
constexpr int picture[picture_height][picture_width] = {{0, 1, 0, 1, 2}, {3, 2, 1, 0, 2}, {1, 1, 3, 3, 0}};
constexpr bgr colours[4] = {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {0, 255, 0}};  // black, white, red, green

struct form {
    const char* name;
    std::uint32_t info_size = 40;
    int bits = 24;
    std::uint32_t compression = 0;
    bool top_down = false;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue; for bit fields
    std::string runs{};                    // the pixel data of a run-length form
};

void put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
}

// The picture's index at (x, y) in a form of that many bits: two colours fit one bit.
int index_at(int bits, int x, int y) { return bits == 1 ? picture[y][x] % 2 : picture[y][x]; }

std::uint32_t direct_pixel(const form& f, const bgr& c) {
    std::array<std::uint32_t, 3> m = f.masks;
    if (f.compression == 0) m = f.bits == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                             : std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
    return (c[2] ? m[0] : 0) | (c[1] ? m[1] : 0) | (c[0] ? m[2] : 0);
}

std::string pixel_row(const form& f, int y) {
    std::string row;
    if (f.bits <= 8) {
        int bit = 0;
        std::uint8_t acc = 0;
        for (int x = 0; x < picture_width; ++x) {
            acc |= static_cast<std::uint8_t>(index_at(f.bits, x, y) << (8 - f.bits - bit));
            bit += f.bits;
            if (bit == 8) row += static_cast<char>(acc), acc = 0, bit = 0;
        }
        if (bit) row += static_cast<char>(acc);
    } else {
        for (int x = 0; x < picture_width; ++x) {
            const bgr& c = colours[picture[y][x]];
            if (f.bits == 24)
                row += std::string{static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2])};
            else
                put(row, direct_pixel(f, c), f.bits / 8);
        }
    }
    // Padding as a careless writer leaves it: not zero, and not to be read as pixels.
    row.resize((row.size() + 3) & ~std::size_t{3}, '\x5A');
    return row;
}

std::string bmp_file(const form& f) {
    std::string info;
    put(info, f.info_size, 4);
    if (f.info_size == 12) {
        put(info, picture_width, 2);
        put(info, picture_height, 2);
        put(info, 1, 2);
        put(info, f.bits, 2);
    } else {
        put(info, picture_width, 4);
        put(info, f.top_down ? -picture_height : picture_height, 4);
        put(info, 1, 2);
        put(info, f.bits, 2);
        put(info, f.compression, 4);
        put(info, static_cast<std::uint32_t>(f.runs.size()), 4);
        put(info, 2834, 4);
        put(info, 2834, 4);
        put(info, f.bits <= 8 ? (f.bits == 1 ? 2 : 4) : 0, 4);  // colours used
        put(info, 0, 4);
        for (std::uint32_t m : f.masks)
            if (f.info_size >= 52) put(info, m, 4);
        info.resize(f.info_size, '\0');
        if (f.compression == 3 && f.info_size == 40)
            for (std::uint32_t m : f.masks) put(info, m, 4);
    }
    // A core header's palette is always full; an info header says how many colours it uses.
    const int entries = f.bits > 8 ? 0 : f.info_size == 12 ? 1 << f.bits : f.bits == 1 ? 2 : 4;
    for (int i = 0; i < entries; ++i) {
        const bgr c = i < 4 ? colours[i] : bgr{};
        info += std::string(reinterpret_cast<const char*>(c.data()), 3);
        if (f.info_size != 12) info += '\0';
    }
    std::string data = f.runs;
    if (data.empty())
        for (int k = 0; k < picture_height; ++k) data += pixel_row(f, f.top_down ? k : picture_height - 1 - k);
    std::string file = "BM";
    put(file, static_cast<std::uint32_t>(14 + info.size() + data.size()), 4);
    put(file, 0, 4);
    put(file, static_cast<std::uint32_t>(14 + info.size()), 4);
    return file + info + data;
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Bottom row first: plain runs, an absolute run with its padding byte, a jump over a black
// pixel, line ends and the end of the picture; RLE4 also alternates the two nibbles of a run.
const std::string rle8 = bytes({2, 1, 2, 3, 1, 0, 0, 0, 0, 5, 3, 2, 1, 0, 2, 0, 0, 0, 0, 2, 1, 0, 0, 4, 1, 0, 1, 2, 0, 1});
const std::string rle4 =
    bytes({2, 0x11, 2, 0x33, 1, 0x00, 0, 0, 0, 5, 0x32, 0x10, 0x20, 0, 0, 0, 4, 0x01, 1, 0x20, 0, 1});

const form forms[] = {
    {.name = "1-bit palette", .bits = 1},
    {.name = "4-bit palette, top-down", .bits = 4, .top_down = true},
    {.name = "8-bit palette of four colours", .bits = 8},
    {.name = "8-bit palette behind a core header", .info_size = 12, .bits = 8},
    {.name = "24-bit behind a core header", .info_size = 12},
    {.name = "16-bit 5-5-5", .bits = 16},
    {.name = "16-bit 5-6-5 bit fields", .bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}},
    {.name = "24-bit top-down", .top_down = true},
    {.name = "32-bit", .bits = 32},
    {.name = "32-bit bit fields, red in the low byte", .bits = 32, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000}},
    {.name = "32-bit bit fields in a version 5 header",
     .info_size = 124,
     .bits = 32,
     .compression = 3,
     .top_down = true,
     .masks = {0xFF00, 0xFF0000, 0xFF000000}},
    {.name = "RLE8", .bits = 8, .compression = 1, .runs = rle8},
    {.name = "RLE4", .bits = 4, .compression = 2, .runs = rle4},
};

TEST(BmpForms, EveryFormReadsAsTheSamePicture) {
    for (const form& f : forms) {
        SCOPED_TRACE(f.name);
        std::istringstream file(bmp_file(f));
        bitmap_data record;
        bool bottom_up = false;
        std::string error;
        ASSERT_TRUE(decode_bmp(file, record, bottom_up, error)) << error;
        EXPECT_EQ(bottom_up, !f.top_down);
        if (bottom_up) bitmap::flip_rows(record);
        ASSERT_EQ(record.width, picture_width);
        ASSERT_EQ(record.height, picture_height);
        EXPECT_EQ(record.size, 16u * picture_height);
        for (int y = 0; y < picture_height; ++y) {
            for (int x = 0; x < picture_width; ++x) {
                const std::uint8_t* p = record.pixels.get() + 16 * y + 3 * x;
                EXPECT_EQ((bgr{p[0], p[1], p[2]}), colours[index_at(f.bits, x, y)]) << "at " << x << "," << y;
            }
            EXPECT_EQ(record.pixels[16 * y + 15], 0) << "padding of row " << y;
        }
    }
}

TEST(BmpForms, ForeignFormsAndDamagedFilesAreRefusedWithTheirReason) {
    form top_down_runs = forms[11];
    top_down_runs.top_down = true;
    form jpeg = forms[7];
    jpeg.compression = 4;
    form bit_fields_of_24 = forms[7];
    bit_fields_of_24.compression = 3;
    std::string no_palette = bmp_file(forms[2]).substr(0, 14 + 40 + 6);
    struct row {
        const char* what;
        std::string file;
        const char* reason;
    } rows[] = {
        {"runs stored top-down", bmp_file(top_down_runs), "compressed rows stored top-down"},
        {"an embedded JPEG", bmp_file(jpeg), "unsupported compression 4"},
        {"bit fields of 24 bits", bmp_file(bit_fields_of_24), "bit fields with 24-bit pixels"},
        {"a palette cut short", no_palette, "truncated palette"},
        {"a header cut short", bmp_file(forms[2]).substr(0, 30), "truncated header"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::istringstream file(r.file);
        bitmap_data record;
        bool bottom_up = false;
        std::string error;
        EXPECT_FALSE(decode_bmp(file, record, bottom_up, error));
        EXPECT_EQ(error, r.reason);
        EXPECT_EQ(record.pixels, nullptr);
    }
}

// Tiny files whose headers declare huge pictures: the pixels they can hold decide, before
// anything of the picture's size is allocated.
TEST(BmpForms, AFileTooShortForItsPixelsIsRefusedBeforeAllocating) {
    auto header = [](std::int32_t width, std::int32_t height, int bits, std::uint32_t compression,
                     std::uint32_t info_size, std::uint32_t colours, const std::string& tail) {
        std::string info;
        put(info, info_size, 4);
        put(info, static_cast<std::uint32_t>(width), 4);
        put(info, static_cast<std::uint32_t>(height), 4);
        put(info, 1, 2);
        put(info, bits, 2);
        put(info, compression, 4);
        put(info, 0, 4);
        put(info, 2834, 4);
        put(info, 2834, 4);
        put(info, colours, 4);
        put(info, 0, 4);
        if (info_size >= 52)
            for (std::uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu}) put(info, m, 4);
        info.resize(info_size, '\0');
        for (std::uint32_t i = 0; i < colours; ++i) put(info, 0x00FFFFFF * (i % 2), 4);
        std::string file = "BM";
        put(file, static_cast<std::uint32_t>(14 + info.size() + tail.size()), 4);
        put(file, 0, 4);
        put(file, static_cast<std::uint32_t>(14 + info.size()), 4);
        return file + info + tail;
    };
    std::string runs;
    for (int i = 0; i < 19; ++i) runs += bytes({255, i % 2});
    runs += bytes({0});  // the first byte of an end that never comes
    struct row {
        const char* what;
        std::string file;
    } rows[] = {
        {"32-bit bit fields, 2834 x 65532 top-down in 144 bytes",
         header(2834, -65532, 32, 3, 124, 0, std::string(6, '\x7f'))},
        {"RLE8 of 32773 x 515 in 101 bytes", header(32773, 515, 8, 1, 40, 2, runs)},
        {"RLE4 of 65536 x 4000 with an empty stream", header(65536, 4000, 4, 2, 40, 2, "")},
        {"24-bit rows one byte short", bmp_file(forms[7]).substr(0, bmp_file(forms[7]).size() - 1)},
    };
    ASSERT_EQ(rows[0].file.size(), 144u);
    ASSERT_EQ(rows[1].file.size(), 101u);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::istringstream file(r.file);
        bitmap_data record;
        bool bottom_up = false;
        std::string error;
        metered_bytes = 0;
        metering = true;
        const bool read = decode_bmp(file, record, bottom_up, error);
        metering = false;
        EXPECT_FALSE(read);
        EXPECT_EQ(error, "truncated pixel data");
        EXPECT_EQ(record.pixels, nullptr);
        EXPECT_LT(metered_bytes, 64u * 1024);
    }
    // A small run stream that covers its picture still reads.
    std::istringstream covered(header(255, 1, 8, 1, 40, 2, bytes({255, 1, 0, 1})));
    bitmap_data record;
    bool bottom_up = false;
    std::string error;
    ASSERT_TRUE(decode_bmp(covered, record, bottom_up, error)) << error;
    EXPECT_EQ(record.width, 255);
    EXPECT_EQ((bgr{record.pixels[3 * 254], record.pixels[3 * 254 + 1], record.pixels[3 * 254 + 2]}),
              (bgr{255, 255, 255}));
}

// Through the image cache: a skin's 8-bit and RLE pictures load by name like 24-bit ones.
TEST(BmpForms, TheImageCacheLoadsEveryForm) {
    test::temp_folder folder;
    test::working_directory cwd{folder.path()};
    folder.write("panel.bmp", bmp_file(forms[11]));
    bitmap b;
    testing::internal::CaptureStdout();
    b.load("panel.bmp");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(b.width(), picture_width);
    EXPECT_EQ(test::pixel_at(b, 4, 0), colours[2]);
    EXPECT_EQ(test::pixel_at(b, 0, 2), colours[1]);
}

// The checked-in fuzz inputs: damaged run lengths, far jumps, absurd sizes.
TEST(BmpForms, TheCorpusDecodesSafely) {
    int inputs = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::filesystem::path(ORVIX_SOURCE_DIR) / "tests/gfx/bmp_corpus")) {
        SCOPED_TRACE(file.path().filename().string());
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        test::check_bmp_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace orvix
