#pragma once
// The system's cause of a failure (an errno value) as a box tells it, in the interface's
// language: the causes a user meets have a text in the table "T_Texte" ("Cause" + the errno's
// name, e.g. "CauseENOSPC"); any other falls back to the C library's text. Main thread only.
#include <string>

namespace orvix {

// 0 tells nothing; it is taken as an input/output error.
std::string failure_cause(int error);
// A cause the engine told in the C library's words, in the interface's language where the
// table has it; any other as it stands.
std::string failure_cause(const std::string& system_text);

}  // namespace orvix
