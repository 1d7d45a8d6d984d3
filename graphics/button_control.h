#pragma once
// The control class "Button": a push button of the skin. It draws nothing itself: each of
// its states "Aktiv", "Passiv" and "RollOver" is a Bitmap control named in its entry (with
// the "Prefix" in front), which the button moves to its own place and lets draw. A click runs
// its function list, a mouse-up returns it to rest, a roll-over picture fades back into the
// resting one on the window's timer. Main thread only.
#include <string>

#include "framework/control.h"

namespace orvix {

class bitmap;

class Button : public control {
public:
    Button();

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool State(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool SetText(const std::string& property, const std::string& value);

    // Events.
    bool on_mousedown(base::event& e);
    bool on_mouseup(base::event& e);
    bool on_mousemove(base::event& e);
    bool on_command(base::event& e);
    bool on_resize(base::event& e);
    bool on_drop(base::event& e);
    // Only a roll-over moves on its own, once the pointer has left the window.
    bool wants_ticks() const;

    // The name of the Bitmap control that shows a state: the property "Prefix." + state.
    std::string state_bitmap(const std::string& state_name) const;

    std::string state = "Passiv";
    int fade = 0;
    const bitmap* passiv_surface = nullptr;
    const bitmap* rollover_surface = nullptr;
    bool prevert = false;

private:
    // One step of the roll-over fade, drawn straight onto the window.
    void fade_step();
    void scale_bitmap(const std::string& bitmap_name);
};

}  // namespace orvix
