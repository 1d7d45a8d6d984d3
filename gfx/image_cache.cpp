/*
 * Loads BMP images by program path and keeps each decoded record in a process-wide map. Later gets
 * of the same name share that one record until release drops it.
 */
#include "gfx/image_cache.h"

#include <cstdio>
#include <fstream>
#include <map>

#include "gfx/bmp_file.h"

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

// The line a missing file writes; a file that is there but can't be read says why instead.
std::shared_ptr<bitmap_data> missing(const std::string& name) {
    std::printf("bitmap %s missing \n", name.c_str());
    std::fflush(stdout);
    return nullptr;
}

std::shared_ptr<bitmap_data> unreadable(const std::string& name, const std::string& reason) {
    std::printf("cannot read bitmap %s: %s\n", name.c_str(), reason.c_str());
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
    if (!file) return missing(name);
    auto record = std::make_shared<bitmap_data>();
    std::string error;
    if (!decode_bmp(file, *record, bottom_up, error)) return unreadable(name, error);
    return record;
}

namespace bitmap_cache {

std::shared_ptr<const bitmap_data> get(const std::string& name) {
    auto& entries = cache();
    // A hit returns the shared record without looking at the file again.
    if (auto it = entries.find(name); it != entries.end()) return it->second;
    bool bottom_up = false;
    auto record = load_bmp_file(name, bottom_up);
    // Failures are not cached: each later get opens the file again and prints its line again.
    if (!record) return nullptr;
    // Bottom-up files have their rows flipped before caching, so every cached record has one row
    // order.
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
