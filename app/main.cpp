// orvix: the skinned music player.
#include "app/help_page.h"
#include "app/startup.h"
#include "framework/window_procedure.h"

int main(int argc, char** argv) {
    // Documents the framework asks to open, such as the help page, go to the desktop's opener.
    orvix::window_procedure_links().open_document = [](const std::string& file) { orvix::open_help_page(file); };
    orvix::run_program(argc, argv);
}
