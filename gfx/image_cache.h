#pragma once
// The process-wide image cache and the BMP file reader. Main thread only.
#include <memory>
#include <string>

#include "gfx/bitmap.h"

namespace orvix {

namespace bitmap_cache {
// The record of that image, reading the file on first use; null when it is missing.
std::shared_ptr<const bitmap_data> get(const std::string& name);
// Drops the entry of that name. Bitmaps that share its pixels keep them; the next get
// reads the file again.
void release(const std::string& name);
bool contains(const std::string& name);
}  // namespace bitmap_cache

// A program path (Windows form) as the file system names it; unchanged when the drawing layer
// is built without the path boundary.
std::string native_file_name(const std::string& name);

// Reads a BMP file of any form the Windows loader reads (bmp_file.h) into a new record in
// file row order (`bottom_up` tells which). Null after the line "bitmap <name> missing " when
// the file can't be opened, or "cannot read bitmap <name>: <reason>" when it can't be read.
std::shared_ptr<bitmap_data> load_bmp_file(const std::string& name, bool& bottom_up);

}  // namespace orvix
