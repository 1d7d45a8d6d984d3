// Times find_files over a generated tree of 100 000 files and, in the same run, `find -type f`
// over the same tree, and prints both rates and their ratio. The tree is removed at the end.
// Usage: find_files_bench [files]
#include "core/path_utils.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Ten folders of ten sub-folders, the files spread over them with mixed extensions.
void make_tree(const fs::path& root, int files) {
    const char* extensions[] = {"mp3", "wav", "MP3", "txt", "jpg", "m3u", "mp3x", "pcd"};
    const int folders = 100;
    for (int i = 0; i < files; ++i) {
        int f = i % folders;
        fs::path folder = root / ("genre" + std::to_string(f / 10)) / ("album" + std::to_string(f % 10));
        if (i < folders) fs::create_directories(folder);
        std::ofstream(folder / ("song" + std::to_string(i) + "." + extensions[i % 8]));
    }
}

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

double time_find_files(const std::string& root, std::size_t& found) {
    auto start = clock_type::now();
    std::vector<std::string> out;
    orvix::find_files(root, 0, "(mp3)|(wav)", out, nullptr);
    double s = seconds_since(start);
    found = out.size();
    return s;
}

// `find root -type f`, its output read through a pipe as find_files collects its list.
double time_find(const std::string& root, std::size_t& lines) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::string program = "find", type = "-type", f = "f", root_arg = root;
    char* argv[] = {program.data(), root_arg.data(), type.data(), f.data(), nullptr};
    auto start = clock_type::now();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "find", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        return -1;
    }
    lines = 0;
    char buffer[65536];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        lines += std::size_t(std::count(buffer, buffer + n, '\n'));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string pattern = (fs::temp_directory_path() / "orvix-find-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    fs::path root = pattern;
    auto start = clock_type::now();
    make_tree(root, files);
    std::printf("tree of %d files made in %.2f s\n", files, seconds_since(start));

    double best_ours = 1e9, best_find = 1e9;
    std::size_t found = 0, lines = 0;
    for (int round = 0; round < 5; ++round) {  // alternate, keep the best of each
        best_find = std::min(best_find, time_find(root.string(), lines));
        best_ours = std::min(best_ours, time_find_files(root.string(), found));
    }
    std::printf("find_files:   %8.1f ms  %10.0f files/s  (%zu matches)\n", best_ours * 1e3,
                files / best_ours, found);
    if (best_find > 0)
        std::printf("find -type f: %8.1f ms  %10.0f files/s  (%zu files)\n", best_find * 1e3,
                    files / best_find, lines);
    else
        std::printf("find -type f: could not run find\n");
    if (best_find > 0) std::printf("ratio find_files / find: %.2f (aim: 1.5 or less)\n", best_ours / best_find);
    fs::remove_all(root);
    return 0;
}
