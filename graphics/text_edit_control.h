#pragma once
// The control class "TextEdit": in-place typing of one text over a window of the skin. "Get"
// opens an edit box at the control's rectangle inside the Window control named by
// "Relativ", with the given text selected, keeps the main thread in a message loop of its own
// until the user accepts (Return, a double Return when multi-line, a click outside the box)
// or cancels (Escape), and leaves the typed text, or "" after a cancel, in "Text". The
// listers use it to rename and to name new folders. Only one edit is open at a time; while
// it is, no window event reaches a control. Main thread only.
#include <memory>
#include <string>

#include "framework/control.h"
#include "gfx/font.h"
#include "platform/window.h"

namespace orvix {

class TextEdit : public control {
public:
    TextEdit();
    ~TextEdit() override;

    // Actions.
    bool Engine(const std::string& property, const std::string& value);
    bool Get(const std::string& property, const std::string& value);

    // The window procedure of the edit box: filters, Return and Escape; the rest goes to the
    // edit class.
    static platform::lresult edit_proc(platform::window_handle window, unsigned message, platform::wparam w,
                                       platform::lparam l);

    std::unique_ptr<font> edit_font;
    std::string result;

private:
    // Runs the box's own loop until the edit ends.
    static void run_loop();
};

}  // namespace orvix
