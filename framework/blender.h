#pragma once
// Blend plug-ins: shared objects in the program folder that mix the old picture of a window
// into the new one. One plug-in record for the process; `blend_pictures` runs the protocol
// shared by the scene manager and the Dialog control. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace orvix {

class bitmap;
class gc;

struct blender {
    using picture_entry = void (*)(std::uint8_t* pixels, std::int32_t width, std::int32_t height);
    void* module = nullptr;
    picture_entry set_source0 = nullptr;
    picture_entry set_source1 = nullptr;
    picture_entry set_destination = nullptr;
    void (*set_param)(const char* name, std::int32_t value) = nullptr;
    std::int32_t (*blend)(float t) = nullptr;
    void (*begin)() = nullptr;
    void (*end)() = nullptr;
};

// The plug-in of the latest successful load.
blender& current_blender();

// The file a plug-in name loads: "name.dll" (any case) and a name without an extension
// load "name.so" of the program folder (the working directory). "" for a name holding "/",
// "\" or "..", or an empty name: plug-ins come from the program folder only.
std::string blender_file(const std::string& name);
// True when the library is loaded and exports all seven entry points; a library missing
// one is freed again at once.
bool load_blender(const std::string& name);
// Frees the loaded library (the entry points keep their values); always true.
bool unload_blender();

// The blend into `target`'s back buffer, which holds the new picture: parameters (sorted
// by name, values read like atoi), the old picture, a copy of the new one, the back buffer
// as destination, then Blend(t) for up to one second. `show` runs once, after the first
// frame is on the screen (or after End when none was). The window ends on the new picture.
// False when there is no blend (empty name, load failed): nothing was called, not even show.
bool blend_pictures(const std::string& name, const std::map<std::string, std::string>& parameters,
                    const bitmap& old_picture, gc& target, const std::function<void()>& show);

}  // namespace orvix
