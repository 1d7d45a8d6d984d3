// technik2: the second engine program stand-in. It announces its window and ends on "ende";
// a second start while one runs ends at once.
#include "engine/technik/job_reader.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/window_registry.h"

int main() {
    platform::end_with_parent();  // no engine outlives its program, however it ended
    technik::exit_when_parent_gone();
    platform::instance_lock single;
    if (!single.acquire("technik2")) return 0;
    platform::register_window(1, "ThunderRT5Form", "OmbrelORVIXw2");
    for (;;) {
        technik::job j;
        if (technik::parse_job(technik::next_job_text(-1), j) && j.verb == "ende") break;
    }
    platform::close_window_registry();
    return 0;
}
