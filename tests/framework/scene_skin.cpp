/*
 * Implements the test skins: a writer for one-colour BMP files, the painter control, and the scene
 * fixture's setup and helpers. SetUp and fresh reset the control manager, the headless window
 * system and the process-wide start-up values, so each test starts with no main or splash window.
 * TearDown also releases the splash picture and drops from the bitmap cache each file written
 * through picture, before the base fixture clears its links.
 */
#include "tests/framework/scene_skin.h"

#include <filesystem>

#include "core/process_values.h"
#include "framework/control_manager.h"
#include "framework/native_window.h"
#include "framework/startup_window.h"
#include "framework/window_map.h"
#include "gfx/image_cache.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {

std::string bmp_file(int width, int height, unsigned rgb) {
    // Each row is padded to a multiple of 4 bytes: width 100 gives 300 bytes, width 5 gives 15
    // rounded up to 16.
    const int stride = (3 * width + 3) & ~3;
    std::string out = "BM";
    // File size: the 54-byte header, a 14-byte file header plus a 40-byte info header, followed by
    // the pixel rows.
    out += little_endian(54 + stride * height, 4);
    out += little_endian(0, 4);
    out += little_endian(54, 4);
    out += little_endian(40, 4);
    out += little_endian(width, 4);
    out += little_endian(height, 4);
    out += little_endian(1, 2);
    out += little_endian(24, 2);
    out += little_endian(0, 4);
    out += little_endian(stride * height, 4);
    out += little_endian(2835, 4);
    out += little_endian(2835, 4);
    out += little_endian(0, 4);
    out += little_endian(0, 4);
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x) {
        // Pixels are stored blue, green, red, so the low byte of 0xRRGGBB goes first.
        row[3 * x] = static_cast<char>(rgb & 0xFF);
        row[3 * x + 1] = static_cast<char>((rgb >> 8) & 0xFF);
        row[3 * x + 2] = static_cast<char>((rgb >> 16) & 0xFF);
    }
    // Every row is the same, so the bottom-up row order needs no handling here.
    for (int y = 0; y < height; ++y) out += row;
    return out;
}

painter::painter() {
    bind("Visible", &painter::show);
    set_handler(base::type_of<base::resizeevent>(), &painter::on_resize);
}

bool painter::show(const std::string& property, const std::string& value) {
    record(property, value);
    // Any other value is only recorded; only "true" marks the control shown and paints it.
    if (value != "true") return true;
    shown = true;
    paint();
    return true;
}

bool painter::on_resize(base::event& e) {
    // Repaints only after it has been shown, and only for a resize event whose flag_b is 1.
    if (shown && base::as<base::resizeevent>(e).flag_b == 1) paint();
    return true;
}

void painter::paint() {
    gc* target = get_window();
    // Without a window there is no back buffer to paste into.
    if (!target) return;
    bitmap p;
    p.load(get("File"));
    layout();
    target->paste(p, x, y);
}

void scene_fixture::SetUp() {
    framework_test::SetUp();
    platform::headless::reset();
    main_window_handle = 0;
    splash_window = 0;
    focused_control_name.clear();
    maximize_shows = true;
    animations_on = true;
    startup_sound = true;
    platform::clear_sound_requests();
}

void scene_fixture::TearDown() {
    control_manager::instance().reset();
    platform::headless::reset();
    splash_bitmap().release();
    // Dropping each cached picture lets a later test write a different file under the same name
    // and have it loaded anew.
    for (const std::string& name : pictures) bitmap_cache::release(name);
    framework_test::TearDown();
}

void scene_fixture::fresh() {
    control_manager::instance().reset();
    platform::headless::reset();
    main_window_handle = 0;
    splash_window = 0;
}

void scene_fixture::picture(const std::string& file, int width, int height, unsigned rgb) {
    folder.write(file, bmp_file(width, height, rgb));
    // Drops any cached copy so the next load reads the file just written.
    bitmap_cache::release(file);
    pictures.push_back(file);
}

void scene_fixture::install_plugin(const std::string& built, const std::string& as) {
    std::filesystem::copy_file(built, folder.path() / as, std::filesystem::copy_options::overwrite_existing);
}

Window* scene_fixture::window(const std::string& name) { return window_control(name); }

Szene* scene_fixture::scene(const std::string& name) {
    // Null when the control is missing or is not a Szene.
    return dynamic_cast<Szene*>(manager().get_control("Szene", name));
}

unsigned scene_fixture::screen_pixel(int x, int y) {
    // Reads a one-pixel rectangle of the headless screen at (x, y).
    return platform::headless::read_screen({x, y, x + 1, y + 1}).pixel(0, 0);
}

platform::rect scene_fixture::window_rect(const Window& w) {
    platform::rect r;
    platform::get_window_rect(w.native.handle, r);
    return r;
}

}  // namespace orvix::test
