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

// The causes the program runs into with the user's files, settings and devices.
constexpr cause_name told_causes[] = {
    {ENOSPC, "ENOSPC"},
    {EDQUOT, "EDQUOT"},
    {EACCES, "EACCES"},
    {EPERM, "EPERM"},
    {EROFS, "EROFS"},
    {ENOENT, "ENOENT"},
    {EFBIG, "EFBIG"},
    {EIO, "EIO"},
    {ENAMETOOLONG, "ENAMETOOLONG"},
    {EEXIST, "EEXIST"},
    {EISDIR, "EISDIR"},
    {ENOTDIR, "ENOTDIR"},
    {EMFILE, "EMFILE"},
    {ENFILE, "ENFILE"},
    {EBUSY, "EBUSY"},
    {ENOTEMPTY, "ENOTEMPTY"},
    {EXDEV, "EXDEV"},
    {ENOMEM, "ENOMEM"},
    {ELOOP, "ELOOP"},
    {ENOMEDIUM, "ENOMEDIUM"},
    {EINVAL, "EINVAL"},
    // A stream's server.
    {ECONNREFUSED, "ECONNREFUSED"},
    {ETIMEDOUT, "ETIMEDOUT"},
    {EHOSTUNREACH, "EHOSTUNREACH"},
    {ENETUNREACH, "ENETUNREACH"},
    {ECONNRESET, "ECONNRESET"},
};

}  // namespace

std::string failure_cause(int error) {
    if (error == 0) error = EIO;
    for (const cause_name& c : told_causes) {
        if (c.error != error) continue;
        std::string text = texte::text(skin::T_Texte, std::string("Cause") + c.name);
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
