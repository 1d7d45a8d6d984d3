#pragma once
// The drawn message box: a modal window of our window system, drawn with our own text
// renderer. While it is open it keeps serving the program's messages (paints, timers,
// requests of other threads) but takes the input of the program's windows for itself.
#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/types.h"

namespace orvix {

platform::box_answer show_drawn_message_box(platform::window_handle owner, const std::string& text,
                                            const std::string& caption, platform::box_buttons buttons,
                                            platform::box_icon icon);

// The box's text in the lines it shows on a screen of this size: wrapped to fit the widest box
// (about 60 % of the screen's width), and as many as the screen's height holds, the last cut
// short with "..." when there are more.
std::vector<std::string> message_box_lines(const std::string& text, platform::point screen);

// Makes the platform message-box service show drawn boxes (unless ORVIX_DISPLAY=headless).
void install_drawn_message_boxes();

// Called with the box's window once it is shown (tests drive it from here).
std::function<void(platform::window_handle box)>& drawn_box_shown_hook();

}  // namespace orvix
