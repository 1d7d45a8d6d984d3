#pragma once
// A fresh temporary folder for one test, removed with everything in it when the test ends.
#include <filesystem>
#include <map>
#include <string>

namespace orvix::test {

class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file below the folder (creating parent folders) and returns its path. Files
    // are written and read (read_file) after the writes the program's code under test still
    // has under way.
    std::filesystem::path write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path path_;
};

// Makes the folder the working directory for its lifetime, restoring the old one after.
class working_directory {
public:
    explicit working_directory(const std::filesystem::path& folder);
    ~working_directory();

private:
    std::filesystem::path old_;
};

// Reads a whole file as bytes ("" when it cannot be read).
std::string read_file(const std::filesystem::path& file);

// Every item below a folder by its path relative to the folder: "folder", "file:" and its
// bytes, or "link:" and the link's target. Links are never followed.
std::map<std::string, std::string> list_tree(const std::filesystem::path& root);

}  // namespace orvix::test
