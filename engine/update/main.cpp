// The updater stand-in, started after the user accepted an update. It reads the version
// file "uptmp" (the file named on the command line, else in the working folder, the user's
// data folder or beside this program) and tells the user what is on offer and where to get it.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/update/update_notice.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/user_folders.h"

namespace {

// The program keeps "uptmp" in the user's data folder; older runs left it beside the program.
std::filesystem::path version_file(int argc, char** argv) {
    if (argc > 1) return argv[1];
    const std::string program = platform::executable_folder();
    for (std::filesystem::path file : {std::filesystem::path("uptmp"),
                                       std::filesystem::path(platform::find_user_folders(program).data) / "uptmp"})
        if (std::filesystem::exists(file)) return file;
    return std::filesystem::path(program) / "uptmp";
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
