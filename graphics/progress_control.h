#pragma once
// The control class "Progress": the progress dialog of the long jobs. It keeps the dialog's
// texts, shows them in the scene "S_Progress" through the Dialog control "D_Dialog", and on
// every progress step lets one window message through, so the screen stays alive while the
// job's loop holds the main thread. While it is open the process-wide `progress_open` keeps
// window events away from every control but the task and minimise buttons; "Stop" (from one
// of them) runs the job's stop function. Main thread only.
#include <string>

#include "framework/control.h"

namespace orvix {

class Progress : public control {
public:
    Progress();

    // Actions.
    bool Engine(const std::string& property, const std::string& value);
    bool Open(const std::string& property, const std::string& value);
    bool SetPulse(const std::string& property, const std::string& value);
    bool SetProgress(const std::string& property, const std::string& value);
    bool SetTitle(const std::string& property, const std::string& value);
    bool SetAction(const std::string& property, const std::string& value);
    bool Close(const std::string& property, const std::string& value);
    bool Stop(const std::string& property, const std::string& value);
    bool SetStopFunction(const std::string& property, const std::string& value);

    std::string progress;
    std::string title;
    std::string text;
    std::string pulse;
    std::string action;
    std::string stop_function;
    bool is_open = false;

private:
    // Stores `field` := value and, while open, shows it as the scene's `property`.
    void update(std::string& field, const char* property, const std::string& value);
};

}  // namespace orvix
