/*
 * Keeps per-song key recordings as text files under "records". record_file turns the song text
 * into a file name. save_record writes one "time key" line per step, load_record reads those lines
 * back in time order, and delete_record removes the file.
 */
#include "animation/record.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace animation {

std::string record_file(const std::string& song) {
    std::string name;
    for (unsigned char c : song.substr(0, 200))
        name += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_';
    // A name made only of dots and underscores, or an empty one, is refused, so "." or ".." never
    // becomes the file name.
    if (name.find_first_not_of("._") == std::string::npos) return "";
    return "records/" + name + ".rec";
}

bool save_record(const std::string& song, const std::vector<record_step>& steps) {
    const std::string file = record_file(song);
    if (file.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(platform::to_native("records"), error);
    std::string text;
    for (const auto& s : steps) text += std::to_string(s.time_ms) + ' ' + std::to_string(int(s.key)) + "\r\n";
    return platform::write_file(file, text);
}

std::vector<record_step> load_record(const std::string& song) {
    std::vector<record_step> steps;
    const std::string file = record_file(song);
    if (file.empty()) return steps;
    std::ifstream in(platform::to_native(file), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int time = 0, key = 0;
        // Lines without two numbers, or with a key outside 1..255, are skipped.
        if (!(fields >> time >> key) || key <= 0 || key > 255) continue;
        steps.push_back({time, static_cast<unsigned char>(key)});
    }
    // Stable, so steps with equal times keep their order from the file.
    std::stable_sort(steps.begin(), steps.end(), [](auto& a, auto& b) { return a.time_ms < b.time_ms; });
    return steps;
}

void delete_record(const std::string& song) {
    const std::string file = record_file(song);
    if (!file.empty()) std::remove(platform::to_native(file).c_str());
}

}  // namespace animation
