// A blend plug-in for tests: records every call, and takes its behaviour from parameters:
// "Stop" = n makes the n-th Blend return 0, "Throw" = n makes it throw, "Step" = ms moves
// the host's clock on at every Blend (through the hook the test hands over), "Grey" = v
// fills the destination with that grey at every Blend.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#define RECORDER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string calls;
int stop_at = 0, throw_at = 0, step_ms = 0, grey = 128, blends = 0;
void (*advance_clock)(unsigned) = nullptr;
std::uint8_t* destination = nullptr;
int destination_width = 0, destination_height = 0;

void record(const std::string& line) { calls += line + "\n"; }

std::string size_of(std::uint8_t* pixels, std::int32_t width, std::int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height) + (pixels ? "" : " null");
}

}  // namespace

RECORDER_EXPORT const char* RecordedCalls() { return calls.c_str(); }
RECORDER_EXPORT void ResetRecorder(void (*clock)(unsigned)) {
    calls.clear();
    stop_at = throw_at = step_ms = blends = 0;
    grey = 128;
    advance_clock = clock;
}

RECORDER_EXPORT void SetParam(const char* name, std::int32_t value) {
    record(std::string("SetParam ") + name + "=" + std::to_string(value));
    if (std::strcmp(name, "Stop") == 0) stop_at = value;
    if (std::strcmp(name, "Throw") == 0) throw_at = value;
    if (std::strcmp(name, "Step") == 0) step_ms = value;
    if (std::strcmp(name, "Grey") == 0) grey = value;
}
RECORDER_EXPORT void SetSource0(std::uint8_t* p, std::int32_t w, std::int32_t h) { record("SetSource0 " + size_of(p, w, h)); }
RECORDER_EXPORT void SetSource1(std::uint8_t* p, std::int32_t w, std::int32_t h) { record("SetSource1 " + size_of(p, w, h)); }
RECORDER_EXPORT void SetDestination(std::uint8_t* p, std::int32_t w, std::int32_t h) {
    record("SetDestination " + size_of(p, w, h));
    destination = p;
    destination_width = w;
    destination_height = h;
}
RECORDER_EXPORT void Begin() {
    record("Begin");
    blends = 0;
}
RECORDER_EXPORT std::int32_t Blend(float t) {
    ++blends;
    record("Blend " + std::to_string(static_cast<int>(t * 1000.0f + 0.5f)));
    if (blends == throw_at) throw std::runtime_error("recorder");
    if (destination)
        std::memset(destination, grey, static_cast<std::size_t>((3 * destination_width + 3) & ~3) * destination_height);
    if (advance_clock && step_ms > 0) advance_clock(static_cast<unsigned>(step_ms));
    return blends == stop_at ? 0 : 1;
}
#ifndef RECORDER_WITHOUT_END
RECORDER_EXPORT void End() { record("End"); }
#endif
