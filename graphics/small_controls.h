#pragma once
// The control classes of the skin with little or no behaviour of their own: "Cursor" swaps
// the mouse cursor of its window's class, "Shell" hands files, addresses and programs to the
// desktop, "Texte" only holds message texts in its database entry, "ClipBoard" accepts
// clipboard commands and does nothing with them, and "TimedEventQueue" accepts its life-cycle
// command. None of them handles events. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/control.h"
#include "platform/window.h"

namespace orvix {

class Cursor : public control {
public:
    Cursor();

    bool Engine(const std::string& property, const std::string& value);
    bool Reset(const std::string& property, const std::string& value);
    bool Set(const std::string& property, const std::string& value);

    platform::cursor_handle cursor = 0;           // made from "File"; 0 = none
    platform::cursor_handle previous_cursor = 0;  // the class cursor "Set" replaced; 0 = none

private:
    void release();
};

class Shell : public control {
public:
    Shell();

    bool Execute(const std::string& property, const std::string& value);
    bool Open(const std::string& property, const std::string& value);
};

class Texte : public control {};

class ClipBoard : public control {
public:
    ClipBoard();
};

class TimedEventQueue : public control {
public:
    TimedEventQueue();

    bool Engine(const std::string& property, const std::string& value);

    std::int32_t queued = 0;
};

// The desktop's side of "Shell": `operation` on `file` with `parameters` in `directory`,
// as the Windows shell would. A program ("name.exe", our executable "name") runs with the
// parameters as its arguments, never through a shell; anything else, a document, a folder or
// an address, goes to the desktop's opener. False when nothing could be started.
bool shell_execute(const std::string& operation, const std::string& file, const std::string& parameters,
                   const std::string& directory);

// A parameter text cut into arguments as a Windows program would: at blanks outside double
// quotes, the quotes removed.
std::vector<std::string> split_parameters(const std::string& parameters);

// Whether a text is an address with a scheme ("http://...", "mailto:...") rather than a path;
// a drive letter ("C:\x") is not a scheme.
bool is_address(const std::string& text);

}  // namespace orvix
