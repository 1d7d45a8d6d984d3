// 24-bit rows into a 32-bit image: the pixels that arrive, the rectangle reported as changed,
// and nothing touched outside the rectangle, for the vector code and the plain one alike.
#include "platform/pixel_rows.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace platform;

using update_fn = rect (*)(const pixel_view&, std::uint32_t*, int, const rect&);
constexpr std::uint32_t outside = 0xAB000000;  // never a converted pixel: its top byte is set

struct implementation {
    const char* name;
    update_fn update;
};
const implementation implementations[] = {{"dispatched", update_rgb32}, {"plain", detail::update_rgb32_plain}};

// A frame of distinct pixels and a 32-bit image one word wider than it, as a padded X row.
struct fixture {
    fixture(int width, int height, int frame_stride)
        : frame(static_cast<std::size_t>(frame_stride) * height), image((width + 1) * height, outside),
          width(width), height(height), frame_stride(frame_stride) {
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 37 + i / 7);
    }
    pixel_view view() { return {frame.data(), width, height, frame_stride}; }
    int image_stride() const { return 4 * (width + 1); }
    std::uint32_t expected(int x, int y) const {
        const unsigned char* p = &frame[static_cast<std::size_t>(y) * frame_stride + 3 * x];
        return p[0] | p[1] << 8 | std::uint32_t{p[2]} << 16;
    }
    std::uint32_t& at(int x, int y) { return image[static_cast<std::size_t>(y) * (width + 1) + x]; }
    // Pixels inside `r` as the frame says, all others still `outside`.
    void expect_only(const rect& r) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x <= width; ++x) {
                const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                ASSERT_EQ(at(x, y), in ? expected(x, y) : outside) << "pixel " << x << "," << y;
            }
    }

    std::vector<unsigned char> frame;
    std::vector<std::uint32_t> image;
    int width, height, frame_stride;
};

void expect_rect(const rect& got, const rect& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

// Widths around the vector steps, padded rows (odd widths) and unpadded ones, rectangles that
// start and end inside a row.
TEST(pixel_rows, a_drawn_rectangle_arrives_whole_and_alone_and_the_same_again_changes_nothing) {
    for (const auto& impl : implementations)
        for (int width = 1; width <= 41; ++width)
            for (const auto& r : {rect{0, 0, width, 3}, rect{width / 3, 1, width - width / 4, 3}}) {
                SCOPED_TRACE(std::string(impl.name) + " width " + std::to_string(width) + " from " +
                             std::to_string(r.left) + " to " + std::to_string(r.right));
                if (r.empty()) continue;
                fixture f(width, 3, row_bytes(width));
                expect_rect(impl.update(f.view(), f.image.data(), f.image_stride(), r), r);
                f.expect_only(r);
                expect_rect(impl.update(f.view(), f.image.data(), f.image_stride(), r), rect{});
                f.expect_only(r);
            }
}

// One or two changed pixels anywhere in a row: the changed rectangle is exactly theirs.
TEST(pixel_rows, the_changed_rectangle_spans_exactly_the_pixels_that_changed) {
    for (const auto& impl : implementations)
        for (int width : {1, 7, 8, 9, 16, 17, 23, 37}) {
            fixture f(width, 4, row_bytes(width));
            const rect all{0, 0, width, 4};
            impl.update(f.view(), f.image.data(), f.image_stride(), all);
            for (int a = 0; a < width; ++a)
                for (int b = a; b < width; ++b) {
                    SCOPED_TRACE(std::string(impl.name) + " width " + std::to_string(width) + " pixels " +
                                 std::to_string(a) + " and " + std::to_string(b));
                    f.frame[2 * f.frame_stride + 3 * a] ^= 0x40;
                    f.frame[2 * f.frame_stride + 3 * b + 2] ^= 0x01;  // b == a: two bytes of one
                    expect_rect(impl.update(f.view(), f.image.data(), f.image_stride(), all),
                                rect{a, 2, b + 1, 3});
                    ASSERT_EQ(f.at(a, 2), f.expected(a, 2));
                    ASSERT_EQ(f.at(b, 2), f.expected(b, 2));
                }
            // Changes in two rows: one rectangle around both.
            f.frame[0] ^= 0x10;
            f.frame[3 * f.frame_stride + 3 * (width - 1) + 1] ^= 0x10;
            expect_rect(impl.update(f.view(), f.image.data(), f.image_stride(), all), rect{0, 0, width, 4});
            f.expect_only(all);
        }
}

// The last byte of the rectangle's last row lies just before a page that cannot be read.
TEST(pixel_rows, reads_nothing_past_the_rectangle) {
    const long page = sysconf(_SC_PAGESIZE);
    auto* base = static_cast<unsigned char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
    for (const auto& impl : implementations)
        for (int width : {1, 5, 8, 13, 16, 29, 64}) {
            SCOPED_TRACE(std::string(impl.name) + " width " + std::to_string(width));
            const int stride = 3 * width, height = 2;  // unpadded rows, as a view of any bitmap may be
            unsigned char* data = base + page - stride * height;
            for (int i = 0; i < stride * height; ++i) data[i] = static_cast<unsigned char>(i);
            std::vector<std::uint32_t> image(width * height, outside);
            const rect all{0, 0, width, height};
            expect_rect(impl.update({data, width, height, stride}, image.data(), 4 * width, all), all);
            EXPECT_EQ(image.back(), data[stride * height - 3] | data[stride * height - 2] << 8 |
                                        std::uint32_t{data[stride * height - 1]} << 16);
            expect_rect(impl.update({data, width, height, stride}, image.data(), 4 * width, all), rect{});
        }
    munmap(base, 2 * page);
}

}  // namespace
