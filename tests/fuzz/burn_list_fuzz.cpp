#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/technik/long_jobs.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_burn_list_input(const std::uint8_t* data, std::size_t size) {
    // Two songs a list may name, beside it in the working directory (a list of the user's
    // data folder is named "burn.lst"; this one is not moved there).
    std::ofstream("one.wav", std::ios::binary | std::ios::trunc) << "RIFF one";
    std::ofstream("two.wav", std::ios::binary | std::ios::trunc) << "RIFF two!";
    std::ofstream("fuzz.lst", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::filesystem::remove("burnaudio.img");
    technik::job j;
    j.verb = "burnaudio";
    j.parameters = {"speed", "max", "copies", "1", "title", "FUZZ", "list", "fuzz.lst"};
    technik::long_job_runner runner;
    runner.start(j);
    while (runner.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The burn ends with one of its codes; a finished burn leaves the image of the files
    // it wrote, in whole.
    const std::string code = runner.message();
    if (code != "0" && code != "11" && code != "12") std::abort();
    if (code == "0" && !std::filesystem::exists("burnaudio.img")) std::abort();
    if (code != "0" && std::filesystem::exists("burnaudio.img")) std::abort();
}

}  // namespace orvix::test
