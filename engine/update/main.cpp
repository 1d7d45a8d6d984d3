// The updater stand-in, started after the user accepted an update. It reads the version
// file "uptmp" (the file named on the command line, else the one the program downloaded into
// the user's cache folder) and tells the user what is on offer and where to get it.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/update/update_notice.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/user_folders.h"

namespace {

// The program's name for the file, mapped as the program maps it.
std::filesystem::path version_file(int argc, char** argv) {
    if (argc > 1) return argv[1];
    platform::use_user_folders(platform::find_user_folders(platform::executable_folder()), false);
    return platform::to_native("uptmp");
}

std::string read_version_file(int argc, char** argv) {
    std::ifstream in(version_file(argc, argv), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    std::string notice = orvix::update_notice(read_version_file(argc, argv));
    if (notice.empty()) {
        std::cout << "no update information found (\"uptmp\" missing or empty)" << std::endl;
        return 1;
    }
    std::cout << notice << std::endl;
    platform::message_box(0, notice, "ORVIX update");
    return 0;
}
