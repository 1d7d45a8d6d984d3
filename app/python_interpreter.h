#pragma once
// The bridge to the embedded Python interpreter: the one way the program's own code enters
// it. It starts the interpreter, registers the built-in modules through which scripts call
// back ("enginec", "enginec_extra", later "enginec_kiv"), imports "Engine", makes the
// script objects of script controls and calls their "on" + property handlers.
//
// Lock rules. Every entry holds the interpreter lock for its whole duration, taken through
// the thread-state API, so entries nest on one thread (a script calls "set", whose action
// calls a script object's handler) and a nested entry never waits for its own thread. The
// interpreter is started once per process, on the main thread or on a thread of its own
// while the program's start goes on (every entry waits until that start is done), and never
// shut down; after the start the starting thread gives the lock back, so any thread may
// enter. In practice only the main thread does: other threads hand their requests to it
// (platform/main_thread.h).
//
// Texts. Inside the program texts are 8-bit bytes. They reach scripts as `str`, decoded as
// UTF-8 with "surrogateescape": valid UTF-8 (most Linux file names) reads naturally, and
// any other byte becomes a lone surrogate that encodes back to the same byte. Scripts may
// also hand `bytes`, which pass unchanged. So every byte sequence survives the round trip.
//
// No code text is built from names or values: a handler is found as the attribute
// "on" + property of the script object and called with the value as its one argument;
// script functions and script objects are reached by importing the module and calling
// its attribute.
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "framework/framework_links.h"

namespace orvix {

// What a built-in script function answers: a text, an integer, a list of texts or a
// dictionary of texts.
using script_value =
    std::variant<std::string, long, std::vector<std::string>, std::map<std::string, std::string>>;

// Thrown by a built-in function to raise an error in the calling script.
struct script_error {
    std::string message;
};

// One function of a built-in module. It takes exactly `arguments` positional texts; a
// function of 0 arguments ignores whatever it is given. When the arguments do not fit, the
// script gets a TypeError, unless `on_bad_arguments` holds the answer to give instead.
struct script_function {
    std::string name;
    int arguments = 0;
    std::function<script_value(const std::vector<std::string>& args)> call;
    std::optional<script_value> on_bad_arguments;
    // Keyword arguments are accepted and ignored (otherwise they are a TypeError).
    bool keywords_ignored = false;
};

class python_interpreter {
public:
    static python_interpreter& instance();

    // Fills the framework's script hooks with this bridge (before the databases load).
    static void install_links();

    // Starts the interpreter once: the two built-in modules, the search path, "Engine",
    // and the null writer unless the file "python" exists. Later calls do nothing, also
    // while a start in the background is under way.
    void start();
    // The same start on a thread of its own, then `after` on that thread. Every entry
    // waits until it is done; the first of the two starts asked for is the one made.
    void start_in_background(std::function<void()> after = {});
    // Waits for a start in the background.
    bool started() { return ready(); }

    // Adds a module that scripts can import; the table lives as long as the process.
    void register_module(const std::string& name, std::vector<script_function> table);

    // Runs a fixed line of code in the main module, every backslash doubled first (so a
    // quoted Windows path reaches the script with single backslashes). A failure is
    // reported on the script error stream and otherwise ignored.
    void run(const std::string& code);

    // True when the object has an attribute "on" + property.
    bool has_event(script_object_handle object, const std::string& property);
    // Calls main.<instance>.on<property>(value). Always true, also when the handler fails.
    bool call_event(const std::string& instance, const std::string& property, const std::string& value);
    // For "ScriptFunction.module.function[...]": calls module.function(Engine.Control(name)).
    // Any other address runs nothing. typ and value are not used.
    void run_script_function(const std::string& typ, const std::string& name, const std::string& address,
                             const std::string& value);

    // Imports the module and binds it in the main module (like "import module").
    script_object_handle import_module(const std::string& module);
    // The module, or null when it cannot be imported.
    script_object_handle import(const std::string& module);
    // The attribute, or null; a null object gives null without entering the interpreter.
    script_object_handle get_attribute(script_object_handle object, const std::string& name);

    // instance = module.class_name(Engine.Control(control_name)), bound in the main module.
    // When the creation fails, whatever the main module already holds under `instance`
    // (null when nothing).
    script_object_handle create_object(const std::string& module, const std::string& class_name,
                                       const std::string& control_name, const std::string& instance);

    // New interpreter list / dictionary of texts; for built-in functions (the lock is held).
    script_object_handle to_list(const std::vector<std::string>& texts);
    script_object_handle to_dict(const std::map<std::string, std::string>& map);

private:
    void place_script_files();
    void start_here();
    // Waits for a start in the background (not on the thread making it); then started_.
    bool ready();
    python_interpreter() = default;
    bool started_ = false;
    std::mutex start_mutex_;
    std::condition_variable start_done_;
    bool starting_ = false;  // in the background, on starter_
    std::thread::id starter_;
};

// The tables of the two modules registered by the start.
std::vector<script_function> enginec_table();
std::vector<script_function> enginec_extra_table();

}  // namespace orvix
