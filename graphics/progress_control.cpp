#include "graphics/progress_control.h"

#include <iostream>

#include "core/process_values.h"
#include "core/skin_names.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/window_procedure.h"
#include "platform/window.h"

namespace orvix {

namespace {

using progress_action = bool (Progress::*)(const std::string&, const std::string&);

const std::pair<const char*, progress_action> progress_actions[] = {
    {"Engine", &Progress::Engine},     {"Open", &Progress::Open},
    {"SetPulse", &Progress::SetPulse}, {"SetProgress", &Progress::SetProgress},
    {"SetTitle", &Progress::SetTitle}, {"SetAction", &Progress::SetAction},
    {"Close", &Progress::Close},       {"Stop", &Progress::Stop},
    {"SetStopFunction", &Progress::SetStopFunction},
};

constexpr const char* progress_scene = skin::S_Progress;

// The scene's database routes its properties to the controls that draw them. An empty value
// is not written (the control manager's rule), so the scene keeps its earlier one.
void show_in_scene(const std::string& property, const std::string& value) {
    control_manager::instance().set("Szene", progress_scene, property, value);
}

void tell_dialog(const std::string& property) {
    control_manager::instance().set("Dialog", skin::D_Dialog, property, progress_scene);
}

// One message of the thread's queue, waiting for it (every window ticks every 40 ms). A quit
// taken here is posted again, so that the main loop still ends when the job is over.
void handle_one_message() {
    platform::message m;
    if (!platform::get_message(m)) {
        platform::post_quit_message(static_cast<int>(m.w));
        return;
    }
    platform::translate_message(m);
    platform::dispatch_message(m);
}

}  // namespace

Progress::Progress() {
    for (const auto& [property, handler] : progress_actions) bind(property, handler);
}

void Progress::update(std::string& field, const char* property, const std::string& value) {
    field = value;
    if (is_open) show_in_scene(property, value);
}

// --- actions --------------------------------------------------------------------------------

bool Progress::Engine(const std::string&, const std::string& value) {
    // The last progress value stays.
    if (value != "new") return true;
    title.clear();
    text.clear();
    pulse = "5";
    action = "-";
    stop_function.clear();
    return true;
}

bool Progress::Open(const std::string&, const std::string& value) {
    // Without a live control of that name the stored texts are shown.
    if (control* holder = control_manager::instance().find_control(value)) {
        text = holder->get_path("Progress.Text");
        title = holder->get_path("Progress.Title");
        pulse = holder->get_path("Progress.Pulse");
    }
    tell_dialog("Prepare");
    show_in_scene("Progress", "0");
    show_in_scene("Progress.Pulse", pulse);
    show_in_scene("Progress.Title", title);
    show_in_scene("Progress.Text", text);
    show_in_scene("Progress.Exception", action);
    tell_dialog("Visible");
    is_open = true;
    progress_open = true;
    return true;
}

bool Progress::SetProgress(const std::string&, const std::string& value) {
    progress = value;
    if (!is_open) return true;
    show_in_scene("Progress", value);
    // The job's loop holds the thread: one message gets through per step, and the progress
    // event filter decides which controls see it.
    handle_one_message();
    return true;
}

bool Progress::SetPulse(const std::string&, const std::string& value) {
    update(pulse, "Progress.Pulse", value);
    return true;
}

bool Progress::SetTitle(const std::string&, const std::string& value) {
    update(title, "Progress.Title", value);
    return true;
}

bool Progress::SetAction(const std::string&, const std::string& value) {
    update(action, "Progress.Exception", value);
    return true;
}

bool Progress::Close(const std::string&, const std::string&) {
    progress_open = false;
    tell_dialog("Close");
    is_open = false;
    stop_function.clear();
    update_windows();
    return true;
}

bool Progress::Stop(const std::string&, const std::string&) {
    if (!is_open || stop_function.empty()) return true;
    std::cout << "progress calling action stop" << std::endl;
    send(stop_function, "true");
    return true;
}

bool Progress::SetStopFunction(const std::string&, const std::string& value) {
    stop_function = value;
    return true;
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("Progress", orvix::Progress);
