#include "gfx/image_cache.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#ifdef ORVIX_HAVE_PATHS
#include "platform/paths.h"
#endif

namespace orvix {

namespace {

// Never destroyed, so bitmaps released by static destructors still find it.
std::map<std::string, std::shared_ptr<const bitmap_data>>& cache() {
    static auto* entries = new std::map<std::string, std::shared_ptr<const bitmap_data>>;
    return *entries;
}

std::int32_t read_i32(const unsigned char* p) {
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t read_u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::int64_t max_side = 1 << 16;
constexpr std::int64_t max_bytes = std::int64_t{1} << 30;

std::shared_ptr<bitmap_data> missing(const std::string& name) {
    std::printf("bitmap %s missing \n", name.c_str());
    std::fflush(stdout);
    return nullptr;
}

}  // namespace

std::string native_file_name(const std::string& name) {
#ifdef ORVIX_HAVE_PATHS
    return platform::to_native(name);
#else
    return name;
#endif
}

std::shared_ptr<bitmap_data> load_bmp_file(const std::string& name, bool& bottom_up) {
    std::ifstream file(native_file_name(name), std::ios::binary);
    unsigned char header[54];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return missing(name);
    // 1. Only uncompressed 24-bit files with at least the 40-byte info header.
    const std::int64_t offset = static_cast<std::uint32_t>(read_i32(header + 10));
    const std::int64_t width = read_i32(header + 18), file_height = read_i32(header + 22);
    if (header[0] != 'B' || header[1] != 'M' || read_i32(header + 14) < 40 || read_u16(header + 28) != 24 ||
        read_i32(header + 30) != 0)
        return missing(name);
    // 2. Sane sizes, computed in 64 bits.
    const std::int64_t rows = file_height < 0 ? -file_height : file_height;
    if (width < 1 || rows < 1 || width > max_side || rows > max_side) return missing(name);
    const std::int64_t stride = (3 * width + 3) & ~std::int64_t{3};
    const std::int64_t size = stride * rows;
    if (size > max_bytes) return missing(name);
    // 3. The pixels at their offset; a file shorter than that is missing.
    file.seekg(0, std::ios::end);
    if (static_cast<std::int64_t>(file.tellg()) < offset + size) return missing(name);
    auto record = std::make_shared<bitmap_data>();
    record->pixels = std::make_shared<std::uint8_t[]>(size);
    file.seekg(offset);
    if (!file.read(reinterpret_cast<char*>(record->pixels.get()), size)) return missing(name);
    record->width = static_cast<int>(width);
    record->height = static_cast<int>(rows);
    record->size = static_cast<std::uint32_t>(size);
    bottom_up = file_height > 0;
    return record;
}

namespace bitmap_cache {

std::shared_ptr<const bitmap_data> get(const std::string& name) {
    auto& entries = cache();
    if (auto it = entries.find(name); it != entries.end()) return it->second;
    bool bottom_up = false;
    auto record = load_bmp_file(name, bottom_up);
    if (!record) return nullptr;
    if (bottom_up) bitmap::flip_rows(*record);
    entries.emplace(name, record);
    return record;
}

void release(const std::string& name) {
    if (!name.empty()) cache().erase(name);
}

bool contains(const std::string& name) { return cache().count(name) != 0; }

}  // namespace bitmap_cache

}  // namespace orvix
