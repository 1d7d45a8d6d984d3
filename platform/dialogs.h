#pragma once
// Open, save and folder dialogs as a platform service.
//
// A dialog is modal: the call returns when the user has chosen or cancelled. The headless
// backend (ORVIX_DISPLAY=headless, the tests, or before the drawing layer has installed its
// drawn dialogs) shows nothing: it records each request and answers from a scripted queue,
// cancelling when the queue is empty.
//
// Paths are Windows-form texts, as everywhere inside the program.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

enum class dialog_kind { open_file, save_file, folder };

struct file_filter {
    std::string name;     // "MP3"
    std::string pattern;  // "*.mp3", or several joined by ";"
};

struct dialog_request {
    dialog_kind kind = dialog_kind::open_file;
    window_handle owner = 0;
    std::string title;           // "" for the default title
    std::string initial_folder;  // "" for the default folder
    std::string file_name;       // the name field at the start (save dialog)
    std::vector<file_filter> filters;
    int filter_index = 1;  // counted from 1
    // Open: the chosen file must exist. Save: ask before replacing an existing file.
    bool must_exist = false;
    bool ask_overwrite = false;
    // Save: added with a "." to a chosen name that has no extension ("" : none).
    std::string default_extension;
    bool folders_only = false;  // folder dialog: only file-system folders can be chosen
};

// Shows the dialog; the chosen path, or nothing when it was cancelled or failed.
std::optional<std::string> show_dialog(const dialog_request& request);

// The (name, pattern) pairs of a filter list written as NAME CR PATTERN CR ... and ended by
// an empty piece (two CRs) or by the end of the text. A name without a pattern is dropped.
std::vector<file_filter> parse_filter_list(const std::string& text, char separator = '\r');

// The drawn dialogs: modal windows that keep serving the program's messages while open.
using dialog_drawer = std::function<std::optional<std::string>(const dialog_request&)>;
void set_dialog_drawer(dialog_drawer drawer);

// --- Scripted answers (tests) ---------------------------------------------------------------
struct dialog_answer {
    std::optional<std::string> path;  // nothing: the dialog is cancelled
    // Runs while the dialog is "open" (to look at the state a dialog sees).
    std::function<void()> while_open;
};

// The next dialog answers this (first in, first out).
void push_dialog_answer(dialog_answer answer);
// The dialogs shown so far, oldest first; taking them empties the record and the queue of
// answers not yet used.
std::vector<dialog_request> take_shown_dialogs();

}  // namespace platform
