#pragma once
// Trouble with the user's settings that the user is told of: the settings folder cannot be
// written (told once per run, whichever file failed first), and a settings file that was
// damaged and has been kept aside (told once per file). Writers and readers note it here; the
// program takes the notices and shows them. Each notice is also logged when noted, so one
// that comes when nothing shows boxes any more (at the end of a run) is not lost.
#include <string>
#include <vector>

namespace platform {

struct settings_notice {
    enum class kind { unwritable, damaged };
    kind what = kind::unwritable;
    std::string place;   // the folder (unwritable) or the damaged file
    std::string detail;  // the system's reason (unwritable) or the name it is kept as
    int error = 0;       // the errno value (unwritable)
};

// A write below the settings folder failed with `error` (an errno value); only the first call
// of a run is noted.
void note_unwritable_settings(const std::string& folder, int error);
// Notes the write that failed when the native `file` lies in the user's settings folder.
void note_failed_write(const std::string& native_file, int error);
// Renames a damaged native file aside ("name.damaged", else "name.damaged-2"...) and notes
// it; the name it is kept as, or "" when it could not be moved (then the folder's trouble is
// noted instead).
std::string keep_damaged_aside(const std::string& native_file);

// The lines of a settings file of "key=value" lines, each ended by a line feed (a carriage
// return before it is dropped); empty lines are passed over. `damaged` tells whether a line
// was left out: one without "=", with control bytes other than tabs, that `of_form` refuses,
// or a last line without its end.
std::vector<std::string> setting_lines(const std::string& content, bool (*of_form)(const std::string&), bool& damaged);
// Keeps a damaged file aside and writes `good` in its place (when it could be moved and there
// is any).
void mend_damaged_settings(const std::string& native_file, const std::string& good);

std::vector<settings_notice> take_settings_notices();
bool settings_notices_waiting();
// A new run (tests): the folder may be told again.
void forget_settings_notices();

}  // namespace platform
