#pragma once
// Finding top-level windows by class and title across processes, and posting registered
// messages to them.
//
// Each process that registers a window serves one socket in a per-user folder
// ($XDG_RUNTIME_DIR/orvix-windows, or a private folder below the temp folder; mode 0700,
// sockets 0600). A lookup asks the process itself first, then every other registered
// process; a process that has ended answers nothing and its socket is removed, so a window
// counts as existing exactly while its process runs and keeps it registered.
//
// Thread rules: every function may be called from any thread. Messages posted to one of our
// windows reach the handler on the main thread (through the main-thread request queue).
#include <cstdint>
#include <functional>
#include <string>

#include "platform/types.h"

namespace platform {

// A window found by the registry: its process and its handle within that process.
struct found_window {
    int process = 0;
    window_handle window = 0;
    // Not found, but a running process did not answer in time: it may have the window.
    bool unsure = false;
    explicit operator bool() const { return window != 0; }
};

// Announces (or updates) one of this process's top-level windows.
void register_window(window_handle window, const std::string& class_name, const std::string& title);

// Withdraws a window; unknown windows are ignored.
void unregister_window(window_handle window);

// The window of any process (ours included) whose class and title match exactly; an empty
// class or title matches any. Empty result when none is found. Waits at most a short time
// for each process, so a hung process does not hang the caller.
found_window find_window(const std::string& class_name, const std::string& title);

// The same look-up answered from each process's table of windows, asked for once and kept
// while the process keeps that answer's connection open: it closes it when its windows change
// or it ends. A look-up over kept tables asks no one, so no other process wakes for it.
found_window find_window_kept(const std::string& class_name, const std::string& title);

// A connection that hangs up (or becomes readable) once the window may be gone: a descriptor
// of the kept table's connection that shows the window, for the caller to wait on and
// close. -1 when no kept table shows it. Never waits.
int watch_kept_window(const std::string& class_name, const std::string& title);

// Posts the registered message named `message_name` to a found window. Returns false when the
// window's process does not answer or no longer has the window. Does not wait for the handler.
bool post_registered_message(const found_window& target, const std::string& message_name,
                             std::uintptr_t wparam, std::intptr_t lparam);

// Asks the window's process to bring the window to the front. Returns false as above.
bool bring_window_to_front(const found_window& target);

// What this process does with messages other processes post to its windows. `message_name`
// is empty for a bring-to-front request. Runs on the main thread.
using remote_window_handler = std::function<void(window_handle window, const std::string& message_name,
                                                 std::uintptr_t wparam, std::intptr_t lparam)>;
void set_remote_window_handler(remote_window_handler handler);

// Stops serving and removes this process's socket (tests and orderly exits; the socket of a
// process that simply ends is removed by the next lookup).
void close_window_registry();

}  // namespace platform
