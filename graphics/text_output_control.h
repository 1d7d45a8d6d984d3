#pragma once
// The control class "TextOutput": one line of text from "Text" in the control's rectangle, in
// its own font and colour, drawn straight over the window's back buffer or onto a background
// of its own tiled from the pattern of a Bitmap control ("Background"). The player shows song
// titles and times this way, and the quick tip is one. A click runs its "Function".
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/control.h"
#include "gfx/bitmap.h"
#include "gfx/font.h"

namespace orvix {

class TextOutput : public control {
public:
    TextOutput();

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool Text(const std::string& property, const std::string& value);

    // Events.
    bool on_mousedown(base::event& e);
    bool on_resize(base::event& e);

    // Draws "Text" into the window's back buffer; copies nothing to the screen.
    void draw();

    bitmap background;
    bitmap pattern;
    std::unique_ptr<font> text_font;
    std::uint32_t colour = 0xFFFFFF;  // white until a "ColorName." entry is found

private:
    void read_colour();
    void make_background();
};

}  // namespace orvix
