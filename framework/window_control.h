#pragma once
// The Window control (class "Window"): one native window with its back buffer. Scenes, the
// scene manager, PopUp, Dialog and Animation drive its visibility through `set_visible`;
// everybody else through its actions. Topic files: window_control.cpp (creation and
// visibility), window_control_commands.cpp (commands, focus, outline, display change),
// startup_window.cpp (start-up and about windows). Main thread only.
#include <string>

#include "framework/control.h"
#include "framework/native_window.h"

namespace orvix {

// Whether "Command" = "Maximize" also shows the window maximized.
inline bool maximize_shows = true;

class Window : public control {
public:
    Window();

    // "Visible" with "create", "prepare", "adjust", "show", "screenupdate", "true", "false".
    void set_visible(const std::string& property, const std::string& value);

    bool Engine(const std::string& property, const std::string& value);
    bool Command(const std::string& property, const std::string& value);
    bool SetFokus(const std::string& property, const std::string& name);
    bool ChangeBorderMask(const std::string& property, const std::string& value);
    bool Startup(const std::string& property, const std::string& value);
    bool Impressum(const std::string& property, const std::string& value);

    // After a change of the screen resolution (the main window only); nothing while the
    // visualisation fills the screen.
    void display_changed(const std::string& property, const std::string& value);
    // Window client point to screen point.
    bool to_screen(int& px, int& py);

    bool created() const { return native.created; }
    bool top_level() const { return native.parent_name.empty(); }

    native_window native;

private:
    void create_child();
    void create_top();
    void prepare_child();
    // X, Y, Width, Height from the properties, "Center" applied for a child window.
    void read_geometry();
    void center_in_parent();
    void resize_popup();
    void move_to(int to_x, int to_y);
    void write_geometry();
    void load_outline(const std::string& file);
    void maximize();
    void restore();
    bool resize_to(int to_width, int to_height);
    void draw_version_line(bitmap& picture);
};

// True while the full-screen visualisation owns the screen: a change of resolution then
// leaves the main window and the program's screen width alone.
bool visualisation_fills_screen();

// The Window control of a control, or null for any other class.
Window* as_window(control* c);
// The live or newly created Window control of that name; null when there is none.
Window* window_control(const std::string& name);

// The "Critical Runtime Error" box, without owner.
void show_critical_error(const std::string& text);
void show_critical_error_if(bool show, const std::string& text);

}  // namespace orvix
