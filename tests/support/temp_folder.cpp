/*
 * Gives tests a temporary folder made with mkdtemp and removed with everything in it, a guard that
 * switches the working directory, and helpers to write, read and list files. Writing and reading
 * first let the program's background file writes finish when that function is linked in.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

// Defined when the test runs the program's file writer: files are then read and written after
// the writes it still has under way, as the program's own readers do.
namespace platform {
// Weak: its address is null unless the test links the program's file writer, so callers must check
// it before calling.
void finish_background_writes(const std::string& path) __attribute__((weak));
}

namespace orvix::test {
namespace {

void settle_program_writes() {
    // Called with an empty path whenever the writer is present.
    if (platform::finish_background_writes) platform::finish_background_writes({});
}

}  // namespace

temp_folder::temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvix-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so `pattern` becomes the new folder's path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

temp_folder::~temp_folder() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing; whatever cannot be removed stays.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path temp_folder::write(const std::string& relative, const std::string& content) const {
    settle_program_writes();
    auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

working_directory::working_directory(const std::filesystem::path& folder)
    : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

working_directory::~working_directory() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

std::string read_file(const std::filesystem::path& file) {
    settle_program_writes();
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::map<std::string, std::string> list_tree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> items;
    std::error_code ec;
    // The walk stops at the first error and returns the items listed so far.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(root).string();
        // The link test comes first because `is_directory` follows links, so a link to a folder is
        // listed as "link:" and not descended into.
        if (it->is_symlink(ec))
            items[relative] = "link:" + fs::read_symlink(it->path(), ec).string();
        else if (it->is_directory(ec))
            items[relative] = "folder";
        else
            items[relative] = "file:" + read_file(it->path());
    }
    return items;
}

}  // namespace orvix::test
