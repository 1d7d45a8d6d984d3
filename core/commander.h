#pragma once
// The commander: the message server through which the engine programs set and get control
// properties. Its thread waits on the channel; each request runs on the main thread
// (platform::run_on_main_thread), so controls and the database are only touched there. A set
// is answered once it is done or once it runs a loop of its own (a box, a job's progress, a
// CD lookup), so the requests that come meanwhile are answered inside that loop.
//
// Requests: "set", Typ, Name, property [, value] and "get", Typ, Name, property. Answers:
// the verb, "true", "0" (a get adds the value, "$%$" for an empty one); an empty request
// gets "error", "false", "-1".
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "core/ipc_server.h"

namespace orvix {

class commander : public ipc_server {
public:
    // How the commander reaches the controls; by default the control manager.
    struct control_access {
        std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)> set;
        std::function<std::string(const std::string&, const std::string&, const std::string&)> get;
    };

    commander();
    explicit commander(control_access access);
    ~commander() override;

    // The global commander.
    static commander& instance();
    // Opens the channel "orvix" and starts the thread; returns when it runs.
    static void start();

    // Opens the channel with `prefix` and starts this commander's thread.
    void start_serving(const std::string& prefix);
    // Ends the thread (tests and orderly exits; the global one runs to the end).
    void stop();

    void execute(ipc_message& answer, ipc_message& request) override;

private:
    void thread_main();

    control_access access_;
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> stopping_{false};
};

}  // namespace orvix
