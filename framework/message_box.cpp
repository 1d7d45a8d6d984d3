/*
 * Shows platform message boxes with the program's numeric icon, button and answer codes.
 * message_box takes type, header and text of a key from "T_Texte", show_message_box maps the codes
 * to the platform's and back, and the two hooks of message_box_links supply a default owner and
 * the repaint after the box closes.
 */
#include "framework/message_box.h"

#include "core/skin_names.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace orvix {

namespace {

platform::box_icon icon_of(int code) {
    switch (code) {
        case 0: return platform::box_icon::question;
        case 2: return platform::box_icon::warning;
        case 3: return platform::box_icon::error;
        // Code 1 and any unknown value give information.
        default: return platform::box_icon::information;
    }
}

platform::box_buttons buttons_of(int code) {
    switch (code) {
        case 1: return platform::box_buttons::ok_cancel;
        case 2: return platform::box_buttons::abort_retry_ignore;
        case 3: return platform::box_buttons::retry_cancel;
        case 4: return platform::box_buttons::yes_no;
        case 5: return platform::box_buttons::yes_no_cancel;
        // 0 and any code not listed give a lone OK.
        default: return platform::box_buttons::ok;
    }
}

int answer_code(platform::box_answer answer) {
    switch (answer) {
        case platform::box_answer::ok: return 1;
        case platform::box_answer::cancel:
        // Cancel and Abort share code 2, so a caller cannot tell them apart.
        case platform::box_answer::abort: return 2;
        case platform::box_answer::ignore: return 3;
        case platform::box_answer::retry: return 4;
        case platform::box_answer::yes: return 5;
        case platform::box_answer::no: return 6;
        default: return 0;
    }
}

int icon_code(const std::string& type) {
    if (type == "Question") return 0;
    if (type == "Warning") return 2;
    if (type == "Error") return 3;
    // Any other type, an empty one included, counts as information.
    return 1;
}

}  // namespace

message_box_link& message_box_links() {
    static message_box_link links;
    return links;
}

int show_message_box(platform::window_handle owner, const std::string& header, const std::string& text, int icon,
                     int buttons) {
    const auto& links = message_box_links();
    // A null owner takes the main window when that hook is set; the repaint below gets the same
    // resolved owner.
    if (!owner && links.main_window) owner = links.main_window();
    const auto answer = platform::message_box(owner, text, header, buttons_of(buttons), icon_of(icon));
    if (links.repaint_windows) links.repaint_windows(owner);
    return answer_code(answer);
}

int message_box(platform::window_handle owner, const std::string& key, int buttons,
                const std::vector<message_arg>& args) {
    // Type, header and text of the key, then the icon; a missing text says so.
    const std::string type = texte::type(skin::T_Texte, key);
    const std::string header = texte::header(skin::T_Texte, key);
    // Paths inside the program have drive letters; the user knows their Linux form.
    std::vector<message_arg> shown = args;
    // Every text argument goes through shown_path, not only those that hold a path; the caller's
    // list is left as it was.
    for (auto& arg : shown)
        if (auto* path = std::get_if<std::string>(&arg)) *path = platform::shown_path(*path);
    std::string text = texte::text(skin::T_Texte, key, shown);
    if (text.empty()) text = "text < " + key + " > missing";
    return show_message_box(owner, header, text, icon_code(type), buttons);
}

int message_box_main(const std::string& key, int buttons, const std::vector<message_arg>& args) {
    const auto& links = message_box_links();
    // With no hook the owner is 0, and show_message_box then finds no hook either.
    return message_box(links.main_window ? links.main_window() : 0, key, buttons, args);
}

}  // namespace orvix
