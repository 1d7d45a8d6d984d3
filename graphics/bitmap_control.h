#pragma once
// The control class "Bitmap": one picture of the skin at the control's place, drawn whole,
// tiled, or built from a fixed part and a repeated pattern cut out of the file, with an
// optional text label drawn into it. A click runs its function list; wheel turns go to the
// address in "Action.MouseWheel". The list views build Bitmap controls as picture sources
// through `reload`. Main thread only.
#include <string>

#include "framework/control.h"
#include "gfx/bitmap.h"

namespace orvix {

class Bitmap : public control {
public:
    Bitmap();

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool Load(const std::string& property, const std::string& value);
    bool ChangeFile(const std::string& property, const std::string& value);
    bool SetText(const std::string& property, const std::string& value);

    // Events.
    bool on_mousedown(base::event& e);
    bool on_mousewheel(base::event& e);
    bool on_resize(base::event& e);

    // Builds the surface from "File" once; later calls do nothing until "ChangeFile".
    void reload();
    // Rebuilds the surface at the control's current size (after a resize or a new label).
    void pattern_fill();
    // Draws the current "Text.Label" into the surface.
    void draw_text_overlay();

    bool loaded = false;
    bitmap surface;
    bool has_text = false;
    std::string base_label;

private:
    // The surface from an already loaded picture of "File".
    void build_surface(const bitmap& work);
    // Pastes the surface into the window's back buffer; with `to_screen` also copies it out.
    void show(bool to_screen);
};

}  // namespace orvix
