#pragma once
// The scene control (class "Szene"): one Window control and the controls shown in it. Its
// "Visible" opens, prepares, shows and closes the scene and reports each step in "Status";
// "Engine" = "save" records the window's geometry; "Resize" places the window inside its
// parent. Topic files: szene.cpp (openings and closing), szene_geometry.cpp (save, restore,
// placement). Main thread only.
#include <string>

#include "framework/control.h"

namespace orvix {

class Window;

class Szene : public control {
public:
    Szene();

    bool Engine(const std::string& property, const std::string& value);
    bool Visible(const std::string& property, const std::string& value);
    bool Resize(const std::string& property, const std::string& value);
    void restore_geometry(const std::string& window_name);

    bool database_loaded = false;

private:
    // The scene's Window control (created when needed), or null.
    Window* scene_window();
    void first_opening(bool prepare_only);
    void later_opening(bool prepare_only);
    void closing();
    void load_scene_databases();
    void show_controls(const std::string& window_name);
    // "Name.Property.Value" items sent to live controls only.
    void run_commands(const std::string& list);
    // The control named by the window's "Save.Control", when live.
    control* saving_control(const std::string& window_name);
    void place_window(Window& w, int to_x, int to_y);
};

}  // namespace orvix
