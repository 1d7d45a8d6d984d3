/*
 * Tells whether a test may count on the programs it starts: each must be named in
 * scripts/test_programs and be installed. Shell commands are split by a small parser into parts
 * between separators, and the first real word of each part is taken as a program; each is then
 * looked up in the list, which is read once, and in PATH. Paths outside the system's program
 * folders are the build's own and are never checked.
 */
#include "tests/support/test_programs.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace orvix::test {

namespace {

namespace fs = std::filesystem;

// The source folder comes from the build as a string macro.
const char* const list_file = ORVIX_SOURCE_DIR "/scripts/test_programs";

// Program -> its packages, read once.
const std::map<std::string, std::string>& listed_programs() {
    // A line "soxi sox # comment" maps soxi to "sox": the text after '#' is cut off, the first
    // word is the program, the rest are its packages joined by single spaces. A program with no
    // packages is left out, and an unreadable file gives an empty map.
    static const std::map<std::string, std::string> listed = [] {
        std::map<std::string, std::string> programs;
        std::ifstream in(list_file);
        for (std::string line; std::getline(in, line);) {
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string program, package, packages;
            words >> program;
            while (words >> package) packages += (packages.empty() ? "" : " ") + package;
            if (!packages.empty()) programs[program] = packages;
        }
        return programs;
    }();
    return listed;
}

// Exact comparison: the parent of "/usr/bin/sh" is "/usr/bin", which matches.
bool system_folder(const fs::path& folder) {
    for (const char* f : {"/bin", "/usr/bin", "/sbin", "/usr/sbin"})
        if (folder == f) return true;
    return false;
}

// Empty PATH entries are skipped rather than taken as the working directory.
bool runnable_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0) return true;
    return false;
}

// Words the shell runs itself: no program to install.
const std::set<std::string> builtins = {":",     "[",      "cd",     "echo",  "eval",   "exit", "export", "false",
                                        "local", "printf", "pwd",    "read",  "return", "set",  "shift",  "test",
                                        "trap",  "true",   "ulimit", "umask", "unset",  "wait"};

// A shell variable setting: "A=1" and "x_2=" qualify, while "=x", "1A=x" and "a-b=c" do not.
bool assignment(const std::string& word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos || eq == 0 || std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    for (std::size_t i = 0; i < eq; ++i)
        if (!std::isalnum(static_cast<unsigned char>(word[i])) && word[i] != '_') return false;
    return true;
}

// A parsed word: its text unquoted, and whether it holds an expansion.
struct word {
    std::string text;
    // Set for a `$` or backtick that is unquoted or inside double quotes; single-quoted text never
    // sets it.
    bool expands = false;
};

// The parts of a command line between |, &, ;, ( and ) outside quotes (a & after < or > is a
// redirection's), each as its words.
std::vector<std::vector<word>> command_parts(const std::string& command) {
    // Starts with one part, and a separator opens a new part only when the current one has words,
    // so "a && b" gives two parts, not three.
    std::vector<std::vector<word>> parts(1);
    word current;
    bool in_word = false;
    const auto end_word = [&] {
        if (in_word) parts.back().push_back(current);
        current = {};
        in_word = false;
    };
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        // Single-quoted text is taken literally; an unclosed quote takes the rest of the command
        // and ends the parse.
        if (c == '\'') {
            const auto close = command.find('\'', i + 1);
            current.text += command.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            in_word = true;
            if (close == std::string::npos) break;
            i = close;
        } else if (c == '"') {
            // A backslash inside double quotes drops itself and keeps the next character as text.
            for (++i; i < command.size() && command[i] != '"'; ++i) {
                if (command[i] == '\\' && i + 1 < command.size()) ++i;
                current.expands |= command[i] == '$' || command[i] == '`';
                current.text += command[i];
            }
            in_word = true;
        } else if (c == '\\' && i + 1 < command.size()) {
            current.text += command[++i];
            in_word = true;
        } else if (c == '&' && i > 0 && (command[i - 1] == '>' || command[i - 1] == '<')) {
            current.text += c;
            in_word = true;
        } else if (c == '|' || c == '&' || c == ';' || c == '(' || c == ')' || c == '\n') {
            end_word();
            if (!parts.back().empty()) parts.emplace_back();
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            end_word();
        } else {
            current.expands |= c == '$' || c == '`';
            current.text += c;
            in_word = true;
        }
    }
    end_word();
    return parts;
}

// Optional digits, then < or >: true for "2>/dev/null", ">x" and "2>".
bool redirection(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i < text.size() && (text[i] == '<' || text[i] == '>');
}

}  // namespace

// The lookup name of "/usr/bin/sox" is "sox", and it counts as installed when that path is
// executable. Being listed is checked before being installed, so an unlisted program is reported
// even when present.
std::string program_trouble(const std::string& program) {
    std::string name = program;
    bool installed = false;
    if (program.find('/') != std::string::npos) {
        const fs::path path(program);
        if (!system_folder(path.parent_path())) return {};
        name = path.filename().string();
        installed = ::access(program.c_str(), X_OK) == 0;
    } else {
        installed = runnable_in_path(program);
    }
    const auto& listed = listed_programs();
    if (listed.empty()) return std::string("cannot read the programs of the tests from ") + list_file;
    const auto found = listed.find(name);
    if (found == listed.end())
        return "the test runs " + name + ", which scripts/test_programs does not name: add it there with its " +
               "Debian package, so that scripts/setup installs it";
    if (!installed)
        return "the test runs " + name + ", which is not installed: run scripts/setup (it installs " + found->second +
               ")";
    return {};
}

// In each part, settings, redirections, "exec" and "command" are skipped; the first word left ends
// the part's search, but it is recorded only when it is not a builtin and holds no expansion. "2>
// /dev/null lame --quiet" skips "2>" and "/dev/null", then records "lame".
std::vector<std::string> shell_command_programs(const std::string& command) {
    std::vector<std::string> programs;
    for (const auto& part : command_parts(command)) {
        for (std::size_t i = 0; i < part.size(); ++i) {
            const word& w = part[i];
            if (assignment(w.text)) continue;
            if (redirection(w.text)) {
                // "2>" alone: its file is the next word.
                if (w.text.back() == '>' || w.text.back() == '<') ++i;
                continue;
            }
            if (w.text == "exec" || w.text == "command") continue;
            if (!w.expands && !builtins.count(w.text)) programs.push_back(w.text);
            break;
        }
    }
    return programs;
}

// An empty result means every program may be run.
std::string shell_command_trouble(const std::string& command) {
    std::string trouble;
    for (const std::string& program : shell_command_programs(command)) {
        const std::string why = program_trouble(program);
        if (!why.empty()) trouble += (trouble.empty() ? "" : "\n") + why;
    }
    return trouble;
}

}  // namespace orvix::test
