/*
 * Turns an errno value, or the C library's text for one, into a cause in the interface's language
 * by looking it up in a fixed table of causes and then in the text table. Anything not in the
 * table, or without a text, keeps the C library's wording.
 */
#include "framework/failure_cause.h"

#include <cerrno>
#include <cstring>

#include "core/skin_names.h"
#include "framework/message_texts.h"

namespace orvix {
namespace {

struct cause_name {
    int error;
    const char* name;
};

// #e gives the constant's own name, which forms the text key.
#define CAUSE(e) \
    cause_name { e, #e }

// The causes the program runs into with the user's files, settings and devices.
constexpr cause_name told_causes[] = {
    CAUSE(ENOSPC),
    CAUSE(EDQUOT),
    CAUSE(EACCES),
    CAUSE(EPERM),
    CAUSE(EROFS),
    CAUSE(ENOENT),
    CAUSE(EFBIG),
    CAUSE(EIO),
    CAUSE(ENAMETOOLONG),
    CAUSE(EEXIST),
    CAUSE(EISDIR),
    CAUSE(ENOTDIR),
    CAUSE(EMFILE),
    CAUSE(ENFILE),
    CAUSE(EBUSY),
    CAUSE(ENOTEMPTY),
    CAUSE(EXDEV),
    CAUSE(ENOMEM),
    CAUSE(ELOOP),
    CAUSE(ENOMEDIUM),
    CAUSE(EINVAL),
    // A stream's server.
    CAUSE(ECONNREFUSED),
    CAUSE(ETIMEDOUT),
    CAUSE(EHOSTUNREACH),
    CAUSE(ENETUNREACH),
    CAUSE(ECONNRESET),
};

#undef CAUSE

}  // namespace

std::string failure_cause(int error) {
    if (error == 0) error = EIO;
    for (const cause_name& c : told_causes) {
        if (c.error != error) continue;
        std::string text = texte::text(skin::T_Texte, std::string("Cause") + c.name);
        // An empty text ends the search, and the C library's text is used instead.
        if (!text.empty()) return text;
        break;
    }
    return std::strerror(error);
}

std::string failure_cause(const std::string& system_text) {
    for (const cause_name& c : told_causes)
        if (system_text == std::strerror(c.error)) return failure_cause(c.error);
    return system_text;
}

}  // namespace orvix
