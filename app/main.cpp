// orvix: the skinned music player.
#include "app/startup.h"

int main(int argc, char** argv) { orvix::run_program(argc, argv); }
