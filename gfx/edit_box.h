#pragma once
// The window class "EDIT": a plain text box of our window system, single- or multi-line,
// drawn by us in black on white with the selection inverted. Other classes copy it and pass
// what they do not handle to `edit_box::procedure` (the in-place edit of the TextEdit control).
// It holds 8-bit text; moving and deleting step over whole UTF-8 sequences. Ctrl+A selects the
// whole text; Ctrl+V and Shift+Insert send it em::paste. Main thread only.
#include <cstdint>
#include <string>

#include "platform/window.h"

namespace orvix {

class font;

namespace edit_box {

constexpr const char* class_name = "EDIT";

// Styles of the class, in the low word of the window style.
namespace es {
constexpr std::uint32_t multi_line = 0x0004;
constexpr std::uint32_t auto_vscroll = 0x0040;
constexpr std::uint32_t auto_hscroll = 0x0080;
constexpr std::uint32_t want_return = 0x1000;
}  // namespace es

// Messages of the class.
namespace em {
constexpr unsigned set_text = 0x000C;         // l: zero-terminated text
constexpr unsigned get_text = 0x000D;         // w: buffer size, l: char buffer; answers the length
constexpr unsigned get_text_length = 0x000E;
constexpr unsigned set_font = 0x0030;         // w: const font* (null: the class's own), l: redraw
constexpr unsigned set_selection = 0x00B1;    // w: start, l: end (-1: the end of the text)
constexpr unsigned set_format_rect = 0x00B3;  // l: const platform::rect*, the text's area
constexpr unsigned replace_selection = 0x00C2;  // l: zero-terminated text, as pasted
constexpr unsigned limit_text = 0x00C5;       // w: most bytes the user may type (0: no limit)
constexpr unsigned paste = 0x0302;            // the clipboard's text over the selection
}  // namespace em

// Registers the class on first use; false when that fails.
bool register_class();
// The class as registered: name, style and procedure.
platform::window_class system_class();
platform::lresult procedure(platform::window_handle window, unsigned message, platform::wparam w,
                            platform::lparam l);

// The box's text (empty for any other window).
std::string text_of(platform::window_handle window);

}  // namespace edit_box
}  // namespace orvix
