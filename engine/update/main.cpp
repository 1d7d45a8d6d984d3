// The updater stand-in, started after the user accepted an update. It reads the version
// file "uptmp" (in the working folder, else beside this program, or the file named on the
// command line) and tells the user what is on offer and where to get it.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/update/update_notice.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace {

std::string read_version_file(int argc, char** argv) {
    std::filesystem::path file = argc > 1 ? argv[1] : "uptmp";
    if (argc <= 1 && !std::filesystem::exists(file))
        file = std::filesystem::path(platform::executable_folder()) / "uptmp";
    std::ifstream in(file, std::ios::binary);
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
