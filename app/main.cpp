// orvix: the skinned music player.
#include "app/startup.h"
#include "framework/window_procedure.h"
#include "graphics/small_controls.h"

int main(int argc, char** argv) {
    // The help page goes to the desktop's opener, like every document the skin opens.
    orvix::window_procedure_links().open_document = [](const std::string& file) {
        orvix::shell_execute("open", file, "", "");
    };
    orvix::run_program(argc, argv);
}
