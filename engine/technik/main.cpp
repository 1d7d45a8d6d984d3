// technik: the engine program stand-in. `technik --send ...` is a client of the program's
// message server instead.
#include <cstring>

#include "engine/technik/engine_loop.h"
#include "engine/technik/message_client.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/user_folders.h"
#include "platform/window_registry.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--send") == 0) return technik::send_from_command_line(argc, argv);
    platform::end_with_parent();  // no engine outlives its program, however it ended
    technik::exit_when_parent_gone();
    platform::instance_lock single;
    if (!single.acquire("technik")) return 0;  // one engine is running already
    // Paths arrive in the program's form: its files and the music drive resolve as they do there.
    platform::use_user_folders(platform::find_user_folders(platform::executable_folder()), false);
    platform::register_window(1, "OmbrelORVIX", "OmbrelORVIXw1");
    technik::engine engine;
    int code = engine.run();
    platform::close_window_registry();
    return code;
}
