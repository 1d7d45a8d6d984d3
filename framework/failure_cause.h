#pragma once
// The system's cause of a failure (an errno value) as a box tells it, in the interface's
// language: the causes a user meets have a text in the table "T_Texte" ("Cause" + the errno's
// name, e.g. "CauseENOSPC"); any other falls back to the C library's text. Main thread only.
#include <string>

namespace orvix {

// 0 tells nothing; it is taken as an input/output error.
std::string failure_cause(int error);

}  // namespace orvix
