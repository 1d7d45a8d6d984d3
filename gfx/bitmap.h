#pragma once
// 24-bit pixel surfaces: pictures of the skin, work surfaces and window back buffers.
// Pixels are blue, green, red; rows top-down, each platform::row_bytes(width) long.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/types.h"

namespace orvix {

struct font_face;

// The memory device context of a DIB surface: its pixels.
struct device_context {
    platform::pixel_view pixels;
};

// Anything text can be drawn into.
class dc_source {
public:
    virtual ~dc_source() = default;
    // The surface's device context, or null when it has none.
    virtual device_context* get_dc() = 0;
};

// The record the image cache keeps for one picture.
struct bitmap_data {
    std::shared_ptr<std::uint8_t[]> pixels;
    int width = 0;
    int height = 0;
    std::uint32_t size = 0;  // stride x height
};

// A block of `bytes` pixel bytes, all zero (std::bad_alloc when there is no memory). Fresh
// memory from the system is zero already and is not written here: a large surface costs no
// page until something is drawn into it, and then few (platform::zeroed_block).
std::shared_ptr<std::uint8_t[]> zeroed_pixels(std::size_t bytes);

class bitmap : public dc_source {
public:
    bitmap() = default;
    ~bitmap() override;
    bitmap(const bitmap&) = delete;
    bitmap& operator=(const bitmap&) = delete;

    device_context* get_dc() override { return dc_.get(); }

    // Allocation. Pixels of a new surface are cleared to black.
    void create(int width, int height);      // heap surface of width x |height|
    void create_dib(int width, int height);  // the same with a device context
    void load(const std::string& name);      // shares the cached pixels of that image
    // One tall surface of `count` numbered frames (name, number padded with `fill` to
    // `digits`, ".", extension); returns the frame height, 0 when the first is missing.
    int load_sequence(const std::string& name, char fill, int digits, const std::string& extension,
                      int first, int count);
    void release();
    // Exchanges the two surfaces whole (pixels, size, context, name): a surface handed on
    // without a copy.
    void swap(bitmap& other) noexcept;

    // Pixel operations; positions left of or above the origin draw nothing.
    void fill(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void copy_from(const bitmap& source);
    void paste(const bitmap& source, int x, int y);
    void copy_rect(const bitmap& source, int x, int y, int w, int h, int sx, int sy);
    void tile_rect(const bitmap& source, int x, int y, int w, int h);
    void refill_from(const bitmap& source);
    void grow_and_tile(int dx, int dy, const bitmap& source);
    void blend_masked(const bitmap& source, const bitmap& mask, int x, int y);
    void blend_alpha(const bitmap& source, int alpha, int x, int y);
    void scale_channels(int x, int y, int w, int h, float fr, float fg, float fb);

    static void flip_rows(bitmap_data& record);

    std::uint8_t* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::uint32_t size() const { return size_; }
    int stride() const { return platform::row_bytes(width_); }
    bool owns() const { return owns_; }
    bool has_dc() const { return dc_ != nullptr; }
    bool empty() const { return pixels_ == nullptr; }
    const std::string& name() const { return name_; }
    std::uint8_t* row(int y) const { return pixels_ + static_cast<std::size_t>(y) * stride(); }
    platform::pixel_view view() const { return {pixels_, width_, height_, stride()}; }

    // refill_from and grow_and_tile match rows from the bottom edge.
    bool bottom_anchored = false;

private:
    void allocate(int width, int height, bool with_dc);
    void tile_rows(const bitmap& source);

    std::unique_ptr<device_context> dc_;
    std::shared_ptr<std::uint8_t[]> block_;  // shared with the image cache when loaded
    std::uint8_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::uint32_t size_ = 0;
    bool owns_ = true;
    std::string name_;
};

}  // namespace orvix
