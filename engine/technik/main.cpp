// technik: the engine program stand-in. `technik --send ...` is a client of the program's
// message server instead.
#include <cstring>

#include "core/engine_processes.h"
#include "engine/technik/engine_lock.h"
#include "engine/technik/engine_loop.h"
#include "engine/technik/message_client.h"
#include "platform/process.h"
#include "platform/user_folders.h"
#include "platform/window_registry.h"

namespace {
const char* const window_class = "OmbrelORVIX";
const char* const window_title = "OmbrelORVIXw1";
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--send") == 0) return technik::send_from_command_line(argc, argv);
    platform::end_with_parent();  // no engine outlives its program, however it ended
    platform::fail_writes_past_file_size_limit();
    technik::exit_when_parent_gone();
    platform::instance_lock single;
    if (!technik::take_engine_lock(single, orvix::technik_lock_name, window_class, window_title))
        return 0;  // one runs already
    // Paths arrive in the program's form: its files and the music drive resolve as they do there.
    platform::use_user_folders(platform::find_user_folders(platform::executable_folder()), false);
    platform::register_window(1, window_class, window_title);
    technik::engine engine;
    int code = engine.run();
    platform::close_window_registry();
    return code;
}
