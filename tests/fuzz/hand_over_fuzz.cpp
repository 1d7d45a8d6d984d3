/*
 * Checks how the running instance consumes the "play" hand-over file. The fuzz bytes are written
 * to "play" in the working directory, and the song-update message is sent to a window made once.
 * Every line the window procedure passes to play_shell is captured. The capture must be exactly
 * one entry: the non-empty lines, each without a trailing CR, joined by line feeds.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/native_window.h"
#include "framework/window_map.h"
#include "framework/window_procedure.h"
#include "platform/window.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_hand_over_input(const std::uint8_t* data, std::size_t size) {
    // The running instance's window, made once.
    static native_window* const window = [] {
        auto* w = new native_window;
        w->title = "Ombrel ORVIX";
        create_top_window(0, 0, 40, 40, *w);
        w->created = true;
        procedure_state().song_update_message = platform::register_window_message("ORVIX Song Update");
        return w;
    }();
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::ofstream("play", std::ios::binary | std::ios::trunc) << file;
    std::vector<std::string> handed;
    window_procedure_links().play_shell = [&](const std::string& line) { handed.push_back(line); };
    platform::send_message(window->handle, procedure_state().song_update_message, 100000, 100000);
    window_procedure_links().play_shell = nullptr;
    // Every line that names something is handed to the player, in order, without its line end.
    std::string files;
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) files += (files.empty() ? "" : "\n") + line;
    }
    if (handed != std::vector<std::string>{files}) std::abort();
}

}  // namespace orvix::test
