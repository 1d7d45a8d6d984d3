/*
 * Implements the TextOutput control. The constructor binds three actions from a table and hooks
 * the mouse-down and resize events. "Engine" with "new" builds the font, the colour and the
 * background, so draw has nothing to draw with until it has run; "delete" drops the font. draw
 * renders "Text" either straight onto the window's back buffer or into the control's own
 * background bitmap, which is refilled from the pattern tile each time and then pasted in. Visible
 * chooses whether to draw, to clear, or only to copy the back buffer to the screen.
 */
#include "graphics/text_output_control.h"

#include <cctype>

#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "gfx/gc.h"

namespace orvix {

namespace {

using text_output_action = bool (TextOutput::*)(const std::string&, const std::string&);

// Each pair is bound by name in the constructor, so an entry here is all it takes to expose
// another action.
const std::pair<const char*, text_output_action> text_output_actions[] = {
    {"Visible", &TextOutput::Visible},
    {"Engine", &TextOutput::Engine},
    {"Text", &TextOutput::Text},
};

// The leading number of a text; `fallback` when it holds none.
int number_or(const std::string& text, int fallback) {
    // Skips blanks and one sign, then requires a digit: "" finds no position, "+" steps past the
    // end, "abc" fails the digit test, and all three give the fallback.
    std::size_t i = text.find_first_not_of(" \t");
    if (i != std::string::npos && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == std::string::npos || i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return fallback;
    // Only after that check does the whole text go to decimal_value, blanks and sign included.
    return control::decimal_value(text);
}

}  // namespace

TextOutput::TextOutput() {
    for (const auto& [property, handler] : text_output_actions) bind(property, handler);
    set_handler(base::type_of<base::mousedownevent>(), &TextOutput::on_mousedown);
    set_handler(base::type_of<base::resizeevent>(), &TextOutput::on_resize);
}

// --- actions --------------------------------------------------------------------------------

bool TextOutput::Visible(const std::string&, const std::string& value) {
    gc* window = get_window();
    if (value == "true") {
        draw();
        // draw only writes the back buffer, so the area is invalidated to get it shown.
        invalidate();
    } else if (value == "clear") {
        // Without a background the text already drawn stays in the back buffer.
        if (window && !background.empty()) {
            background.refill_from(pattern);
            window->paste_part(background, x, y, width, height);
        }
        set("Text", "");
        invalidate();
        // Copies the cleared rectangle to the screen at once, as "screenupdate" does.
        if (window) window->blit(x, y, width, height);
    } else if (value == "screenupdate") {
        if (window) window->blit(x, y, width, height);
    }
    return true;
}

bool TextOutput::Engine(const std::string&, const std::string& value) {
    if (value == "delete") {
        text_font.reset();
        return true;
    }
    if (value != "new") return true;
    text_font = std::make_unique<font>();
    const std::string size = get_path("Font.Size");
    // An empty Font.Size gives 16 and an empty Font.Name gives Arial.
    text_font->height = size.empty() ? 16 : decimal_value(size);
    text_font->face = get_path("Font.Name");
    if (text_font->face.empty()) text_font->face = "Arial";
    text_font->create();
    read_colour();
    // The background is sized from width and height as they are at "new".
    make_background();
    return true;
}

bool TextOutput::Text(const std::string&, const std::string& value) {
    set("Text", value);
    // Storing the text redraws it at once through the "true" branch of Visible.
    Visible("Visible", "true");
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool TextOutput::on_mousedown(base::event& e) {
    auto& m = base::as<base::mousedownevent>(e);
    // Only a press inside the control runs its Function, but the event counts as handled either
    // way.
    if (hit_test(m.x, m.y)) call_function();
    return true;
}

bool TextOutput::on_resize(base::event& e) {
    // The sizer's resize event carries flag_b 1, which is not a skipped kind, so it redraws.
    const int kind = base::as<base::resizeevent>(e).flag_b;
    if (kind != 0 && kind != 3 && kind != 4 && enabled) draw();
    return true;
}

// --- drawing --------------------------------------------------------------------------------

void TextOutput::read_colour() {
    const std::string key = get("Color");
    if (key.empty()) return;
    // An entry that is missing keeps the current colour, since the lookup falls back to it.
    colour = get_path_hex("ColorName." + key, colour);
}

void TextOutput::make_background() {
    const std::string source = get("Background");
    if (source.empty()) return;
    control_manager& manager = control_manager::instance();
    bitmap image;
    const std::string file = manager.get("Bitmap", source, "File");
    if (!file.empty()) image.load(file);
    // A pattern size that is no number (or none) takes the whole picture.
    int px = number_or(manager.get("Bitmap", source, "PatternX"), image.width());
    int py = number_or(manager.get("Bitmap", source, "PatternY"), image.height());
    // With no picture both sizes come out 0, and the create below clamps them to a 1x1 tile.
    if (px < 1) px = image.width();
    if (py < 1) py = image.height();
    // Without a picture the tile stays black.
    pattern.create(px < 1 ? 1 : px, py < 1 ? 1 : py);
    pattern.copy_rect(image, 0, 0, px, py, 0, 0);
    // A control with no area gets no background, so draw falls back to the direct path.
    if (width < 1 || height < 1) return;
    background.create(width, height);
    background.refill_from(pattern);
}

void TextOutput::draw() {
    gc* window = get_window();
    if (!window || !text_font) return;
    read_colour();
    window->set_text_color(colour);
    // Both flags hold for this draw only and are cleared at its end, so taking a property away
    // restores the default on the next draw.
    if (get("NoAlising") == "true" || get("AntiAliasing") == "false") text_no_antialiasing = true;
    if (get("Center") == "true") text_center = true;
    const std::string text = get("Text");
    if (background.width() == 0) {
        // Without a background the text goes straight onto the window.
        window->draw_text_direct(x, y, *text_font, text, width, height);
    } else {
        // Refilling wipes the previous text before the new one is drawn.
        background.refill_from(pattern);
        const std::string sx = get("ShiftX"), sy = get("ShiftY");
        const int shift_x = number_or(sx, 0), shift_y = number_or(sy, 0);
        if (shift_x >= 0 && shift_y >= 0) {
            window->draw_text(background, shift_x, shift_y, *text_font, text, width, height);
        } else {
            // Drawing clips only at the right and bottom: a text moved left or up is drawn
            // into a larger copy and cut back.
            const int ox = shift_x < 0 ? -shift_x : 0, oy = shift_y < 0 ? -shift_y : 0;
            bitmap work;
            work.create(background.width() + ox, background.height() + oy);
            work.copy_rect(background, ox, oy, background.width(), background.height(), 0, 0);
            window->draw_text(work, shift_x + ox, shift_y + oy, *text_font, text, width, height);
            background.copy_rect(work, 0, 0, background.width(), background.height(), ox, oy);
        }
        // The finished background goes into the window's back buffer at the control's rectangle.
        window->paste_part(background, x, y, width, height);
    }
    text_no_antialiasing = false;
    text_center = false;
}

}  // namespace orvix

// Registers the class under "TextOutput" so that controls of that class can be made.
ORVIX_REGISTER_CONTROL_CLASS("TextOutput", orvix::TextOutput);
