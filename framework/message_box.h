#pragma once
// Message boxes with texts from the text table "T_Texte". Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "framework/message_texts.h"
#include "platform/types.h"

namespace orvix {

// Icon codes: 0 question, 1 information, 2 warning, 3 error.
// Button codes: 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Retry/Cancel, 4 Yes/No,
// 5 Yes/No/Cancel, any other OK.
// Answer codes: 1 OK, 2 Cancel or Abort, 3 Ignore, 4 Retry, 5 Yes, 6 No, 0 anything else.
constexpr int buttons_ok = 0, buttons_ok_cancel = 1, buttons_yes_no = 4, buttons_yes_no_cancel = 5;
constexpr int answer_ok = 1, answer_cancel = 2, answer_yes = 5, answer_no = 6;

// What the boxes need of the window side; filled by the native-window code.
struct message_box_link {
    // The first window the program created: the owner of a box shown without one.
    std::function<platform::window_handle()> main_window;
    // After a box closes: repaint the owner and every window of the program.
    std::function<void(platform::window_handle owner)> repaint_windows;
};
message_box_link& message_box_links();

int show_message_box(platform::window_handle owner, const std::string& header, const std::string& text, int icon,
                     int buttons);
// The box of a message key; a key without a text shows "text < key > missing".
int message_box(platform::window_handle owner, const std::string& key, int buttons,
                const std::vector<message_arg>& args = {});
int message_box_main(const std::string& key, int buttons, const std::vector<message_arg>& args = {});

}  // namespace orvix
