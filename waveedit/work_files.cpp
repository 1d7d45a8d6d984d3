#include "waveedit/work_files.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/paths.h"

namespace orvix {
namespace {

namespace fs = std::filesystem;

struct taken_files {
    std::vector<std::string> names;  // as the pool names their samples
    int next = 1;
};

taken_files& taken() {
    static taken_files files;
    return files;
}

bool is_work_file(const std::string& native) {
    std::error_code failed;
    return fs::equivalent(native, platform::to_native(wave_work_file_name), failed) && !failed;
}

}  // namespace

std::string wave_take_work_file(const std::string& path) {
    const std::string native = platform::to_native(path);
    if (!is_work_file(native)) return path;
    taken_files& t = taken();
    // "decode.1.wav", "decode.2.wav"...: a run's numbers are never used twice, and a file
    // of that name left by a run that ended without removing it is replaced.
    const fs::path work(native);
    const fs::path own =
        work.parent_path() / (work.stem().string() + "." + std::to_string(t.next++) + work.extension().string());
    std::error_code failed;
    fs::rename(work, own, failed);
    if (failed) {
        std::cout << "editor: the work file stays where it is: " << failed.message() << std::endl;
        return path;
    }
    t.names.push_back(own.string());
    return own.string();
}

bool wave_took_file(const std::string& name) {
    const auto& names = taken().names;
    return std::find(names.begin(), names.end(), name) != names.end();
}

void wave_remove_taken_files(const std::vector<std::string>& kept) {
    std::erase_if(taken().names, [&](const std::string& name) {
        if (std::find(kept.begin(), kept.end(), name) != kept.end()) return false;
        std::error_code failed;
        fs::remove(name, failed);
        return true;
    });
}

}  // namespace orvix
