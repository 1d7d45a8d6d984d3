#pragma once
// Fuzz targets write their inputs to files: each run works in a fresh folder of its own below
// the temporary folder, so targets running side by side never share a file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvix::test {

// Makes "<temp>/orvix-<name>-fuzz-XXXXXX" the working directory and returns it; aborts when
// it cannot.
inline std::string enter_own_fuzz_folder(const std::string& name) {
    std::string folder = (std::filesystem::temp_directory_path() / ("orvix-" + name + "-fuzz-XXXXXX")).string();
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) std::abort();
    return folder;
}

}  // namespace orvix::test
