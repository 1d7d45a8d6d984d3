// technik2: the second engine program stand-in. It announces its window and ends on "ende";
// a second start while one runs ends at once.
#include "engine/technik/engine_lock.h"
#include "engine/technik/job_reader.h"
#include "platform/process.h"
#include "platform/window_registry.h"

namespace {
const char* const window_class = "ThunderRT5Form";
const char* const window_title = "OmbrelORVIXw2";
}  // namespace

int main() {
    platform::end_with_parent();  // no engine outlives its program, however it ended
    platform::fail_writes_past_file_size_limit();
    technik::exit_when_parent_gone();
    platform::instance_lock single;
    if (!technik::take_engine_lock(single, "technik2", window_class, window_title)) return 0;
    platform::register_window(1, window_class, window_title);
    for (;;) {
        technik::job j;
        if (technik::parse_job(technik::next_job_text(-1), j) && j.verb == "ende") break;
    }
    platform::close_window_registry();
    return 0;
}
