/*
 * Implements the small control classes: Cursor builds a cursor from its "File" entry on "Engine"
 * "new", puts it in as its window's class cursor on "Set" and puts back the replaced one on
 * "Reset". Shell passes its values to shell_execute, which starts a ".exe" program detached with
 * split arguments and hands anything else to the desktop opener found on PATH. ClipBoard and
 * TimedEventQueue only accept their actions. Constructors bind action names to handlers, and the
 * five classes are registered under their skin names at the end.
 */
#include "graphics/small_controls.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "core/data_node.h"
#include "framework/class_registry.h"
#include "gfx/cursor_file.h"
#include "gfx/gc.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace orvix {

namespace fs = std::filesystem;

namespace {

using cursor_action = bool (Cursor::*)(const std::string&, const std::string&);

// Action names mapped to Cursor members; the constructor binds each pair, while "Visible" is bound
// separately to the default acceptance.
const std::pair<const char*, cursor_action> cursor_actions[] = {
    {"Engine", &Cursor::Engine},
    {"Reset", &Cursor::Reset},
    {"Set", &Cursor::Set},
};

// True only for a regular file with at least one execute bit for owner, group or others; a missing
// file or any status error gives false.
bool executable_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status)) return false;
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return (status.permissions() & exec) != fs::perms::none;
}

// The desktop's opener, looked up on PATH as a shell would; "" when there is none.
std::string desktop_opener() {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    // Walks the PATH entries in order, so "/usr/bin:/bin" tries /usr/bin/xdg-open before
    // /bin/xdg-open. Empty entries are skipped. The loop runs until from passes the end, so a last
    // entry with no closing colon is still tried.
    for (std::size_t from = 0; from <= folders.size();) {
        std::size_t to = folders.find(':', from);
        if (to == std::string::npos) to = folders.size();
        if (to > from) {
            const fs::path candidate = fs::path(folders.substr(from, to - from)) / "xdg-open";
            if (executable_file(candidate)) return candidate.string();
        }
        from = to + 1;
    }
    return {};
}

// The program a file names, when it is one: Windows program names ("tool.exe") name our
// executables without ".exe". Any other file is a document, whatever its mode bits say (files
// on FAT media all look executable).
std::string program_of(const fs::path& native) {
    // The extension is lowercased first, so "TOOL.EXE" counts as a program just as "tool.exe"
    // does.
    std::string extension = native.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".exe") return {};
    if (executable_file(native)) return native.string();
    // When the ".exe" file itself is not executable, the name platform::executable_name gives for
    // it is tried instead. Nothing is returned if that name is not executable either.
    const fs::path stripped = platform::executable_name(native.string());
    return executable_file(stripped) ? stripped.string() : std::string();
}

bool desktop_open(const std::string& target) {
    const std::string opener = desktop_opener();
    if (opener.empty()) return false;
    // A zero result from spawn_detached counts as failure.
    return platform::spawn_detached(opener, {target}) != 0;
}

}  // namespace

// --- desktop ---------------------------------------------------------------------------------

bool is_address(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::vector<std::string> split_parameters(const std::string& parameters) {
    std::vector<std::string> out;
    std::string word;
    bool quoted = false, in_word = false;
    // A quote toggles quoting and also marks a word, so "" yields an empty argument. Quotes inside
    // a word are dropped: a "b c" d gives a, b c and d, and ab"c d"e gives abc de.
    for (char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word) out.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) out.push_back(word);
    return out;
}

// The operation is not used; every call opens.
bool shell_execute(const std::string&, const std::string& file, const std::string& parameters,
                   const std::string& directory) {
    // The desktop knows one verb: every operation opens. An address goes to the opener as it
    // is; a path is made absolute first, so that the opener can never take it for one of its
    // options and the program it starts finds the file.
    if (file.empty()) return false;
    if (is_address(file)) return desktop_open(file);
    const std::string native = platform::to_native(file);
    if (native.empty()) return false;
    std::error_code ec;
    const fs::path absolute = fs::absolute(native, ec);
    if (ec) return false;
    const std::string program = program_of(absolute);
    if (program.empty()) return desktop_open(absolute.lexically_normal().string());
    platform::spawn_options options;
    if (!directory.empty()) options.working_folder = platform::to_native(directory);
    // With no directory, or one that does not convert, the program starts in ".".
    if (options.working_folder.empty()) options.working_folder = std::string(".");
    return platform::spawn_detached(program, split_parameters(parameters), options) != 0;
}

// --- Cursor ----------------------------------------------------------------------------------

Cursor::Cursor() {
    bind("Visible", &control::accept_action);
    for (const auto& [property, handler] : cursor_actions) bind(property, handler);
}

bool Cursor::Engine(const std::string&, const std::string& value) {
    if (value == "new") {
        // Clearing previous_cursor makes "Reset" fail until "Set" runs again. release() destroys
        // any cursor made earlier.
        previous_cursor = 0;
        release();
        const std::string file = get("File");
        std::vector<platform::cursor_frame> frames;
        std::string error;
        // An empty "File" leaves no cursor, so a later "Set" returns false.
        if (file.empty()) return true;
        if (read_cursor_file(platform::to_native(file), frames, error)) cursor = platform::create_cursor(std::move(frames));
        else std::cout << "cannot read cursor file " << file << ": " << error << std::endl;
    } else if (value == "delete") {
        release();
    }
    return true;
}

void Cursor::release() {
    if (cursor) platform::destroy_cursor(cursor);
    cursor = 0;
}

bool Cursor::Set(const std::string&, const std::string&) {
    if (!cursor) return false;
    gc* window = get_window();
    if (!window || !window->window) return false;
    // The class cursor in place before this call is kept for "Reset".
    previous_cursor = platform::set_class_cursor(window->window, cursor);
    return true;
}

bool Cursor::Reset(const std::string&, const std::string&) {
    if (!previous_cursor) return false;
    gc* window = get_window();
    if (!window || !window->window) return false;
    platform::set_class_cursor(window->window, previous_cursor);
    return true;
}

// --- Shell -----------------------------------------------------------------------------------

Shell::Shell() {
    bind("Visible", &control::accept_action);
    bind("Execute", &Shell::Execute);
    bind("Open", &Shell::Open);
}

bool Shell::Open(const std::string&, const std::string& value) {
    // What the desktop makes of the file is not reported, as with any opened document.
    if (!shell_execute("open", value, "", "")) std::cout << "cannot open " << value << std::endl;
    return true;
}

bool Shell::Execute(const std::string&, const std::string& value) {
    // Operation, file, parameters, directory, each closed by ",".
    path_tokenizer pieces(value, ',', 0, true);
    // The operation is passed on, but shell_execute ignores it.
    const std::string operation = pieces.next();
    const std::string file = pieces.next();
    const std::string parameters = pieces.next();
    const std::string directory = pieces.next();
    if (!shell_execute(operation, file, parameters, directory)) std::cout << "cannot open " << file << std::endl;
    return true;
}

// --- ClipBoard and TimedEventQueue -----------------------------------------------------------

ClipBoard::ClipBoard() {
    for (const char* property : {"Visible", "Engine", "Clear", "Copy", "Cut", "Paste"})
        bind(property, &control::accept_action);
}

TimedEventQueue::TimedEventQueue() {
    bind("Visible", &control::accept_action);
    bind("Engine", &TimedEventQueue::Engine);
}

bool TimedEventQueue::Engine(const std::string&, const std::string& value) {
    // "new" resets the count; any other value is accepted and changes nothing.
    if (value == "new") queued = 0;
    return true;
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("Cursor", orvix::Cursor);
ORVIX_REGISTER_CONTROL_CLASS("Texte", orvix::Texte);
ORVIX_REGISTER_CONTROL_CLASS("Shell", orvix::Shell);
ORVIX_REGISTER_CONTROL_CLASS("ClipBoard", orvix::ClipBoard);
ORVIX_REGISTER_CONTROL_CLASS("TimedEventQueue", orvix::TimedEventQueue);
