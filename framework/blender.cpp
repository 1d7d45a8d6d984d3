// Blend plug-ins: loading by name from the program folder and the blend protocol.
#include "framework/blender.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>

#include "core/string_utils.h"
#include "gfx/gc.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace orvix {

namespace {

template <class F>
bool look_up(void* module, const char* symbol, F& out) {
    out = reinterpret_cast<F>(dlsym(module, symbol));
    return out != nullptr;
}

// Compares the last four characters without regard to case, so "Fade.DLL" matches; names shorter
// than four characters never do.
bool ends_with_dll(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    to_lower(tail);
    return tail == ".dll";
}

// The whole back buffer to the window.
void present(gc& target) {
    const bitmap& b = target.back_buffer;
    platform::blit_to_window(target.window, b.view(), 0, 0, b.width(), b.height(), 0, 0);
}

}  // namespace

blender& current_blender() {
    static blender record;
    return record;
}

std::string blender_file(const std::string& name) {
    // A name is a file of the program folder, never a path.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
        name.find("..") != std::string::npos)
        return {};
    std::string file = name;
    // "Fade.DLL" becomes "Fade.so" and "fade" becomes "fade.so"; a name with another extension,
    // such as "fade.bin", is used as it stands.
    if (ends_with_dll(file)) file.replace(file.size() - 4, 4, ".so");
    else if (file.find('.') == std::string::npos) file += ".so";
    std::error_code ec;
    // The working directory serves as the program folder; when it cannot be read, no file is named
    // and the load fails.
    const auto folder = std::filesystem::current_path(ec);
    if (ec) return {};
    return (folder / file).string();
}

bool load_blender(const std::string& name) {
    const std::string file = blender_file(name);
    if (file.empty()) return false;
    // RTLD_NOW resolves every symbol of the library at once, so a library with unresolved symbols
    // fails here rather than during a blend.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return false;
    blender& b = current_blender();
    // The record takes the new module before the lookups, so unload_blender after a failed lookup
    // closes this module; entry points found before the missing one stay overwritten.
    b.module = module;
    // In this order; the first one missing frees the library.
    const bool complete = look_up(module, "SetSource0", b.set_source0) &&
                          look_up(module, "SetSource1", b.set_source1) &&
                          look_up(module, "SetDestination", b.set_destination) &&
                          look_up(module, "SetParam", b.set_param) && look_up(module, "Blend", b.blend) &&
                          look_up(module, "Begin", b.begin) && look_up(module, "End", b.end);
    if (!complete) {
        unload_blender();
        return false;
    }
    // The library stays loaded; the next blend loads it again (a counted reference).
    return true;
}

bool unload_blender() {
    blender& b = current_blender();
    // Clearing module makes a second call only return true.
    if (b.module) {
        dlclose(b.module);
        b.module = nullptr;
    }
    return true;
}

bool blend_pictures(const std::string& name, const std::map<std::string, std::string>& parameters,
                    const bitmap& old_picture, gc& target, const std::function<void()>& show) {
    if (name.empty() || !load_blender(name)) return false;
    blender& b = current_blender();
    // The plug-in draws into the back buffer, so keep holds the new picture both as source 1 and
    // for the restore at the end.
    bitmap keep;
    keep.create(target.back_buffer.width(), target.back_buffer.height());
    keep.copy_from(target.back_buffer);
    // A std::map walks its keys in byte order.
    for (const auto& [key, value] : parameters) b.set_param(key.c_str(), parse_int_or_zero(value));
    b.set_source0(old_picture.pixels(), old_picture.width(), old_picture.height());
    b.set_source1(keep.pixels(), keep.width(), keep.height());
    b.set_destination(target.back_buffer.pixels(), target.back_buffer.width(), target.back_buffer.height());
    std::cout << "blend with blender " << name << std::endl;
    bool shown = false;
    try {
        b.begin();
        // t is the time since Begin in seconds, from a millisecond tick count; for example, 250
        // ticks give t = 0.25.
        const std::uint32_t start = platform::get_tick_count();
        float t = 0.0f;
        for (;;) {
            const std::int32_t r = b.blend(t);
            // Blend is still called once with t at or past 1, but that frame is never presented;
            // the restore below shows the new picture instead.
            if (r == 0 || t >= 1.0f) break;
            present(target);
            t = static_cast<float>(static_cast<double>(platform::get_tick_count() - start) * 0.001);
            // show runs after the first present, so the window already holds a blended frame when
            // it appears.
            if (!shown) {
                show();
                shown = true;
            }
        }
    } catch (...) {
        // A C++ exception from the plug-in ends the loop early; End and the restore still run.
        std::cout << "szene blender " << name << " crashed " << std::endl;
    }
    b.end();
    if (!shown) show();
    // Whatever the plug-in left in the back buffer, the window ends on the new picture.
    target.back_buffer.copy_from(keep);
    present(target);
    return true;
}

}  // namespace orvix
